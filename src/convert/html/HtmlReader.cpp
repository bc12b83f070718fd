// The HTML reader's driver: character set, reading modes, HEAD, text, character and paragraph elements,
// style sheets, the markers of exported files, links, comments, scripts and processing instructions.
#include "convert/html/HtmlReader.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/UnitOfMeasure.h"
#include "convert/html/HtmlEscape.h"
#include "convert/html/NamedReferences.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/NewObject.h"
#include "document/PageKeywordSlots.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"
#include "text/TKDXParaStyle.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

// Zero bytes put after the text so that a look ahead such as src[pos + 1] at the last character
// stays inside the string and meets a NUL, which matches no letter and no punctuation. The member
// length does not count them.
constexpr size_t kPadding = 20;
// A sheet above this size (4 MiB) is refused by ReadSmallFile before a byte of it is read, and the
// page is then read as if it had no such LINK.
constexpr uintmax_t kMaxStyleSheetBytes = 4u << 20;
// The room a list item's number or bullet takes in its margin, per level of lists (pixels).
constexpr int32_t kListItemIndent = 30;

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The label a typed ordered list shows for item n: letters ("a", "z", "aa") or Roman numbers, in the
// case of the type, followed by a full stop.
std::string ListLabel(int32_t n, char type) {
  std::string label;
  // A number below 1 has no letter or Roman form, so it is shown as 1.
  if (n < 1) n = 1;
  if (type == 'a' || type == 'A') {
    // Letters count from 1 without a zero, hence the k - 1 in both places. For 28, 27 % 26 gives
    // "b" and (28 - 1) / 26 leaves 1, which gives "a" in front: "ab". For 26 the result is "z" and
    // nothing is left.
    for (int32_t k = n; k > 0; k = (k - 1) / 26) label.insert(label.begin(), static_cast<char>(type + (k - 1) % 26));
  } else {
    // Ordered from large to small with the subtractive pairs as entries of their own, so taking
    // the largest value that fits gives the usual spelling.
    static const std::pair<int32_t, const char*> kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                             {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},   {9, "ix"},
                                                             {5, "v"},    {4, "iv"},   {1, "i"}};
    // The table is searched from its top again after each subtraction, so a value can repeat: 14
    // gives "x", then 4 gives "iv". Numbers above 3999 are shown as 3999, because the table has no
    // sign above "m".
    for (int32_t k = std::min(n, 3999); k > 0;)
      for (const auto& [value, text] : kRoman)
        if (k >= value) {
          label += text;
          k -= value;
          break;
        }
    // The table is in lower case; the letters a to z move to A to Z for type "I".
    if (type == 'I')
      for (char& c : label) c = static_cast<char>(c - 'a' + 'A');
  }
  return label + ".";
}
// Counts NUL and the control characters as blanks too. The parameter has to be unsigned: as a
// signed char, a byte above 127 would be negative and would pass for a blank.
bool IsBlank(unsigned char c) { return c <= ' '; }
// The elements that strike their text through.
bool IsStrikeTag(const std::string& t) { return t == "strike" || t == "s" || t == "del"; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive "src at pos starts with lit" (lit in lower case).
bool At(const std::string& s, size_t pos, std::string_view lit) {
  // The bound is the string's size with its padding, so a caller may ask at an offset near the end
  // of the text without a check of its own.
  if (pos + lit.size() > s.size()) return false;
  for (size_t i = 0; i < lit.size(); ++i)
    if (Lower(s[pos + i]) != lit[i]) return false;
  return true;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && IsBlank(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Names of the characters 128-159 of Windows-1252 and a few others that today's pages use.
struct ExtraEntity {
  const char* name;
  char16_t code;
};
constexpr ExtraEntity kExtraEntities[] = {
    {"euro", 0x20AC}, {"sbquo", 0x201A}, {"fnof", 0x0192}, {"bdquo", 0x201E}, {"hellip", 0x2026},
    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"circ", 0x02C6}, {"permil", 0x2030}, {"Scaron", 0x0160},
    {"lsaquo", 0x2039}, {"OElig", 0x0152}, {"Zcaron", 0x017D}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022}, {"ndash", 0x2013}, {"mdash", 0x2014},
    {"tilde", 0x02DC}, {"trade", 0x2122}, {"scaron", 0x0161}, {"rsaquo", 0x203A}, {"oelig", 0x0153},
    {"zcaron", 0x017E}, {"Yuml", 0x0178}, {"apos", 0x0027}, {"QUOT", 0x0022}, {"AMP", 0x0026},
    {"LT", 0x003C}, {"GT", 0x003E}, {"ensp", 0x0020}, {"emsp", 0x0020}, {"thinsp", 0x0020}};

// A character by its Unicode value as a Windows-1252 byte, "?" when it has none.
unsigned char CodeTo1252(uint32_t value) {
  // FromUnicodeChar takes a single 16-bit unit, so a value above 0xFFFF would be cut to some other
  // character. Zero becomes "?" as well, which keeps a NUL out of the text.
  if (value == 0 || value > 0xFFFF) return '?';
  // Windows-1252 agrees with Unicode below 128 and from 160 to 255. Between 128 and 159 it holds
  // other characters, so those values take the mapping below.
  if (value < 256 && !(value >= 128 && value < 160)) return static_cast<unsigned char>(value);
  return static_cast<unsigned char>(FromUnicodeChar(static_cast<char16_t>(value)));
}

// Bounds the scan for a reference's name, so that an "&" before a long run of letters and digits
// costs little.
constexpr size_t kLongestReferenceName = 32;

// One character reference at text[pos] == '&' as a Windows-1252 byte; pos moves past what it used.
// Numbers are read whole (decimal or "x" hexadecimal) and mapped through Unicode ("?" when the
// character has no code); an "&" that begins no known reference stays an "&".
unsigned char DecodeReference(std::string_view text, size_t& pos) {
  const size_t start = pos;
  if (start + 1 < text.size() && text[start + 1] == '#') {
    size_t i = start + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    uint32_t value = 0;
    size_t digits = 0;
    // Ten digits at most belong to the number, leading zeros included; further ones stay in the
    // text.
    for (; i < text.size() && digits < 10; ++i, ++digits) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      // The cap after each digit keeps the 32-bit value from wrapping round to a valid character.
      // It is one above the last Unicode value, and CodeTo1252 turns it into "?".
      value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x10FFFF + 1);
    }
    // "&#" or "&#x" without a digit is plain text: one "&" is returned, and the characters after
    // it are read again as ordinary ones.
    if (digits == 0) {
      pos = start + 1;
      return '&';
    }
    pos = i;
    // The semicolon is optional after a number: "&#65 " gives "A" and leaves the blank in the
    // text.
    if (pos < text.size() && text[pos] == ';') ++pos;
    return CodeTo1252(value);
  }
  for (const ExtraEntity& e : kExtraEntities) {
    const size_t n = std::strlen(e.name);
    // The names are compared with regard to case, and the character after the name must exist and
    // be no letter. So "&bull;" and "&bull " match, while "&bullet" is left to the steps below.
    if (text.substr(start + 1, n) == e.name && start + 1 + n < text.size() && !IsLetter(static_cast<unsigned char>(text[start + 1 + n]))) {
      pos = start + 1 + n;
      if (pos < text.size() && text[pos] == ';') ++pos;
      return static_cast<unsigned char>(FromUnicodeChar(e.code));
    }
  }
  // A name of the full table is taken with its ";"; one of two characters has no single code.
  size_t end = start + 1;
  while (end < text.size() && end - start <= kLongestReferenceName && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
  char32_t first = 0, second = 0;
  // Without the closing ";" the full table is not asked.
  if (end > start + 1 && end < text.size() && text[end] == ';' &&
      LookUpNamedReference(text.substr(start + 1, end - start - 1), first, second)) {
    pos = end + 1;
    return second ? '?' : CodeTo1252(first);
  }
  if (start + 1 < text.size() && IsLetter(static_cast<unsigned char>(text[start + 1]))) {
    // The decoder works on a copy of the position. Its answer counts if it moved beyond the "&";
    // otherwise pos is untouched and the "&" stays text.
    size_t p = start;
    const char c = DecodeHtmlEntity(text, p);
    if (p > start + 1) {
      pos = p;
      return static_cast<unsigned char>(c);
    }
  }
  pos = start + 1;
  return '&';
}

std::string DecodeReferences(std::string_view text) {
  std::string out;
  // Each turn of the loop adds one byte and uses up at least one, so the result is no longer than
  // the input and this room is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') out += static_cast<char>(DecodeReference(text, i));
    else out += text[i++];
  }
  return out;
}

// The style record of a state (the parts a style sheet or an old marker sets).
void StateToStyle(const THt2State& s, uint8_t* r) {
  stylerec::InitNewStyle(r);
  stylerec::SetFontName(r, s.FontName.substr(0, 32));
  stylerec::SetFontSize(r, static_cast<int16_t>(std::clamp(s.Size, 1, 1000)));
  stylerec::SetColor(r, s.Color);
  stylerec::SetFontStyle(r, s.Style);
  // Unlike the text size, the link size may be -1, so the lower bound lets that value through.
  stylerec::SetLinkSize(r, static_cast<int16_t>(std::clamp(s.LinkSize, -1, 1000)));
  stylerec::SetLinkColor(r, s.LinkColor);
  stylerec::SetLinkStyle(r, s.LinkStyle);
  // The state holds 32-bit lengths and the record 16-bit ones. Clamping first keeps a large margin
  // from turning negative in the cast.
  auto len = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32000, 32000)); };
  stylerec::SetLeftMargin(r, len(s.LeftMargin));
  stylerec::SetRightMargin(r, len(s.RightMargin));
  stylerec::SetSpaceAbove(r, len(s.TopMargin));
  stylerec::SetSpaceBelow(r, len(s.BottomMargin));
  stylerec::SetLineHeight(r, len(s.LineHeight));
  stylerec::SetFirstIndent(r, len(s.FirstIndent));
  // Units run from 0 to 5, the same six that CssLengthToPixels indexes.
  stylerec::SetUnit(r, std::min<uint8_t>(s.Unit, 5));
  stylerec::SetAlignment(r, s.Alignment & 3);
  stylerec::SetNumbering(r, s.Numbering);
  stylerec::SetReserved(r, s.Code);
  stylerec::SetPosition(r, s.Position);
}

