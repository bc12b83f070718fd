// The text of a box: paragraph list, layout and ranges, selection, caret place and selection snapshot.
#include "textbox/BoxText.h"

#include <algorithm>

#include "document/TKDXoggetto.h"
#include "text/ParagraphMarkup.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"

namespace vellum {

namespace {
// Sums of coordinates are made in 64 bits and clamped here, so INT32_MAX + 1 stays INT32_MAX
// instead of wrapping to a negative place.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
ParaChar PC(const TKDXtextPos& p) { return {p.paragraphIndex, p.charIndex}; }
}  // namespace

// The paragraph decides first and the character only breaks a tie: {1, 9} comes before {2, 0}.
bool operator<(const ParaChar& a, const ParaChar& b) {
  return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.character < b.character;
}

// The references box_ and paragraphs_ are bound to this object's own members; OwnsText tells the
// two constructors apart by comparing those addresses.
BoxText::BoxText()
    : box_(ownBox_), paragraphs_(ownParagraphs_), textAttributes_(std::make_unique<TKDXTextAttributes>(*this)),
      paraAttributes_(std::make_unique<TKDXParaAttributes>(*this)) {}
BoxText::BoxText(std::vector<std::unique_ptr<TKDXparag>>& paragraphs, ParagraphBox& layout)
    : box_(layout), paragraphs_(paragraphs), textAttributes_(std::make_unique<TKDXTextAttributes>(*this)),
      paraAttributes_(std::make_unique<TKDXParaAttributes>(*this)) {}
// Defined here, where both attribute classes are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
BoxText::~BoxText() = default;

TKDXparag* BoxText::Paragraph(int32_t i) const {
  return i >= 0 && i < Count() ? paragraphs_[static_cast<size_t>(i)].get() : nullptr;
}

// An index outside the list is pulled to the nearest end, so Count() or more appends. Only the
// list changes: layout, stored positions and the leading and trailing counts are left for the
// caller to bring up to date.
void BoxText::InsertParagraphAt(int32_t i, std::unique_ptr<TKDXparag> p) {
  i = std::clamp(i, 0, Count());
  paragraphs_.insert(paragraphs_.begin() + i, std::move(p));
}

// Ownership passes to the caller, and later paragraphs move down one index. An index outside the
// list gives nullptr and changes nothing.
std::unique_ptr<TKDXparag> BoxText::TakeParagraph(int32_t i) {
  if (i < 0 || i >= Count()) return nullptr;
  auto p = std::move(paragraphs_[static_cast<size_t>(i)]);
  paragraphs_.erase(paragraphs_.begin() + i);
  return p;
}

int32_t BoxText::InlineObjectAt(int32_t i, int32_t c) const {
  const TKDXparag* p = Paragraph(i);
  if (!p || c < 0 || c >= static_cast<int32_t>(p->Text().size())) return -1;
  // The lookup has two steps: the character's record holds an index into the paragraph's own
  // object list, and that list holds the registry index. Either one out of range gives -1.
  const int32_t o = p->Records()[static_cast<size_t>(c)].object;
  if (o < 0 || o >= static_cast<int32_t>(p->Objects().size())) return -1;
  return p->Objects()[static_cast<size_t>(o)];
}

bool BoxText::IsTableParagraph(int32_t i) const {
  const TKDXparag* p = Paragraph(i);
  if (!p || p->Text().empty() || p->Text()[0] != ' ') return false;
  const int32_t ref = InlineObjectAt(i, 0);
  int32_t kind = -1;
  return ref >= 0 && box_.objects && box_.objects->FindInline(ref, kind) && kind == kTableObjectKind;
}

// ---------------------------------------------------------------------------------------------- layout

int32_t BoxText::TextEnd() const { return paragraphs_.empty() ? 0 : Sat(int64_t(paragraphs_.back()->Bottom()) + 1); }

namespace {
// The range leaves out the space below the last paragraph: with Bottom() 499 and SpaceBelow() 20
// it is 480. The cap is tested on the full height in 64 bits first, so the 32-bit sum in the other
// branch cannot overflow.
void SetVerticalRange(const BoxText& t, int32_t& range, bool& capped) {
  if (t.Paragraphs().empty()) {
    range = 0;
    capped = false;
    return;
  }
  const TKDXparag& last = *t.Paragraphs().back();
  if (static_cast<int64_t>(last.Bottom()) + 1 > kMaxScrollRange) {
    range = kMaxScrollRange;
    capped = true;
  } else {
    range = std::max(last.Bottom() + 1 - last.Format().SpaceBelow(), 0);
    capped = false;
  }
}
}  // namespace

void BoxText::LayoutAll() { LayoutAllAbove(INT64_MAX); }

// Without paragraphs or a measurer there is nothing to lay out and the answer is true. Stopping
// early returns before the width and range are updated, so TextWidth and VerticalRange still hold
// the values of an earlier layout.
bool BoxText::LayoutAllAbove(int64_t bottom) {
  if (paragraphs_.empty() || !box_.measurer) return true;
  ++layoutRuns_;
  // Starting again from 0 lets the text become narrower once its widest line is gone. The partial
  // layouts below do not reset it.
  box_.widestText = 0;
  int32_t top = TextStartTop(*paragraphs_.front());
  for (auto& p : paragraphs_) {
    // Each layout returns the top of the next paragraph, so the paragraphs must be laid out in
    // list order.
    top = p->Layout(top, bottom);
    if (top > bottom) return false;
  }
  TextWidth = std::max(box_.width, box_.widestText);
  SetVerticalRange(*this, VerticalRange, RangeCapped);
  RangesChanged();
  return true;
}

// The caller passes oldNextTop, the place where the paragraph after the range began before the
// change. If that was 100 and the new layout ends at 120, everything after the range moves down by
// 20; if both agree, nothing after it is touched.
void BoxText::LayoutParagraphRange(ParaChar first, ParaChar last, bool select, int32_t oldNextTop, int32_t top,
                                   int32_t paintFrom) {
  if (paragraphs_.empty() || !box_.measurer) return;
  first.paragraph = std::max(first.paragraph, 0);
  last.paragraph = std::clamp(last.paragraph, first.paragraph, Count() - 1);
  if (first.paragraph >= Count()) return;
  ++layoutRuns_;
  const int32_t oldWidth = TextWidth;
  int32_t t = top;
  for (int32_t i = first.paragraph; i <= last.paragraph; ++i) t = paragraphs_[static_cast<size_t>(i)]->Layout(t);
  TextWidth = std::max(box_.width, box_.widestText);
  if (TextWidth != oldWidth) RangesChanged();
  // The selection can be measured before the shift, because the shift starts after the last
  // paragraph of this range.
  if (select) SetSelectionPositions(first, last);
  if (t != oldNextTop) ShiftParagraphs(t - oldNextTop, last.paragraph + 1);
  // Painting starts at the later of the two places. When paintFrom lies below the whole range, the
  // band is empty and nothing is painted.
  const int32_t bandTop = std::max(Paragraph(first.paragraph)->Top(), paintFrom);
  const int32_t bandBottom = Paragraph(last.paragraph)->Bottom();
  if (bandBottom >= bandTop)
    InvalidateBand(QRect(0, bandTop, std::max(TextWidth, box_.width), Sat(int64_t(bandBottom) - bandTop + 1)), false);
}

void BoxText::RelayoutParagraphs(int32_t a, int32_t b, int32_t paintFrom) {
  a = std::clamp(a, 0, std::max(Count() - 1, 0));
  b = std::clamp(b, a, std::max(Count() - 1, 0));
  if (paragraphs_.empty()) return;
  // The old next top is read from the current layout before the paragraphs are laid out again, so
  // callers must not have moved paragraph b in between.
  LayoutParagraphRange({a, 0}, {b, 0}, false, Sat(int64_t(Paragraph(b)->Bottom()) + 1), Paragraph(a)->Top(), paintFrom);
}

void BoxText::RelayoutParagraphsAndCaret(int32_t a, int32_t b) {
  RelayoutParagraphs(a, b);
  RefreshCaret();
}

// Works by comparison: it copies the shown lines, lays the paragraph out again, then matches old
// and new lines by index and paints just those that differ. A missing paragraph, a missing
// measurer or a shared paragraph takes the plain route through RelayoutParagraphsAndCaret.
void BoxText::RelayoutEditedParagraph(int32_t i, const ParagraphEdit& edit) {
  TKDXparag* p = Paragraph(i);
  // A shared paragraph paints a band of its own.
  if (!p || !box_.measurer || p->Origin != poOwnText) {
    RelayoutParagraphsAndCaret(i, i);
    return;
  }
  // Only lines the page shows are compared: the others are painted when they scroll into view. The
  // paragraph is laid out again at its own top, so a line keeps its place unless lines before it changed.
  const QRect visible = VisibleArea();
  // Line tops count from below the paragraph's space above, so this origin turns them into box
  // coordinates.
  const int64_t origin = int64_t(p->Top()) + p->Format().SpaceAbove();
  // A binary search for the first line that reaches the visible area; it relies on the lines being
  // stored from top to bottom.
  auto firstShown = [&](const std::vector<TKDXline>& lines) {
    return static_cast<size_t>(
        std::partition_point(lines.begin(), lines.end(),
                             [&](const TKDXline& l) { return origin + l.top + l.height < visible.top(); }) -
        lines.begin());
  };
  auto shown = [&](const TKDXline& l) { return origin + l.top <= visible.bottom(); };
  const size_t oldCount = p->Lines().size();
  const size_t oldFirst = firstShown(p->Lines());
  // The lines are copied, not referenced, since the layout below changes the paragraph's own list.
  std::vector<TKDXline> before;
  for (size_t k = oldFirst; k < oldCount && shown(p->Lines()[k]); ++k) before.push_back(p->Lines()[k]);

  ++layoutRuns_;
  const int32_t oldWidth = TextWidth, oldNext = Sat(int64_t(p->Bottom()) + 1);
  // Only the lines the edit touches are broken again: a key costs the same in a paragraph of any length.
  const int32_t next = p->LayoutAfterEdit(p->Top(), edit.at, edit.removed, edit.inserted);
  TextWidth = std::max(box_.width, box_.widestText);
  const bool widthChanged = TextWidth != oldWidth;
  if (widthChanged) RangesChanged();
  // Following paragraphs move by the change in height only; an edit that keeps the height leaves
  // them alone.
  if (next != oldNext) ShiftParagraphs(next - oldNext, i + 1);

  const int32_t right = std::max(TextWidth, box_.width);
  // Marks that go change how every marked line looks: the paragraph is painted again.
  if (widthChanged || edit.marksDropped) {
    InvalidateBand(QRect(0, p->Top(), right, Sat(int64_t(p->Bottom()) - p->Top() + 1)), false);
  } else {
    const std::vector<TKDXline>& now = p->Lines();
    // Line k now shows what `was` showed: the same place and measures, and the same characters: before
    // the edit and the characters beside it, or after them, moved by the change in length.
    auto same = [&](size_t k, const TKDXline& was, bool wasLast) {
      if (k >= now.size()) return false;
      const TKDXline& l = now[k];
      if (l.top != was.top || l.height != was.height || l.maxAscent != was.maxAscent || l.indent != was.indent ||
          l.alignOffset != was.alignOffset || l.usedWidth != was.usedWidth || l.available != was.available ||
          l.count != was.count || (k + 1 == now.size()) != wasLast)
        return false;
      // For one character typed at 10, a line before the edit must stop short of character 9, the
      // edit's neighbour. A line after it must start at 12 or later, and one starting at 12 must
      // have started at 11 before.
      if (int64_t(l.first) + l.count <= int64_t(edit.at) - 1) return l.first == was.first;
      return int64_t(l.first) >= int64_t(edit.at) + edit.inserted + 1 &&
             int64_t(l.first) - edit.inserted == int64_t(was.first) - edit.removed;
    };
    // A glyph may reach a little above or below its line: the neighbours' edges are painted with it.
    constexpr int32_t kInk = 2;
    auto band = [&](const TKDXline& l) {
      InvalidateBand(QRect(0, Sat(origin + l.top - kInk), right, Sat(int64_t(l.height) + 2 * kInk)), false);
    };
    // Where a changed line stood and where each changed line stands now.
    for (size_t j = 0; j < before.size(); ++j)
      if (!same(oldFirst + j, before[j], oldFirst + j + 1 == oldCount)) band(before[j]);
    for (size_t k = firstShown(now); k < now.size() && shown(now[k]); ++k) {
      // A line that was not among the copied ones, such as one that has just moved into view, has
      // nothing to be compared with and is painted.
      const bool compared = k >= oldFirst && k - oldFirst < before.size();
      if (!compared || !same(k, before[k - oldFirst], k + 1 == oldCount)) band(now[k]);
    }
  }
  RefreshCaret();
}

// from may equal Count(), when the last paragraph changed its height. Then nothing moves, but the
// vertical range still has to follow the new end of the text.
void BoxText::ShiftParagraphs(int32_t dy, int32_t from) {
  ++layoutRuns_;
  // Must be read before the loop, which moves the end of the text.
  const int32_t oldEnd = TextEnd();
  from = std::max(from, 0);
  for (int32_t i = from; i < Count(); ++i) paragraphs_[static_cast<size_t>(i)]->MoveBy(dy);
  const int32_t newEnd = TextEnd();
  SetVerticalRange(*this, VerticalRange, RangeCapped);
  RangesChanged();
  // The moved paragraphs and the strip the text left behind when it grew shorter.
  const int32_t top = from < Count() ? std::min(Paragraph(from)->Top(), Sat(int64_t(Paragraph(from)->Top()) - dy)) : newEnd;
  // The band runs one visible height past the later end. This covers the strip below a shortened
  // last paragraph, whose new bottom is already in oldEnd.
  const int32_t bottom = Sat(int64_t(std::max(oldEnd, newEnd)) + VisibleArea().height());
  if (bottom > top) InvalidateBand(QRect(0, top, std::max(TextWidth, box_.width), Sat(int64_t(bottom) - top)), true);
}

// ---------------------------------------------------------------------------------------------- selection

TKDXtextPos BoxText::SelStartPos() const {
  // Positions are compared by paragraph and character only. When the ends coincide, both
  // SelStartPos and SelEndPos answer End, so the two carry the same measured place.
  if (PC(Anchor) == PC(End)) return End;
  return PC(Anchor) < PC(End) ? Anchor : End;
}

TKDXtextPos BoxText::SelEndPos() const {
  if (PC(Anchor) == PC(End)) return End;
  return PC(Anchor) < PC(End) ? End : Anchor;
}

ParaChar BoxText::CaretParaChar() const { return {std::max(caret_.paragraphIndex, 0), std::max(caret_.charIndex, 0)}; }

// Without a selection both GetSelStart and GetSelEnd answer the caret, so callers get an empty
// range there instead of old selection ends.
ParaChar BoxText::GetSelStart() const { return SelExists ? PC(SelStartPos()) : CaretParaChar(); }
ParaChar BoxText::GetSelEnd() const { return SelExists ? PC(SelEndPos()) : CaretParaChar(); }

// Both ends count as inside: a selection from 3 to 7 contains 3 and 7. A position that cannot be
// resolved is outside.
bool BoxText::PosInSelection(const TKDXtextPos& pos) const {
  TKDXtextPos p = pos;
  if (!ResolvePos(p)) return false;
  const ParaChar at = PC(p);
  return !(at < PC(SelStartPos())) && !(PC(SelEndPos()) < at);
}

int32_t BoxText::SelectionPartAt(int32_t paragraph, int32_t line, const TKDXtextPos& lower,
                                 const TKDXtextPos& higher) const {
  const TKDXparag* p = Paragraph(paragraph);
  if (!p || line < 0 || line >= static_cast<int32_t>(p->Lines().size())) return 0;
  auto lineOf = [&](const TKDXtextPos& e) {
    TKDXtextPos q = e;
    // The line is looked up in the paragraph found by index, whatever pointer the given position
    // carries.
    q.paragraph = const_cast<TKDXparag*>(p);
    return LineOfPos(q);
  };
  // Where each end lies relative to this line: -1 before it, 0 on it, 1 after it.
  auto side = [&](const TKDXtextPos& e) {
    if (e.paragraphIndex != paragraph) return e.paragraphIndex < paragraph ? -1 : 1;
    const int32_t l = lineOf(e);
    return l < line ? -1 : l > line ? 1 : 0;
  };
  const int lo = side(lower), hi = side(higher);
  if (lo == 0 && hi == 0) return 2;
  if (hi == 0 && lo < 0) return 3;
  if (lo == 0 && hi > 0) return 4;
  if (lo < 0 && hi > 0) return 1;
  return 0;
}

// The layout record holds its own copy of the selection, so this has to follow a change to Anchor,
// End, SelExists or SelShown. A hidden selection keeps its ends there but clears the flag.
void BoxText::SyncPaintSelection() {
  box_.hasSelection = SelExists && SelShown;
  const ParaChar a = PC(SelStartPos()), b = PC(SelEndPos());
  box_.selStartParagraph = a.paragraph;
  box_.selStartChar = a.character;
  box_.selEndParagraph = b.paragraph;
  box_.selEndChar = b.character;
}

void BoxText::SetSelectionPositions(ParaChar start, ParaChar end) {
  Anchor = MeasurePos(start);
  End = MeasurePos(end);
  // The caret takes the start as given, before the ends are sorted: from {2, 5} to {1, 0} it
  // stands at {2, 5} while Anchor becomes {1, 0}.
  StoreCaret(Anchor);
  if (start == end) {
    SelExists = SelShown = false;
  } else {
    SelExists = SelShown = true;
    SetCaretBlinking(false);
    // Both ends are worked out before either is assigned; otherwise the second would be computed
    // from an Anchor already changed.
    const TKDXtextPos lower = SelStartPos(), higher = SelEndPos();
    Anchor = lower;
    End = higher;
  }
  SyncPaintSelection();
}

void BoxText::SelectRange(ParaChar start, ParaChar end) {
  SetCaretBlinking(false);
  // Hiding comes first because it repaints the old range, which it reads from Anchor and End
  // before they are replaced.
  HideSelection();
  SetSelectionPositions(start, end);
  if (CaretAllowed() && !SelExists) SetCaretBlinking(true);
  ShowSelection();
}

void BoxText::SelectAll() {
  Anchor = StartOfText();
  End = EndOfText();
  StoreCaret(Anchor);
  if (PC(Anchor) == PC(End)) {
    SelExists = SelShown = false;
  } else {
    SelExists = SelShown = true;
    SetCaretBlinking(false);
  }
  SyncPaintSelection();
}

// The flag is cleared and copied to the layout record before the range is invalidated, so the
// repaint finds no selection to show. SelExists stays set, which lets ShowSelection bring the same
// range back.
void BoxText::HideSelection() {
  SelectingByMouse = false;
  ShiftExtend = false;
  if (SelExists || SelShown) {
    SelShown = false;
    SyncPaintSelection();
    InvalidateRange(Anchor, End, true);
  }
}

void BoxText::ShowSelection() {
  if (!SelExists) return;
  SelShown = true;
  SyncPaintSelection();
  InvalidateRange(Anchor, End, false);
}

void BoxText::ClearSelection() {
  // Must run while SelExists and the ends still describe the old selection, or its highlight would
  // not be repainted.
  HideSelection();
  SelExists = false;
  PressPending = SelectingByMouse = ShiftExtend = SelDragPending = false;
  SyncPaintSelection();
}

void BoxText::InvalidateRange(const TKDXtextPos& a, const TKDXtextPos& b, bool through) {
  InvalidateRangeBands(a, b, through);
  RangeInvalidated();
}

void BoxText::InvalidateRangeBands(const TKDXtextPos& a, const TKDXtextPos& b, bool through) {
  // Both ends are measured afresh and put in text order, so callers may pass them either way round
  // and with old coordinates.
  TKDXtextPos p1 = MeasurePos(a), p2 = MeasurePos(b);
  if (PC(p2) < PC(p1)) std::swap(p1, p2);
  if (!p1.paragraph || !p2.paragraph) return;
  auto band = [&](int32_t x1, int32_t x2, const TKDXtextPos& line) {
    if (line.lineHeight < 0) return;
    // One extra pixel on each side covers the edges of the band. QRect built from two points
    // includes both corners.
    InvalidateBand(QRect(QPoint(x1 - 1, line.y), QPoint(x2 + 1, line.y + line.lineHeight)), through);
  };
  auto wholeLines = [&](int32_t para, int32_t fromLine, int32_t toLine) {
    for (int32_t l = fromLine; l <= toLine; ++l) {
      const TKDXtextPos s = PlaceAt(para, l, -1);
      TKDXtextPos e = LineEndPos(s);
      band(s.x, e.x, s);
    }
  };
  // Across paragraphs the area is built from the rest of the first line, the remaining lines of
  // its paragraph, the paragraphs between, the lines above the last one, and the last line up to
  // its position.
  const int32_t lastLine1 = static_cast<int32_t>(p1.paragraph->Lines().size()) - 1;
  if (p1.paragraphIndex == p2.paragraphIndex) {
    if (p1.lineIndex == p2.lineIndex) {
      band(p1.x, p2.x, p1);
    } else {
      band(p1.x, LineEndPos(p1).x, p1);
      wholeLines(p1.paragraphIndex, p1.lineIndex + 1, p2.lineIndex - 1);
      band(LineStartPos(p2).x, p2.x, p2);
    }
    return;
  }
  band(p1.x, LineEndPos(p1).x, p1);
  wholeLines(p1.paragraphIndex, p1.lineIndex + 1, lastLine1);
  // Paragraphs between are repainted only where the page shows them.
  const QRect visible = VisibleArea();
  for (int32_t i = p1.paragraphIndex + 1; i < p2.paragraphIndex; ++i) {
    const TKDXparag* p = Paragraph(i);
    if (p->Bottom() < visible.top() || p->Top() > visible.bottom()) continue;
    wholeLines(i, 0, static_cast<int32_t>(p->Lines().size()) - 1);
  }
  wholeLines(p2.paragraphIndex, 0, p2.lineIndex - 1);
  band(LineStartPos(p2).x, p2.x, p2);
}

// ---------------------------------------------------------------------------------------------- updates

void BoxText::BeginUpdate() {
  // Only the outermost call of a nest tells the widget, and it does so while the count is still 0.
  // EndUpdate mirrors this by lowering the count before it calls UpdateEnded.
  if (updateCount_ == 0) UpdateStarted();
  ++updateCount_;
}

void BoxText::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0) UpdateEnded();
}

