// The printable text box and the printed table: layout in printer pixels and printing window by window.
#include "views/print/TKDXboxP.h"
#include "text/ListNumbering.h"

#include <QPainter>
#include <algorithm>
#include <atomic>

#include "common/ByteFields.h"
#include "document/pictures/TKDXpicture.h"
#include "document/TKDXset.h"
#include "views/print/PrinterTextMeasurer.h"
#include "views/print/TKDXpageP.h"
#include "views/objects/TableLayout.h"
#include "text/ParagraphMarkup.h"

namespace vellum {

namespace {
int C(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -10000000, 10000000)); }
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Record fields of the table object.
constexpr int kModes = 5, kPercentWide = 55, kFixedWidth = 56, kPercentage = 89, kPadding = 90, kSpacing = 91,
              kBorder = 92, kRows = 93, kCols = 94, kSizes = 97, kBackground = 207;
bool IsPictureBackground(int32_t v) { return v >= 0x3000000 && v <= 0x3FFFFFF; }
bool IsColourBackground(int32_t v) { return v >= 0 && v < 0x2000000; }

// Tiles image over r (sheet coordinates) at the picture scale, the first tile at the multiple of the
// printed tile size at or before r's corner counted from (ox, oy); nothing leaves the window's band.
// A tile is the picture's own size, which its decoded image may be smaller than.
void PrintTiles(TKDXpageP& job, const QRect& r, int64_t ox, int64_t oy, const QImage& image, QSize picture) {
  const int32_t tw = job.Scale().PictureScaleX() * picture.width() / 100;
  const int32_t th = job.Scale().PictureScaleY() * picture.height() / 100;
  // Tiles are placed at the printed tile size, so printed tiles meet instead of overlapping; a tile
  // of no size paints nothing (and nothing divides by it).
  if (tw <= 0 || th <= 0) return;
  const int64_t x0 = ox + ((r.left() - ox) / tw - (r.left() < ox ? 1 : 0)) * int64_t(tw);
  const int64_t y0 = oy + ((r.top() - oy) / th - (r.top() < oy ? 1 : 0)) * int64_t(th);
  QPainter& p = job.Painter();
  p.save();
  p.setClipRect(r.intersected(job.SheetBand()));
  for (int64_t y = y0; y <= r.bottom(); y += th)
    for (int64_t x = x0; x <= r.right(); x += tw) p.drawImage(QRect(C(x), C(y), tw, th), image);
  p.restore();
}
}  // namespace

TKDXboxP::TKDXboxP(TKDXpageP& job, bool tableCell) {
  Job = &job;
  box_.measurer = &job.Measurer();
  box_.inlines = job.Objects();
  box_.objects = job.Objects();
  box_.styles = job.Document();
  box_.readOnly = true;
  box_.tableCell = tableCell;
  box_.width = std::max(job.PrintableWidth(), 20);
  // A page's box has no scroll range to grow; cells grow with their text.
  box_.height = tableCell ? 0 : INT32_MAX;
}

TKDXboxP::~TKDXboxP() = default;

bool TKDXboxP::IsOpaque() const {
  if (Transparent) return false;
  return BackPicture ? BackPicture->IsOpaque() : true;
}

void TKDXboxP::ReadText(TMemoryStream* leading, TMemoryStream& own, TMemoryStream* trailing) {
  paragraphs_.clear();
  MarkupReadState state;
  auto read = [&](TMemoryStream& s, uint8_t origin) {
    s.SetPosition(0);
    auto paras = ReadMarkupStream(&box_, s, mmSave, {}, &state);
    for (auto& p : paras) {
      p->Origin = origin;
      paragraphs_.push_back(std::move(p));
    }
    return static_cast<int32_t>(paras.size());
  };
  LeadingCount = leading ? read(*leading, poLeadingShared) : 0;
  read(own, poOwnText);
  TrailingCount = trailing ? read(*trailing, poTrailingShared) : 0;
}

void TKDXboxP::ConvertFormats() {
  if (converted_) return;
  converted_ = true;
  const PrintScale& s = Job->Scale();
  for (auto& p : paragraphs_) {
    TKDXParaStyle& f = p->Format();
    f.SetLeftMargin(s.ScreenToPrinterX(f.LeftMargin()));
    f.SetRightMargin(s.ScreenToPrinterX(f.RightMargin()));
    f.SetFirstIndent(s.ScreenToPrinterX(f.FirstIndent()));
    f.SetSpaceAbove(s.ScreenToPrinterY(f.SpaceAbove()));
    f.SetSpaceBelow(s.ScreenToPrinterY(f.SpaceBelow()));
    if (f.LineHeight() > 0) f.SetLineHeight(s.ScreenToPrinterY(f.LineHeight()));
  }
}

