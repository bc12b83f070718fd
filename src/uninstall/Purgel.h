// The uninstaller: waits for the removed program to end, then deletes the installed program folder.
#pragma once
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace vellum::purgel {

// Name of the marker file that an installation puts into its folder.
inline constexpr const char* kInstallMarker = ".vellum-install";
// The first line of the marker of a folder that held other files before the installation.
inline constexpr const char* kInstallMarkerSharedHeading =
    "# vellum install: files written here; the folder held other files before";

// The folder to delete, or "" when it is refused. Accepted is only an absolute, canonical path (no
// ".", "..", or symbolic link anywhere; a trailing "/" is dropped) of a real folder that holds the
// install marker, and that is neither "/" nor home nor a folder above home.
std::string PurgelFolderArgument(const std::string& argument, const std::string& home);
// Why the folder is refused, in a sentence for the reader ("" when it is accepted).
std::string PurgelFolderRefusal(const std::string& argument, const std::string& home);
// The marker says that the folder held other files before the first installation into it: only the
// files listed may go, never the folder.
bool FolderHeldOtherFiles(const std::string& folder);
// How many folders above the install folder the installation made (its marker's "../" lines).
size_t MadeParentLevels(const std::string& folder);
// Removes, from the folder's parent upwards, up to levels folders while they are empty; never home or a
// folder above it. The first one that still holds something stays with those above it; when another
// installation lies directly inside it, that installation's marker takes them over, so that they go with
// the last e-book that used them.
void RemoveEmptyParents(const std::string& folder, size_t levels, const std::string& home);
// The files (any entry but a folder) still below the folder, as paths below it, sorted.
std::vector<std::string> FilesLeftIn(const std::string& folder);

// Deletes the folder with everything below it. Symbolic links are removed, never followed. What cannot
// be deleted stays, silently.
void PurgeFolderTree(const std::string& folder);

// The files the installation wrote, as paths below the folder, from the lines of its marker (each
// after the first line; "\\", "\\n" and "\\r" stand for a backslash and line breaks). Empty when the
// marker lists nothing, as the marker of an earlier build.
std::vector<std::string> InstalledFiles(const std::string& folder);
// The files below the folder that no installation wrote (the reader's own: notes, kept passwords),
// sorted; symbolic links count as files and are never followed. Empty when the marker lists nothing.
std::vector<std::string> FilesNotInstalled(const std::string& folder);
// Deletes what the installation wrote, the marker and the folders left empty, keeping every other
// file (and the folders that hold them).
void PurgeInstalledFiles(const std::string& folder);

// Deletes an installation's folder as its marker says; every program and route that deletes an install
// folder comes here. A folder that held other files before the installation (or, with keepNotInstalled,
// any folder) loses only the files its marker lists as installed, the marker and the folders left
// empty: the reader's files and the folder holding them stay (a marker that lists nothing never lets
// them go). Any other folder goes whole.
// Twice, for files that were still in use. The folders above it that the installation made go when
// they are empty, never home or a folder above it. The desktop's menu entries and file type that name
// the folder go before it (UnregisterFolder).
void PurgeInstallation(const std::string& folder, const std::string& home, bool keepNotInstalled);

// The e-books (".kdx" files, any case, directly in the folder) that PurgeInstallation with the same
// keepNotInstalled deletes: every one, or when only what was installed goes, those the marker lists.
std::vector<std::string> EbooksThatGo(const std::string& folder, bool keepNotInstalled);

// The program: wait, check argument 1, take away what its e-books' installs recorded (forgetRecords,
// given the folder and the e-books that go with it: the reading windows showing them, the installed
// list, the machine-wide entries, recent files, as the reading program's uninstall does), then delete
// the installation there as its marker says. Only what the marker lists as installed goes (with the
// marker and the folders left empty): the reader's own files (FilesNotInstalled) stay, and errors names
// them. A marker that lists nothing (an earlier build's) cannot tell the reader's files from the
// installed ones: unless the folder holds only the marker, nothing changes and errors says why (exit 1).
// A folder that is refused (or none given) is told on errors with the reason, and nothing changes.
// Exit code 0 after deleting, 1 when there was nothing to delete.
int PurgelMain(const std::vector<std::string>& args, std::chrono::milliseconds wait, const std::string& home,
               const std::function<void(const std::string& folder, const std::vector<std::string>& ebooks)>&
                   forgetRecords = {},
               std::ostream& errors = std::cerr);

// $HOME, else the home folder of the user's account.
std::string HomeFolder();

}  // namespace vellum::purgel
