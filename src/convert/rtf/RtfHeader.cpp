// The RTF header: default font, font table, colour table and the style sheet.
#include "convert/rtf/RtfHeader.h"

#include <algorithm>

#include "common/HtmlText.h"
#include "common/Messages.h"
#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
// Tables of outside data are bounded: a file cannot make the document grow without end.
constexpr size_t kMaxFonts = 4096;
// Colours beyond this count are parsed but not stored, and ColorAt then answers 0 for them.
constexpr size_t kMaxColors = 4096;
// Compared with the entries of styleMap, so styles matched to existing ones count too.
constexpr size_t kMaxStyles = 1000;
}  // namespace

// ---- TRtfImp

TRtfImp::~TRtfImp() { CloseContentsPage(); }

void TRtfImp::ReportProgress() {
  if (converter.OnExpProgress) converter.OnExpProgress(&converter, 0, 0, 10);
}

// Clearing the pointer makes a second call do nothing, so the destructor can call this after an
// explicit close without adding another 0 byte.
void TRtfImp::CloseContentsPage() {
  if (!contentsPage) return;
  TMemoryStream* m = contentsPage->FirstMemoryStream();
  if (m && m->Size() > 0) {
    std::string text = m->AsString();
    text += '\0';
    contentsPage->SetFirstStreamText(text);
  }
  contentsPage = nullptr;
}

// At most 50 different texts are kept, which bounds the report for badly damaged data.
void TRtfImp::Problem(const std::string& text) {
  if (std::find(problems.begin(), problems.end(), text) == problems.end() && problems.size() < 50)
    problems.push_back(text);
}

// ---- TRtfHeader

int32_t TRtfHeader::StyleIndexFor(int32_t rtfStyle) const {
  // The first entry wins when a style number occurs twice. An unknown number gives index 0, as
  // does an empty map.
  for (const auto& [n, index] : styleMap)
    if (n == rtfStyle) return index;
  return 0;
}

// n counts from 0 in the order of the colour table; negative and too large numbers both give 0.
uint32_t TRtfHeader::ColorAt(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= colors.size()) return 0;
  return colors[static_cast<size_t>(n)];
}

// Looks up by the font's own number, not its place in the table, since font numbers may have gaps.
std::string TRtfHeader::FontNameFor(int32_t n) const {
  for (const auto& [number, name] : fonts)
    if (number == n) return name;
  return "Times New Roman";
}