int32_t TKDXboxP::LayoutAll() {
  ConvertFormats();
  box_.widestText = 0;
  if (paragraphs_.empty()) return 0;
  int32_t top = TextStartTop(*paragraphs_.front());
  for (auto& p : paragraphs_) top = p->Layout(top);
  return top;
}

namespace {
std::atomic<int64_t> gPrintedCellLayouts{0};
// While a cell is measured, the tables inside it are laid out only as far as their sizes need: their
// cells are measured, not laid out and placed. A table's cells are each laid out for real once, when the
// table's width is settled; laying every nested table out again at each width its container tries would
// cost a power of the nesting depth.
int gMeasuring = 0;
}  // namespace

int64_t PrintedCellLayoutCount() { return gPrintedCellLayouts.load(); }

void TKDXboxP::LayoutAt(int32_t left, int32_t top, int32_t w) {
  ++gPrintedCellLayouts;
  provisional_ = gMeasuring > 0 && std::any_of(paragraphs_.begin(), paragraphs_.end(),
                                               [](const auto& p) { return !p->Objects().empty(); });
  const int32_t padding = Table && Table->Object() ? Job->Scale().ScreenToPrinterX(Table->Object()->Record().U8(kPadding)) : 0;
  box_.width = std::max(w, 0);
  box_.cellPadding = padding;
  const int32_t next = paragraphs_.empty() ? 2 * padding : Sat(int64_t(LayoutAll()) + padding);
  SetBounds(left, top, std::max({w, box_.widestText, 0}), std::max(next, 0));
}

void TKDXboxP::PaintBackground(const QRect& r, int64_t ox, int64_t oy) {
  if (Transparent && !BackPicture) return;
  QPainter& p = Job->Painter();
  const PictureRef shown = BackPicture ? BackPicture->GetPicture() : nullptr;
  const QImage image = shown ? OverWhite(shown->Image()) : QImage();
  const bool cell = Table != nullptr;
  if (!image.isNull()) {
    if (shown->Image().hasAlphaChannel() && !cell) p.fillRect(r.intersected(Job->SheetBand()), ColorFromRef(BackColor));
    PrintTiles(*Job, r, ox, oy, image, QSize(shown->Width(), shown->Height()));
  } else if (!Transparent) {
    p.fillRect(r.intersected(Job->SheetBand()), ColorFromRef(BackColor));
  }
}

bool TKDXboxP::ContinuesBelowWindow(size_t i) const {
  const TKDXparag& para = *paragraphs_[i];
  const int64_t origin = AbsoluteTop() + para.Top() + para.Format().SpaceAbove();
  const int64_t bottom = Job->WindowBottom();
  for (const TKDXline& l : para.Lines()) {
    const int64_t top = origin + l.top;
    if (top >= bottom) return true;
    // A table on the line prints what falls in each window: it goes on while it reaches below.
    for (int32_t k = l.first; k < l.first + l.count; ++k) {
      const int32_t object = para.Records().Object(k);
      if (object >= 0 && top + l.height > bottom) {
        auto* t = dynamic_cast<TMyyTableP*>(Job->Objects()->Printual(para.Objects()[static_cast<size_t>(object)]));
        if (t) return true;
      }
    }
  }
  return false;
}

