// The reading program before and after its window: install, uninstall and delete switches, exit action.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "reader/StartRequest.h"

namespace vellum::reader {

// The program to start when the reading program ends; its arguments go to it as they are (no shell,
// no splitting at blanks). Runs only when params is not empty.
struct ExitAction {
  std::string file;
  std::vector<std::string> params;
};

// What the start-up needs from the running program. The folder guard and the purge come from the
// uninstaller's code, which main hands in.
struct StartupContext {
  std::string programPath;  // the running program file, absolute
  // The folder "/DELETE" may delete, or "" when it is refused.
  std::function<std::string(const std::string& folder)> checkDeleteFolder;
  std::function<void(const std::string& folder)> purgeFolder;
  // The files below the folder that were not installed (the reader's own), and the purge that keeps
  // them; without them every file counts as installed.
  std::function<std::vector<std::string>(const std::string& folder)> filesNotInstalled;
  std::function<void(const std::string& folder)> purgeInstalled;
  // Why "/DELETE" refuses a folder, told to the reader; a folder that held other files before the
  // installation (only what was installed goes); the files still there after a purge.
  std::function<std::string(const std::string& folder)> deleteRefusal;
  std::function<bool(const std::string& folder)> folderHeldOtherFiles;
  std::function<std::vector<std::string>(const std::string& folder)> filesLeft;
  // The files the installation wrote into the folder, as its marker lists them.
  std::function<std::vector<std::string>(const std::string& folder)> installedFiles;
  // The e-books (paths) that the purge deletes from the folder: with keepNotInstalled, that of
  // purgeInstalled, else that of purgeFolder. Their reading windows close and the recent files forget
  // them before they go.
  std::function<std::vector<std::string>(const std::string& folder, bool keepNotInstalled)> ebooksThatGo;
  // Sends a line to the reading window that runs and returns its reply ("" when none runs); without
  // it the instance socket of the user is asked.
  std::function<std::string(const std::string& line)> askReadingWindow;
  std::chrono::milliseconds deleteWait{500};
  ExitAction exitAction;
};

// Application titles by mode.
std::string ReadingApplicationTitle(const StartRequest& request);

// Sets the program profile to reading, then installs, uninstalls or deletes as the request says.
// Returns true (the resource check of old systems has no counterpart here); the caller opens the main
// window unless the mode is Uninstall or Delete.
bool ReadingStartup(const StartRequest& request, StartupContext& context);

// Install mode: the menu items of the e-book, the .kdx type when no program opens it yet, the install
// counter. Problems are reported in boxes and never stop the start-up.
bool DoInit(const StartRequest& request, StartupContext& context);
// Uninstall mode: after a confirmation (which says so when a reading window shows the e-book: the
// window is closed), removes the items and takes the e-book off the installed list; deletes the
// document when other e-books remain installed in its folder, else arms the exit action that deletes
// the program folder. An e-book that another uninstall took away meanwhile is left to it. An installed
// e-book of another folder (given by its path, or by a bare name that none of this program's e-books
// has and one installed e-book has) is uninstalled as the program of that folder does it. A name without
// extension that no installed e-book has means the document of that name with ".kdx". A name that no
// installed e-book has is told with the folders looked in; one that several have is told, not guessed:
// nothing is removed before the name is known to be an installed e-book.
bool DoDeinst(const StartRequest& request, StartupContext& context);
// Delete mode: waits, checks the folder with the guard, asks, deletes it twice. When the folder holds
// files that were not installed, the question names them: Yes deletes them too, No keeps them (only
// what was installed goes), Cancel deletes nothing and registers the folder's e-books again, so that
// their menu items, the file type and the installed list are as before the uninstall.
void DoDelete(const StartRequest& request, StartupContext& context);

// The menu item name of an e-book: the document argument's file name without extension, "_" as blank.
std::string EbookItemName(const std::string& documentArgument);
std::string UnderscoreToBlank(std::string text);
// The caption of the reading program's boxes.
inline constexpr const char* kReadingCaption = "Vellumview";
// The e-books installed, each by its document's path, so that each install folder goes with the last
// e-book installed in it; the same e-book installed again counts once.
std::vector<std::string> InstalledEbooks();
// The installed e-book whose document has that file name (no folder) and is there: each e-book is
// installed into a folder of its own, so a link naming another one finds it here. Empty when none is.
std::string InstalledEbookNamed(const std::string& fileName);
// The question of the uninstall, naming the e-book (its title, else its menu item name).
std::string DeinstallQuestion(const std::string& ebookName);
inline constexpr const char* kDeinstallOpenWindow =
    "\r\rThe e-book is open in a reading window: every reading window showing it will be closed.";
// What the uninstall's questions add for the reading windows that run the program deleted with the
// folder, each named by the e-book it shows (its title and file; "" for a window showing none); "" when
// none runs.
std::string ProgramWindowsNote(const std::vector<std::string>& shown);
// The question before the program folder is deleted, naming the files in it that were not installed.
std::string DeleteFolderQuestion(const std::string& folder, const std::vector<std::string>& notInstalled);
// The title a document file's header holds (UTF-8, trimmed); empty when the file is no document or
// has no title.
std::string EbookTitle(const std::string& file);

// Starts the exit action when it has parameters; false when nothing was started.
bool RunExitAction(const ExitAction& action);

}  // namespace vellum::reader