int32_t BoxText::PageIndexLink(TKDXoggetto& target, int32_t mode, const std::string&) {
  return mode == 0 ? target.Number() : -1;
}

void BoxText::NotifySelectionChange() {
  if (!SelExists && CaretAllowed()) SetCaretBlinking(true);
  textAttributes_->EndRuns();
}

// ---------------------------------------------------------------------------------------------- caret

void BoxText::StoreCaret(const TKDXtextPos& pos) {
  caret_ = pos;
  // A position without a paragraph falls back to the first one; in an empty box the pointer is
  // then nullptr, with index 0.
  if (caret_.paragraphIndex < 0) {
    caret_.paragraphIndex = 0;
    caret_.paragraph = Paragraph(0);
  }
  caret_.charIndex = std::max(caret_.charIndex, 0);
}

void BoxText::SetCaret(const TKDXtextPos& pos) {
  StoreCaret(pos);
  CaretChanged(true);
}

void BoxText::SetCaretBlinking(bool on) {
  // CaretChanged is called only on a real switch, and asks for scrolling into view only when the
  // caret starts.
  if (caretRunning_ == on) return;
  caretRunning_ = on;
  CaretChanged(on);
}

void BoxText::RefreshCaret() {
  // Without a selection the caret itself is measured again, running or not: the selection ends may be
  // older than the caret's last move.
  if (caretRunning_ || !SelExists) {
    const TKDXtextPos at = MeasurePos(caret_);
    if (caretRunning_) SetCaret(at);
    else StoreCaret(at);
    // With nothing selected, both ends collapse onto the caret, so a selection begun later starts
    // from a current place.
    if (!SelExists) Anchor = End = at;
    return;
  }
  // The caret stays at the end of the selection it was at (Shift+Down leaves it at the lower end).
  const bool atEnd = PC(caret_) == PC(End) && PC(caret_) != PC(Anchor);
  Anchor = MeasurePos(Anchor);
  End = MeasurePos(End);
  StoreCaret(atEnd ? End : SelStartPos());
  CaretKeepInView();
}

