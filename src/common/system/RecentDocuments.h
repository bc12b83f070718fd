// The desktop's list of recently used documents (recently-used.xbel in the user's data folder).
#pragma once
#include <string>

namespace vellum {

// The list file: $XDG_DATA_HOME/recently-used.xbel (~/.local/share/ without the variable).
std::string RecentDocumentsFile();
// Adds the document (an absolute path or one relative to the current folder) to the desktop's list of
// recently used files, or brings its entry up to date: one bookmark per file, with its MIME type and
// this program among its applications. The list is rewritten safely; a list that cannot be read or
// written leaves everything as it was (false).
bool AddToRecentDocuments(const std::string& path, const std::string& mimeType = "application/x-kdx");
// The same, written in the background (WriteInBackground): a window that opens or saves a document does
// not wait for the list to reach the disk.
void AddToRecentDocumentsInBackground(const std::string& path, const std::string& mimeType = "application/x-kdx");
// Takes the document's entry off the list (a list left without entries goes); false when the list
// could not be read or written. Entries still being added in the background are written first.
bool RemoveFromRecentDocuments(const std::string& path);

}  // namespace vellum
