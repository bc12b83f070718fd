// Paragraph content and layout: line breaking at blanks, alignment, justification, indents, spacing.
#include "text/TKDXparag.h"

#include <algorithm>

namespace vellum {

namespace {
// Layout adds widths and distances that come from stored texts; it sums in 64 bits and stores saturated.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Inline objects are at most this many pixels in each direction.
constexpr int32_t kMaxInlineExtent = 1 << 20;
InlineSize Bounded(InlineSize s) {
  s.width = std::clamp(s.width, 0, kMaxInlineExtent);
  s.height = std::clamp(s.height, 0, kMaxInlineExtent);
  return s;
}
}  // namespace

TKDXparag::TKDXparag(ParagraphBox* box) : box_(box) { Clear(); }

void TKDXparag::Clear() {
  text_.clear();
  Marks.clear();
  records_.Reset(1);
  formats_.clear();
  objects_.clear();
  lines_.clear();
  laid_.complete = false;
}

int32_t TKDXparag::AddFormat(const TKDXFontStyle& f) {
  formats_.push_back(f);
  return static_cast<int32_t>(formats_.size()) - 1;
}

void TKDXparag::AppendChar(unsigned char c, int32_t width, int32_t height, int32_t ascent) {
  const int32_t i = CurrentIndex();
  records_.SetLayoutWidth(i, width);
  records_.SetHeight(i, height);
  records_.SetAscent(i, ascent);
  TKDXcharRec next;
  next.link = records_.Link(i);
  text_.push_back(static_cast<char>(c));
  records_.PushBack(next);
}

void TKDXparag::AppendChars(std::string_view chars, const int32_t* widths, int32_t height, int32_t ascent) {
  text_.append(chars);
  records_.AppendRun(widths, static_cast<int32_t>(chars.size()), height, ascent);
}

void TKDXparag::ReserveChars(size_t n) {
  if (n < kLongText) return;
  text_.reserve(text_.size() + n);
  records_.Reserve(records_.size() + n);
}

void TKDXparag::FitChars() {
  if (text_.capacity() < kLongText || text_.capacity() - text_.size() < text_.size() / 4) return;
  text_.shrink_to_fit();
  records_.ShrinkToFit();
}

void TKDXparag::InsertChar(int32_t at, unsigned char c, const TKDXcharRec& rec) {
  at = std::clamp(at, 0, static_cast<int32_t>(text_.size()));
  text_.insert(text_.begin() + at, static_cast<char>(c));
  records_.Insert(at, rec);
  if (!Marks.empty()) Marks.clear();
}

void TKDXparag::InsertChars(int32_t at, std::string_view chars, const std::vector<TKDXcharRec>& records) {
  if (chars.empty() || chars.size() != records.size()) return;
  at = std::clamp(at, 0, static_cast<int32_t>(text_.size()));
  text_.insert(static_cast<size_t>(at), chars);
  records_.InsertRecords(at, records);
  if (!Marks.empty()) Marks.clear();
}

void TKDXparag::AssignContent(std::string text, CharRecords records) {
  records.Resize(text.size() + 1);
  text_ = std::move(text);
  records_ = std::move(records);
  Marks.clear();
  laid_.complete = false;
}

void TKDXparag::EraseChars(int32_t from, int32_t to) {
  const auto n = static_cast<int32_t>(text_.size());
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  if (from == to) return;
  text_.erase(text_.begin() + from, text_.begin() + to);
  records_.Erase(from, to);
  if (!Marks.empty()) Marks.clear();
}

void TKDXparag::AppendInline(int32_t reference, const InlineSize& given) {
  const InlineSize size = Bounded(given);
  objects_.push_back(reference);
  records_.SetObject(CurrentIndex(), static_cast<int32_t>(objects_.size()) - 1);
  int32_t ascent = size.height;
  if (size.verticalAlign == vaHangBelow) ascent = 0;
  else if (size.verticalAlign == vaMiddle) ascent = size.height / 2;
  AppendChar(' ', size.width, size.height, ascent);
}

void TKDXparag::InitLines() {
  lines_.clear();
  laid_.complete = false;
  TKDXline l;
  l.indent = LeftIndent() + FirstIndent();
  l.count = static_cast<int32_t>(text_.size());
  l.height = textHeight_ > 0 ? textHeight_ : 20;
  lines_.push_back(l);
}

TextMetrics TKDXparag::BaseMetrics() {
  TextMetrics m;
  if (box_ && box_->measurer) {
    m = RunningFontMetrics(*box_->measurer, format_.AsMyFont());
  }
  textHeight_ = m.height;
  return m;
}

void TKDXparag::SetPlainText(std::string_view text) {
  Clear();
  format_.CharFormat().Assign(format_);
  BaseMetrics();
  if (!box_ || !box_->measurer) return;
  TextMeasurer& m = *box_->measurer;
  const TextMetrics fm = RunningFontMetrics(m, format_.AsMyFont());
  unsigned char prev = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32) continue;
    AppendChar(c, m.CharWidth(prev, c), fm.height, fm.ascent);
    prev = c;
  }
}