// A length of a style sheet in pixels: the number in the value and its unit (millimetres when none).
int32_t CssLengthToPixels(const std::string& v) {
  if (v.empty()) return 0;
  // Takes the digits, signs and points wherever they stand and reads a comma as a decimal point:
  // "12,5pt" gives 12.5 here, and its unit is looked up separately below.
  std::string number;
  for (char c : v)
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') number += c;
    else if (c == ',') number += '.';
  // Stands when the value holds no number, or one that std::stod rejects by throwing.
  double value = 1;
  try {
    size_t used = 0;
    if (!number.empty()) value = std::stod(number, &used);
  } catch (...) {
    value = 1;
  }
  value = std::clamp(value, -100000.0, 100000.0);
  // The position in this table is cast to TUnitOfMeasure below, so its order has to stay that of
  // the enumeration.
  static constexpr const char* kUnits[] = {"cm", "mm", "in", "pt", "pc", "px"};
  int unit = 1;
  for (int u = 0; u < 6; ++u)
    if (v.find(kUnits[u]) != std::string::npos) {
      unit = u;
      break;
    }
  const float px = ConvertLength(static_cast<TUnitOfMeasure>(unit), umPixel, static_cast<float>(value));
  // The clamp comes before the rounding so that the result fits the 16-bit fields StateToStyle
  // fills.
  return static_cast<int32_t>(std::lround(std::clamp(px, -32000.0f, 32000.0f)));
}

// Returns false for a file that is missing, larger than the limit or impossible to open, and
// leaves out as it was in those cases. The size is checked before memory is reserved.
bool ReadSmallFile(const std::string& name, uintmax_t limit, std::string& out) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(name, ec);
  if (ec || size > limit) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  // The file may have become shorter since its size was asked; the count actually read decides.
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

// ---- set-up

HtmlReader::HtmlReader(TKDXtoHtml& converter, const std::string& name) : conv(converter), doc(converter.LinkedKDXset), fileName(name) {
  std::error_code ec;
  // Links and ".." are resolved here because LocalFile compares its result with this folder
  // character by character. Both sides must have the same canonical form.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
  folder = p.parent_path().string();
  // Without a chosen folder, the files a page names must lie in the page's own folder or below it.
  rootFolder = folder;
  // A folder the user chose for the files a page names, when the page lies inside it.
  if (!converter.ImportRoot.empty()) {
    const std::string chosen = fs::weakly_canonical(fs::absolute(fs::path(converter.ImportRoot), ec), ec).string();
    // A common beginning is not enough: the next character must be a "/" or the end. Otherwise the
    // chosen folder "/data/site" would also take in a page from "/data/site2".
    if (!ec && folder.compare(0, chosen.size(), chosen) == 0 && (folder.size() == chosen.size() || folder[chosen.size()] == '/'))
      rootFolder = chosen;
  }
  states.PushTag(ekBlock);  // the list is in tag mode from the start; this entry is never closed
  states.PopTag(ekBlock);
}

HtmlReader::~HtmlReader() = default;

// Brings the file to Windows-1252, one byte per character, which the rest of the reader relies on
// when it compares and counts bytes. A byte order mark decides first, then a declared name;
// without either the bytes pass unchanged.
std::string HtmlReader::DecodeCharacterSet(std::string_view bytes) {
  auto fromUtf16 = [](std::string_view b, bool little) {
    std::u16string u;
    u.reserve(b.size() / 2);
    // Takes two bytes a turn; an odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(b[i + (little ? 0 : 1)]), hi = static_cast<unsigned char>(b[i + (little ? 1 : 0)]);
      u.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return FromUnicode(QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size())));
  };
  auto fromUtf8 = [](std::string_view b) { return FromUnicode(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()))); };
  // The mark itself is cut off, so that it does not become text at the top of the page.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return fromUtf8(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return fromUtf16(bytes.substr(2), true);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return fromUtf16(bytes.substr(2), false);
  // The declaration: a "charset" in the first 4 KB (META charset or http-equiv, or an XML encoding).
  const std::string head = LowerAscii(bytes.substr(0, 4096));
  std::string charset;
  // "encoding" is looked for when no "charset" gave a name, so a META declaration wins over the
  // XML one.
  for (const char* key : {"charset", "encoding"}) {
    size_t at = head.find(key);
    while (at != std::string::npos && charset.empty()) {
      // Skips blanks, the equals sign and quotes after the keyword: for charset="utf-8" the name
      // read is "utf-8". When no name follows, the search goes on to the keyword's next
      // occurrence.
      size_t i = at + std::strlen(key);
      while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\'')) ++i;
      while (i < head.size() && (IsLetter(static_cast<unsigned char>(head[i])) || (head[i] >= '0' && head[i] <= '9') || head[i] == '-' || head[i] == '_'))
        charset += head[i++];
      at = head.find(key, at + 1);
    }
    if (!charset.empty()) break;
  }
  if (charset == "utf-8" || charset == "utf8") return fromUtf8(bytes);
  // A declared UTF-16 without a byte order is read as little-endian.
  if (charset == "utf-16" || charset == "utf-16le") return fromUtf16(bytes, true);
  if (charset == "utf-16be") return fromUtf16(bytes, false);
  return std::string(bytes);  // Windows-1252, Latin-1, ASCII or a set we do not know: the bytes as they are
}

void HtmlReader::Problem(const std::string& text) {
  // Twenty messages are kept and later ones dropped, so a badly damaged file does not flood the
  // list.
  if (problems.size() < 20) problems.push_back(text);
}

// ---- the tag under the cursor

bool HtmlReader::ParseTag(size_t at) {
  tagStart = at;
  attrNames.clear();
  attrValues.clear();
  tagName.clear();
  endTag = false;
  size_t i = at + 1;
  if (i < length && src[i] == '/') {
    endTag = true;
    ++i;
  }
  while (i < length && !IsBlank(static_cast<unsigned char>(src[i])) && src[i] != '>' && src[i] != '/' && tagName.size() < 64)
    tagName += Lower(src[i++]);
  // The attributes: NAME, NAME=value, NAME="value" or NAME='value'. A quote left open runs to the end of
  // the file; then the tag ends at its first ">" instead, as browsers do for damaged quotes.
  const size_t afterName = i;
  // The first pass honours quotes. If it finds no end, the second starts again after the name and
  // treats a quote as an ordinary character.
  for (int pass = 0; pass < 2; ++pass) {
    attrNames.clear();
    attrValues.clear();
    i = afterName;
    bool closed = false;
    while (i < length) {
      const unsigned char c = static_cast<unsigned char>(src[i]);
      // Reached outside quoted values, so a ">" inside quotes does not end the tag in the first
      // pass.
      if (c == '>') {
        closed = true;
        break;
      }
      if (IsBlank(c) || c == '/') {
        ++i;
        continue;
      }
      size_t n = i;
      while (n < length && !IsBlank(static_cast<unsigned char>(src[n])) && src[n] != '=' && src[n] != '>') ++n;
      std::string name = Upper(std::string_view(src).substr(i, std::min<size_t>(n - i, 64)));
      // A character such as "=" where a name should begin gives an empty name. Stepping over it
      // keeps the loop moving, and the empty name is not stored below.
      if (n == i) n = i + 1;
      i = n;
      while (i < length && IsBlank(static_cast<unsigned char>(src[i]))) ++i;
      std::string value;
      if (i < length && src[i] == '=') {
        ++i;
        while (i < length && IsBlank(static_cast<unsigned char>(src[i]))) ++i;
        if (i < length && (src[i] == '"' || src[i] == '\'') && pass == 0) {
          const char q = src[i];
          // Once a quote was found never to close, no later one of its kind is searched for again.
          size_t& never = q == '"' ? noDoubleQuoteFrom_ : noSingleQuoteFrom_;
          // Without this shortcut, a file full of unclosed quotes would be searched to its end
          // again for each of its tags.
          const size_t close = i + 1 >= never ? std::string::npos : src.find(q, i + 1);
          if (close == std::string::npos || close >= length) {
            never = std::min(never, i + 1);
            break;  // the quote is never closed
          }
          value = src.substr(i + 1, std::min(close - i - 1, kMaxAttributeValue));
          i = close + 1;
        } else {
          const size_t v = i;
          while (i < length && !IsBlank(static_cast<unsigned char>(src[i])) && src[i] != '>') ++i;
          // An unquoted value ends at a blank or ">", not at "/", so HREF=a/b keeps its path.
          value = src.substr(v, std::min(i - v, kMaxAttributeValue));
          // In the second pass a leading quote is the damaged one and no part of the value.
          if (pass == 1 && !value.empty() && (value.front() == '"' || value.front() == '\'')) value.erase(0, 1);
        }
      }
      // Attributes beyond the limit are still read over, because the tag's end has to be found,
      // but they are not kept.
      if (!name.empty() && static_cast<int>(attrNames.size()) < kMaxAttributes) {
        attrNames.push_back(std::move(name));
        attrValues.push_back(std::move(value));
      }
    }
    if (closed) {
      tagEnd = i + 1;
      return true;
    }
  }
  return false;
}

// The names were stored in upper case and the comparison is exact, so callers pass upper case.
bool HtmlReader::HasAttr(std::string_view name) const {
  return std::find(attrNames.begin(), attrNames.end(), name) != attrNames.end();
}

// The first of two attributes with the same name wins. The result is empty both for a missing
// attribute and for one without a value; HasAttr tells them apart.
std::string HtmlReader::Attr(std::string_view name) const {
  for (size_t i = 0; i < attrNames.size(); ++i)
    if (attrNames[i] == name) return attrValues[i];
  return std::string();
}

// Reads the number at the start of the value and ignores what follows: "50%" gives 50. A missing
// or unreadable value gives the fallback, which is clamped to the range as well.
int32_t HtmlReader::AttrInt(std::string_view name, int32_t fallback, int32_t lo, int32_t hi) const {
  if (!HasAttr(name)) return std::clamp(fallback, lo, hi);
  const std::string v = Trim(Attr(name));
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return std::clamp(fallback, lo, hi);
  int64_t n = 0;
  // The cap after each digit keeps a long row of digits from overflowing the 64-bit sum.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(std::clamp<int64_t>(negative ? -n : n, lo, hi));
}

// Returns -1 when the attribute is missing and the fallback when its value is unreadable. MakePage
// relies on the difference: it leaves the page's own colour alone for a negative value.
int32_t HtmlReader::AttrColor(std::string_view name, int32_t fallback) const {
  if (!HasAttr(name)) return -1;
  std::string v = Trim(Attr(name));
  if (v.size() < 2) return fallback;
  for (size_t i = 1; i < v.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(v[i]))) return fallback;
  // Six digits without "#" are accepted. "red" is not: its "e" and "d" pass the loop above as
  // hexadecimal digits, but its "r" fails here and the fallback is returned.
  if (v[0] != '#') {
    if (!std::isxdigit(static_cast<unsigned char>(v[0]))) return fallback;
    v.insert(0, "#");
  }
  return static_cast<int32_t>(HtmlColorToColor(v) & 0xFFFFFF);
}

