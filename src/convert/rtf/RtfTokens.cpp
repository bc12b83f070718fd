// RTF reading primitives over bytes held in memory.
#include "convert/rtf/RtfTokens.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/UnitOfMeasure.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {

// Turns RTF bytes into control words, text and skipped groups for the header and body readers. All
// functions move one shared position in RtfInput, and each stops at what another handles:
// ReadControlWords before text, ReadText before braces and formatting words, SkipGroup after a
// closing brace. ReadGroupText combines them to draw the plain text from nested groups. The rest
// holds the starting format state, its stack and the conversion of measures.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Answers -1 for anything else, which lets ReadText notice a broken hex escape.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Words that ReadText turns into characters: a control-word run stops before them.
const char* const kTextWords[] = {"bullet",    "chatn",  "chftn",     "emdash", "endash", "emspace", "enspace",
                                  "ldblquote", "lquote", "rdblquote", "rquote", "tab"};

// The letters of the word after a backslash at in.pos (not consumed).
std::string PeekLetters(const RtfInput& in) {
  std::string w;
  // Starts at 1 to pass the backslash. The length is bounded, so a run of letters without end is
  // not copied whole.
  for (size_t k = 1; IsLetter(in.At(k)) && w.size() <= kRtfMaxWordLength; ++k) w += static_cast<char>(in.At(k));
  return w;
}

bool IsTextWord(const RtfInput& in) {
  const std::string w = PeekLetters(in);
  for (const char* t : kTextWords)
    if (w == t) return true;
  // \u followed by a number is a character.
  return w == "u" && (IsDigit(in.At(2)) || in.At(2) == '-');
}

// Reads letters and a number at in.pos (just after a backslash).
RtfWord ReadWordAt(RtfInput& in) {
  RtfWord w;
  while (IsLetter(in.At())) {
    // Letters beyond the limit are dropped but still consumed, or the tail of a long word would
    // appear as text.
    if (w.name.size() < kRtfMaxWordLength) w.name += static_cast<char>(in.At());
    ++in.pos;
  }
  bool negative = false;
  // A hyphen belongs to the number only when a digit follows; otherwise it stays in place as text.
  if (in.At() == '-' && IsDigit(in.At(1))) {
    negative = true;
    ++in.pos;
  }
  if (IsDigit(in.At())) {
    int64_t v = 0;
    while (IsDigit(in.At())) {
      // Limited after each digit, so a number of any length cannot overflow.
      v = std::min<int64_t>(v * 10 + (in.At() - '0'), kRtfMaxParam);
      ++in.pos;
    }
    w.param = static_cast<int32_t>(negative ? -v : v);
  }
  return w;
}

}  // namespace

// Compares without moving, and answers false when fewer bytes are left than the text needs.
bool RtfInput::Starts(const char* text) const {
  const size_t l = std::strlen(text);
  return pos + l <= n && std::memcmp(d + pos, text, l) == 0;
}

void SkipLineBreaks(RtfInput& in) {
  while (in.At() == '\r' || in.At() == '\n') ++in.pos;
}

void SkipLineBreaksAndBlank(RtfInput& in) {
  SkipLineBreaks(in);
  // Takes a single blank only, because further blanks are text.
  if (in.At() == ' ') ++in.pos;
  SkipLineBreaks(in);
}

// Appends to list without clearing it, so a caller can collect words from several runs.
void ReadControlWords(RtfInput& in, RtfWords& list) {
  SkipLineBreaks(in);
  while (in.At() == '\\') {
    const int c = in.At(1);
    // These symbols are left for ReadText or the destination reader. A 0 byte after the backslash
    // stops the run as well, since strchr also finds the terminator.
    if (c < 0 || std::strchr("'*-\\_{|}~", c) != nullptr) return;
    if (IsTextWord(in)) return;
    ++in.pos;
    if (!IsLetter(in.At())) {
      // A control symbol other than the text ones: consumed, and the run ends.
      ++in.pos;
      return;
    }
    RtfWord w = ReadWordAt(in);
    if (w.name == "uc" && w.param >= 0) in.uc = std::min(w.param, 8);
    if (w.name == "bin") {
      // Binary data follows one blank: nothing of it is skipped as a line break.
      list.push_back(std::move(w));
      if (in.At() == ' ') ++in.pos;
      return;
    }
    const bool sect = w.name == "sect";
    list.push_back(std::move(w));
    // A blank ends the word only straight after it: after a line break (which is no text) a blank is text.
    if (in.At() == ' ') ++in.pos;
    SkipLineBreaks(in);
    // Words after \sect stay for the next call, so they are not mixed with those before the
    // section break.
    if (sect) return;
  }
}

// Returns the first match. A word written without a number gives its default parameter, which
// callers tell apart from kRtfNotThere.
int32_t WordValue(const std::string& name, const RtfWords& list) {
  for (const RtfWord& w : list)
    if (w.name == name) return w.param;
  return kRtfNotThere;
}

bool HasWord(const std::string& name, const RtfWords& list) { return WordValue(name, list) != kRtfNotThere; }

