// HTML references and escaping of 8-bit texts.
#include "common/HtmlText.h"

#include <cstring>

#include "common/HexText.h"

namespace vellum {

// Turns HTML character references into bytes and back, and escapes text for HTML, forms and URLs.
// One table serves both directions: HtmlEntityChar maps an entry to its byte and CharToHtml
// computes the entry from the byte, so the order of the names matters. DecodeHtmlEntity does the
// general decoding through a position it advances itself; HtmlUnescape and DecodeMarkupText loop
// over it. The stream routines read the whole content into memory, convert it and then write it
// back.
const char* const HtmlEntityNames[104] = {
    "quot",   "amp",    "lt",     "gt",     "QUOT",   "AMP",    "LT",     "GT",
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "hibar",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Entries 8 to 103 follow the byte order from 160, so 81 ("eacute") gives 160 + 81 - 8 = 233. The
// first eight have no such order and come from the small table; an entry out of range gives a
// blank.
unsigned char HtmlEntityChar(int entry) {
  static const unsigned char specials[8] = {34, 38, 60, 62, 34, 38, 60, 62};
  if (entry < 0 || entry >= 104) return ' ';
  return entry < 8 ? specials[entry] : static_cast<unsigned char>(160 + entry - 8);
}

namespace {

// The test of at comes first because the unsigned subtraction would wrap if at lay past the end.
bool StartsWith(std::string_view text, size_t at, std::string_view name) {
  return at <= text.size() && text.size() - at >= name.size() && text.compare(at, name.size(), name) == 0;
}

// Decimal value of up to three characters, or 65 when they are no number.
int NumericReference(std::string_view digits) {
  size_t i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
  // Reached for an empty number and for a lone sign; both count as no number.
  if (i == digits.size()) return 65;
  int value = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 65;
    value = value * 10 + (digits[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// When pos starts inside the text it ends at least one further on, which is what lets the callers'
// loops finish. The closing ";" is optional throughout and is consumed when present.
char DecodeHtmlEntity(std::string_view text, size_t& pos) {
  const size_t start = pos;
  if (start >= text.size()) return ' ';
  const size_t n = start + 1;
  if (n < text.size() && text[n] == '#') {
    // The number: up to the first ";", at most three characters.
    size_t end = n + 1;
    while (end < text.size() && end < n + 4 && text[end] != ';') ++end;
    const int value = NumericReference(text.substr(n + 1, end - n - 1));
    pos = end;
    if (pos < text.size() && text[pos] == ';') ++pos;
    // Only the low byte is kept: 300 gives 300 - 256 = 44, a comma, and -5 gives 251.
    return static_cast<char>(static_cast<unsigned>(value) & 0xFF);
  }
  if (n < text.size() && text[n] == '&') {
    // Two ampersands and the character after them, as stored texts have always been read.
    pos = std::min(text.size(), start + 3);
    if (pos < text.size() && text[pos] == ';') ++pos;
    return '&';
  }
  for (int e = 0; e < 104; ++e) {
    // Most names are passed over on their first letter, before their length is taken.
    if (n >= text.size() || text[n] != HtmlEntityNames[e][0]) continue;
    const std::string_view name = HtmlEntityNames[e];
    if (!StartsWith(text, n, name)) continue;
    pos = n + name.size();
    if (pos < text.size() && text[pos] == ';') ++pos;
    return static_cast<char>(HtmlEntityChar(e));
  }
  // Our own output writes character 175 as "&macr;"; read it back as well.
  if (StartsWith(text, n, "macr")) {
    pos = n + 4;
    if (pos < text.size() && text[pos] == ';') ++pos;
    return static_cast<char>(175);
  }
  // For an unknown name just the ampersand is used up, so "&foo;" reads as a blank followed by
  // "foo;".
  pos = n;
  return ' ';
}

std::string HtmlUnescape(std::string_view text) {
  std::string out;
  // Each reference uses at least one byte and yields exactly one, so the result never outgrows
  // this reserve.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') out.push_back(DecodeHtmlEntity(text, i));
    else out.push_back(text[i++]);
  }
  return out;
}

std::string CharToHtml(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
  }
  // 175 has no standard name in the table ("hibar"); browsers know it as "&macr;".
  if (c == 175) return "&macr;";
  // The inverse of HtmlEntityChar: 233 gives entry 233 - 160 + 8 = 81, "eacute". Bytes 252 to 255
  // are passed on as they are.
  if (c >= 160 && c <= 251) return std::string("&") + HtmlEntityNames[c - 160 + 8] + ";";
  if (c >= 1 && c <= 31) return std::string();
  return std::string(1, static_cast<char>(c));
}

std::string TextToHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the source, so the "&" of a reference just written is not escaped again.
  // Unlike CharToHtml, this leaves control characters and bytes from 160 up alone.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "        "; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

std::string WholeStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  // Cut to the count actually read, so that a short read leaves no padding zeros in the text.
  if (!text.empty()) text.resize(stream.Read(text.data(), text.size()));
  return text;
}

void ReplaceStream(TStream& stream, const std::string& text) {
  // Emptied first, or a shorter text would leave the tail of the old content behind it. The caller
  // must therefore have taken its copy already.
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.WriteBytes(text);
  stream.SetPosition(0);
}

// The markup decoder shared by DecodeHtmlStreamText and HtmlToSafeText; safe selects the bracket forms.
std::string DecodeMarkupText(std::string_view text, bool safe) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    // An ampersand at the very end gets a 0 here, matches no letter and goes to DecodeHtmlEntity,
    // which returns a blank.
    const char n = amp + 1 < text.size() ? text[amp + 1] : '\0';
    size_t step = 0;
    char c = 0;
    if (n == '&') { c = safe ? '+' : '&'; step = 3; }
    else if (n == 'a' || n == 'A') { c = safe ? '+' : '&'; step = 5; }
    else if (n == 'g' || n == 'G') { c = safe ? ']' : '>'; step = 4; }
    else if (n == 'l' || n == 'L') { c = safe ? '[' : '<'; step = 4; }
    if (step) {
      out.push_back(c);
      i = std::min(text.size(), amp + step);
    } else {
      i = amp;
      out.push_back(DecodeHtmlEntity(text, i));
    }
  }
  return out;
}

std::string UpToZero(std::string text) {
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

void AppendPercent(std::string& out, unsigned char c) {
  out.push_back('%');
  out += IntToHexDigits(c, 2);
}

}  // namespace

void EscapeHtmlStream(TStream& stream) {
  const std::string text = WholeStream(stream);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out.push_back(c);
  }
  ReplaceStream(stream, out);
}