// Gives the offset of the "</" of the matching end tag, or length when there is none. The name
// must be given in lower case.
size_t HtmlReader::FindEndTag(std::string_view lowerName, size_t from) const {
  for (size_t at = src.find("</", from); at != std::string::npos && at < length; at = src.find("</", at + 2)) {
    const size_t n = at + 2;
    if (At(src, n, lowerName)) {
      // The name must end here, so "</scripts>" does not close a SCRIPT.
      const unsigned char after = static_cast<unsigned char>(src[n + lowerName.size()]);
      if (after == '>' || IsBlank(after)) return at;
    }
  }
  return length;
}

// ---- files named by the page

std::string HtmlReader::LocalFile(std::string_view name) const {
  std::string n = Trim(DecodeReferences(name));
  if (n.empty() || folder.empty() || rootFolder.empty() || !AddressScheme(n).empty()) return std::string();
  // "%20" and the other escapes of an address stand for their characters.
  std::string decoded;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] == '%' && i + 2 < n.size() && std::isxdigit(static_cast<unsigned char>(n[i + 1])) && std::isxdigit(static_cast<unsigned char>(n[i + 2]))) {
      // An escape is decoded after the test for "?" and "#" has been passed by, so "%23" becomes a
      // "#" in the file name while a plain "#" ends the name.
      decoded += static_cast<char>(std::stoi(n.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (n[i] == '?' || n[i] == '#') {
      break;
    } else {
      // Pages written on Windows may name files with backslashes.
      decoded += n[i] == '\\' ? '/' : n[i];
    }
  }
  // An absolute path would replace the folder when joined to it, and a NUL would cut the name
  // short for the file system.
  if (decoded.empty() || decoded.front() == '/' || decoded.find('\0') != std::string::npos) return std::string();
  std::error_code ec;
  // ".." and links are resolved before the comparison with the root: "img/../../x" begins with the
  // folder's name as text and still lies outside it.
  const fs::path full = fs::weakly_canonical(fs::path(folder) / decoded, ec);
  if (ec) return std::string();
  const std::string s = full.string();
  const std::string& root = rootFolder;
  // The path must go on after the root with a "/". The root "/" already ends with one, so it is
  // exempt from that test.
  if (s.size() <= root.size() || s.compare(0, root.size(), root) != 0 || (s[root.size()] != '/' && root != "/"))
    return std::string();
  return s;
}

// Returns null without a document, for a name LocalFile refuses, or when AddImageFile gives
// nothing.
TKDXoggetto* HtmlReader::AddPicture(std::string_view name) {
  if (!doc) return nullptr;
  const std::string file = LocalFile(name);
  if (file.empty()) return nullptr;
  TKDXoggetto* image = doc->AddImageFile(file);
  // An image that comes back already registered is used as it is.
  if (image && !image->Registered()) image->Register(doc->ObjectCount(image->Kind()));
  return image;
}

// ---- paragraphs and formats

std::string HtmlReader::Reference(const TKDXoggetto& object) {
  // Objects stand in the markup by number, in hexadecimal: object 18 is written with the digits 12
  // at its end.
  return "<$" + IntToHexDigits(static_cast<uint32_t>(object.Number()), 8) + ">";
}

// Ends the paragraph in progress by opening the next: writes the paragraph tag from the state in
// force and the pending list number, then the character format. paraStart_ and paraEnd_ mark where
// the opening begins and ends. Other methods compare markup.size() with paraEnd_ to see whether
// anything was written after it.
void HtmlReader::StartParagraph() {
  // Letters and Roman numbers leave itemNumbering_ at 0 and wait in itemLabel_, so either one
  // marks an item.
  const bool item = itemNumbering_ != 0 || !itemLabel_.empty();
  const bool afterItem = itemParagraph_;
  // A list item's paragraph still empty is replaced (its number carries over): "<LI><P>" is one item.
  if (itemParagraph_ && item && paraChars == 0 && markup.size() == paraEnd_ && paraEnd_ > paraStart_) {
    markup.resize(paraStart_);
    // The replaced paragraph was already counted; without going back, the item would take two
    // numbers of its list.
    counted_ = countedBefore_;
  }
  paraStart_ = markup.size();
  const THt2State& s = states.Current();
  markup += "<Z S" + std::to_string(s.StyleNumber) + " A" + std::to_string(s.Alignment & 3);
  int32_t left = s.LeftMargin;
  if (item) {
    // The number or bullet hangs in the item's margin, which leaves it room (more for nested lists).
    const int32_t depth = std::max<int32_t>(1, static_cast<int32_t>(lists_.size()));
    // A negative margin counts as 0 here. With a margin of 10 inside two lists, the item gets 10 +
    // 30 * 2 = 70 pixels.
    left = std::max(s.LeftMargin, 0) + kListItemIndent * depth;
    if (itemNumbering_ != 0) markup += " N" + std::to_string(itemNumbering_);
    markup += " l" + std::to_string(left);
  }
  // The tag names its number when the running count would show a different one; otherwise the
  // count alone gives it.
  if (const int32_t start = CountParagraph(static_cast<uint8_t>(itemNumbering_), left, itemShown_)) markup += " n" + std::to_string(start);
  markup += " >";
  itemParagraph_ = item;
  // Marks an empty paragraph opened right after an item, such as the one a "</P>" inside an LI
  // leaves. The next LI removes it, and a list's start or end tag does not add another after it.
  emptyAfterItem_ = afterItem && !item;
  // Both values must be set before the format tag is written: WriteCharFormatTag does nothing
  // while paraChars is negative, and moves paraEnd_ on when nothing follows the paragraph tag.
  paraEnd_ = markup.size();
  paraChars = 0;
  WriteCharFormatTag();
  lastBlank = false;
  afterChar = false;
}

// Counts a paragraph in its list and returns the number to write in its tag, or 0 when the count
// gives the right one by itself. The count before it and its values are kept, so that the
// paragraph can be taken back or counted again.
int32_t HtmlReader::CountParagraph(uint8_t numbering, int32_t left, int32_t shown) {
  countedBefore_ = counted_;
  tagNumbering_ = numbering;
  tagLeft_ = left;
  int32_t start = 0;
  if (numbering == nbNumbered && shown > 0) {
    // The question is put to a copy, so counted_ does not move twice. If an item should show 5 and
    // the count would give 3, start becomes 5.
    ListNumbering count = counted_;
    if (count.Next(numbering, left).number != shown) start = shown;
  }
  counted_.Next(numbering, left, start);
  return start;
}

// Used when the number shown is learnt after the paragraph tag was written: the paragraph is taken
// back from the count and counted again with that number.
void HtmlReader::GiveShownNumber(int32_t shown) {
  if (paraEnd_ <= paraStart_ || paraEnd_ > markup.size() || markup[paraEnd_ - 1] != '>') return;
  counted_ = countedBefore_;
  const int32_t start = CountParagraph(tagNumbering_, tagLeft_, shown);
  if (start == 0) return;
  // Its value comes last in the tag, after every other value the tag may hold.
  const std::string value = (markup[paraEnd_ - 2] == ' ' ? "n" : " n") + std::to_string(start) + " ";
  markup.insert(paraEnd_ - 1, value);
  // nbspAt_ is an offset into markup, so text inserted in front of it moves it along.
  if (nbspAt_ != std::string::npos && nbspAt_ >= paraEnd_ - 1) nbspAt_ += value.size();
  paraEnd_ += value.size();
}

void HtmlReader::WriteItemLabel() {
  if (itemLabel_.empty()) return;
  const std::string label = itemLabel_ + " ";
  // Cleared once copied, so that the label is written a single time, before the item's first text.
  itemLabel_.clear();
  markup += label;
  paraChars += static_cast<int>(label.size());
}

// Prepares the state for a cell but writes no tag: paraChars at -1 leaves that to EnsureParagraph
// when the cell's first text comes.
void HtmlReader::StartCellParagraph(int32_t style) {
  counted_.Reset();  // each cell's lists are its own
  THt2State& s = states.Current();
  s.StyleNumber = style;
  if (doc)
    if (TKDXoggetto* st = doc->GetObject(stileParagrafo, style); st && !st->IsDeleted()) s.TakeStyleRecord(st->Record().Data());
  paraChars = -1;
  lastBlank = false;
}

// Takes back the last paragraph when nothing was written in it and it begins beyond the offset
// given. Markup up to that offset is left as it is.
void HtmlReader::DropEmptyParagraph(size_t after) {
  if (paraChars != 0 || markup.size() != paraEnd_ || paraStart_ <= after || paraStart_ >= markup.size()) return;
  markup.resize(paraStart_);
  counted_ = countedBefore_;
  // No paragraph is open now, so the next text starts one.
  paraChars = -1;
  itemParagraph_ = false;
}

void HtmlReader::WriteCharFormatTag() {
  if (paraChars < 0) return;  // the paragraph that starts next writes the format in force
  // When nothing follows the paragraph's opening, the format tag becomes part of it, so a
  // paragraph with formats and no content still counts as empty.
  const bool extend = markup.size() == paraEnd_;
  const THt2State& s = states.Current();
  markup += "<Y c" + ColorToHtml(static_cast<uint32_t>(s.Color) & 0xFFFFFF) + " ";
  const std::string font = SafeFontName(s.FontName);
  if (!font.empty()) markup += "F\"" + font + "\" ";
  // Four bits of style are written: 1 bold, 2 italic, 4 underlined, 8 struck through.
  markup += "s" + std::to_string(std::clamp(s.Size, 1, 1000)) + " y" + std::to_string(s.Style & 15) + " p" + std::to_string(s.Position) + " >";
  if (extend) paraEnd_ = markup.size();
}

void HtmlReader::EnsureParagraph() {
  // paraChars is -1 while no paragraph is open, 0 in one without characters, and counts the
  // characters after that.
  if (paraChars < 0) StartParagraph();
}

// Takes finished markup, which is not escaped here, and the number of characters it shows. Object
// references pass 0, so paraChars may be 0 in a paragraph that has content. That is why tests for
// an empty paragraph look at markup.size() as well.
void HtmlReader::AppendText(std::string_view text, int chars) {
  EnsureParagraph();
  WriteItemLabel();
  markup += text;
  paraChars += chars;
  // The number was used by this paragraph; a second paragraph inside the same item must not be
  // numbered again.
  itemNumbering_ = 0;
}

void HtmlReader::AppendChar(unsigned char c) {
  EnsureParagraph();
  WriteItemLabel();
  // The remembered no-break space is no longer the last character. StepBody sets the offset again
  // when the character written here was one.
  nbspAt_ = std::string::npos;
  switch (c) {
    case '&': markup += "&amp;"; break;
    case '<': markup += "&lt;"; break;
    case '>': markup += "&gt;"; break;
    default: markup += static_cast<char>(c);
  }
  ++paraChars;
  itemNumbering_ = 0;
  // A very long paragraph is split at this count, with the new one taking the state in force.
  if (paraChars > kMaxParagraphChars) StartParagraph();
}

bool HtmlReader::Push(int kind) {
  // At the limit no entry is added and the caller gets false. It must then leave Current() alone,
  // because that state belongs to the element around it.
  if (static_cast<int>(states.Depth()) >= kMaxDepth) {
    ++depthOverflow_;
    return false;
  }
  states.PushTag(kind);
  return true;
}

void HtmlReader::SetAlignment() {
  if (!HasAttr("ALIGN")) return;
  THt2State& s = states.Current();
  // Styles from number 2 on keep their own alignment; ALIGN acts on paragraphs of style 0 and 1.
  if (s.StyleNumber >= 2) return;
  const std::string a = LowerAscii(Trim(Attr("ALIGN")));
  // The position in the table is the value stored: 0 left, 1 right, 2 centred, 3 justified. An
  // unknown word changes nothing.
  static constexpr const char* kAlign[] = {"left", "right", "center", "justify"};
  for (int i = 0; i < 4; ++i)
    if (a == kAlign[i]) s.Alignment = static_cast<uint8_t>(i);
}

// ---- the driver

void HtmlReader::Read(std::string_view bytes) {
  src = DecodeCharacterSet(bytes);
  // Taken before the padding is added: the loops end at length and do not take the padding for
  // text.
  length = src.size();
  src.append(kPadding, '\0');
  pos = 0;
  size_t nextReport = TKDXconv::kReadStep;
  while (pos < length && !stopped) {
    if (conv.ReadProgress(pos, length, nextReport)) {
      Problem("the import was stopped at offset " + std::to_string(pos) + ": the rest of the file is not read");
      stopped = true;
      break;
    }
    if (src[pos] == '\0') {
      Problem("NUL byte at offset " + std::to_string(pos) + ": the rest of the file is not read");
      stopped = true;
      break;
    }
    // A preview needs the top of the page and no more; leaving here is not noted as a problem.
    if (conv.ImpPreview && markup.size() >= kPreviewMarkup) break;
    const size_t before = pos;
    try {
      // An exception from a step ends the reading with a message and keeps the part read so far.
      Step();
    } catch (const std::exception& e) {
      Problem(std::string("reading stopped: ") + e.what());
      stopped = true;
    }
    if (pos <= before) pos = before + 1;  // every step moves on
  }
  if (depthOverflow_ > 0) Problem("elements nested deeper than " + std::to_string(kMaxDepth) + " were read without their formats");
}

void HtmlReader::Step() {
  // A TITLE is read by StepHead even when it stands in the body, because BodyTag sets inTitle too.
  if (inHead || inTitle) StepHead();
  else StepBody();
}

void HtmlReader::Damaged() {
  Problem("damaged tag at offset " + std::to_string(pos) + ": the rest of the file is not read");
  stopped = true;
}

// Returns the offset just after the declaration, or npos when no ">" follows. A ">" inside a
// proper comment does not end it: "<!-- a > b -->" is taken whole.
size_t HtmlReader::DeclarationEnd(size_t at) {
  // A comment ends at "-->", another declaration (or a comment without "-->") at its first ">".
  if (At(src, at, "<!--") && at + 4 < noCommentEndFrom_) {
    const size_t e = src.find("-->", at + 4);
    if (e != std::string::npos && e < length) return e + 3;
    noCommentEndFrom_ = at + 4;  // no later comment can find an end either
  }
  const size_t g = src.find('>', at);
  return g == std::string::npos || g >= length ? std::string::npos : g + 1;
}

// Handles one tag, declaration or stretch of text while in HEAD or TITLE. What the page keeps of
// its head is copied to headText as written; text between tags is passed over.
void HtmlReader::StepHead() {
  if (src[pos] != '<') {
    // Goes straight to the next tag. A title's text is not lost by this: it is cut from src when
    // its end tag comes.
    const size_t next = src.find('<', pos);
    pos = next == std::string::npos || next > length ? length : next;
    return;
  }
  // At the last character this reads the padding, which is neither "!" nor a letter.
  if (src[pos + 1] == '!') {
    const size_t e = DeclarationEnd(pos);
    if (e == std::string::npos) return Damaged();
    if (At(src, pos, "<!--pagezettar") || At(src, pos, "<!-- pagzettar")) markerSeen = true;
    else if (markerSeen && At(src, pos, "<!-- ver")) {
      // the export's version note, written again by the next export
    } else if (inHead && !At(src, pos, "<!doctype")) headText += "\r\n" + src.substr(pos, e - pos);
    pos = e;
    return;
  }
  if (!IsLetter(static_cast<unsigned char>(src[pos + 1])) && src[pos + 1] != '/') {
    ++pos;
    return;
  }
  if (!ParseTag(pos)) return Damaged();
  if (endTag) {
    if (tagName == "head") inHead = false;
    if (tagName == "title" && inTitle) {
      inTitle = false;
      // The raw text since titleStart is taken at the end tag. Control characters written in the
      // source go before the references are decoded, and blanks at both ends after that.
      title = DecodeReferences(StripControlChars(std::string_view(src).substr(titleStart, tagStart - titleStart)));
      title = Trim(title).substr(0, kMaxTitle);
    }
    pos = tagEnd;
    return;
  }
  // A BODY ends the head even when "</HEAD>" or "</TITLE>" was left out.
  if (tagName == "body") {
    inHead = inTitle = false;
    // pos still stands on the tag, so BodyTag parses it again and reads its colours and picture.
    StepBody();  // the same tag read as a body tag
    return;
  }
  if (tagName == "link") StyleSheetLink();
  else if (tagName == "meta") Meta();
  else if (tagName == "title") {
    inTitle = true;
    titleStart = tagEnd;
  } else if (tagName == "script" || tagName == "style") {
    // The element's content is no markup: it runs to its end tag.
    const size_t end = FindEndTag(tagName, tagEnd);
    // The search goes on for the ">" of the end tag itself, which may hold blanks after its name.
    size_t close = end < length ? src.find('>', end) : std::string::npos;
    if (close == std::string::npos || close >= length) {
      Problem("<" + tagName + "> without its end tag: the rest of the file is not read");
      stopped = true;
      return;
    }
    // A script of the HEAD is kept with its tags. The content of a STYLE element is passed over.
    if (tagName == "script" && inHead) headText += src.substr(tagStart, close + 1 - tagStart) + "\r\n";
    pos = close + 1;
    return;
  }
  pos = tagEnd;
}

// Turns KEYWORDS into the page's keywords and copies other META tags of the HEAD to headText,
// apart from those named below.
void HtmlReader::Meta() {
  const std::string name = Upper(Trim(Attr("NAME")));
  if (name == "KEYWORDS") {
    std::string content = DecodeReferences(Attr("CONTENT"));
    size_t a = 0;
    while (a <= content.size() && static_cast<int>(keywords.size()) < kMaxKeywords) {
      // Commas and semicolons both divide keywords. Empty ones and repeats are dropped, so "a,
      // b;;a" gives "a" and "b".
      size_t b = content.find_first_of(",;", a);
      if (b == std::string::npos) b = content.size();
      std::string k = StripControlChars(Trim(content.substr(a, b - a))).substr(0, 32);
      if (!k.empty() && std::find(keywords.begin(), keywords.end(), k) == keywords.end()) keywords.push_back(k);
      a = b + 1;
    }
    return;
  }
  // The generator, and what the export writes again from the page and the document (the title copy,
  // and after the page marker the authors and copyright), are not kept.
  if (name == "GENERATOR" || name == "TITLE") return;
  if (markerSeen && (name == "AUTHOR" || name == "COPYRIGHT")) return;
  // The character set is the file's, which is read into Windows-1252: a kept declaration would be wrong
  // when the page is written again.
  if (HasAttr("CHARSET") || Upper(Trim(Attr("HTTP-EQUIV"))) == "CONTENT-TYPE") return;
  // Copied as it stands in the source, with its own case and quotes.
  if (inHead) headText += "\r\n" + src.substr(tagStart, tagEnd - tagStart);
}

// Reads one reference, tag or character. lastBlank tells whether the last thing written was a
// collapsed blank, and afterChar whether an ordinary character came just before; together they
// decide what becomes of the next blank.
void HtmlReader::StepBody() {
  const unsigned char c = static_cast<unsigned char>(src[pos]);
  if (c == '&') {
    const unsigned char d = DecodeReference(src, pos);
    lastBlank = false;
    if (d == 160 && afterChar) {
      // A no-break space right after a character is a blank; the next one stays.
      AppendChar(' ');
      // Remembered so that the end of an exported paragraph can take this very byte away again.
      nbspAt_ = markup.size() - 1;
      afterChar = false;
      return;
    }
    if (d == 160) {
      AppendChar(d);
      nbspAt_ = markup.size() - 1;
      return;
    }
    if (d == '\t') {
      // A tab given as a reference becomes eight blanks, outside the collapsing that applies to
      // blanks typed in the source.
      AppendText("        ", 8);
      return;
    }
    if (d < 32) return;
    AppendChar(d);
    afterChar = d != 160;
    return;
  }
  if (c == '<') return BodyTag();
  ++pos;
  if (c > ' ') {
    if (c == '>') return;  // a stray ">"
    AppendChar(c);
    lastBlank = false;
    afterChar = true;
    return;
  }
  // In preformatted text a line end starts a paragraph. The "\r" of a "\r\n" pair is dropped
  // further down, so the pair gives one break.
  if (c == '\n' && preformatted) {
    StartParagraph();
    return;
  }
  if (c != ' ' && c != '\n' && c != '\t') return;  // other control characters
  afterChar = false;
  if (preformatted) {
    AppendChar(' ');
    return;
  }
  // Outside preformatted text a run of blanks is one blank, and a paragraph does not begin with one.
  if (lastBlank || paraChars <= 0) return;
  AppendChar(' ');
  lastBlank = true;
}

void HtmlReader::SkipTag() { pos = tagEnd; }

// Acts on the tag at pos. Elements that change the format push a state, change the copy and write
// a format tag; their end tags pop it and write the format that is in force again.
void HtmlReader::BodyTag() {
  const unsigned char next = static_cast<unsigned char>(src[pos + 1]);
  if (next == '!') return Declaration();
  if (next == '?') return ProcessingInstruction();
  if (!IsLetter(next) && next != '/') {
    // A "<" that begins no tag is text.
    AppendChar('<');
    ++pos;
    lastBlank = false;
    afterChar = true;
    return;
  }
  if (!ParseTag(pos)) return Damaged();
  const std::string& t = tagName;
  // This is the state before the tag pushes one of its own. Branches that call Push ask for
  // states.Current() again, because the new entry is the one to change.
  THt2State& s = states.Current();
  const bool heading = t.size() == 2 && t[0] == 'h' && t[1] >= '0' && t[1] <= '7';
  if (endTag) {
    // Set before the tag is acted on, so that a handler can move it further on.
    pos = tagEnd;
    if (t == "p") {
      states.PopTag(ekBlock);
      if (openParagraphs_ > 0) --openParagraphs_;
      // The next paragraph opens at once, after the pop, so it takes the format around the P and
      // not the P's own.
      StartParagraph();
    } else if (t == "div") {
      // Our export ends every paragraph with a no-break space (so that an empty one keeps its height).
      if (markerSeen && nbspAt_ != std::string::npos && nbspAt_ < markup.size() && paraChars > 0) {
        markup.erase(nbspAt_, 1);
        --paraChars;
      }
      nbspAt_ = std::string::npos;
      states.PopTag(ekBlock);
      // No paragraph is opened here; the next DIV or the next text does that, so exported
      // paragraphs gain no empty one between them.
      paraChars = -1;
    } else if (heading) {
      states.PopTag(ekChar);
      if (states.Current().Size > 0) WriteCharFormatTag();
      StartParagraph();
    } else if (t == "b" || t == "i" || t == "u" || t == "em" || t == "strong" || t == "small" || t == "font" || t == "span" ||
               IsStrikeTag(t)) {
      states.PopTag(ekChar);
      if (t != "font" || states.Current().Size > 0) WriteCharFormatTag();
    } else if (t == "sub" || t == "sup") {
      states.PopTag(ekSubSup);
      WriteCharFormatTag();
    } else if (t == "pre" || t == "listing") {
      preformatted = false;
      states.PopTag(ekChar);
      if (states.Current().Size > 0) WriteCharFormatTag();
      StartParagraph();
    } else if (t == "a") {
      // "<%>" ends a link in the markup. It is written when a link is really open, since an A
      // without HREF or with a refused address opened none.
      if (linkOpen_) AppendText("<%>", 0);
      linkOpen_ = false;
    } else if (t == "ol" || t == "ul") {
      if (!lists_.empty()) lists_.pop_back();
      // An item without text leaves its label waiting; it must not appear in the text after the
      // list.
      itemLabel_.clear();
      // The empty paragraph the last item's end opened already ends the list.
      if (!markedExport && !(emptyAfterItem_ && paraChars == 0 && markup.size() == paraEnd_)) StartParagraph();
    } else if (t == "table" && !conv.ImpSkipTables) {
      TableEnd();
    } else if (t == "tr" && !conv.ImpSkipTables) {
      TableRowEnd();
    } else if ((t == "td" || t == "th") && !conv.ImpSkipTables) {
      TableCellEnd();
    }
    return;
  }
  // Start tags.
  pos = tagEnd;
  if (t == "head") {
    inHead = true;
  } else if (t == "title") {
    inTitle = true;
    titleStart = tagEnd;
  } else if (t == "body") {
    bgColor = AttrColor("BGCOLOR", 0xFFFFFF);
    textColor = AttrColor("TEXT", 0);
    linkColor = AttrColor("LINK", 255);
    vlinkColor = AttrColor("VLINK", 255);
    if (HasAttr("BACKGROUND"))
      if (TKDXoggetto* picture = AddPicture(Attr("BACKGROUND"))) bgPicture = picture;
  } else if (t == "link") {
    StyleSheetLink();
  } else if (t == "script" || t == "style") {
    const size_t end = FindEndTag(t, tagEnd);
    const size_t close = end < length ? src.find('>', end) : std::string::npos;
    if (close == std::string::npos || close >= length) {
      Problem("<" + t + "> without its end tag: the rest of the file is not read");
      stopped = true;
      return;
    }
    // The object receives the whole element, from the start tag to the end of its end tag.
    if (t == "script") MakeRawObject(tagStart, close + 1, 11);
    pos = close + 1;
  } else if (t == "p") {
    if (openParagraphs_ > 0 && states.PopTag(ekBlock)) --openParagraphs_;  // a P ends the P still open
    if (Push(ekBlock)) ++openParagraphs_;
    SetAlignment();
    // When the paragraph before has text, the first call leaves an empty paragraph as the gap that
    // a P shows, and the second opens the P's own.
    if (paraChars > 0) StartParagraph();
    StartParagraph();
  } else if (t == "div") {
    Push(ekBlock);
    // In a marked export the "<!zt_s" declarations start the paragraphs, so a DIV has nothing to
    // add but its entry in the state list.
    if (markedExport) return;
    // Without classes from a style sheet the DIV is an ordinary block; with them, the page is read
    // as one of exported paragraphs.
    if (classes.empty()) {
      SetAlignment();
      StartParagraph();
      return;
    }
    ClassParagraph();
  } else if (t == "br" || t == "hr" || t == "dt" || t == "dd" || t == "dl") {
    StartParagraph();
  } else if (t == "ol" || t == "ul") {
    if (lists_.size() < 64) {
      // Numbering 6 is numbers and 10 is bullets, the same values that ApplyCss gives for
      // "decimal" and "disc". The count starts at 1, and type 0 means plain numbers.
      OpenList list{t == "ol" ? 6 : 10, 1, 0};
      if (t == "ol") {
        const int start = DigitsToInt(Trim(Attr("START")), 1);
        // A START that is missing, unreadable or outside the range leaves the count at 1.
        if (start >= 1 && start <= TKDXParaStyle::kMaxListStart) list.next = start;
        const std::string type = Trim(Attr("TYPE"));
        if (type == "a" || type == "A" || type == "i" || type == "I") list.type = type[0];
      }
      lists_.push_back(list);
    }
    if (!markedExport && !(emptyAfterItem_ && paraChars == 0 && markup.size() == paraEnd_)) StartParagraph();
  } else if (t == "li") {
    // Exported paragraphs bring their numbering with their style or their STYLE attribute, so an
    // LI would number them twice.
    if (markedExport || !classes.empty()) return;
    // An empty paragraph that the end of the item before opened ("<LI><P>...</P>") stands between no items.
    if (emptyAfterItem_ && paraChars == 0 && markup.size() == paraEnd_ && paraEnd_ > paraStart_) {
      markup.resize(paraStart_);
      counted_ = countedBefore_;
      paraChars = -1;
      emptyAfterItem_ = false;
    }
    // An item outside a list is shown with a bullet.
    itemNumbering_ = lists_.empty() ? 10 : lists_.back().numbering;
    itemShown_ = 0;
    itemLabel_.clear();
    if (!lists_.empty() && lists_.back().numbering == 6) {
      // The number the item shows: its list's next, or its own value; the items after it count on.
      OpenList& list = lists_.back();
      const int value = DigitsToInt(Trim(Attr("VALUE")), 0);
      // With START=3 the first item shows 3. If the next has VALUE=7 it shows 7, and the one after
      // it shows 8.
      if (value >= 1 && value <= TKDXParaStyle::kMaxListStart) list.next = value;
      itemShown_ = list.next;
      if (list.next < TKDXParaStyle::kMaxListStart) ++list.next;
      if (list.type != 0) {
        // Letters and Roman numbers, which the e-book's lists do not draw, begin the item's text.
        itemLabel_ = ListLabel(itemShown_, list.type);
        // The label now carries the number, so the paragraph is not numbered as well.
        // StartParagraph still gives it the item's margin because itemLabel_ is not empty.
        itemNumbering_ = 0;
        itemShown_ = 0;
      }
    }
    s.Numbering = static_cast<uint8_t>(itemNumbering_);
    StartParagraph();
  } else if (heading) {
    SetAlignment();
    StartParagraph();
    if (Push(ekChar)) {
      states.Current().Size = HeadingSize(t[1]);
      states.Current().Style |= 1;  // headings are bold
    }
    WriteCharFormatTag();
  } else if (t == "b" || t == "strong") {
    if (Push(ekChar)) states.Current().Style |= 1;
    WriteCharFormatTag();
  } else if (t == "i" || t == "em") {
    if (Push(ekChar)) states.Current().Style |= 2;
    WriteCharFormatTag();
  } else if (t == "u") {
    if (Push(ekChar)) states.Current().Style |= 4;
    WriteCharFormatTag();
  } else if (IsStrikeTag(t)) {
    // Each element adds its line to those of the elements around it, in whatever order they nest.
    if (Push(ekChar)) states.Current().Style |= 8;
    WriteCharFormatTag();
  } else if (t == "small") {
    if (Push(ekChar)) states.Current().Size = SmallerSize(states.Current().Size);
    WriteCharFormatTag();
  } else if (t == "sub" || t == "sup") {
    if (Push(ekSubSup)) {
      states.Current().Position = t == "sub" ? 1 : 2;
      // Our own export gives sizes with FONT: there the element is the position alone.
      if (Push(ekChar) && !markerSeen) states.Current().Size = SmallerSize(states.Current().Size);
    }
    WriteCharFormatTag();
  } else if (t == "font" || t == "span") {
    if (!Push(ekChar)) return;
    THt2State& f = states.Current();
    if (t == "font" && !f.ClassApplied) {
      if (HasAttr("COLOR")) {
        const std::string c = Trim(Attr("COLOR"));
        f.Color = static_cast<int32_t>(HtmlColorToColor(c.empty() || c[0] == '#' ? c : "#" + c) & 0xFFFFFF);
      }
      if (HasAttr("FACE")) {
        std::string face = Attr("FACE");
        // The first name of a list is taken: "Arial, Helvetica" gives "Arial".
        face = Trim(face.substr(0, face.find_first_of(",;")));
        if (!face.empty()) f.FontName = face.substr(0, 32);
      }
      if (HasAttr("SIZE")) f.Size = HtmlSizeToPt(Trim(Attr("SIZE")));
    }
    if (HasAttr("STYLE")) ApplyCss(Attr("STYLE"), f, false);
    WriteCharFormatTag();
  } else if (t == "pre" || t == "listing") {
    StartParagraph();
    preformatted = true;
    if (Push(ekChar)) {
      THt2State& f = states.Current();
      f.FontName = "Courier New";
      f.Size = SmallerSize(f.Size);
      if (t == "listing") f.Size = SmallerSize(f.Size);
    }
    WriteCharFormatTag();
  } else if (t == "a") {
    if (linkOpen_) AppendText("<%>", 0);  // an A inside an A ends the first
    linkOpen_ = false;
    if (!HasAttr("HREF")) return;  // an anchor name only
    // Stays false when the address is refused, so the end tag writes no end for a link that was
    // not begun.
    linkOpen_ = MakeLink(Attr("HREF"), true) != nullptr;
  } else if (t == "img") {
    ReadImage();
  } else if (t == "map") {
    ReadMap();
  } else if (t == "embed") {
    ReadEmbed();
  } else if (t == "form") {
    ReadForm();
  } else if (t == "input") {
    ReadInput();
  } else if (t == "select") {
    ReadSelect();
  } else if (t == "textarea") {
    ReadTextArea();
  } else if (!conv.ImpSkipTables && t == "table") {
    TableStart();
  } else if (!conv.ImpSkipTables && t == "tr") {
    TableRowStart();
  } else if (!conv.ImpSkipTables && (t == "td" || t == "th")) {
    TableCellStart();
  }
  // A handler may have read beyond the tag, but none may leave pos inside it, or the tag's rest
  // would be read as text.
  if (pos < tagEnd) pos = tagEnd;
}

void HtmlReader::ClassParagraph() {
  // A DIV of an exported page: its class names the style, its STYLE gives what differs from it.
  THt2State& s = states.Current();
  const std::string cls = LowerAscii(Trim(Attr("CLASS")));
  const auto found = classes.find(cls);
  TKDXoggetto* style = found != classes.end() ? found->second : nullptr;
  // An unknown class gives style 0, with the state's other values left as they were.
  s.StyleNumber = style ? style->Index() : 0;
  if (style) s.TakeStyleRecord(style->Record().Data());
  s.ClassApplied = style != nullptr;
  // Copied after the style is taken and before STYLE is applied, so the comparison below finds
  // exactly what STYLE changed.
  const THt2State base = s;
  if (HasAttr("STYLE")) ApplyCss(Attr("STYLE"), s, false);
  std::string overrides;
  // Writes a value when it differs from the style's: a left margin of 30 against 20 gives "l30 ".
  // Equal values stay out of the tag and go on following the style.
  auto differs = [&](char letter, int32_t a, int32_t b) {
    if (a != b) overrides += letter + std::to_string(a) + " ";
  };
  differs('A', s.Alignment, base.Alignment);
  differs('N', s.Numbering, base.Numbering);
  differs('L', s.LineHeight, base.LineHeight);
  differs('I', s.FirstIndent, base.FirstIndent);
  differs('l', s.LeftMargin, base.LeftMargin);
  differs('r', s.RightMargin, base.RightMargin);
  differs('t', s.TopMargin, base.TopMargin);
  differs('b', s.BottomMargin, base.BottomMargin);
  paraStart_ = markup.size();
  // The number the export showed is not known yet; a list-number declaration that follows corrects
  // it through GiveShownNumber.
  CountParagraph(s.Numbering, s.LeftMargin, 0);
  markup += "<Z S" + std::to_string(s.StyleNumber) + " " + overrides + ">";
  paraEnd_ = markup.size();
  paraChars = 0;
  lastBlank = false;
  afterChar = false;
  // The character values of the style are the paragraph's; its text formats follow as FONT, B, I.
  if (style) {
    // ApplyCss may have changed these from the STYLE attribute, but the tag written above holds
    // paragraph values alone, so the state goes back to what the style shows.
    s.FontName = stylerec::FontName(style->Record().Data());
    s.Size = stylerec::FontSize(style->Record().Data());
    s.Color = stylerec::Color(style->Record().Data());
    s.Style = stylerec::FontStyle(style->Record().Data());
  }
}

// ---- declarations and processing instructions in the body

void HtmlReader::Declaration() {
  const size_t e = DeclarationEnd(pos);
  if (e == std::string::npos) return Damaged();
  const size_t start = pos;
  pos = e;
  if (At(src, start, "<!--pagezettar") || At(src, start, "<!-- pagzettar")) {
    markerSeen = true;
    return;
  }
  if (At(src, start, "<!zettar")) {
    markedExport = true;
    return;
  }
  if (At(src, start, "<!lisnum>")) {
    // List numbers the export wrote: the paragraph's numbering makes them again, from the number shown
    // where a list begins again or goes on after other paragraphs.
    const size_t close = start < noListEndFrom_ ? src.find("!/lisnum>", start) : std::string::npos;
    if (close != std::string::npos && close < length) {
      // e lies just after the opening marker, so the search for digits covers the text between the
      // two markers.
      size_t digits = e, end = e;
      while (digits < close && IsBlank(static_cast<unsigned char>(src[digits]))) ++digits;
      for (end = digits; end < close && end - digits < 7 && src[end] >= '0' && src[end] <= '9';) ++end;
      // Up to six digits are accepted as a number; seven or more are ignored. A paragraph that is
      // not numbered keeps its tag as it is.
      if (end > digits && end - digits < 7 && tagNumbering_ == nbNumbered) GiveShownNumber(std::atoi(src.c_str() + digits));
      // Jumps over the nine characters of the closing marker, so the number between the markers
      // does not appear as text.
      pos = close + 9;
    } else {
      // No later marker will find an end either, so later ones skip the search. The text after
      // this marker is then read as usual.
      noListEndFrom_ = std::min(noListEndFrom_, start);
    }
    return;
  }
  if (At(src, start, "<!zt_z")) {
    // Hands over what lies between the six characters of the marker and the ">".
    LegacyStyles(start + 6, e - 1);
    return;
  }
  if (At(src, start, "<!doctype")) return;  // no part of the page's content
  if (markedExport && At(src, start, "<!zt_s")) {
    const int32_t n = static_cast<int32_t>(std::clamp<long>(std::strtol(src.c_str() + start + 6, nullptr, 10), 0, kMaxLegacyStyles));
    // The number is a place in the list LegacyStyles filled, which gives the document's own style
    // index. A place beyond the list gives style 0.
    const int32_t style = n < static_cast<int32_t>(legacyStyles.size()) ? legacyStyles[static_cast<size_t>(n)] : 0;
    states.Current().StyleNumber = style;
    if (doc)
      if (TKDXoggetto* st = doc->GetObject(stileParagrafo, style); st && !st->IsDeleted()) states.Current().TakeStyleRecord(st->Record().Data());
    paraStart_ = markup.size();
    markup += "<Z S" + std::to_string(style) + " >";
    paraEnd_ = markup.size();
    paraChars = 0;
    return;
  }
  if (markedExport && At(src, start, "<!zt_l")) {
    char* endp = nullptr;
    const long n = std::strtol(src.c_str() + start + 6, &endp, 10);
    // 1033 is used when no number follows the marker or when it does not fit 16 bits.
    conv.Language = endp == src.c_str() + start + 6 || n < 0 || n > 0xFFFF ? 1033 : static_cast<uint16_t>(n);
    return;
  }
  if (markedExport && At(src, start, "<!zt_c")) {
    if (!doc) return;
    const std::string text = TextToHtml(src.substr(start + 6, e - 1 - (start + 6)));
    auto* c = NewDocumentObject(doc, shortObj);
    c->Record().SetU8(4, 10);
    c->Record().SetI32(5, 1);
    c->SetFirstStreamText(text);
    c->Register(-1);
    AppendText(Reference(*c), 0);
    return;
  }
  if (markedExport && At(src, start, "<!zt_t")) {
    if (conv.ImpSkipTables) return;
    // The marker carries attributes, so it is parsed again as a tag to fill attrNames and
    // attrValues for LegacyTable.
    pos = start;
    if (!ParseTag(start)) return Damaged();
    pos = tagEnd;
    LegacyTable();
    if (pos < tagEnd) pos = tagEnd;
    return;
  }
  // Any other comment or declaration: a comment object.
  if (At(src, start, "<!--")) {
    // The text ends before "-->", or before the plain ">" of a comment that lacks it. For "<!-->"
    // the end would fall in front of the start, so the larger of the two is taken and the text is
    // empty.
    const size_t textEnd = src.compare(e - 3, 3, "-->") == 0 ? e - 3 : e - 1;
    MakeRawObject(start + 4, std::max(textEnd, start + 4), 10);
  } else {
    MakeRawObject(start + 2, e - 1, 10);
  }
}

void HtmlReader::ProcessingInstruction() {
  const size_t g = src.find('>', pos);
  if (g == std::string::npos || g >= length) return Damaged();
  if (!ParseTag(pos)) return Damaged();
  pos = tagEnd;
  if (!doc) return;
  auto* o = NewDocumentObject(doc, shortObj);
  o->Record().SetU8(4, 15);
  // The instruction's own text is not kept; its ORDER value is, with 0 when it is missing.
  o->Record().SetI32(5, AttrInt("ORDER", 0, INT32_MIN, INT32_MAX));
  o->Register(-1);
  AppendText(Reference(*o), 0);
}

// Stores the characters from start up to end, unread, in a new object and puts a reference to it
// into the text. A comment (10) goes to the first stream; other kinds go to the second, after a
// 32-bit zero.
TKDXoggetto* HtmlReader::MakeRawObject(size_t start, size_t end, int subType) {
  if (!doc || end < start) return nullptr;
  auto* o = NewDocumentObject(doc, shortObj);
  o->Record().SetU8(4, static_cast<uint8_t>(subType));
  const std::string text = src.substr(start, end - start);
  if (subType == 10) {
    o->Record().SetI32(5, 1);  // shown
    o->SetFirstStreamText("n.n.\r\n" + text);
  } else {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteI32(0);
    s->WriteBytes(text);
    o->SetSecondStream(std::move(s));
  }
  o->Register(-1);
  AppendText(Reference(*o), 0);
  return o;
}

// ---- links

TKDXoggetto* HtmlReader::MakeLink(std::string_view hrefValue, bool append) {
  if (!doc) return nullptr;
  std::string href = DecodeReferences(hrefValue);
  std::string clean;
  // Control characters go before the scheme is read, so a line break inside the address cannot
  // hide what scheme it has.
  for (unsigned char c : href)
    if (c >= 32 && c != 127) clean += static_cast<char>(c);
  href = Trim(clean);
  const std::string scheme = AddressScheme(href);
  if (!scheme.empty() && scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "ftp" && scheme != "zettar")
    return nullptr;
  // The extension is judged without the query and the fragment: "a.htm#part" counts as a page.
  std::string path = href.substr(0, href.find_first_of("#?"));
  const std::string ext = LowerAscii(fs::path(path).extension().string());
  TKDXoggetto* link = nullptr;
  if (scheme.empty() && ext != ".htm" && ext != ".html" && ext != ".txt") {
    // A local file beside the page (or below it) travels with the document as a stored file, so that
    // the link still leads somewhere once the document moves, and a web export copies the file.
    if (TKDXoggetto* stored = StoredFile(href)) {
      if (append) AppendText(Reference(*stored), 0);
      return stored;
    }
  }
  if (!scheme.empty() || (ext != ".htm" && ext != ".html" && ext != ".txt")) {
    // An address is cut at 127 characters. One such as "#top" ends up here as well: its path is
    // empty, so it names neither a page nor a file to store.
    auto* l = doc->NewLinkObject(href.substr(0, 127));
    l->SetStatus(4);
    if (TKDXoggetto* same = doc->FindEqualObject(*l)) {
      // The new object was not registered yet, so it is still owned here and has to be freed when
      // an equal one serves.
      delete l;
      link = same;
    } else {
      l->Register(-1);
      link = l;
    }
  } else {
    // A page of the same import: a placeholder naming the file, replaced by its page afterwards. The
    // name is only remembered, never read here.
    std::error_code ec;
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i)
      if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) && std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
        decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += path[i] == '\\' ? '/' : path[i];
      }
    // Resolved in the same way as the import name in MakePage, so the two full paths can be
    // compared later.
    const fs::path full = fs::weakly_canonical(fs::path(folder) / decoded, ec);
    auto* l = NewDocumentObject(doc, speclink);
    SpecialLinkRecord s = SpecialLinkRecord::ReadFrom(l->Record());
    s.subType = SpecialLinkRecord::AutoImport;
    s.target = -1;
    s.WriteTo(l->Record());
    l->SetFirstStreamText(full.string());
    l->Register(-1);
    link = l;
  }
  if (append) AppendText(Reference(*link), 0);
  return link;
}