// Appends text as escaped markup until a brace or a control word it does not know, and leaves that
// unread. footnoteCounter is the next note number and goes up with each mark.
void ReadText(RtfInput& in, int32_t& footnoteCounter, std::string& out) {
  auto put = [&out](unsigned char c) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case 0: break;  // markup ends at a 0 byte: it never enters the text
      default: out += static_cast<char>(c);
    }
  };
  while (!in.End()) {
    const int c = in.At();
    if (c == '\r' || c == '\n') {
      ++in.pos;
      continue;
    }
    if (c == '{' || c == '}') return;
    if (c != '\\') {
      put(static_cast<unsigned char>(c));
      ++in.pos;
      continue;
    }
    const int c1 = in.At(1);
    if (c1 == '\'') {
      // \'e9 gives 14 * 16 + 9 = 233.
      const int h = HexValue(in.At(2)), l = HexValue(in.At(3));
      if (h < 0 || l < 0) {
        in.pos += 2;  // a broken escape is dropped
        continue;
      }
      put(static_cast<unsigned char>(h * 16 + l));
      in.pos += 4;
      continue;
    }
    if (c1 == '-' || c1 == '_' || c1 == '|' || c1 == '~') {
      out += ' ';
      in.pos += 2;
      continue;
    }
    if (c1 == '\\' || c1 == '{' || c1 == '}') {
      out += static_cast<char>(c1);
      in.pos += 2;
      continue;
    }
    if (!IsLetter(c1)) return;
    const std::string w = PeekLetters(in);
    // Acts only on an exact match: it passes the backslash, the letters and one blank, then adds
    // the replacement.
    auto word = [&](const char* text, const char* with) {
      if (w != text) return false;
      in.pos += 1 + w.size();
      out += with;
      if (in.At() == ' ') ++in.pos;
      return true;
    };
    if (word("bullet", "\x95") || word("emdash", "\x97") || word("endash", "\x96") || word("emspace", " ") ||
        word("enspace", " ") || word("ldblquote", "\x93") || word("lquote", "\x91") ||
        word("rdblquote", "\x94") || word("rquote", "\x92") || word("tab", "      "))
      continue;
    if (w.rfind("chftn", 0) == 0) {
      in.pos += 1 + w.size();
      out += std::to_string(footnoteCounter);
      if (footnoteCounter < kRtfMaxParam) ++footnoteCounter;
      continue;
    }
    if (w.rfind("chatn", 0) == 0) {
      in.pos += 1 + w.size();
      continue;
    }
    if (w == "u" && (IsDigit(in.At(2)) || in.At(2) == '-')) {
      ++in.pos;
      RtfWord u = ReadWordAt(in);
      if (in.At() == ' ') ++in.pos;
      int32_t code = u.param < 0 ? u.param + 65536 : u.param;
      put(static_cast<unsigned char>(code >= 0 && code < 65536 ? FromUnicodeChar(static_cast<char16_t>(code)) : '?'));
      // The stand-in characters that follow for readers without Unicode are skipped.
      for (int k = 0; k < in.uc && !in.End(); ++k) {
        if (in.At() == '\\' && in.At(1) == '\'') in.pos += 4;
        else if (in.At() == '\\' || in.At() == '{' || in.At() == '}') break;
        else ++in.pos;
      }
      continue;
    }
    return;  // any other control word ends the run
  }
}

// Pass depth 1 when the opening brace is already consumed, 0 when the position is on it. It ends
// just after the matching closing brace, or at the end of the data if the group is never closed.
void SkipGroup(RtfInput& in, int depth) {
  if (depth <= 0) depth = 0;
  bool started = depth > 0;
  while (!in.End()) {
    const int c = in.At();
    if (c == '\\') {
      const int c1 = in.At(1);
      if (c1 == '\\' || c1 == '{' || c1 == '}') {
        in.pos += 2;
        continue;
      }
      // Binary data can hold bytes that look like braces or backslashes, so it is jumped over by
      // its stated length.
      if (in.Starts("\\bin") && (IsDigit(in.At(4)) || in.At(4) == '-')) {
        in.pos += 1;
        RtfWord w = ReadWordAt(in);
        if (in.At() == ' ') ++in.pos;
        // Binary data never reaches past the end of what is there.
        if (w.param > 0) in.pos = std::min(in.n, in.pos + static_cast<size_t>(w.param));
        continue;
      }
      ++in.pos;
      continue;
    }
    ++in.pos;
    if (c == '{') {
      ++depth;
      started = true;
    } else if (c == '}') {
      if (--depth <= 0 && started) return;
    }
    if (!started) return;  // no group starts here: one byte consumed
  }
}