// The argument is fully decoded before ReplaceStream empties the stream. Content after the first 0
// byte is not written back.
void UnescapeHtmlStream(TStream& stream) { ReplaceStream(stream, DecodeHtmlStreamText(stream)); }

std::string DecodeHtmlStreamText(TStream& stream) { return DecodeMarkupText(UpToZero(WholeStream(stream)), false); }

std::string HtmlToSafeText(std::string_view text) {
  // Without a 0 character find returns npos, which the minimum turns into the full length.
  return DecodeMarkupText(text.substr(0, std::min(text.size(), text.find('\0'))), true);
}

std::string DoubleQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

std::string EscapeFormValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') break;
    if (c == '\r' || c == '\n' || c == '&' || c == '=') AppendPercent(out, static_cast<unsigned char>(c));
    else out.push_back(c);
  }
  return out;
}

std::string UrlEscape(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Plain char may be signed; the comparisons and the two hex digits need the value 0 to 255.
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // "+" is 43 and falls just outside 39 to 42, so it is written in percent form and stays
    // distinct from a blank.
    if (alnum || c == 33 || c == 36 || (c >= 39 && c <= 42) || c == 45 || c == 46 || c == 64 || c == 95)
      out.push_back(ch);
    else if (c == ' ')
      out.push_back('+');
    else
      AppendPercent(out, c);
  }
  return out;
}

}  // namespace vellum
