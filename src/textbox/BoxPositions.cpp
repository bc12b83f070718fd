// Positions in a box's text: measuring, hit testing, and the movement steps with their exit codes.
#include <algorithm>

#include "textbox/BoxText.h"

namespace vellum {

namespace {
// Sums are built in 64 bits and pinned here, so an overflowing coordinate ends at the int32_t
// limit instead of wrapping to the other side.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t TextLength(const TKDXparag& p) { return static_cast<int32_t>(p.Text().size()); }
int32_t LineCount(const TKDXparag& p) { return static_cast<int32_t>(p.Lines().size()); }
int32_t LineLeft(const TKDXline& l) { return Sat(int64_t(l.indent) + l.alignOffset); }
// An index outside the records has width 0, so the measuring loops can reach the end of a
// paragraph without a bounds check of their own.
int32_t CharWidthAt(const TKDXparag& p, int32_t k) {
  return k >= 0 && k < static_cast<int32_t>(p.Records().size()) ? p.Records()[static_cast<size_t>(k)].width : 0;
}
}  // namespace

// Takes an unsigned char because 147 and 148 could not match a negative signed char; callers cast
// their text bytes first. Tab, underscore and square brackets are not in the set, so they count as
// part of a word.
bool IsWordBreak(unsigned char c) {
  return c == ' ' || c == 33 || c == 34 || (c >= 39 && c <= 47) || (c >= 58 && c <= 63) || (c >= 123 && c <= 126) ||
         c == 147 || c == 148;
}

// ---------------------------------------------------------------------------------------------- measuring

TKDXparag* BoxText::ResolvePos(TKDXtextPos& pos) const {
  // Cleared first, so a failed resolve leaves a null paragraph, which the measuring methods test
  // for.
  pos.paragraph = nullptr;
  TKDXparag* p = Paragraph(pos.paragraphIndex);
  if (!p) return nullptr;
  // An index equal to the text length is valid: it is the place after the last character, so a
  // text of 5 accepts 0 to 5.
  if (pos.charIndex < 0 || pos.charIndex > TextLength(*p)) return nullptr;
  // A line index out of range does not fail the resolve; -1 tells the callers to derive the line
  // from charIndex.
  if (pos.lineIndex < 0 || pos.lineIndex >= LineCount(*p)) pos.lineIndex = -1;
  pos.paragraph = p;
  return p;
}

int32_t BoxText::LineOfPos(const TKDXtextPos& pos) const {
  if (!pos.paragraph || pos.paragraph->Lines().empty()) return -1;
  const auto& lines = pos.paragraph->Lines();
  // The last line starting at or before the position (the first line when none does); lines follow one
  // another through the text, so it is looked up, not walked to.
  const auto after = std::partition_point(lines.begin() + 1, lines.end(),
                                          [&](const TKDXline& l) { return l.first <= pos.charIndex; });
  return static_cast<int32_t>(after - lines.begin()) - 1;
}

// The line is passed in, not derived, because the index at a wrap can mean the end of one line or
// the start of the next, and only the caller knows which.
void BoxText::SetPosCoordinates(TKDXtextPos& pos, int32_t line) const {
  const TKDXparag* p = pos.paragraph;
  if (!p || p->Lines().empty()) return;
  line = std::clamp(line, 0, LineCount(*p) - 1);
  const TKDXline& l = p->Lines()[static_cast<size_t>(line)];
  // The bound is the last record, not the text length, so the place after the last character keeps
  // its index only if Records has an entry beyond the text. The clamp needs at least one record.
  pos.charIndex = std::clamp(pos.charIndex, 0, static_cast<int32_t>(p->Records().size()) - 1);
  int64_t x = LineLeft(l);
  // With a left edge of 15 and widths 7 and 8, the third character of the line gets x = 30. An
  // index before the line's start gets the left edge.
  for (int32_t k = l.first; k < pos.charIndex; ++k) x += CharWidthAt(*p, k);
  pos.lineIndex = line;
  pos.x = Sat(x);
  pos.y = Sat(int64_t(p->Top()) + p->Format().SpaceAbove() + l.top);
  pos.lineHeight = l.height;
}

// Uses only the paragraph and character index of the input and works out the line afresh, so a
// position held at the end of a wrapped line moves to the start of the next one. A lineHeight of
// -1 marks a result that could not be measured.
TKDXtextPos BoxText::MeasurePos(const TKDXtextPos& pos) const {
  TKDXtextPos r;
  r.paragraphIndex = pos.paragraphIndex;
  r.charIndex = pos.charIndex;
  r.lineHeight = -1;
  r.lineIndex = 0;
  if (!ResolvePos(r)) return r;
  SetPosCoordinates(r, std::max(LineOfPos(r), 0));
  return r;
}

TKDXtextPos BoxText::MeasurePos(ParaChar pc) const {
  TKDXtextPos p;
  p.paragraphIndex = pc.paragraph;
  p.charIndex = pc.character;
  return MeasurePos(p);
}

// A negative character stands for the first one of the line. The line is clamped, and a missing or
// empty paragraph returns lineHeight -1.
TKDXtextPos BoxText::PlaceAt(int32_t paragraph, int32_t line, int32_t character) const {
  TKDXtextPos r;
  r.paragraphIndex = paragraph;
  r.paragraph = Paragraph(paragraph);
  if (!r.paragraph || r.paragraph->Lines().empty()) {
    r.lineHeight = -1;
    return r;
  }
  line = std::clamp(line, 0, LineCount(*r.paragraph) - 1);
  r.charIndex = character < 0 ? r.paragraph->Lines()[static_cast<size_t>(line)].first : character;
  SetPosCoordinates(r, line);
  return r;
}

TKDXtextPos BoxText::PosFromPoint(int32_t mode, int32_t x, int32_t y) const {
  TKDXtextPos r;
  // Indices of -1 are the answer for a miss: an unknown mode, no paragraphs in range, or a
  // paragraph without lines.
  r.paragraphIndex = r.charIndex = r.lineIndex = -1;
  int32_t base = 0, n = 0;
  if (mode == 0 || mode == 3 || mode == 4) {
    base = LeadingCount;
    n = Count() - LeadingCount - TrailingCount;
  } else if (mode == hmAllText) {
    n = Count();
  } else {
    return r;
  }
  if (n <= 0) return r;
  // Each line owns the band from its top down to the next line's top: the gap below a paragraph and the
  // space above the next one belong to the paragraph's last line, so a click anywhere on a line's glyphs
  // lands on that line whatever the line heights and paragraph spacing. A point above the text takes the
  // first paragraph; one below it the last.
  auto bandTop = [&](int32_t e) {
    const TKDXparag& p = *Paragraph(base + e);
    return int64_t(p.Top()) + p.Format().SpaceAbove();
  };
  int32_t lo = 0, hi = n - 1;  // the last paragraph whose first line starts at or above y
  while (lo < hi) {
    // Rounded up because lo = mid must make progress: with lo 0 and hi 1, rounding down would give
    // mid 0 and the loop could run forever. The search relies on paragraph tops ascending.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (bandTop(mid) <= y) lo = mid;
    else hi = mid - 1;
  }
  const int32_t found = lo;
  const int32_t pi = base + found;
  const TKDXparag& p = *Paragraph(pi);
  if (p.Lines().empty()) return r;
  const int64_t yIn = int64_t(y) - p.Top() - p.Format().SpaceAbove();
  int32_t li = 0;
  for (int32_t l = 0; l < LineCount(p); ++l)
    if (p.Lines()[static_cast<size_t>(l)].top <= yIn) li = l;
  const TKDXline& line = p.Lines()[static_cast<size_t>(li)];
  const bool lastLine = li == LineCount(p) - 1;
  const int32_t limit = line.first + line.count;
  int32_t i = line.first;
  int64_t xr = LineLeft(line);
  // A character owns x from its left edge up to, but not including, its right edge: with left edge
  // 0 and widths of 10, x = 9 hits the first and x = 10 the second. A point left of the line stays
  // on its first character.
  while (i < limit && xr + CharWidthAt(p, i) <= x) {
    xr += CharWidthAt(p, i);
    ++i;
  }
  // Right of a line that is not the paragraph's last, the point is on that line's last character.
  if (i == limit && !lastLine && line.count > 0) {
    // On the last line the index may stay at limit, which is how a click beyond the text lands
    // after its last character.
    --i;
    xr -= CharWidthAt(p, i);
  }
  r.paragraph = const_cast<TKDXparag*>(&p);
  r.paragraphIndex = pi;
  r.lineIndex = li;
  r.charIndex = i;
  r.x = Sat(xr);
  // After the last character there is nothing to span, so rightX equals x.
  r.rightX = Sat(xr + (i < TextLength(p) ? CharWidthAt(p, i) : 0));
  r.y = Sat(int64_t(p.Top()) + p.Format().SpaceAbove() + line.top);
  r.lineHeight = line.height;
  return r;
}

// Looks the paragraph up by index, so the position need not be resolved. At the end of the text it
// answers for the last character.
int32_t BoxText::LinkIdAt(const TKDXtextPos& pos) const {
  const TKDXparag* p = Paragraph(pos.paragraphIndex);
  if (!p) return -1;
  int32_t i = pos.charIndex;
  if (i == TextLength(*p) && i > 0) i = i - 1;
  if (i < 0 || i >= static_cast<int32_t>(p->Records().size())) return -1;
  return p->Records()[static_cast<size_t>(i)].link;
}

// ---------------------------------------------------------------------------------------------- movement

TKDXtextPos BoxText::PosCharLeft(const TKDXtextPos& pos) {
  // The movement steps work on a copy and return the input when it does not resolve. They write
  // ExitCode only on an exit and never reset it, so a caller that tests it must clear it
  // beforehand.
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  int32_t line = std::max(r.lineIndex, LineOfPos(r));
  if (r.charIndex > 0) {
    // Inside a table paragraph the position does not move; TableParagraph and ExitCode hand the
    // step over to the caller. Entering one from the paragraph after it does move, and sets the
    // same code.
    if (IsTableParagraph(r.paragraphIndex)) {
      TableParagraph = r.paragraphIndex;
      ExitCode = ecTableLeft;
      return pos;
    }
    --r.charIndex;
  } else {
    if (r.paragraphIndex <= LeadingCount) {
      ExitCode = ecLeftOfText;
      return pos;
    }
    --r.paragraphIndex;
    r.paragraph = Paragraph(r.paragraphIndex);
    r.charIndex = TextLength(*r.paragraph);
    line = LineCount(*r.paragraph) - 1;
    if (IsTableParagraph(r.paragraphIndex)) {
      TableParagraph = r.paragraphIndex;
      ExitCode = ecTableLeft;
    }
  }
  if (line > 0 && line < LineCount(*r.paragraph) && r.charIndex < r.paragraph->Lines()[static_cast<size_t>(line)].first)
    --line;
  SetPosCoordinates(r, line);
  return r;
}

TKDXtextPos BoxText::PosCharRight(const TKDXtextPos& pos) {
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  int32_t line = std::max(LineOfPos(r), 0);
  // A valid stored line wins over the derived one, so a position held at a line's end is stepped
  // from that line.
  if (r.lineIndex >= 0) line = r.lineIndex;
  if (r.charIndex >= TextLength(*r.paragraph)) {
    // Trailing paragraphs are out of reach: with a Count of 10 and 2 trailing, 7 is the last index
    // a step can reach.
    if (r.paragraphIndex >= Count() - TrailingCount - 1) {
      ExitCode = ecRightOfText;
      return pos;
    }
    ++r.paragraphIndex;
    r.paragraph = Paragraph(r.paragraphIndex);
    r.charIndex = 0;
    line = 0;
    if (IsTableParagraph(r.paragraphIndex)) {
      TableParagraph = r.paragraphIndex;
      ExitCode = ecTableRight;
    }
  } else {
    if (IsTableParagraph(r.paragraphIndex)) {
      TableParagraph = r.paragraphIndex;
      ExitCode = ecTableRight;
      return pos;
    }
    ++r.charIndex;
    const auto& lines = r.paragraph->Lines();
    // Reaching the line's end index moves to the next line: from 9 to 10 on a line with first 0
    // and count 10. The last line has no successor and keeps the position.
    if (line + 1 < static_cast<int32_t>(lines.size()) &&
        r.charIndex >= lines[static_cast<size_t>(line)].first + lines[static_cast<size_t>(line)].count)
      ++line;
  }
  SetPosCoordinates(r, line);
  return r;
}

TKDXtextPos BoxText::PosLineDown(const TKDXtextPos& pos) {
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  // The column to keep is the input's x. PosAtX returns x snapped to a character edge, so repeated
  // steps hold a column only if the caller puts the wanted x back.
  const int32_t x = pos.x;
  int32_t line = r.lineIndex >= 0 ? r.lineIndex : std::max(LineOfPos(r), 0);
  if (line >= LineCount(*r.paragraph) - 1) {
    if (r.paragraphIndex >= Count() - TrailingCount - 1) {
      // The line stays the same here, but the position still passes through PosAtX and may snap to
      // another character.
      ExitCode = ecBelowText;
    } else {
      ++r.paragraphIndex;
      r.paragraph = Paragraph(r.paragraphIndex);
      line = 0;
      if (IsTableParagraph(r.paragraphIndex)) {
        TableParagraph = r.paragraphIndex;
        ExitCode = ecTableBelow;
      }
    }
  } else {
    ++line;
  }
  r.lineIndex = line;
  return PosAtX(r, x);
}

TKDXtextPos BoxText::PosLineUp(const TKDXtextPos& pos) {
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  const int32_t x = pos.x;
  int32_t line = r.lineIndex >= 0 ? r.lineIndex : std::max(LineOfPos(r), 0);
  if (line > 0) {
    --line;
    r.charIndex = 0;
  } else if (r.paragraphIndex <= LeadingCount) {
    // A position within the leading paragraphs is also brought to the first paragraph after them.
    r.paragraphIndex = LeadingCount;
    r.paragraph = Paragraph(r.paragraphIndex);
    if (!r.paragraph) return pos;
    line = 0;
    ExitCode = ecAboveText;
  } else {
    --r.paragraphIndex;
    r.paragraph = Paragraph(r.paragraphIndex);
    line = LineCount(*r.paragraph) - 1;
    if (IsTableParagraph(r.paragraphIndex)) {
      TableParagraph = r.paragraphIndex;
      ExitCode = ecTableAbove;
    }
  }
  r.lineIndex = line;
  return PosAtX(r, x);
}

// Takes the first character edge at or right of x, where PosFromPoint takes the character
// containing it: with left edge 0 and widths of 10, x = 12 gives the edge at 20, after the second
// character.
TKDXtextPos BoxText::PosAtX(const TKDXtextPos& pos, int32_t x) const {
  TKDXtextPos r = pos;
  const TKDXparag* p = r.paragraph ? r.paragraph : Paragraph(r.paragraphIndex);
  if (!p || p->Lines().empty()) return pos;
  r.paragraph = const_cast<TKDXparag*>(p);
  const int32_t line = std::clamp(r.lineIndex, 0, LineCount(*p) - 1);
  const TKDXline& l = p->Lines()[static_cast<size_t>(line)];
  // The index may reach the next line's first while lineIndex stays on this line; that pair means
  // the end of a wrapped line.
  const int32_t end = line + 1 < LineCount(*p) ? p->Lines()[static_cast<size_t>(line) + 1].first : TextLength(*p);
  int32_t i = l.first;
  int64_t xr = LineLeft(l);
  while (xr < x && i < end) {
    xr += CharWidthAt(*p, i);
    ++i;
  }
  r.lineIndex = line;
  r.charIndex = i;
  r.x = Sat(xr);
  r.y = Sat(int64_t(p->Top()) + p->Format().SpaceAbove() + l.top);
  r.lineHeight = l.height;
  return r;
}

TKDXtextPos BoxText::PosWordLeft(const TKDXtextPos& pos, bool wordMode) {
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  const std::string& t = r.paragraph->Text();
  auto at = [&](int32_t k) { return static_cast<unsigned char>(t[static_cast<size_t>(k)]); };
  int32_t i = r.charIndex;
  if (wordMode) {
    // Word mode steps back only within a word. In "one two" at index 4 the character before is a
    // space, so i stays and the scan finds the start of "two", not of "one".
    if (i > 0 && !IsWordBreak(at(i - 1))) --i;
  } else if (i > 0) {
    --i;
  }
  while (i > 0 && i < static_cast<int32_t>(t.size()) && IsWordBreak(at(i))) --i;
  if (i == 0 && wordMode) {
    // A double click in the paragraph's first word: the word starts the paragraph (Ctrl+Left goes on
    // to the previous paragraph from here).
    r.charIndex = 0;
    SetPosCoordinates(r, std::max(LineOfPos(r), 0));
    return r;
  }
  if (i == 0) {
    if (r.paragraphIndex <= LeadingCount) {
      ExitCode = ecLeftOfText;
      return pos;
    }
    --r.paragraphIndex;
    r.paragraph = Paragraph(r.paragraphIndex);
    r.charIndex = TextLength(*r.paragraph);
    SetPosCoordinates(r, LineCount(*r.paragraph) - 1);
    return r;
  }
  while (i > 0 && i < static_cast<int32_t>(t.size()) && !IsWordBreak(at(i))) --i;
  // The scan stopped on the break before the word, so the word starts one further on. At 0 it ran
  // out of text and the word starts there.
  if (i != 0) ++i;
  r.charIndex = i;
  SetPosCoordinates(r, std::max(LineOfPos(r), 0));
  return r;
}

TKDXtextPos BoxText::PosWordRight(const TKDXtextPos& pos, bool wordMode) {
  TKDXtextPos r = pos;
  if (!ResolvePos(r)) return pos;
  const std::string& t = r.paragraph->Text();
  const int32_t n = static_cast<int32_t>(t.size());
  auto at = [&](int32_t k) { return static_cast<unsigned char>(t[static_cast<size_t>(k)]); };
  int32_t i = r.charIndex;
  // Without word mode, "one two" from 0 goes past "one" and the space to 4. Word mode skips only
  // spaces after the word, so in "one, two" it stops at 3, before the comma.
  if (!wordMode) {
    while (i < n && IsWordBreak(at(i))) ++i;
    if (i < n) ++i;
  }
  if (i < n) {
    while (i < n && !IsWordBreak(at(i))) ++i;
    if (wordMode) {
      while (i < n && at(i) == ' ') ++i;
    } else {
      while (i < n && IsWordBreak(at(i))) ++i;
    }
    r.charIndex = i;
    SetPosCoordinates(r, std::max(LineOfPos(r), 0));
    return r;
  }
  if (r.paragraphIndex >= Count() - TrailingCount - 1) {
    ExitCode = ecRightOfText;
    // Unlike PosCharRight, this exit returns the end of the paragraph, not the input position.
    r.charIndex = n;
    SetPosCoordinates(r, std::max(LineOfPos(r), 0));
    return r;
  }
  return PlaceAt(r.paragraphIndex + 1, 0, 0);
}

// Goes to the start of the paragraph before, even from the middle of this one, and needs only
// paragraphIndex.
TKDXtextPos BoxText::PosParagraphUp(const TKDXtextPos& pos) {
  if (pos.paragraphIndex <= LeadingCount) {
    ExitCode = ecAboveText;
    return pos;
  }
  return PlaceAt(pos.paragraphIndex - 1, 0, 0);
}

TKDXtextPos BoxText::PosParagraphDown(const TKDXtextPos& pos) {
  if (pos.paragraphIndex < Count() - TrailingCount - 1) return PlaceAt(pos.paragraphIndex + 1, 0, 0);
  ExitCode = ecBelowText;
  return pos;
}

TKDXtextPos BoxText::LineStartPos(const TKDXtextPos& pos) const {
  TKDXtextPos r = pos;
  // A position already measured keeps its own line; measuring it again would push one held at a
  // wrapped line's end onto the next line.
  if (!r.paragraph || r.lineHeight < 0) r = MeasurePos(pos);
  if (!r.paragraph || r.paragraph->Lines().empty()) return r;
  const int32_t line = std::clamp(r.lineIndex, 0, LineCount(*r.paragraph) - 1);
  r.charIndex = r.paragraph->Lines()[static_cast<size_t>(line)].first;
  SetPosCoordinates(r, line);
  return r;
}

TKDXtextPos BoxText::LineEndPos(const TKDXtextPos& pos) const {
  TKDXtextPos r = pos;
  if (!r.paragraph || r.lineHeight < 0) r = MeasurePos(pos);
  if (!r.paragraph || r.paragraph->Lines().empty()) return r;
  const int32_t line = std::clamp(r.lineIndex, 0, LineCount(*r.paragraph) - 1);
  const TKDXline& l = r.paragraph->Lines()[static_cast<size_t>(line)];
  r.charIndex = l.first + l.count;
  SetPosCoordinates(r, line);
  return r;
}

TKDXtextPos BoxText::StartOfText() const { return PlaceAt(LeadingCount, 0, 0); }

TKDXtextPos BoxText::EndOfText() const {
  // Kept at 0 or above when no paragraph remains before the trailing ones.
  const int32_t i = std::max(Count() - TrailingCount - 1, 0);
  const TKDXparag* p = Paragraph(i);
  return p ? PlaceAt(i, LineCount(*p) - 1, TextLength(*p)) : PlaceAt(i, 0, 0);
}

TKDXtextPos BoxText::StartOfAllText() const { return PlaceAt(0, 0, 0); }

// Counts the trailing paragraphs in, where EndOfText stops before them.
TKDXtextPos BoxText::EndOfAllText() const {
  const int32_t i = std::max(Count() - 1, 0);
  const TKDXparag* p = Paragraph(i);
  return p ? PlaceAt(i, LineCount(*p) - 1, TextLength(*p)) : PlaceAt(i, 0, 0);
}

}  // namespace vellum