// Reads the word that says what a group is for; false leaves the position unmoved. A number after
// the word is not consumed: \*\pnseclvl1 gives "pnseclvl", ignorable, with the position at the 1.
bool ReadDestinationWord(RtfInput& in, std::string& word, bool& ignorable) {
  word.clear();
  ignorable = false;
  if (in.At() != '\\') return false;
  size_t k = in.pos + 1;
  auto letterOrStar = [&](size_t i) {
    const int c = i < in.n ? in.d[i] : -1;
    return IsLetter(c) || c == '*';
  };
  while (letterOrStar(k) && word.size() < kRtfMaxWordLength) word += static_cast<char>(in.d[k++]);
  while (letterOrStar(k)) ++k;
  if (word == "*" && k < in.n && in.d[k] == '\\') {
    ignorable = true;
    word.clear();
    ++k;
    while (k < in.n && IsLetter(in.d[k]) && word.size() < kRtfMaxWordLength) word += static_cast<char>(in.d[k++]);
    while (k < in.n && IsLetter(in.d[k])) ++k;
  }
  in.pos = k;
  if (in.At() == ' ') ++in.pos;
  return true;
}

void SkipSideGroups(RtfInput& in) {
  static const char* const kSide[] = {
      "pn",      "footnote", "tc",       "xe",      "do",       "bkmkstart", "bkmkend",  "pnseclvl", "header",
      "footer",  "headerl",  "footerl",  "headerr", "footerr",  "headerf",   "footerf",  "ftnsep",   "ftnsepc",
      "ftncn",   "aftnsep",  "aftnsepc", "aftncn",  "pict",     "object",    "atnauthor", "annotation"};
  while (in.At() == '\\') {
    const size_t start = in.pos;
    std::string word;
    bool ignorable = false;
    ReadDestinationWord(in, word, ignorable);
    // A group marked \* is skipped whatever its word is.
    bool side = ignorable;
    for (const char* s : kSide) side = side || word == s;
    if (!side) {
      // An ordinary word is put back for ReadControlWords.
      in.pos = start;
      return;
    }
    SkipGroup(in, 1);
    // The brace stays so that ReadGroupText can count it and lower its depth.
    if (in.pos > 0 && in.d[in.pos - 1] == '}') --in.pos;  // to just before the closing brace
    return;
  }
}

// Starts inside a group and stops before its closing brace, which the caller must pass. Formatting
// words are read and discarded, and text from nested groups is joined in order.
void ReadGroupText(RtfInput& in, int32_t& footnoteCounter, std::string& out) {
  int depth = 1;
  RtfWords words;
  while (depth > 0 && !in.End()) {
    const size_t before = in.pos;
    if (in.At() == '{') {
      ++in.pos;
      ++depth;
    } else if (in.At() == '}') {
      if (--depth == 0) break;
      ++in.pos;
    }
    SkipSideGroups(in);
    words.clear();
    ReadControlWords(in, words);
    SkipLineBreaks(in);
    SkipLineBreaks(in);
    ReadText(in, footnoteCounter, out);
    SkipLineBreaks(in);
    // Guarantees that every round moves on, or a byte that none of the readers accepts would loop
    // forever.
    if (in.pos == before) ++in.pos;  // a byte nothing reads (a control symbol) is passed over
  }
}

// ---- formatting state

void TRtfState::Reset() {
  // Fills the whole record first; the calls below then replace single values, so this must stay in
  // front.
  stylerec::InitNewStyle(image.data());
  stylerec::SetFontName(image.data(), "Times New Roman");
  stylerec::SetFontSize(image.data(), 12);
  stylerec::SetColor(image.data(), 0);
  stylerec::SetFontStyle(image.data(), 0);
  stylerec::SetLinkSize(image.data(), -1);
  stylerec::SetLinkColor(image.data(), 0xFF0000);
  stylerec::SetLinkStyle(image.data(), 4);
  stylerec::SetLeftMargin(image.data(), 10);
  stylerec::SetRightMargin(image.data(), 10);
  stylerec::SetSpaceAbove(image.data(), 0);
  stylerec::SetSpaceBelow(image.data(), 0);
  stylerec::SetLineHeight(image.data(), -32000);
  stylerec::SetFirstIndent(image.data(), 0);
  stylerec::SetUnit(image.data(), 1);
  stylerec::SetAlignment(image.data(), 0);
  stylerec::SetNumbering(image.data(), 0);
  stylerec::SetReserved(image.data(), 0);
  stylerec::SetPosition(image.data(), 0);
  documentStyle = nullptr;
  linkUnderline = 0;
  hidden = 0;
}

// False means the outermost state was the last one; the list is then emptied rather than left with
// one entry.
bool TRtfStateList::Pop() {
  if (current_.size() <= 1) {
    current_.clear();
    return false;
  }
  current_.pop_back();
  return true;
}

// A twip is a twentieth of a point, so 1440 twips are 72 points. The limit comes first, so any
// input stays convertible.
int32_t TwipsToPixels(int64_t twips) {
  twips = std::clamp<int64_t>(twips, -1000000, 1000000);
  return static_cast<int32_t>(std::lround(ConvertLength(umPoints, umPixel, static_cast<float>(twips) * 0.05f)));
}

// Three millimetres in whole pixels, worked out on the first call and kept.
int32_t MinMargin() {
  static const int32_t m = static_cast<int32_t>(std::floor(ConvertLength(umMillimeters, umPixel, 3.0f) + 0.5f));
  return m;
}

}  // namespace vellum