void TKDXboxP::PrintParagraph(size_t i) {
  TKDXparag& para = *paragraphs_[i];
  const int64_t absLeft = AbsoluteLeft(), absTop = AbsoluteTop();
  const int64_t bandTop = Job->WindowTop() - absTop, bandBottom = Job->WindowBottom() - absTop;
  const int64_t origin = int64_t(para.Top()) + para.Format().SpaceAbove();
  bool anyLine = false;
  for (const TKDXline& l : para.Lines()) {
    const int64_t t = origin + l.top;
    anyLine = anyLine || (t >= bandTop && t < bandBottom);
  }
  QPainter& p = Job->Painter();
  // A line is printed whole on the sheet where its top falls: one taller than a sheet (a huge font or
  // picture) cannot fit any sheet and runs off this one, which the outcome says. Lines holding a table
  // are not meant: tables print across sheets.
  const int64_t sheetHeight = Job->WindowBottom() - Job->WindowTop();
  for (const TKDXline& l : para.Lines()) {
    const int64_t t = origin + l.top;
    if (t < bandTop || t >= bandBottom || l.height <= sheetHeight) continue;
    bool table = false;
    for (int32_t k = l.first; k < l.first + l.count && !table; ++k) {
      const int32_t object = para.Records().Object(k);
      table = object >= 0 && object < static_cast<int32_t>(para.Objects().size()) &&
              dynamic_cast<TMyyTableP*>(Job->Objects()->Printual(para.Objects()[static_cast<size_t>(object)]));
    }
    if (!table) Job->Note("printed in part: a line is taller than a sheet");
  }
  if (anyLine) {
    Job->EnsureSheet();
    p.save();
    p.translate(C(Job->LeftOffset() + absLeft), C(Job->TopOffset() - Job->WindowTop() + absTop));
    para.Paint(p, static_cast<int32_t>(i), bandTop, bandBottom);
    p.restore();
  }
  // Inline objects: placed at their characters and printed with their line; tables whenever they
  // reach into the window.
  for (const TKDXline& l : para.Lines()) {
    const int64_t lineTop = origin + l.top;
    const bool inBand = lineTop >= bandTop && lineTop < bandBottom;
    const bool reaches = lineTop < bandBottom && lineTop + l.height > bandTop;
    if (!reaches) continue;
    int64_t x = int64_t(l.indent) + l.alignOffset;
    for (int32_t k = l.first; k < l.first + l.count; ++k) {
      const TKDXcharRec& r = para.Records()[static_cast<size_t>(k)];
      if (r.object >= 0 && r.object < static_cast<int32_t>(para.Objects().size())) {
        TMyyPrintual* o = Job->Objects()->Printual(para.Objects()[static_cast<size_t>(r.object)]);
        const bool table = dynamic_cast<TMyyTableP*>(o) != nullptr;
        if (o && (inBand || table)) {
          o->Holder = this;
          o->ParagraphIndex = static_cast<int32_t>(i);
          o->SetBounds(Sat(x), Sat(lineTop + l.maxAscent - r.ascent), o->Width(), o->Height());
          if (inBand) Job->EnsureSheet();
          o->Print();
        }
      }
      x += r.width;
    }
  }
}

void TKDXboxP::Print() {
  // Numbered paragraphs count 1, 2, 3 ... in their list, as the editor shows them.
  NumberListParagraphs(paragraphs_);
  if (Table) {
    const int64_t x = Job->LeftOffset() + AbsoluteLeft(), y = Job->TopOffset() - Job->WindowTop() + AbsoluteTop();
    if (Job->PrintTableBackgrounds && AbsoluteTop() < Job->WindowBottom() && AbsoluteTop() + height_ > Job->WindowTop()) {
      Job->EnsureSheet();
      PaintBackground(QRect(C(x), C(y), width_, height_), x, y);
    }
    for (size_t i = 0; i < paragraphs_.size(); ++i) {
      const int64_t top = AbsoluteTop() + paragraphs_[i]->Top(), bottom = AbsoluteTop() + paragraphs_[i]->Bottom();
      if (bottom >= Job->WindowTop() && top < Job->WindowBottom()) PrintParagraph(i);
    }
    return;
  }
  Paginate();
}

void TKDXboxP::Paginate() {
  size_t i = 0;
  while (i < paragraphs_.size()) {
    const TKDXparag& para = *paragraphs_[i];
    if (para.Bottom() >= Job->WindowTop() && para.Top() < Job->WindowBottom()) {
      PrintParagraph(i);
      if (!ContinuesBelowWindow(i)) {
        ++i;
        continue;
      }
    } else if (para.Bottom() < Job->WindowTop()) {
      ++i;  // ended above the window
      continue;
    }
    // The rest lies below: the next sheet. The window always moves down, so this ends.
    if (!Job->NextSheet()) return;
  }
}

// ---------------------------------------------------------------------------------------------- tables

TMyyTableP::TMyyTableP(TKDXpageP& job) { Job = &job; }
TMyyTableP::~TMyyTableP() = default;