void BoxText::MoveCaretRight() { SetCaret(PosCharRight(MeasurePos(caret_))); }
void BoxText::MoveCaretUp() { SetCaret(PosLineUp(MeasurePos(caret_))); }

void BoxText::MoveCaretToStart() {
  // The selection is cleared before Anchor and End are overwritten, since clearing repaints the
  // range they describe.
  ClearSelection();
  const TKDXtextPos s = StartOfText();
  Anchor = End = s;
  SetCaret(s);
}

bool BoxText::CaretOnInlineObject() const { return InlineObjectAt(caret_.paragraphIndex, caret_.charIndex) >= 0; }

// ---------------------------------------------------------------------------------------------- snapshot

namespace {
void WritePos(TStream& s, const TKDXtextPos& p) {
  s.WriteI32(0);  // the paragraph pointer has no meaning outside this process
  s.WriteI32(p.paragraphIndex);
  s.WriteI32(p.lineIndex);
  s.WriteI32(p.charIndex);
  s.WriteI32(p.y);
  s.WriteI32(p.lineHeight);
  s.WriteI32(p.x);
  s.WriteI32(p.rightX);
}
TKDXtextPos ReadPos(TStream& s) {
  TKDXtextPos p;
  (void)s.ReadI32();
  p.paragraph = nullptr;
  p.paragraphIndex = s.ReadI32();
  p.lineIndex = s.ReadI32();
  p.charIndex = s.ReadI32();
  p.y = s.ReadI32();
  p.lineHeight = s.ReadI32();
  p.x = s.ReadI32();
  p.rightX = s.ReadI32();
  return p;
}
}  // namespace

