// Small text helpers of the stub: Windows-1252 and UTF-8, ASCII lower case, path pieces of archive names.
#pragma once
#include <string>
#include <vector>

namespace vellum::stub {

// 1252 bytes to UTF-8; the five unassigned codes become U+FFFD.
std::string Win1252ToUtf8(const std::string& bytes);
// UTF-8 to 1252 bytes; a character without a 1252 code becomes "?".
std::string Utf8ToWin1252(const std::string& text);
bool IsValidUtf8(const std::string& bytes);
// Texts from archives: UTF-8 when they are valid UTF-8, else 1252.
std::string ArchiveTextToUtf8(const std::string& bytes);
// An archive name as the report shows it: its text (ArchiveTextToUtf8) whole, a NUL included, with every
// control character (a NUL, a line break, an escape byte, DEL and the C1 codes) written as \xNN, so a
// name can neither hide its end nor break or colour the report's lines.
std::string ShownArchiveName(const std::string& bytes);
// A-Z only.
std::string LowerAscii(std::string s);
// File-name part: after the last "/", ":" or "\".
std::string FileNamePart(const std::string& name);
// The folder components of an archive name split at "/" and "\", empty components dropped.
// Returns false (and nothing usable) for names that could leave the destination folder:
// a NUL, a leading "/" or "\", a drive prefix, "." or ".." components, or nothing left.
bool SplitEntryName(const std::string& name, std::vector<std::string>& components, bool& isFolder);

}  // namespace vellum::stub
