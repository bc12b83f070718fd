// Cleaning names, shortening texts, small path routines and reading whole streams as text.
#pragma once
#include <string>
#include <string_view>

#include "platform/Streams.h"

namespace vellum {

// The whole content from position 0; empty for no stream.
std::string StreamToString(TStream* stream);
// From position 0: an int32 header length, that many bytes skipped, then at most 400 bytes. Empty for
// no stream or a header length that does not fit the stream.
std::string StreamTextPreview(TStream* stream);

// Leading and trailing blanks dropped, runs of blanks made one, "&<=>?" turned into "_".
std::string NormalizeName(std::string_view text);
// Characters 0-32, "<", "=", ">", "?" and 127 become "_".
std::string ToSafeName(std::string_view text);
// '"' becomes 148, "'" 146; 0-31, "#$%&<>" and 127 become blanks.
std::string ToSafeQuotedText(std::string_view text);
std::string AlphanumericOnly(std::string_view text);   // other characters become blanks
std::string StripControlChars(std::string_view text);  // drops characters below 32
std::string UnderscoresToBlanks(std::string_view text);
bool IsBadIdentifier(std::string_view text);
bool IsEmailAddress(std::string_view text);
// Longer than n: the first 3 characters, "...", and the last n - 4 characters.
std::string ShortenText(std::string_view text, int n);

// The path up to and including its fourth separator ("\" or "/") counted from the end; the whole path
// when it has fewer.
std::string PathHead4(std::string_view path);
std::string AddTrailingBackslash(std::string_view path);
// The name after the last "/" or "\"; the whole path when it has neither.
std::string FileNameOfPath(std::string_view path);

// Paths read from documents, links and archives may be written with "\" and a drive prefix ("c:").
// The stored path as a native one: every "\" becomes "/", and a drive prefix stands for the root
// ("c:\books\b.kdx" and "c:b.kdx" give "/books/b.kdx" and "/b.kdx").
std::string NativeStoredPath(std::string_view path);
// The last component of a stored path split at "/" and "\": the name of a file, never a folder.
// Empty when that component is empty, "." or "..".
std::string BareFileName(std::string_view path);
// The extension of the path's last component from its last ".", dot included; empty when it has none.
std::string FileExtensionOf(std::string_view path);
// The extension of the path's last component when it is plain (a dot, then 1 to 8 ASCII letters and
// digits), to name a working copy of our own; empty otherwise.
std::string PlainFileExtension(std::string_view path);
// The path with the extension of its last component (from its last ".") replaced by ext, which
// includes its dot; ext is appended when that component has no ".".
std::string ChangeFileExtension(std::string_view path, std::string_view ext);
std::string BackslashesToSlashes(std::string_view text);
std::string SlashesToBackslashes(std::string_view text);
// "{...}rest" gives "rest"; other texts stay.
std::string StripBracePrefix(std::string_view text);
// Position 0-3 of the file's upper-cased extension (with its dot) in table; 4 when absent.
int ExtensionIndex(std::string_view file, const char* const table[4]);

// Searches in zero-terminated texts.
const char* PCharScan(const char* text, char c);             // nullptr at the terminating zero
const char* PCharScanN(const char* text, char c, size_t n);  // within at most n characters
// First occurrence of pattern starting within n characters; n = 0 gives text itself.
const char* PCharPosN(const char* text, const char* pattern, size_t n);

}  // namespace vellum
