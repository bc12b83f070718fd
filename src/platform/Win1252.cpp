// Windows-1252 conversion and case tables.
#include "platform/Win1252.h"

#include <array>

namespace vellum {
namespace {

// Converts between Windows-1252 bytes and Unicode, and changes or ignores case on those bytes.
// Only 0x80 to 0x9F need this table, as the other bytes equal their code points; it is indexed in
// one direction and searched in the other. ToUnicode reads strictly byte by byte, while
// MessageToUnicode first looks for UTF-8 sequences. The string case functions and the comparison
// all rest on the single-byte case functions.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t CharToUnicode(unsigned char c) {
  // The table starts at 0x80, so byte 0x85 reads entry 5, U+2026.
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

char FromUnicodeChar(char16_t u) {
  // Code points 0x80 to 0x9F must still go through the table: U+0081 is found at entry 1 and
  // returns 0x81, but U+0085 has no entry and becomes "?".
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == u) return static_cast<char>(0x80 + i);
  return '?';
}

QString ToUnicode(std::string_view bytes) {
  QString out;
  out.resize(static_cast<qsizetype>(bytes.size()));
  QChar* d = out.data();
  // One byte gives exactly one QChar, so positions in the bytes and in the result agree.
  for (size_t i = 0; i < bytes.size(); ++i) d[i] = QChar(CharToUnicode(static_cast<unsigned char>(bytes[i])));
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at bytes[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
size_t Utf8SequenceAt(std::string_view bytes, size_t i) {
  // char may be signed, which would make bytes from 0x80 up negative and spoil the range tests
  // below.
  const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char b = at(i);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // The narrower second-byte ranges shut out overlong forms (after E0 and F0), surrogates (ED) and
  // values above U+10FFFF (F4). Other lead bytes, ASCII and C0 or C1 among them, leave n at 0.
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b == 0xE0) n = 3, lo = 0xA0;
  else if (b == 0xED) n = 3, hi = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF) n = 3;
  else if (b == 0xF0) n = 4, lo = 0x90;
  else if (b >= 0xF1 && b <= 0xF3) n = 4;
  else if (b == 0xF4) n = 4, hi = 0x8F;
  // Must precede the reads below: a text ending in a lone C3 would otherwise be read past its end.
  if (n == 0 || i + n > bytes.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

QString MessageToUnicode(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    // C3 A9 becomes one é, and so does a lone E9 before a space, by the 1252 route. 1252 text
    // whose bytes happen to form valid UTF-8 is read as UTF-8 too.
    if (const size_t n = Utf8SequenceAt(bytes, i)) {
      out += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n));
      i += n;
    } else {
      out += QChar(CharToUnicode(static_cast<unsigned char>(bytes[i])));
      ++i;
    }
  }
  return out;
}

std::string FromUnicode(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A character outside the basic plane takes two QChars but gives a single "?"; a lone
    // surrogate also ends as "?" through FromUnicodeChar.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
      out.push_back('?');
      continue;
    }
    out.push_back(FromUnicodeChar(c.unicode()));
  }
  return out;
}

unsigned char UpperChar1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;  // š œ ž
  if (c == 0xFF) return 0x9F;                             // ÿ
  // 0xF7 is the division sign, not a letter. 0xDF (ß) lies below the range and stays, having no
  // capital in this code page.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

unsigned char LowerChar1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  // Leaves out 0xD7, the multiplication sign, which would otherwise turn into the division sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::string UpperCase1252(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(UpperChar1252(static_cast<unsigned char>(ch)));
  return out;
}

std::string LowerCase1252(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(LowerChar1252(static_cast<unsigned char>(ch)));
  return out;
}

int CompareText1252(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding to lower case also settles the order of signs between "Z" and "a": "_" (95) sorts
    // before "A", which counts as 97.
    const int x = LowerChar1252(static_cast<unsigned char>(a[i]));
    const int y = LowerChar1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  // When one text begins the other, the shorter comes first: "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace vellum