int32_t TKDXparag::LeftIndent() const {
  return Sat(int64_t(format_.LeftMargin()) + (box_ && box_->tableCell ? box_->cellPadding : 0));
}
int32_t TKDXparag::RightIndent() const {
  return Sat(int64_t(format_.RightMargin()) + (box_ && box_->tableCell ? box_->cellPadding : 0));
}
int32_t TKDXparag::FirstIndent() const {
  const int32_t indent = format_.FirstIndent();
  const uint8_t n = format_.Numbering();
  if ((n == nbNumbered || n == nbBullet) && indent < 0) return 0;
  return indent;
}
int32_t TKDXparag::FirstLineWidth() const {
  const int64_t w = box_ ? box_->width : width_;
  return Sat(w - LeftIndent() - RightIndent() - FirstIndent());
}

bool TKDXparag::HasInlineObjectAt(int32_t i) const {
  return i >= 0 && i < static_cast<int32_t>(text_.size()) && records_.Object(i) >= 0;
}

void TKDXparag::MoveBy(int32_t delta) {
  top_ = Sat(int64_t(top_) + delta);
  bottom_ = Sat(int64_t(bottom_) + delta);
}

void TKDXparag::FinishLine(TKDXline& line, int64_t remaining, bool last, RunArray::Reader& ascent,
                           RunArray::Reader& height) {
  // Heights and ascents are runs: a line costs what their runs in it cost, not its characters.
  const int32_t end = line.first + line.count;
  line.maxAscent = 0;
  for (int32_t k = line.first; k < end; k = ascent.RunEnd()) line.maxAscent = std::max(line.maxAscent, ascent.At(k));
  int32_t h = 0;
  for (int32_t k = line.first; k < end;) {
    const int32_t a = ascent.At(k);
    h = std::max<int32_t>(h, Sat(int64_t(line.maxAscent) + height.At(k) - a));
    k = std::min(ascent.RunEnd(), height.RunEnd());
  }
  if (h == 0) h = textHeight_ > 0 ? textHeight_ : 20;
  remaining = std::max<int64_t>(remaining, 0);
  line.alignOffset = 0;
  switch (format_.Alignment()) {
    case alRight: line.alignOffset = Sat(remaining); break;
    case alCenter: line.alignOffset = Sat(remaining / 2); break;
    case alJustify:
      if (!last && line.count > 0) {
        int32_t blanks = 0;
        for (int32_t k = line.first; k < line.first + line.count - 1; ++k) blanks += text_[k] == ' ';
        if (blanks > 0) {
          const int64_t share = remaining / blanks;
          int64_t extra = remaining % blanks;
          for (int32_t k = line.first; k < line.first + line.count - 1; ++k) {
            if (text_[k] != ' ') continue;
            records_.SetWidth(k, Sat(records_.LayoutWidth(k) + share + (extra > 0 ? 1 : 0)));
            if (extra > 0) --extra;
          }
          remaining = 0;
        }
      }
      break;
    default: break;
  }
  line.usedWidth = Sat(line.available - remaining);
  NoteLineBottom(line, h);
  if (format_.LineHeight() > 0) h = format_.LineHeight();
  line.height = h;
}