// The size is fixed: 3 flag bytes, three positions of 8 × 4 = 32 bytes, and 1 byte for the caret
// state make 100, which is kSelectionSnapshotSize. ReadSelection must read the same fields in the
// same order.
void BoxText::WriteSelection(TStream& s) const {
  s.WriteU8(SelExists ? 1 : 0);
  s.WriteU8(SelShown ? 1 : 0);
  s.WriteU8(ShiftExtend ? 1 : 0);
  WritePos(s, Anchor);
  WritePos(s, End);
  WritePos(s, caret_);
  s.WriteU8(caretRunning_ ? 1 : 0);
}

void BoxText::ReadSelection(TStream& s) {
  const bool exists = s.ReadU8() != 0;
  const bool shown = s.ReadU8() != 0;
  const bool extend = s.ReadU8() != 0;
  const TKDXtextPos anchor = ReadPos(s), end = ReadPos(s), caret = ReadPos(s);
  const bool running = s.ReadU8() != 0;
  // Positions come from another box: only their indexes count, measured again here.
  SelExists = exists;
  SelShown = shown;
  ShiftExtend = extend;
  Anchor = MeasurePos(anchor);
  End = MeasurePos(end);
  // Indexes that fit no paragraph of this box leave the pointer null, and the selection is dropped
  // rather than shown on a wrong range.
  if (!Anchor.paragraph || !End.paragraph) SelExists = SelShown = false;
  SyncPaintSelection();
  SetCaret(MeasurePos(caret));
  // The caret is placed first, so when it starts running it is already at its new position.
  SetCaretBlinking(running);
}

}  // namespace vellum
