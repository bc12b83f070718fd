// What the installs of e-books recorded besides their folders (the installed list, the machine-wide
// entries, the file type, recent files, the reading program's settings), and taking it away again: the
// reading program's uninstall and the uninstaller program do it through the same routines.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "install/ReadingWindows.h"
#include "platform/Folders.h"

namespace vellum::install {

// The file name under which an e-book's install writes the reading program into its folder.
inline constexpr const char* kInstalledReaderName = "Lectel.exe";
// The name of the e-book type on the desktop.
inline constexpr const char* kKdxTypeName = "Zettar hypertext/ebook";

// Installs and uninstalls change the installed list one at a time, also when started at once: each
// reads, changes and counts while it holds this lock. Its lock file goes when the lock is let go.
class InstalledListLock {
 public:
  InstalledListLock();

 private:
  HeldLockFile lock_;
};

// The e-books installed, each by its document's path (in the reading program's settings).
std::vector<std::string> InstalledEbooks();
// Puts the e-book (its document's path) on the list and counts the list. The caller holds the lock.
void ListInstalledEbook(const std::string& documentPath);

// The document an install names, as a path (the argument is relative to the program's folder).
std::string InstalledDocumentPath(const std::string& programFolder, const std::string& document);

// Takes e-books installed with the program (each by its install's document argument) off the installed
// list, and with them what they recorded: the uninstall command that names one of them and, when no
// e-book of the program's folder stays installed, the program's path, both handed to an e-book still
// installed whose program is there (or removed with the last); and, when no e-book of the folder stays,
// the file type the program opened, handed to another installed e-book's program. The caller holds the
// lock. Returns whether any of them was listed; with force, a document no longer listed is forgotten
// too. The recent files keep the documents until they are deleted (ForgetRemovedEbooks).
struct Unlisted {
  bool listed = false;
  bool programGoes = false;  // no e-book of the program's folder is installed any more
};
Unlisted UnlistInstalledEbooks(const std::string& programPath, const std::vector<std::string>& documents, bool force);

// The documents (paths) are about to be deleted, and with the program folder the programs in it: every
// reading window that runs forgets the documents, the one showing one closes and so does one whose program
// lies in the folder; then the reading program's recent files, its last file and the desktop's recently
// used list forget the documents. Every route that deletes an installed e-book's document or program comes
// here first: the reading program's uninstall and its delete, and the uninstaller. With askWindows, the
// lines to the reading windows go through it (see CloseReadingWindowsOf).
void ForgetRemovedEbooks(const Removal& removal,
                         const std::function<std::string(const std::string& line)>& askWindows = {});

// The uninstaller's part before it deletes an install folder: every e-book installed there goes off the
// list as through the reading program's uninstall; the e-books that go with the folder (ebooks, and every
// e-book installed in it) are taken from the reading windows and the recent files, and the windows
// running a program of the folder close (ForgetRemovedEbooks); the reading program's settings go after
// the last e-book. The list changes first, so that a window closed after the last e-book went writes
// none of the settings back.
// The uninstaller and the reading program's delete of a folder both come here. With askWindows, the
// lines to the reading windows go through it.
void ForgetInstallFolder(const std::string& folder, const std::vector<std::string>& ebooks);
void ForgetInstallFolderAsking(const std::string& folder, const std::vector<std::string>& ebooks,
                               const std::function<std::string(const std::string& line)>& askWindows);

// The last e-book went: the reading program's own settings go (its options, window places, recent
// files, tool bar, and the printer profiles and disc folder it shares with the authoring program when
// that one has no settings), and what the toolkit's dialogs remembered beside them and the programs'
// empty data folder once no settings of either program are left. Nothing changes while an e-book is
// installed.
void ForgetReadingSettingsAfterTheLast();

// The authoring program at programPath was deinstalled: its handler of the e-book type goes; when it
// was the type's default and an installed e-book's program is there, the type goes to that program
// (the type stays while an installed program opens it), else the type goes with the handler.
void HandOverKdxTypeOf(const std::string& programPath);
// The authoring program was deinstalled: its settings go, the printer profiles and disc folder it
// shares with the reading program when that one has no settings, the empty folders of its data folder
// (the files there, templates, the user dictionary and the licence text, are the user's and stay), and
// what the toolkit's dialogs remembered with the settings folder once no settings of either program
// are left.
void ForgetAuthoringSettings();
// The item name of the authoring program's menu entries (fixed text, not the application title).
inline constexpr const char* kAuthoringItemName = "Vellumark LITE!";
// The file name of the authoring program in its install folder.
inline constexpr const char* kAuthoringProgramFile = "scrivel";
// The authoring program at programPath goes: its menu items, the machine entries under its file name
// (with force, whatever they name; else only when they name it), the file type it opened
// (HandOverKdxTypeOf) and its settings (ForgetAuthoringSettings), the last two only with force or when
// something of its install named it. Its deinstall and the uninstaller's delete of its folder come here.
bool ForgetAuthoringProgram(const std::string& programPath, bool force);

}  // namespace vellum::install