void TKDXparag::NoteLineBottom(const TKDXline& line, int32_t h) {
  if (!box_) return;
  const int64_t bottom = int64_t(top_) + format_.SpaceAbove() + line.top + h;
  if (bottom <= box_->height) return;
  if (box_->tableCell) {
    box_->height = Sat(bottom);
  } else {
    int64_t range = bottom - format_.SpaceBelow();
    if (range > kMaxScrollRange) {
      range = kMaxScrollRange;
      box_->scrollCapReached = true;
    }
    box_->scrollRange = Sat(range);
  }
}

// A line's breaks follow from its own characters alone when the line before it is not the first (whose
// width may be another) and its first character fits in it on its own: the characters the line before
// passes on when it breaks at a blank then fit as they would in a line starting there. A first character
// too wide for any line stands alone in a line that starts with it, but takes the rest of its word with
// it in a line the line before passed it to.
bool TKDXparag::StartsAlone(size_t index, int32_t first) const {
  if (index < 2 || first < 0 || first >= static_cast<int32_t>(text_.size())) return false;
  const int64_t available = int64_t(width_) - LeftIndent() - RightIndent();
  return available - records_.LayoutWidth(first) > 0;
}

TKDXparag::LaidOut TKDXparag::Shape(int32_t length) const {
  LaidOut s;
  s.complete = true;
  s.length = length;
  s.width = box_ ? box_->width : width_;
  s.left = LeftIndent();
  s.right = RightIndent();
  s.firstIndent = FirstIndent();
  s.spaceAbove = format_.SpaceAbove();
  s.textHeight = textHeight_;
  s.alignment = format_.Alignment();
  return s;
}

int32_t TKDXparag::Layout(int32_t top, int64_t stopBelow) { return LayoutLines(top, stopBelow, nullptr); }

int32_t TKDXparag::LayoutAfterEdit(int32_t top, int32_t at, int32_t removed, int32_t inserted) {
  const int32_t n = static_cast<int32_t>(text_.size());
  // The lines kept after the edit must be those a whole layout would give, the box's measures too:
  // inline objects are measured again by a whole layout, a cell grows with its highest line, and a
  // fixed line height lets a line reach below the next one.
  const bool usable = laid_.complete && !lines_.empty() && at >= 0 && removed >= 0 && inserted >= 0 &&
                      at + inserted <= n && int64_t(laid_.length) - removed + inserted == n &&
                      laid_ == Shape(laid_.length) && !records_.HasObjects() && format_.LineHeight() <= 0 &&
                      !(box_ && box_->tableCell);
  if (!usable) return Layout(top);
  const Edit edit{at, removed, inserted};
  return LayoutLines(top, INT64_MAX, &edit);
}

