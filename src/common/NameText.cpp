// Names, paths and stream texts.
#include "common/NameText.h"

#include <algorithm>
#include <cstring>

#include "platform/Win1252.h"

namespace vellum {

// Reads streams as text, cleans names and takes paths apart. Apart from the stream readers, which
// move the stream's position, the routines work on their arguments alone and share no state. The
// path routines accept both "/" and "\" as separators; PlainFileExtension, ChangeFileExtension and
// ExtensionIndex all rest on ExtensionStart, so they agree on what an extension is. The PCharScan
// family returns pointers into the caller's text, valid as long as that text is.
std::string StreamToString(TStream* stream) {
  if (!stream) return std::string();
  stream->SetPosition(0);
  const int64_t size = stream->Size();
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (!text.empty()) text.resize(stream->Read(text.data(), text.size()));
  return text;
}

std::string StreamTextPreview(TStream* stream) {
  if (!stream) return std::string();
  stream->SetPosition(0);
  const int64_t size = stream->Size();
  if (size < 4) return std::string();
  const int32_t header = stream->ReadI32();
  // Checked before the header is skipped, since the length comes from the stream itself. A header
  // that fills the rest exactly is accepted and gives an empty preview.
  if (header < 0 || header > size - 4) return std::string();
  stream->SetPosition(4 + header);
  // With 1000 bytes and a header of 96, reading starts at 100 and min(400, 900) = 400 bytes are
  // taken.
  std::string text(static_cast<size_t>(std::min<int64_t>(400, size - 4 - header)), '\0');
  if (!text.empty()) text.resize(stream->Read(text.data(), text.size()));
  return text;
}

std::string NormalizeName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      // A blank is added only after a non-blank, which drops leading ones and merges runs; at most
      // one is left at the end for the loop below. "  a  b? " gives "a b_".
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.push_back(c == '&' || c == '<' || c == '=' || c == '>' || c == '?' ? '_' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ToSafeName(std::string_view text) {
  std::string out(text);
  // Replaces one for one, so the length stays and, unlike in NormalizeName, each blank becomes its
  // own "_".
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || c == '<' || c == '=' || c == '>' || c == '?' || u == 127) c = '_';
  }
  return out;
}

std::string ToSafeQuotedText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // In Windows-1252, 148 and 146 are the closing curly quotes, which no longer end a quoted
    // text.
    if (c == '"') c = static_cast<char>(148);
    else if (c == '\'') c = static_cast<char>(146);
    else if (u < 32 || u == 127 || std::strchr("#$%&<>", c)) c = ' ';
  }
  return out;
}

namespace {
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
}  // namespace

std::string AlphanumericOnly(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (!IsAsciiAlnum(c)) c = ' ';
  return out;
}

std::string StripControlChars(std::string_view text) {
  std::string out;
  // Without the cast, bytes from 128 up could be negative and would be dropped as control
  // characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32) out.push_back(c);
  return out;
}

std::string UnderscoresToBlanks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

bool IsBadIdentifier(std::string_view text) {
  // An empty text is not reported as bad; callers that need a name must test for that themselves.
  if (text.empty()) return false;
  if (text[0] >= '0' && text[0] <= '9') return true;
  for (char c : text)
    if (!IsAsciiAlnum(c) && c != '_') return true;
  return false;
}

bool IsEmailAddress(std::string_view text) {
  const size_t at = text.find('@');
  return at != std::string_view::npos && at >= 1 && text.find('.') != std::string_view::npos && text.size() > 6;
}

std::string ShortenText(std::string_view text, int n) {
  if (n < 0 || text.size() <= static_cast<size_t>(n)) return std::string(text);
  // The text is longer than n here, so the tail always fits inside it. With n = 10 a text of 20
  // characters gives 3 + 3 + 6 = 12.
  const size_t tail = n > 4 ? static_cast<size_t>(n - 4) : 0;
  return std::string(text.substr(0, 3)) + "..." + std::string(text.substr(text.size() - tail));
}