TKDXoggetto* HtmlReader::StoredFile(std::string_view href) {
  const std::string file = LocalFile(href);
  std::error_code ec;
  // A folder or a missing file gives null, and MakeLink then falls back to an ordinary link
  // object.
  if (file.empty() || !fs::is_regular_file(file, ec)) return nullptr;
  auto& known = conv.importedFiles_;
  // The map belongs to the converter, so a file linked more than once is stored a single time. The
  // object found may have been deleted since, hence the checks before it is used again.
  if (auto it = known.find(file); it != known.end()) {
    TKDXoggetto* o = doc->ObjectByNumber(it->second);
    if (o && !o->IsDeleted() && o->Kind() == genLink) return o;
  }
  TKDXoggetto* o = doc->AddFileObject(file);
  if (!o) {
    Problem("the file " + file + " could not be stored");
    return nullptr;
  }
  known[file] = o->Number();
  return o;
}

// ---- style sheets

void HtmlReader::StyleSheetLink() {
  // REL must be this one word, in whatever case; a value with more words in it is passed over.
  if (Upper(Trim(Attr("REL"))) != "STYLESHEET") return;
  const std::string file = LocalFile(Attr("HREF"));
  std::string text;
  if (file.empty() || !ReadSmallFile(file, kMaxStyleSheetBytes, text)) return;
  ReadStyleSheetText(text);
}