// Changes just what the words mention, apart from the margin and spacing corrections at the end,
// so the caller can fill the record with a base style first. WordValue answers with the first
// occurrence of a word, so a repeated word does not override the earlier one.
void TRtfHeader::ApplyStyleWords(uint8_t* r, const RtfWords& words) const {
  auto v = [&](const char* name) { return WordValue(name, words); };
  int32_t n = v("f");
  if (n >= 0) stylerec::SetFontName(r, FontNameFor(n).substr(0, 32));
  n = v("fs");
  // \fs counts half points: \fs24 gives 12, and \fs25 also gives 12. The limit keeps the value
  // within 16 bits.
  if (n >= 0) stylerec::SetFontSize(r, static_cast<int16_t>(std::min(n / 2, 32767)));
  n = v("cf");
  if (n >= 0) stylerec::SetColor(r, static_cast<int32_t>(ColorAt(n)));
  uint8_t bits = stylerec::FontStyle(r);
  // \b and \b1 set the bit, \b0 clears it, and an absent word leaves what the base style had.
  const std::pair<const char*, uint8_t> kBits[] = {{"i", fsItalic}, {"b", fsBold}, {"ul", fsUnderline}, {"strike", fsStrikeOut}};
  for (const auto& [w, bit] : kBits) {
    n = v(w);
    if (n == kRtfNotThere) continue;
    if (n > 0 || n == kRtfNoParam) bits |= bit;
    else if (n == 0) bits &= static_cast<uint8_t>(~bit);
  }
  stylerec::SetFontStyle(r, bits);
  n = v("up");
  if (n != kRtfNotThere) stylerec::SetPosition(r, n == kRtfNoParam ? 2 : n < 0 && n >= -10000 ? 1 : n == 0 ? 0 : n <= 10000 ? 2 : stylerec::Position(r));
  n = v("dn");
  if (n != kRtfNotThere) stylerec::SetPosition(r, n == kRtfNoParam ? 1 : n < 0 && n >= -10000 ? 2 : n == 0 ? 0 : n <= 10000 ? 1 : stylerec::Position(r));
  // Walks the words in order, so the last alignment word wins, unlike the values taken through v.
  for (const RtfWord& w : words) {
    if (w.name == "ql") stylerec::SetAlignment(r, alLeft);
    if (w.name == "qr") stylerec::SetAlignment(r, alRight);
    if (w.name == "qc") stylerec::SetAlignment(r, alCenter);
    if (w.name == "qj") stylerec::SetAlignment(r, alJustify);
  }
  // Limits the result before narrowing it, so a huge measure cannot wrap around in 16 bits.
  auto px = [](int32_t t) { return static_cast<int16_t>(std::clamp(TwipsToPixels(t), -32000, 32000)); };
  n = v("sl");
  // A negative \sl is kept as a negative pixel height; zero or a positive one becomes -32000, the
  // value TRtfState::Reset also starts with.
  if (n != kRtfNotThere && n != kRtfNoParam) stylerec::SetLineHeight(r, n < 0 ? px(n) : int16_t{-32000});
  n = v("fi");
  if (n != kRtfNotThere && n != kRtfNoParam) stylerec::SetFirstIndent(r, px(n));
  n = v("li");
  if (n != kRtfNotThere && n != kRtfNoParam) stylerec::SetLeftMargin(r, px(n));
  const int32_t ri = v("ri");
  if (ri != kRtfNotThere && ri != kRtfNoParam) stylerec::SetRightMargin(r, px(ri));
  n = v("sb");
  if (n != kRtfNotThere && n != kRtfNoParam) stylerec::SetSpaceAbove(r, px(n));
  n = v("sa");
  if (n != kRtfNotThere && n != kRtfNoParam) stylerec::SetSpaceBelow(r, px(n));
  // Text that would begin at the very edge is moved in by MinMargin. That covers a zero margin and
  // a hanging indent that uses up the whole margin, such as \li360\fi-360, whose first line would
  // start at 0.
  const int16_t left = stylerec::LeftMargin(r);
  if (left == 0 || left == -stylerec::FirstIndent(r)) stylerec::SetLeftMargin(r, static_cast<int16_t>(left + MinMargin()));
  if (ri != kRtfNotThere && ri != kRtfNoParam && stylerec::RightMargin(r) == 0)
    stylerec::SetRightMargin(r, static_cast<int16_t>(MinMargin()));
  if (stylerec::SpaceAbove(r) < 0) stylerec::SetSpaceAbove(r, 0);
  if (stylerec::SpaceBelow(r) < 0) stylerec::SetSpaceBelow(r, 0);
}

// Maps one RTF style number to a document style, reusing an equal one where possible. The style
// passed in is destroyed on return unless it gets registered. Without a document nothing is
// mapped.
void TRtfHeader::MatchStyleObject(std::unique_ptr<TKDXoggetto> style, const std::string& name, int32_t rtfNumber) {
  if (!document_) return;
  TKDXoggetto* found = document_->FindEqualStyle(*style);
  // A heading must also agree by name, ignoring case, or it would merge with another style that
  // merely has the same formats. If no style has that name, found becomes null and a new one is
  // made.
  if (found && LowerCase1252(name).rfind("heading", 0) == 0 && UpperCase1252(found->GetName()) != UpperCase1252(name))
    found = document_->StyleByName(name);
  int32_t index = 0;
  if (found) {
    index = found->Index();
  } else if (styleMap.size() >= kMaxStyles) {
    imp_.Problem("Too many paragraph styles: the rest read as the first style");
  } else {
    if (!name.empty()) style->SetName(document_->UniqueStyleName(name).substr(0, 32));
    // Ownership leaves the unique_ptr here, before the object is registered.
    TKDXoggetto* s = style.release();
    // A slot freed by a style taken away (an undone paste, say) serves again, so the list does not grow.
    index = s->Register(-1);
  }
  // Reached for matched, new and refused styles alike, so later lookups of this number find an
  // answer.
  styleMap.emplace_back(rtfNumber, index);
}