int32_t TKDXparag::LayoutLines(int32_t top, int64_t stopBelow, const Edit* edit) {
  top_ = bottom_ = top;
  width_ = box_ ? box_->width : width_;
  const int32_t n = static_cast<int32_t>(text_.size());
  const int32_t left = LeftIndent(), right = RightIndent();
  auto ascentAt = records_.AscentReader();
  auto objectAt = records_.ObjectReader();
  // Finished lines follow one another: their readers go on from where the line before ended.
  auto lineAscent = records_.AscentReader();
  auto lineHeight = records_.HeightReader();

  TKDXline line;
  // After an edit the lines are broken again from the line before the one holding the character before
  // the edit (a word shortened there may now fit at the end of that line); the lines before it read no
  // character that changed. The new lines go aside and take the place of the old ones at the end.
  std::vector<TKDXline> fresh;
  std::vector<TKDXline>& out = edit ? fresh : lines_;
  size_t from = 0, oldLine = 0;
  const int64_t shift = edit ? int64_t(edit->inserted) - edit->removed : 0;
  if (edit) {
    const int32_t before = std::max(edit->at - 1, 0);
    const auto holding = static_cast<size_t>(
        std::partition_point(lines_.begin(), lines_.end() - 1,
                             [&](const TKDXline& l) { return int64_t(l.first) + l.count <= before; }) -
        lines_.begin());
    from = holding > 0 ? holding - 1 : 0;
    // A line is broken again from its start only where its start does not depend on how the line before
    // ended (see StartsAlone); else from the line before it.
    while (from > 0 && !StartsAlone(from, lines_[from].first)) --from;
    oldLine = from + 1;
    const TKDXline& was = lines_[from];
    line.first = was.first;
    line.top = was.top;
    line.indent = was.indent;
    line.available = was.available;
  } else {
    records_.ResetWidths();
    lines_.clear();
    if (static_cast<size_t>(n) >= kLongText) {
      // A long paragraph's lines are counted roughly first: growing by doubling would hold two copies.
      int64_t total = 0;
      for (int32_t i = 0; i < n; ++i) total += records_.LayoutWidth(i);
      const int64_t perLine = std::max<int64_t>(int64_t(width_) - left - right, 1);
      lines_.reserve(static_cast<size_t>(std::min<int64_t>(total / perLine + total / perLine / 8 + 16, n + 1)));
    }
    line.indent = left + FirstIndent();
    line.available = FirstLineWidth();
  }
  int64_t remaining = line.available;
  int32_t breakAt = -1;
  int64_t breakRemaining = 0;

  auto overflow = [&](int64_t amount) {
    if (box_) box_->widestText = std::max(box_->widestText, Sat(width_ + amount));
  };
  auto add = [&](int32_t i) {
    remaining -= records_.LayoutWidth(i);
    ++line.count;
    line.maxAscent = std::max(line.maxAscent, ascentAt.At(i));
    if (text_[i] == ' ') {
      breakAt = i + 1;
      breakRemaining = remaining;
    }
  };
  auto finish = [&](int64_t rest, bool last) {
    // A line broken again loses the justification shares its characters had in the line they were in.
    if (edit) records_.ResetWidths(line.first, line.first + line.count);
    FinishLine(line, rest, last, lineAscent, lineHeight);
  };
  bool stopped = false, rejoined = false;
  auto startLine = [&](int32_t first) {
    TKDXline next;
    next.first = first;
    next.top = Sat(int64_t(line.top) + line.height);
    next.indent = left;
    next.available = Sat(int64_t(width_) - left - right);
    out.push_back(line);
    stopped = int64_t(top_) + format_.SpaceAbove() + line.top + line.height > stopBelow;
    line = next;
    remaining = line.available;
    breakAt = -1;
    // Past the edit and its neighbours, a line starting where an old line started (in the text as it is
    // now) breaks as that one did, and so do all after it.
    if (edit && int64_t(first) >= int64_t(edit->at) + edit->inserted + 1 && StartsAlone(from + out.size(), first)) {
      const int64_t was = first - shift;
      while (oldLine < lines_.size() && lines_[oldLine].first < was) ++oldLine;
      rejoined = oldLine < lines_.size() && lines_[oldLine].first == was && StartsAlone(oldLine, first);
    }
  };

  for (int32_t i = line.first; i < n && !stopped && !rejoined; ++i) {
    const int32_t object = objectAt.At(i);
    if (object >= 0 && box_ && box_->inlines && object < static_cast<int32_t>(objects_.size())) {
      const InlineSize s = Bounded(box_->inlines->InlineObjectSize(objects_[object], line.available));
      records_.SetLayoutWidth(i, s.width);
      records_.SetHeight(i, s.height);
      records_.SetAscent(i, s.verticalAlign == vaHangBelow ? 0 : s.verticalAlign == vaMiddle ? s.height / 2 : s.height);
    }
    const int32_t w = records_.LayoutWidth(i);
    if (remaining - w > 0) {
      add(i);
    } else if (line.count == 0) {
      add(i);
      overflow(-remaining);
      remaining = 0;
      if (i != n - 1) {
        finish(0, false);
        startLine(i + 1);
      }
    } else {
      if (breakAt < 0 && i > 0 && text_[i - 1] == ' ') {
        breakAt = i;
        breakRemaining = remaining;
      }
      if (breakAt >= 0) {
        const int32_t carryFrom = breakAt;
        line.count = carryFrom - line.first;
        finish(breakRemaining, false);
        startLine(carryFrom);
        if (rejoined) break;
        for (int32_t k = carryFrom; k < i; ++k) {
          remaining -= records_.LayoutWidth(k);
          line.maxAscent = std::max(line.maxAscent, records_.Ascent(k));
        }
        line.count = i - carryFrom;
      }
      add(i);
      if (remaining < 0) overflow(-remaining);
    }
  }
  if (stopped) {
    laid_.complete = false;
    const TKDXline& reached = lines_.back();
    return Sat(int64_t(top_) + format_.SpaceAbove() + reached.top + reached.height);
  }
  if (rejoined) {
    // The old lines from the one rejoined on keep their breaks, moved by the characters and the height
    // the edit added or took; the new lines take the place of those before them.
    const int64_t down = int64_t(line.top) - lines_[oldLine].top;
    const size_t replaced = oldLine - from;
    if (fresh.size() > replaced) {
      lines_.insert(lines_.begin() + long(oldLine), fresh.size() - replaced, TKDXline{});
    } else {
      lines_.erase(lines_.begin() + long(from + fresh.size()), lines_.begin() + long(oldLine));
    }
    std::copy(fresh.begin(), fresh.end(), lines_.begin() + long(from));
    for (size_t k = from + fresh.size(); k < lines_.size(); ++k) {
      lines_[k].first = Sat(lines_[k].first + shift);
      lines_[k].top = Sat(lines_[k].top + down);
    }
    // The box reaches as far as the last line, as a whole layout finishing it would say.
    NoteLineBottom(lines_.back(), lines_.back().height);
  } else {
    line.count = n - line.first;
    finish(remaining, true);
    out.push_back(line);
    if (edit) {
      lines_.resize(from);
      lines_.insert(lines_.end(), fresh.begin(), fresh.end());
    }
  }
  if (lines_.capacity() > 1024 && lines_.capacity() - lines_.size() > lines_.size() / 4) lines_.shrink_to_fit();
  laid_ = Shape(n);

  const TKDXline& last = lines_.back();
  const int32_t next = Sat(int64_t(top) + format_.SpaceAbove() + last.top + last.height + format_.SpaceBelow());
  bottom_ = Sat(int64_t(next) - 1);
  return next;
}

