// Desktop entries in the user's applications folder: the menu items of installed programs and e-books.
#pragma once
#include <string>
#include <vector>

namespace vellum::install {

// One argument of an Exec line, quoted as the desktop-entry format requires: an argument with a
// reserved character goes in double quotes with ", `, $ and \ escaped; "%" is doubled. The result is
// still to be escaped as a string value (DesktopStringValue).
std::string QuoteExecArgument(const std::string& arg);
// The Exec value of a program and its arguments, each quoted; fieldCode ("%f"), when given, is
// appended unquoted.
std::string ExecValue(const std::vector<std::string>& command, const std::string& fieldCode = {});
// A string value with \, newline, tab and CR escaped.
std::string DesktopStringValue(const std::string& text);

struct DesktopEntry {
  std::string name;                  // UTF-8
  std::vector<std::string> command;  // program and arguments
  std::string fieldCode;             // e.g. "%f"; empty for none
  std::string workingFolder;         // Path=; empty for none
  std::string mimeType;              // MimeType=; empty for none
  bool noDisplay = false;
};
std::string DesktopEntryText(const DesktopEntry& entry);

// Desktop file id for a program's item: "vellum-" + program base name + "-" + a readable form of the
// item name + "-" + a hash of the exact item name, so two items never share a file. Programs of the same
// file name share it wherever they lie (the handler of the e-book type is named so).
std::string DesktopFileId(const std::string& programPath, const std::string& itemName);
// The item name under which the e-book type's handler entry of a program is named (DesktopFileId).
inline constexpr const char* kKdxHandlerItemName = "open kdx documents";
// Desktop file id for a menu item of the program: DesktopFileId with a hash of the program's folder
// added, so that two e-books of one name installed in two folders each have entries of their own.
// Entries of earlier installs are named by DesktopFileId; removing a program's items removes those too.
std::string ProgramItemFileId(const std::string& programPath, const std::string& itemName);
// The entry's file in the user's applications folder; empty when that folder is unknown.
std::string DesktopEntryPath(const std::string& fileId);

// Write (through a temporary file) and remove; false when the file could not be written.
bool WriteDesktopEntry(const std::string& fileId, const DesktopEntry& entry);
void RemoveDesktopEntry(const std::string& fileId);
// Whether the entry's file is there and its Exec line starts the program itself: entry files are named
// after the program's file name, so a program of the same name in another folder writes the same file.
bool DesktopEntryRunsProgram(const std::string& fileId, const std::string& programPath);

// The two menu items of an installed program or e-book: the item that opens it and "Uninstall " + name.
struct ProgramItems {
  std::string itemName;                      // UTF-8; names the entries' files
  std::string programPath;                   // absolute
  std::string workingFolder;                 // the program folder
  std::vector<std::string> openArguments;    // after the program
  std::vector<std::string> uninstallArguments;
  std::string displayName;                   // UTF-8; the name the menu shows (empty: itemName)
};
// False when either entry could not be written.
bool AddProgramItems(const ProgramItems& items);
// Removes the two entries when they start this program (DesktopEntryRunsProgram), under either name
// (ProgramItemFileId, DesktopFileId); true when any was there.
bool DeleteProgramItems(const std::string& programPath, const std::string& itemName);
// Whether the item (or its uninstall item) of the program is on the menu under either name, starting the
// program with exactly these arguments: items that another install wrote under the same item name (a
// document of another extension, a blank for "_") start it with others.
bool ProgramItemsThere(const std::string& programPath, const std::string& itemName,
                       const std::vector<std::string>& openArguments, const std::vector<std::string>& uninstallArguments);

// Tells the desktop that the applications folder changed (best effort, never through a shell).
void RefreshDesktopDatabase();

}  // namespace vellum::install