int TMyyTableP::Rows() const { return object_ ? object_->Record().U8(kRows) : 0; }
int TMyyTableP::Columns() const { return object_ ? std::min<int>(object_->Record().U8(kCols), kMaxTableColumns) : 0; }

TKDXboxP* TMyyTableP::Cell(int32_t i) const {
  return i >= 0 && i < CellCount() ? cells_[static_cast<size_t>(i)].get() : nullptr;
}

void TMyyTableP::ObjectChanged() {
  cells_.clear();
  measured_.clear();
  laidOutFor_ = -1;
  backgrounds_.clear();
  if (!object_) return;
  const size_t n = static_cast<size_t>(Rows()) * static_cast<size_t>(Columns());
  backgrounds_.assign(n, -1);
  if (const TMemoryStream* s = object_->FirstMemoryStream()) {
    const size_t entries = std::min(n, s->Bytes().size() / 4);
    for (size_t i = 0; i < entries; ++i) backgrounds_[i] = bytefield::GetI32(s->Bytes().data() + i * 4);
  }
  TKDXset* doc = object_->Owner();
  for (size_t i = 0; i < n; ++i) {
    auto cell = std::make_unique<TKDXboxP>(*Job, true);
    cell->Table = this;
    cell->Holder = this;
    const int32_t v = backgrounds_[i];
    cell->Transparent = true;
    if (IsColourBackground(v)) {
      cell->BackColor = v & 0xFFFFFF;
      cell->Transparent = false;
    } else if (IsPictureBackground(v) && doc) {
      cell->BackPicture = doc->GetObject(immagine, v & 0xFFFFFF);
    }
    cells_.push_back(std::move(cell));
  }
}

namespace {
class PrintedCells : public TableCells {
 public:
  PrintedCells(TMyyTableP& t) : t_(t) {}
  TKDXboxP* At(int r, int c) const { return t_.Cell(r * t_.Columns() + c); }
  int32_t LayoutWidth(int r, int c) const override {
    TKDXboxP* b = At(r, c);
    return b ? (b->Provisional() ? -1 : b->Box().width) : 0;
  }
  void LayOut(int r, int c, int32_t w, int32_t x, int32_t y) override {
    // Inside a measure only the size counts: the cell is laid out for real when its table is.
    if (gMeasuring > 0) {
      t_.MeasureCell(r * t_.Columns() + c, w);
      return;
    }
    if (TKDXboxP* b = At(r, c)) b->LayoutAt(x, y, w);
  }
  void Measure(int r, int c, int32_t w, int32_t& width, int32_t& height) override {
    const QSize s = t_.MeasureCell(r * t_.Columns() + c, w);
    width = s.width();
    height = s.height();
  }
  void Move(int r, int c, int32_t x, int32_t y) override {
    if (TKDXboxP* b = At(r, c)) b->SetBounds(x, y, b->Width(), b->Height());
  }
  int32_t Width(int r, int c) const override { return At(r, c) ? At(r, c)->Width() : 0; }
  int32_t Height(int r, int c) const override { return At(r, c) ? At(r, c)->Height() : 0; }
  int32_t Top(int r, int c) const override { return At(r, c) ? At(r, c)->Top() : 0; }
  void Place(int r, int c, int32_t x, int32_t y, int32_t w, int32_t h) override {
    if (gMeasuring > 0) return;  // a measure places nothing
    if (TKDXboxP* b = At(r, c)) {
      b->SetBounds(x, y, w, h);
      b->Box().width = w;
    }
  }

 private:
  TMyyTableP& t_;
};
}  // namespace

QSize TMyyTableP::MeasureCell(int32_t i, int32_t w) {
  TKDXboxP* b = Cell(i);
  if (!b) return {};
  const uint64_t key = (uint64_t(uint32_t(i)) << 32) | uint32_t(w);
  if (const auto it = measured_.find(key); it != measured_.end()) return it->second;
  QSize s;
  if (!b->Provisional() && b->Box().width == std::max(w, 0)) {
    s = QSize(b->Width(), b->Height());  // laid out at this width already
  } else {
    ++gMeasuring;
    b->LayoutAt(0, 0, w);
    --gMeasuring;
    s = QSize(b->Width(), b->Height());
  }
  measured_[key] = s;
  return s;
}

