// The .kdx file type for the desktop: a shared-mime-info package and the program that opens it.
#pragma once
#include <string>

namespace vellum::install {

inline constexpr const char* kKdxMimeType = "application/x-kdx";

// The desktop file id of the default handler of .kdx documents named in the user's or the system's
// mimeapps.list files, or listed in an applications cache, whose program is still there (an entry left
// behind by an uninstalled program does not count); empty when nothing opens them.
std::string RegisteredKdxHandler();

// Desktop file id of the handler entry made for programPath.
std::string KdxHandlerFileId(const std::string& programPath);

// Writes the mime package (type name as comment, glob "*.kdx"), the handler entry for programPath and
// makes it the default for the type. False when a file could not be written.
bool RegisterKdxType(const std::string& typeName, const std::string& programPath);

// Removes the handler entry made for programPath and the default that names it; another handler entry of
// ours whose program is there (an installed e-book's) becomes the default instead. When no default is
// left, the mime package goes too.
void UnregisterKdxType(const std::string& programPath);

}  // namespace vellum::install