TKDXtextPos TKDXparag::PositionOf(int32_t charIndex, int32_t paragraphIndex) {
  TKDXtextPos p;
  p.paragraph = this;
  p.paragraphIndex = paragraphIndex;
  const int32_t n = static_cast<int32_t>(text_.size());
  p.charIndex = std::clamp(charIndex, 0, n);
  if (lines_.empty()) {
    p.lineIndex = -1;
    return p;
  }
  // Lines follow one another through the text: the line is looked up, not walked to.
  const auto li = static_cast<size_t>(
      std::partition_point(lines_.begin(), lines_.end() - 1,
                           [&](const TKDXline& l) { return p.charIndex >= l.first + l.count; }) -
      lines_.begin());
  const TKDXline& l = lines_[li];
  p.lineIndex = static_cast<int32_t>(li);
  p.y = Sat(int64_t(top_) + format_.SpaceAbove() + l.top);
  p.lineHeight = l.height;
  int64_t x = int64_t(l.indent) + l.alignOffset;
  auto extra = records_.ExtraReader();
  for (int32_t k = l.first; k < p.charIndex; ++k) x += records_.LayoutWidth(k) + extra.At(k);
  p.x = Sat(x);
  return p;
}

std::vector<InlinePlacement> TKDXparag::InlinePlacements() const {
  std::vector<InlinePlacement> out;
  if (!records_.HasObjects()) return out;
  auto objectAt = records_.ObjectReader();
  auto extra = records_.ExtraReader();
  for (const TKDXline& l : lines_) {
    int64_t x = int64_t(l.indent) + l.alignOffset;
    const int64_t baseline = int64_t(top_) + format_.SpaceAbove() + l.top + l.maxAscent;
    for (int32_t k = l.first; k < l.first + l.count; ++k) {
      const int32_t object = objectAt.At(k);
      if (object >= 0 && object < static_cast<int32_t>(objects_.size())) {
        out.push_back({objects_[object], k, Sat(x), Sat(baseline - records_.Ascent(k))});
      }
      x += records_.LayoutWidth(k) + extra.At(k);
    }
  }
  return out;
}