// Reads the tables in the order font, colour, then other groups, and leaves the position where the
// body begins. Data that does not start with the RTF signature returns false with the position
// unmoved.
bool TRtfHeader::ReadHeader(RtfInput& in) {
  if (!styleMap.empty()) {
    ShowWarning("This RTF reader already holds a style table: it cannot read a second header.");
    return false;
  }
  if (!in.Starts("{\\rtf1")) return false;
  in.pos += 6;
  // The way out of every accepted header: it makes sure a document has at least one mapped style,
  // so style number 0 resolves even without a style sheet.
  auto finish = [this]() {
    if (styleMap.empty() && document_) {
      auto normal = std::make_unique<TKDXoggetto>();
      normal->SetOwner(document_);
      normal->SetKind(stileParagrafo);
      normal->ResetToDefaults();
      normal->InitContent();
      stylerec::SetStatus(normal->Record().Data(), kStyleStatusLive);
      MatchStyleObject(std::move(normal), "Normal", 0);
    }
    return true;
  };
  // The rest of "\rtf1" (a longer number) belongs to it.
  while (in.At() >= '0' && in.At() <= '9') ++in.pos;
  SkipLineBreaksAndBlank(in);
  // Remembered because words before the first group may belong either to the header or to the
  // body.
  const size_t wordsAt = in.pos;
  RtfWords words;
  ReadControlWords(in, words);
  const int32_t deff = WordValue("deff", words);
  if (deff >= 0) defaultFont = deff;
  SkipLineBreaks(in);
  if (in.At() != '{') {
    // No tables: the words were the body's first ones (a paragraph's formats), and it reads them.
    in.pos = wordsAt;
    return finish();
  }
  ++in.pos;
  const size_t tablesAt = in.pos;
  words.clear();
  ReadControlWords(in, words);
  // \fonttbl has no number, so kRtfNoParam means it is present; another value means it is missing
  // or malformed.
  if (WordValue("fonttbl", words) != kRtfNoParam) {
    // Not a font table: the group is read by the body.
    in.pos = tablesAt - 1;
    return finish();
  }
  // Font table.
  for (;;) {
    SkipLineBreaksAndBlank(in);
    // Anything but a font entry ends the table; SkipGroup with depth 1 passes its closing brace.
    if (!in.Starts("{\\f")) {
      SkipGroup(in, 1);
      break;
    }
    ++in.pos;
    RtfWords entry;
    ReadControlWords(in, entry);
    // The entry starts with \f, so the first word holds the number: {\f2\fswiss Arial;} gives 2.
    const int32_t number = entry.empty() ? 0 : entry.front().param;
    SkipLineBreaks(in);
    // Groups nested ahead of the name are skipped, or their content would be taken for it.
    while (in.At() == '{') {
      SkipGroup(in, 0);
      SkipLineBreaks(in);
    }
    size_t k = in.pos;
    while (k < in.n && in.d[k] != ';' && in.d[k] != '{' && in.d[k] != '}') ++k;
    // A name cut off by a closing brace or by the end of the data is not stored. Stored names take
    // at most 64 bytes.
    if (k < in.n && (in.d[k] == ';' || in.d[k] == '{') && fonts.size() < kMaxFonts) {
      std::string name(reinterpret_cast<const char*>(in.d + in.pos), std::min<size_t>(k - in.pos, 64));
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      fonts.emplace_back(number, name);
    }
    // Resuming at the end of the name lets SkipGroup count any group that follows it and stop
    // after the entry's own brace.
    in.pos = k;
    SkipGroup(in, 1);
    if (in.End()) return finish();
  }
  SkipLineBreaks(in);
  if (in.At() != '{') return finish();
  ++in.pos;
  SkipLineBreaks(in);
  if (in.Starts("\\colortbl")) {
    in.pos += 9;
    for (;;) {
      // Each semicolon ends one entry. An entry without \red is stored as 0 rather than left out,
      // because colours are addressed by position.
      RtfWords c;
      ReadControlWords(in, c);
      const int32_t r = WordValue("red", c), g = WordValue("green", c), b = WordValue("blue", c);
      if (colors.size() < kMaxColors) {
        if (r < 0) colors.push_back(0);
        else
          colors.push_back(static_cast<uint32_t>(std::clamp(r, 0, 255)) + 256u * static_cast<uint32_t>(std::clamp(g, 0, 255)) +
                           65536u * static_cast<uint32_t>(std::clamp(b, 0, 255)));
      }
      SkipLineBreaks(in);
      if (in.At() == ';') {
        ++in.pos;
        continue;
      }
      SkipGroup(in, 1);
      break;
    }
    SkipLineBreaks(in);
    if (in.At() != '{') {
      RtfWords ignored;
      ReadControlWords(in, ignored);
      SkipLineBreaks(in);
      if (in.At() != '{') return finish();
    }
    ++in.pos;
  }
  // Further header groups (style sheet, information, lists): a few rounds.
  for (int round = 0; round < 7; ++round) {
    const size_t groupAt = in.pos;
    if (!ReadHeaderGroups(in)) {
      // Not a header group: the body starts at its brace.
      in.pos = groupAt - 1;
      return finish();
    }
    SkipLineBreaks(in);
    int c = in.At();
    // The group readers leave the closing brace in place, so it is stepped over here before
    // looking for the next group.
    if (c == '}') {
      ++in.pos;
      SkipLineBreaks(in);
      c = in.At();
    }
    if (c != '{') return finish();
    ++in.pos;
  }
  // The last round has already passed the brace of one more group; going back lets the body read
  // that group whole.
  --in.pos;
  return finish();
}