std::string PathHead4(std::string_view path) {
  int seen = 0;
  for (size_t i = path.size(); i-- > 0;) {
    // "/a/b/c/d/e.txt" gives "/a/": the separators before e, d, c and b are counted, and the
    // fourth is kept.
    if ((path[i] == '\\' || path[i] == '/') && ++seen == 4) return std::string(path.substr(0, i + 1));
  }
  return std::string(path);
}

std::string FileNameOfPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

namespace {
bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}
}  // namespace

std::string NativeStoredPath(std::string_view path) {
  std::string out;
  if (HasDrivePrefix(path)) {
    path.remove_prefix(2);
    // A path relative to a drive has no separator after the colon and gets one here, so that it
    // too starts at the root. Paths without a drive prefix stay relative.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) out.push_back('/');
  }
  out.append(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string BareFileName(std::string_view path) {
  std::string name = FileNameOfPath(path);
  return name == "." || name == ".." ? std::string() : name;
}

namespace {
// Where the extension of the path's last component starts; npos when it has none.
size_t ExtensionStart(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // The dot must lie behind the last separator, so "/a.b/c" has no extension. A leading dot
  // counts: in ".profile" the extension starts at 0.
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? dot : std::string_view::npos;
}
}  // namespace

std::string FileExtensionOf(std::string_view path) {
  const size_t dot = ExtensionStart(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string PlainFileExtension(std::string_view path) {
  const std::string ext = FileExtensionOf(path);
  // The size includes the dot, hence 2 to 9 for one to eight characters.
  if (ext.size() < 2 || ext.size() > 9) return {};
  for (size_t i = 1; i < ext.size(); ++i) {
    const char c = ext[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
  }
  return ext;
}

std::string ChangeFileExtension(std::string_view path, std::string_view ext) {
  // When there is no extension, npos as the length takes the whole path.
  std::string out(path.substr(0, ExtensionStart(path)));
  return out.append(ext);
}

std::string AddTrailingBackslash(std::string_view path) {
  std::string out(path);
  // Only a backslash counts as present; a path ending in "/" still gets one, and an empty path
  // becomes a lone backslash.
  if (out.empty() || out.back() != '\\') out.push_back('\\');
  return out;
}

std::string BackslashesToSlashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string SlashesToBackslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string StripBracePrefix(std::string_view text) {
  if (text.empty() || text[0] != '{') return std::string(text);
  // The first closing brace ends the prefix: "{a}b}c" gives "b}c".
  const size_t close = text.find('}');
  return close == std::string_view::npos ? std::string(text) : std::string(text.substr(close + 1));
}

int ExtensionIndex(std::string_view file, const char* const table[4]) {
  const std::string ext = UpperCase1252(FileExtensionOf(file));
  // Only the file's side is upper-cased, so the table must hold upper-case entries with their dot.
  // Null entries are skipped.
  for (int i = 0; i < 4; ++i)
    if (table[i] && ext == table[i]) return i;
  return 4;
}

const char* PCharScan(const char* text, char c) {
  if (!text) return nullptr;
  for (; *text; ++text)
    if (*text == c) return text;
  return nullptr;
}

const char* PCharScanN(const char* text, char c, size_t n) {
  if (!text) return nullptr;
  for (size_t i = 0; i < n && text[i]; ++i)
    if (text[i] == c) return text + i;
  return nullptr;
}

const char* PCharPosN(const char* text, const char* pattern, size_t n) {
  if (!text) return nullptr;
  if (n == 0) return text;
  if (!pattern || !*pattern) return text;
  const size_t len = std::strlen(pattern);
  // n limits where a match may start, not where it ends: "cde" is found in "abcdef" with n = 3.
  // strncmp stops at the terminating zero, so a pattern longer than the rest is harmless.
  for (size_t i = 0; i < n && text[i]; ++i)
    if (std::strncmp(text + i, pattern, len) == 0) return text + i;
  return nullptr;
}

}  // namespace vellum