// Changes those values of the state that the declarations name and leaves the rest, so a STYLE
// attribute adds to what is in force. With linkPart set, the size, colour and style bits go to the
// link fields, and the paragraph values are not read.
void HtmlReader::ApplyCss(const std::string& css, THt2State& s, bool linkPart) const {
  std::vector<std::string> decls;
  for (size_t a = 0; a <= css.size() && decls.size() < 256;) {
    size_t b = css.find(';', a);
    if (b == std::string::npos) b = css.size();
    std::string d = css.substr(a, b - a);
    size_t k = 0;
    while (k < d.size() && IsBlank(static_cast<unsigned char>(d[k]))) ++k;
    decls.push_back(d.substr(k));
    a = b + 1;
  }
  // Names and keywords are read without regard to case; a font name keeps its own.
  auto value = [&](std::string_view name, std::string& out) {
    // The first declaration of a name that can be read decides; later ones are not looked at.
    for (const std::string& d : decls) {
      if (d.size() <= name.size() + 1 || LowerAscii(d.substr(0, name.size())) != name) continue;
      const unsigned char after = static_cast<unsigned char>(d[name.size()]);
      // The name must end here, or "font-size" would also match a longer property that begins the
      // same way.
      if (!(after == ':' || IsBlank(after))) continue;
      const size_t colon = d.find(':');
      if (colon == std::string::npos) continue;
      std::string v = d.substr(colon + 1);
      size_t k = 0;
      while (k < v.size() && IsBlank(static_cast<unsigned char>(v[k]))) ++k;
      v.erase(0, k);
      if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.erase(0, 1);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.pop_back();
      while (!v.empty() && v.back() == ' ') v.pop_back();
      out = name == "font-family" ? v : LowerCase1252(v);
      return true;
    }
    return false;
  };
  std::string v;
  auto size = [](const std::string& t) {
    // Sizes count in points; a value in another unit gives 10.
    if (t.find("pt") == std::string::npos) return 10;
    std::string digits;
    for (char c : t.substr(0, t.find(',')))
      if (c >= '0' && c <= '9' && digits.size() < 4) digits += c;
    return digits.empty() ? 10 : std::clamp(std::stoi(digits), 1, 1000);
  };
  // Starts from the bits in force and changes those whose property is given with a known value.
  auto styleBits = [&](uint8_t bits) {
    if (value("font-style", v)) {
      if (v == "italic") bits |= 2;
      else if (v == "normal") bits &= static_cast<uint8_t>(~2);
    }
    if (value("font-weight", v)) {
      if (v == "bold") bits |= 1;
      else if (v == "normal") bits &= static_cast<uint8_t>(~1);
    }
    if (value("text-decoration", v)) {
      // The lines named, in any order ("underline line-through"); "none" takes both away.
      const bool under = v.find("underline") != std::string::npos, through = v.find("line-through") != std::string::npos;
      // Both line bits are cleared and then set from the value: bold and struck through (9) with
      // "underline" becomes 9 & ~12 = 1, plus 4, which is 5. An unknown word leaves the bits
      // alone.
      if (under || through || v == "none")
        bits = static_cast<uint8_t>((bits & ~12) | (under ? 4 : 0) | (through ? 8 : 0));
    }
    return bits;
  };
  if (linkPart) {
    if (value("font-size", v)) s.LinkSize = size(v);
    // A colour counts when it is written with "#"; names leave the colour as it is.
    if (value("color", v) && !v.empty() && v[0] == '#') s.LinkColor = static_cast<int32_t>(HtmlColorToColor(v) & 0xFFFFFF);
    s.LinkStyle = styleBits(s.LinkStyle);
    return;
  }
  if (value("font-family", v)) s.FontName = v.substr(0, 32);
  if (value("font-size", v)) s.Size = size(v);
  if (value("color", v) && !v.empty() && v[0] == '#') s.Color = static_cast<int32_t>(HtmlColorToColor(v) & 0xFFFFFF);
  s.Style = styleBits(s.Style);
  if (value("line-height", v)) s.LineHeight = CssLengthToPixels(v);
  if (value("margin-left", v)) s.LeftMargin = CssLengthToPixels(v);
  if (value("margin-right", v)) s.RightMargin = CssLengthToPixels(v);
  if (value("margin-top", v)) s.TopMargin = CssLengthToPixels(v);
  if (value("margin-bottom", v)) s.BottomMargin = CssLengthToPixels(v);
  if (value("text-indent", v)) s.FirstIndent = CssLengthToPixels(v);
  if (value("text-align", v)) {
    static constexpr const char* kAlign[] = {"left", "right", "center", "justify"};
    for (int i = 0; i < 4; ++i)
      if (v == kAlign[i]) s.Alignment = static_cast<uint8_t>(i);
  }
  if (value("list-style-type", v)) {
    if (v == "disc") s.Numbering = 10;
    else if (v == "decimal") s.Numbering = 6;
    else if (v == "none") s.Numbering = 0;
  }
}