NumberPlacement TKDXparag::NumberPosition() const {
  NumberPlacement np;
  const uint8_t kind = format_.Numbering();
  if ((kind != nbNumbered && kind != nbBullet) || lines_.empty()) return np;
  np.shown = true;
  const TKDXline& l = lines_.front();
  const int64_t baseline = int64_t(top_) + format_.SpaceAbove() + l.top + l.maxAscent;
  // The number stands on the baseline of the first line's text: an inline object at the start of the
  // paragraph (an anchor's icon, a picture) has an ascent of its own that would lift it.
  int32_t ascent = records_.Ascent(0);
  for (int32_t i = 0; i < static_cast<int32_t>(text_.size()); ++i)
    if (records_.Object(i) < 0) {
      ascent = records_.Ascent(i);
      break;
    }
  np.top = Sat(baseline - ascent);
  const int32_t left = format_.LeftMargin();
  const int32_t indent = format_.FirstIndent();
  if (kind == nbNumbered) {
    np.text = std::to_string(Number) + ". ";
    int32_t w = 0;
    if (box_ && box_->measurer) {
      box_->measurer->SetFont(format_.AsMyFont());
      w = box_->measurer->Extent(np.text);
    }
    np.x = Sat(indent < 0 ? int64_t(left) + indent : indent < w ? int64_t(left) - w : left);
  } else {
    np.bullet = true;
    np.text = std::string(1, static_cast<char>(0x95));
    np.x = Sat(indent < 0 ? int64_t(left) + indent : indent > 9 ? left : int64_t(left) - 10);
  }
  return np;
}

int32_t TextStartTop(const TKDXparag& first) {
  const ParagraphBox* b = first.Box();
  if (b && b->tableCell) return Sat(int64_t(first.Format().SpaceAbove()) + b->cellPadding);
  return first.Format().SpaceAbove() > 0 ? 0 : 8;
}

RunningFont::RunningFont(const TKDXParaStyle& para) : para_(para), format_(para.AsMyFont()), running_(format_) {}

void RunningFont::SetFormat(const TMyFont& f) {
  format_ = f;
  if (link_ == -1) {
    running_ = f;
  } else if (para_.LinkSize() < 0) {
    running_.Name = f.Name;
    running_.Size = f.Size;
    running_.Position = f.Position;
    running_.Style = static_cast<uint8_t>(f.Style ^ (para_.LinkStyle() & 0x0F));
  }
}

void RunningFont::StartLink(int32_t id) {
  link_ = id;
  running_ = format_;
  running_.Color = para_.LinkColor();
  running_.Style = static_cast<uint8_t>(running_.Style ^ (para_.LinkStyle() & 0x0F));
  if (para_.LinkSize() > 0) running_.Size = para_.LinkSize();
}

void RunningFont::EndLink() {
  link_ = -1;
  running_ = format_;
}

TextMetrics RunningFontMetrics(TextMeasurer& m, const TMyFont& f) {
  m.SetFont(f);
  TextMetrics t = m.Metrics();
  if (f.Position == vpLowered) t.height += t.height / 2;
  else if (f.Position == vpRaised) t.ascent += t.height / 2;  // metrics of sizes up to 1638 points: no overflow
  return t;
}

}  // namespace vellum