void TMyyTableP::SetAvailableWidth(int32_t a) {
  // The size asked while the text holding the table is read is asked again, with the line's width, when
  // the line is laid out (tables nested in cells are read innermost first).
  if (!object_ || a == laidOutFor_ || MarkupAsksProvisionalSize()) return;
  // The size asked inside a measure needs no layout for real.
  const bool measuring = gMeasuring > 0;
  laidOutFor_ = measuring ? -1 : a;
  const TKDXrecord& r = object_->Record();
  if (r.U8(kPercentWide) == 1) {
    const int32_t pct = r.U8(kPercentage);
    tableWidth_ = pct > 100 ? a : static_cast<int32_t>(int64_t(std::max(a, 0)) * pct / 100);
  } else {
    tableWidth_ = static_cast<int32_t>(int64_t(std::max<int32_t>(r.I16(kFixedWidth), 0)) * Job->Scale().PictureScaleX() / 100);
  }
  if (measuring) ++gMeasuring;
  LayoutCells();
  if (measuring) --gMeasuring;
}

void TMyyTableP::LayoutCells() {
  if (!object_ || busy_) return;
  busy_ = true;
  const TKDXrecord& r = object_->Record();
  TableColumns columns;
  for (int i = 0; i < kMaxTableColumns; ++i) {
    columns.modes[i] = r.U8(kModes + i);
    columns.sizes[i] = r.I16(kSizes + 2 * i);
    // Fixed columns are screen pixels: printed at the picture scale.
    if (columns.modes[i] == colFixed)
      columns.sizes[i] = static_cast<int32_t>(int64_t(columns.sizes[i]) * Job->Scale().PictureScaleX() / 100);
  }
  PrintedCells cells(*this);
  const TableExtent e = LayoutTableCells(columns, Rows(), Columns(), Job->Scale().ScreenToPrinterX(r.U8(kSpacing)),
                                         tableWidth_, cells);
  width_ = std::max(e.width, 1);
  height_ = std::max(e.height, 1);
  busy_ = false;
}

void TMyyTableP::PrintSize(int32_t, int32_t, int32_t& w, int32_t& h) const {
  w = width_;
  h = height_;
}

void TMyyTableP::Print() {
  if (!object_ || !Job) return;
  TKDXpageP& job = *Job;
  const int64_t absTop = AbsoluteTop();
  if (absTop >= job.WindowBottom() || absTop + height_ <= job.WindowTop()) return;
  job.EnsureSheet();
  QPainter& p = job.Painter();
  const int64_t x = job.LeftOffset() + AbsoluteLeft(), y = job.TopOffset() - job.WindowTop() + absTop;
  // Fills and borders stay within the window's band; text lines print whole where their tops fall.
  const QRect band = job.SheetBand();
  // The table's own background: a colour, or its picture tiled from the table's corner.
  const int32_t background = object_->Record().I32(kBackground);
  const QRect area(C(x), C(y), width_, height_);
  if (job.PrintTableBackgrounds && (static_cast<uint32_t>(background) >> 24) < 2) {
    p.fillRect(area.intersected(band), ColorFromRef(background & 0xFFFFFF));
  } else if (job.PrintTableBackgrounds && IsPictureBackground(background) && object_->Owner()) {
    TKDXoggetto* picture = object_->Owner()->GetObject(immagine, background & 0xFFFFFF);
    const PictureRef shown = picture ? picture->GetPicture() : nullptr;
    if (shown && !shown->Image().isNull()) PrintTiles(job, area, x, y, OverWhite(shown->Image()), QSize(shown->Width(), shown->Height()));
  }
  const int border = job.Scale().ScreenToPrinterX(object_->Record().U8(kBorder));
  for (const auto& cell : cells_) {
    const int64_t ct = cell->AbsoluteTop();
    if (ct < job.WindowBottom() && ct + cell->Height() > job.WindowTop()) cell->Print();
  }
  p.save();
  p.setClipRect(band);
  for (const auto& cell : cells_) {
    const int64_t ct = cell->AbsoluteTop();
    if (border > 0) {
      p.setPen(QPen(Qt::gray, border));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(C(job.LeftOffset() + cell->AbsoluteLeft()), C(job.TopOffset() - job.WindowTop() + ct),
                       cell->Width() - 1, cell->Height() - 1));
    }
  }
  if (border > 0) {
    p.setPen(QPen(Qt::darkGray, border));
    p.drawRect(QRect(C(x), C(y), width_ - 1, height_ - 1));
  }
  p.restore();
}

}  // namespace vellum