// Returns the width of the frame a STYLE asks for, at most 20, with 0 for no line and -1 when the
// declarations say nothing of a border. The caller can so tell "no border" from "not stated".
int32_t HtmlReader::CssBorderPixels(const std::string& css) {
  // The declarations by name (lower case); a later one of the same name wins.
  std::map<std::string, std::string> decls;
  for (size_t a = 0; a < css.size() && decls.size() < 256;) {
    size_t b = css.find(';', a);
    if (b == std::string::npos) b = css.size();
    const std::string d = css.substr(a, b - a);
    a = b + 1;
    const size_t colon = d.find(':');
    if (colon == std::string::npos) continue;
    decls[LowerAscii(Trim(d.substr(0, colon)))] = LowerAscii(Trim(d.substr(colon + 1)));
  }
  // One side's line: its width, 0 for none, -1 when the value gives neither.
  const auto line = [](const std::string& value) -> int32_t {
    int32_t width = -1;
    // A width alone draws nothing in CSS; a line style has to be named too. For "2px solid" the
    // width comes from the first word and drawn from the second.
    bool drawn = false;
    size_t a = 0;
    while (a < value.size()) {
      while (a < value.size() && IsBlank(static_cast<unsigned char>(value[a]))) ++a;
      size_t b = a;
      while (b < value.size() && !IsBlank(static_cast<unsigned char>(value[b]))) ++b;
      const std::string word = value.substr(a, b - a);
      a = b;
      if (word.empty()) continue;
      if (word == "none" || word == "hidden") return 0;
      if (word == "thin") width = 1;
      else if (word == "medium") width = 3;
      else if (word == "thick") width = 5;
      else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '.')
        // A line thinner than a pixel is a pixel; a width of 0 is none.
        width = std::max(CssLengthToPixels(word), word.find_first_of("123456789") < word.find_first_not_of("0123456789.") ? 1 : 0);
      else if (word == "solid" || word == "double" || word == "dotted" || word == "dashed" || word == "groove" ||
               word == "ridge" || word == "inset" || word == "outset")
        drawn = true;
    }
    if (width == 0) return 0;
    if (!drawn) return -1;
    return width < 0 ? 3 : width;  // a line drawn without a width is medium
  };
  // "border" decides when it gives a clear answer; if not, the four sides are looked at.
  if (const auto all = decls.find("border"); all != decls.end()) {
    const int32_t w = line(all->second);
    if (w >= 0) return std::min(w, 20);
  }
  int32_t thinnest = -1, sides = 0;
  for (const char* side : {"border-top", "border-left", "border-bottom", "border-right"}) {
    const auto it = decls.find(side);
    if (it == decls.end()) continue;
    ++sides;
    const int32_t w = line(it->second);
    // One side without a line is enough for no frame, because the result is a single width for all
    // four.
    if (w == 0) return 0;
    if (w > 0) thinnest = thinnest < 0 ? w : std::min(thinnest, w);
  }
  if (sides == 0) return -1;
  // A frame needs all four sides, and the thinnest sets its width: 1 above and 3 elsewhere gives
  // 1.
  return sides < 4 || thinnest < 0 ? 0 : std::min(thinnest, 20);
}