// depth is 1 inside the information group. A title counts only in a group directly below it, and a
// later one replaces an earlier.
void TRtfHeader::ReadInfo(RtfInput& in) {
  int depth = 1;
  while (!in.End()) {
    const int c = in.At();
    if (c == '}') {
      if (--depth == 0) return;
      ++in.pos;
    } else if (c == '{') {
      ++in.pos;
      ++depth;
      const size_t at = in.pos;
      std::string word;
      bool ignorable = false;
      if (depth == 2 && ReadDestinationWord(in, word, ignorable) && word == "title" && !ignorable) {
        std::string text;
        // A throwaway counter: note marks inside a title must not advance the document's
        // numbering.
        int32_t footnotes = 0;
        ReadGroupText(in, footnotes, text);
        if (in.At() == '}') {
          ++in.pos;
          --depth;
        }
        // ReadGroupText returns escaped markup, while the title is kept as plain text. A title of
        // blanks alone becomes empty.
        text = HtmlUnescape(text);
        const size_t from = text.find_first_not_of(" \t\r\n"), to = text.find_last_not_of(" \t\r\n");
        documentTitle = from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
      } else {
        // Goes back to just after the brace, so the loop itself follows the nested group and keeps
        // depth right.
        in.pos = at;
      }
    } else if (c == '\\') {
      const int c1 = in.At(1);
      // Escaped braces are passed as a pair, or they would change depth.
      in.pos += c1 == '\\' || c1 == '{' || c1 == '}' ? 2 : 1;
    } else {
      ++in.pos;
    }
  }
}

