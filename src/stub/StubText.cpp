// Text helpers of the stub.
#include "stub/StubText.h"

#include <cstdint>

namespace vellum::stub {

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 marks an unassigned code.
const char32_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Writes one to four bytes by the size of c: 0x20AC takes the three-byte branch and gives E2 82
// AC. The value is not checked here; Win1252ToUtf8 passes only byte values, table entries or
// U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at i; false for a malformed one (i then unchanged).
bool DecodeUtf8(const std::string& s, size_t& i, char32_t& c) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  int extra;
  // The smallest code point that needs this sequence length. It exposes overlong forms: C0 80
  // decodes to 0, below 0x80, and is refused.
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // i + extra is the index of the last continuation byte, so a sequence cut off by the end of the
  // text fails before anything past it is read.
  if (i + extra >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, values above U+10FFFF and surrogates are malformed. i moves only after this
  // check, which lets callers resume from the failed byte.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}
}  // namespace

std::string Win1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0) c = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToWin1252(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    if (!DecodeUtf8(text, i, c)) {
      out += '?';
      ++i;
      continue;
    }
    // U+0080 to U+009F are left out because 1252 uses those byte values for other characters. They
    // go through the table, which lacks them, and end as "?", while U+20AC is found at k = 0 and
    // becomes byte 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

bool IsValidUtf8(const std::string& bytes) {
  size_t i = 0;
  char32_t c;
  while (i < bytes.size())
    if (!DecodeUtf8(bytes, i, c)) return false;
  return true;
}

std::string ArchiveTextToUtf8(const std::string& bytes) {
  // The whole text is judged at once. A lone E9 is not valid UTF-8 and is converted to C3 A9, but
  // 1252 bytes that happen to form valid UTF-8 stay as they are.
  return IsValidUtf8(bytes) ? bytes : Win1252ToUtf8(bytes);
}

std::string ShownArchiveName(const std::string& bytes) {
  const std::string text = ArchiveTextToUtf8(bytes);
  std::string shown;
  shown.reserve(text.size());
  const auto hex = [&shown](unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    shown += "\\x";
    shown += digits[(v >> 4) & 15];
    shown += digits[v & 15];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      // A line feed is shown as \x0A.
      hex(c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // UTF-8 writes these controls as C2 and a second byte equal to the code, so C2 85 shows as
      // \x85. The increment consumes that second byte, which would otherwise be added again.
      hex(static_cast<unsigned char>(text[++i]));  // a C1 control, U+0080 to U+009F
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string LowerAscii(std::string s) {
  // Bytes from 0x80 up are untouched, so UTF-8 sequences survive.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string FileNamePart(const std::string& name) {
  // A name ending in a separator gives an empty string.
  const auto p = name.find_last_of("/:\\");
  return p == std::string::npos ? name : name.substr(p + 1);
}

bool SplitEntryName(const std::string& name, std::vector<std::string>& components, bool& isFolder) {
  components.clear();
  isFolder = false;
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive prefix
  std::string part;
  // Runs one step past the end so that the last component is closed by the same branch: "a//b/"
  // gives a and b.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      // Components found before a refused one are already in the list, so callers must not use it
      // after false.
      if (part == "." || part == "..") return false;
      if (!part.empty()) components.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  if (components.empty()) return false;
  isFolder = name.back() == '/' || name.back() == '\\';
  return true;
}

}  // namespace vellum::stub