// Gives a style of the document that fits the state, or makes one. Returns null without a document
// or when a new style would go beyond 4096.
TKDXoggetto* HtmlReader::UseStyle(const THt2State& state, const std::string& name) {
  if (!doc) return nullptr;
  // Built so that the document can compare it with its own styles. It is held by a smart pointer,
  // so it is freed when another style is returned.
  auto style = std::make_unique<TKDXoggetto>();
  style->SetOwner(doc);
  style->SetKind(stileParagrafo);
  style->ResetToDefaults();
  style->InitContent();
  StateToStyle(state, style->Record().Data());
  const std::string clean = StripControlChars(Trim(name)).substr(0, 32);
  // An equal style of the document serves; a live style of the same name comes next; otherwise a new
  // style with a name of its own. The document's own styles are never changed.
  TKDXoggetto* found = doc->FindEqualStyle(*style);
  // Equal values under another name are second best: if the document has a style of the wanted
  // name, that one is taken.
  if (found && !clean.empty() && UpperCase1252(found->GetName()) != UpperCase1252(clean))
    if (TKDXoggetto* named = doc->StyleByName(clean)) found = named;
  // A page of our own export read back: its style of the same name is the document's own even where
  // the sheet's rounded lengths no longer match it exactly.
  if (!found && !clean.empty()) found = doc->StyleByName(clean);
  if (found) return found;
  if (doc->ObjectCount(stileParagrafo) >= 4096) return nullptr;
  style->SetName(doc->UniqueStyleName(clean.empty() ? std::string("Imported") : clean).substr(0, 32));
  // From here the object is no longer freed on leaving; Register hands it to the document.
  TKDXoggetto* s = style.release();
  // A slot freed by a style taken away (an undone paste, say) serves again, so the list does not grow.
  s->Register(-1);
  return s;
}