// True means a header group was consumed up to its closing brace; false leaves the position at the
// word, so the caller can hand the group to the body.
bool TRtfHeader::ReadHeaderGroups(RtfInput& in) {
  bool any = false;
  for (;;) {
    SkipLineBreaks(in);
    const size_t at = in.pos;
    std::string word;
    bool ignorable = false;
    if (!ReadDestinationWord(in, word, ignorable)) {
      in.pos = at;
      return any;
    }
    if (word == "stylesheet") {
      ReadStyleSheet(in);
      return true;
    }
    if (word == "info" && !ignorable) {
      ReadInfo(in);
      return true;
    }
    if (word == "revtbl" || word == "info" || word == "listtable" || word == "listoverridetable" || ignorable) {
      SkipGroup(in, 1);
      // SkipGroup has passed the closing brace; one step back gives the caller the same position
      // as after ReadInfo.
      if (in.pos > 0 && in.d[in.pos - 1] == '}') --in.pos;
      return true;
    }
    in.pos = at;
    return any;
  }
}

// Handles one style per group and leaves the style sheet's own closing brace for ReadHeader.
void TRtfHeader::ReadStyleSheet(RtfInput& in) {
  for (;;) {
    SkipLineBreaksAndBlank(in);
    if (in.At() != '{') {
      SkipGroup(in, 1);
      if (in.pos > 0 && in.d[in.pos - 1] == '}') --in.pos;
      return;
    }
    ++in.pos;
    RtfWords entry;
    ReadControlWords(in, entry);
    // ReadControlWords stops at \*, so an empty list followed by it marks an entry such as a
    // character style, which is skipped whole.
    if (entry.empty()) {
      SkipLineBreaks(in);
      if (in.Starts("\\*")) {
        SkipGroup(in, 1);
        continue;
      }
    }
    int32_t number = WordValue("s", entry);
    // An entry without \s is the default paragraph style, number 0.
    if (number < 0) number = 0;
    auto style = std::make_unique<TKDXoggetto>();
    style->SetOwner(document_);
    style->SetKind(stileParagrafo);
    style->ResetToDefaults();
    style->InitContent();
    uint8_t numbering = 0;
    while (in.At() == '{') {
      const size_t start = in.pos;
      ++in.pos;
      SkipLineBreaks(in);
      const bool pn = in.Starts("\\*\\pn") || in.Starts("\\pn");
      // Back to the brace, so SkipGroup counts the group from its start and the text examined
      // below spans all of it.
      in.pos = start;
      SkipGroup(in, 0);
      if (pn) {
        numbering = 10;
        const std::string_view body(reinterpret_cast<const char*>(in.d + start), in.pos - start);
        if (body.find("\\pnlvlbody") != std::string_view::npos) numbering = 6;
      }
      // Words after a nested group are added to the same list, since they still belong to this
      // style.
      ReadControlWords(in, entry);
    }
    std::string name;
    int32_t counter = 0;
    ReadText(in, counter, name);
    name = name.substr(0, name.find(';'));
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (name.empty()) name = "Normal";
    uint8_t* r = style->Record().Data();
    // The base is copied before the entry's own words are applied, so those override it. The first
    // 39 bytes stay the new style's own. Only styles already read are in the map; another number
    // resolves to index 0.
    const int32_t basedOn = WordValue("sbasedon", entry);
    if (basedOn >= 0 && document_) {
      if (TKDXoggetto* base = document_->GetObject(stileParagrafo, StyleIndexFor(basedOn))) {
        if (!base->IsDeleted()) std::copy(base->Record().Data() + 39, base->Record().Data() + kStyleRecordSize, r + 39);
      }
    }
    ApplyStyleWords(r, entry);
    const int32_t fs = WordValue("fs", entry);
    // Without \fs the size is 12, even when the base had another.
    if (fs < 0) stylerec::SetFontSize(r, 12);
    if (stylerec::Numbering(r) == 0) stylerec::SetNumbering(r, numbering);
    stylerec::SetStatus(r, kStyleStatusLive);
    // style is given away here, so r must not be used afterwards.
    MatchStyleObject(std::move(style), name, number);
    SkipGroup(in, 1);
    if (in.End()) return;
  }
}

}  // namespace vellum
