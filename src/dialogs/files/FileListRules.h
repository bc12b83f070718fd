// The rules of the file-browser controls that need no widget: masks, size texts, renaming in place and
// naming new folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// "*.htm;*.html;" gives two masks: each piece before a ";"; a piece after the last ";" is ignored; a
// text without ";" is one mask.
std::vector<std::string> FileListMasks(const std::string& maskText);
// Sizes from 1 to 1023 bytes count as 1 KB; whole KB below 1024 KB, MB with 3 significant digits below
// 1024 MB, else GB with 2 decimals.
std::string FileSizeText(int64_t bytes);

// Renames the entry oldName of folder to newName in the same folder. Refused (false, nothing changed):
// an empty name, a name with "/", "." and "..", a name that already exists, an entry that is gone. The
// entry never leaves its folder. newPath gets the new full path on success.
bool RenameInFolder(const std::string& folder, const std::string& oldName, const std::string& newName,
                    std::string* newPath = nullptr);

// The path of a new folder named name in folder: the name itself, else "name (1)", "name (2)"... the
// first that does not exist yet.
std::string NewFolderPath(const std::string& folder, const std::string& name);
// Makes that folder; its path, or "" when it could not be made (or folder is empty).
std::string MakeNewFolder(const std::string& folder, const std::string& name);

}  // namespace vellum