// Reads the sheet by lines: a comment line gives the name of the styles after it, a "div." rule
// gives a class its values, and an "a." rule of the same class adds the link values. A class
// becomes a document style once its rules are complete.
void HtmlReader::ReadStyleSheetText(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t a = 0; a < text.size();) {
    size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    std::string line = text.substr(a, b - a);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    a = b + 1;
  }
  std::string name, cls;
  THt2State state;
  bool open = false;
  // Stores the class in progress, if there is one. It is called when the link rule has been read,
  // when another "div." begins and at the end, because the link rule may be missing.
  auto finish = [&] {
    if (!open) return;
    open = false;
    if (static_cast<int>(classes.size()) >= kMaxClasses) return;
    if (TKDXoggetto* st = UseStyle(state, name)) classes[cls] = st;
  };
  // The declarations of a rule from line i on, up to its "}" (which may be on a later line).
  auto rule = [&](size_t& i) {
    std::string body;
    std::string line = lines[i];
    const size_t brace = line.find('{');
    line = brace == std::string::npos ? std::string() : line.substr(brace + 1);
    for (;;) {
      const size_t close = line.find('}');
      if (close != std::string::npos) {
        body += line.substr(0, close);
        break;
      }
      // The added ";" keeps declarations apart when a line ends without one.
      body += line + ";";
      if (++i >= lines.size()) break;
      line = lines[i];
    }
    return body;
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("/*", 0) == 0) {
      std::string n = line.substr(2);
      const size_t close = n.find("*/");
      name = Trim(close == std::string::npos ? n : n.substr(0, close));
    } else if (At(line, 0, "div.")) {
      finish();
      size_t e = 4;
      while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '{') ++e;
      cls = LowerAscii(line.substr(4, e - 4));
      // A class starts from default values and takes nothing from the class before it.
      state = THt2State();
      ApplyCss(rule(i), state, false);
      open = true;
    } else if (At(line, 0, "a.")) {
      size_t e = 2;
      while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '{' && line[e] != ':') ++e;
      const std::string linkClass = LowerAscii(line.substr(2, e - 2));
      // Read even when the class does not match, so that the rule's lines are passed over.
      const std::string body = rule(i);
      if (open && linkClass == cls) {
        ApplyCss(body, state, true);
        finish();
      }
    }
  }
  finish();
}

// ---- old marked exports

void HtmlReader::LegacyStyles(size_t start, size_t end) {
  // Per style a line with its name and a line of attributes in the order of the paragraph tag. They
  // become styles of their own (or equal existing ones): the document's styles are not replaced.
  std::vector<std::string> lines;
  const std::string text = src.substr(start, end - start);
  for (size_t a = 0; a < text.size();) {
    size_t b = text.find_first_of("\r\n", a);
    if (b == std::string::npos) b = text.size();
    // Empty pieces are dropped, so "\r\n" does not give an extra line that would shift the pairs
    // of name and attributes.
    if (b > a) lines.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  legacyStyles.clear();
  for (size_t i = 0; i + 1 < lines.size() && static_cast<int>(legacyStyles.size()) < kMaxLegacyStyles; i += 2) {
    THt2State s;
    const std::string& a = lines[i + 1];
    // Looks for a key after a blank and reads the number behind it; false leaves the caller's
    // default in place.
    auto number = [&](const std::string& key, int32_t& out) {
      // The blank put before the line lets a key at its very start match as well. It also makes
      // the offset found equal to the key's offset in the line itself: in "c0000FF s12" the search
      // for " s" gives 8, where the "s" stands.
      const size_t at = (" " + a).find(" " + key);
      if (at == std::string::npos) return false;
      const size_t v = at + key.size();
      if (v >= a.size()) return false;
      char* e = nullptr;
      const bool colour = key == "c" || key == "C";
      const long n = std::strtol(a.c_str() + v, &e, colour ? 16 : 10);
      if (e == a.c_str() + v) return false;
      out = static_cast<int32_t>(std::clamp<long>(n, -32000, 0xFFFFFF));
      // Colours are written red first; the value keeps red in its low byte.
      if (colour) out = ((out >> 16) & 0xFF) | (out & 0xFF00) | ((out & 0xFF) << 16);
      return true;
    };
    int32_t v = 0;
    if (number("c", v)) s.Color = v;
    const size_t f = a.find("F\"");
    if (f != std::string::npos) {
      const size_t q = a.find('"', f + 2);
      if (q == std::string::npos) {
        // A font name without its closing quote ends the list here; the styles read before it
        // stay.
        Problem("Truncated line!");
        break;
      }
      s.FontName = a.substr(f + 2, std::min<size_t>(q - f - 2, 32));
    }
    if (number("s", v)) s.Size = std::clamp(v, 1, 1000);
    if (number("y", v)) s.Style = static_cast<uint8_t>(v & 15);
    if (number("p", v)) s.Position = static_cast<uint8_t>(std::clamp(v, 0, 2));
    if (number("A", v)) s.Alignment = static_cast<uint8_t>(v & 3);
    if (number("N", v)) s.Numbering = static_cast<uint8_t>(v & 0x7F);
    if (number("M", v)) s.Unit = static_cast<uint8_t>(std::clamp(v, 0, 5));
    if (number("L", v)) s.LineHeight = v;
    if (number("I", v)) s.FirstIndent = v;
    if (number("l", v)) s.LeftMargin = v;
    if (number("r", v)) s.RightMargin = v;
    if (number("t", v)) s.TopMargin = v;
    if (number("b", v)) s.BottomMargin = v;
    if (number("C", v)) s.LinkColor = v;
    if (number("S", v)) s.LinkSize = v;
    if (number("Y", v)) s.LinkStyle = static_cast<uint8_t>(v & 15);
    TKDXoggetto* st = UseStyle(s, lines[i]);
    // An entry is added even when no style could be had, because "<!zt_s" counts places in this
    // list.
    legacyStyles.push_back(st ? st->Index() : 0);
  }
}

// ---- the page

int32_t HtmlReader::MakePage() {
  if (!doc) return -1;
  // Tables still open must be closed before the markup is checked and stored.
  CloseOpenTables();
  // The page's text has to begin with a paragraph tag; one of style 0 is put in front when it does
  // not, also when nothing was read.
  if (markup.compare(0, 4, "<Z S") != 0) markup.insert(0, "<Z S0 >");
  RepairTableMarkup(markup);
  TKDXtesto* page = conv.NewImportPage();
  if (!page) return -1;
  conv.CurrentPageText = page;
  // The stored text ends with a NUL byte.
  page->SetFirstStreamText(markup + std::string(1, '\0'));
  auto head = std::make_unique<TMemoryStream>();
  // The page remembers its file by full path: placeholder links name files the same way.
  std::error_code ec;
  const std::string importName = fs::weakly_canonical(fs::absolute(fs::path(fileName), ec), ec).string();
  // The stream begins with the length of the name part, then the name's own length, the name and
  // the head. For a name of 10 bytes the two numbers are 14 and 10, since the first also counts
  // the four bytes of the second.
  head->WriteI32(static_cast<int32_t>(importName.size() + 4));
  head->WriteI32(static_cast<int32_t>(importName.size()));
  head->WriteBytes(importName);
  // An empty head is stored as one blank.
  head->WriteBytes(headText.empty() ? std::string(" ") : headText);
  page->SetSecondStream(std::move(head));
  TKDXrecord& r = page->Record();
  PageColours colours = PageColours::ReadFrom(r);
  if (bgPicture) colours.backgroundPicture = bgPicture->Index();
  // A negative value means that BODY did not give the colour, so the new page keeps the one it
  // has.
  if (textColor >= 0) colours.text = textColor;
  if (linkColor >= 0) colours.link = linkColor;
  if (vlinkColor >= 0) colours.visited = vlinkColor;
  if (bgColor >= 0) colours.background = bgColor;
  colours.WriteTo(r);
  if (!title.empty()) page->SetName(title.substr(0, kMaxTitle));
  for (size_t i = 0; i < keywords.size() && i < static_cast<size_t>(kMaxKeywords); ++i)
    if (TKDXoggetto* use = FindOrAddKeyword(*doc, keywords[i])) AddKeywordToPage(*page, use->Index());
  return page->Index();
}

}  // namespace vellum
