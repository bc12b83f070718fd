// The table view: cell layout and painting, fitting, the column header, rows and columns, backgrounds.
#include "views/objects/TMyyTable.h"

#include "document/pictures/TKDXpicture.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "common/ByteFields.h"
#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/KdxMessages.h"
#include "text/ListNumbering.h"
#include "text/ParagraphMarkup.h"
#include "textbox/BoxCells.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/objects/TtaBackup.h"

namespace vellum {

namespace {
// Record fields of the table object.
constexpr int kModes = 5, kPercentWide = 55, kFixedWidth = 56, kHasCellValues = 81, kPercentage = 89,
              kPadding = 90, kSpacing = 91, kBorder = 92, kRows = 93, kCols = 94, kSizes = 97, kBackground = 207,
              kCellBlockFormat = 219;
constexpr int32_t kTransparent = -1;
constexpr int kHeaderHeight = 12;
constexpr int kMaxRows = 255;  // the row count is one byte

int16_t ToInt16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

bool IsPictureBackground(int32_t v) { return v >= 0x3000000 && v <= 0x3FFFFFF; }
bool IsColourBackground(int32_t v) { return v >= 0 && v < 0x2000000; }

// Lays a cell's paragraphs out at width w; answers its size (at least w wide).
bool HoldsInlineObjects(const InlineObjectView::Cell& cell) {
  for (const auto& p : cell.paragraphs)
    for (int32_t o : p->Objects())
      if (o >= 0) return true;
  return false;
}

// The height of a cell's text as laid out last, its padding below included.
int32_t CellHeight(const InlineObjectView::Cell& cell, int32_t padding) {
  if (cell.paragraphs.empty()) return 2 * padding;
  return std::max(cell.paragraphs.back()->Bottom() + 1 + padding, 0);
}

QSize LayCell(InlineObjectView::Cell& cell, int32_t w, int32_t padding) {
  cell.box.width = std::max(w, 0);
  cell.box.cellPadding = padding;
  cell.box.widestText = 0;
  if (cell.paragraphs.empty()) return QSize(std::max(w, 0), 2 * padding);
  int32_t top = TextStartTop(*cell.paragraphs.front());
  for (auto& p : cell.paragraphs) top = p->Layout(top);
  return QSize(std::max({w, cell.box.widestText, 0}), std::max(top + padding, 0));
}

void PaintBackground(QPainter& p, const QRect& r, int32_t value, TKDXoggetto* owner) {
  if (IsColourBackground(value)) {
    p.fillRect(r, ColorFromRef(value & 0xFFFFFF));
  } else if (IsPictureBackground(value) && owner && owner->Owner()) {
    TKDXoggetto* picture = owner->Owner()->GetObject(immagine, value & 0xFFFFFF);
    const PictureRef shown = picture ? picture->GetPicture() : nullptr;
    if (shown) {
      p.save();
      p.setClipRect(r, Qt::IntersectClip);
      shown->DrawTiles(p, r, r.topLeft());
      p.restore();
    }
  }
}

// n rings inward from r's edge: top and left in the first colour, bottom and right in the second.
void PaintRings(QPainter& p, const QRect& r, int n, const QColor& topLeft, const QColor& bottomRight) {
  for (int i = 0; i < n && 2 * i < std::min(r.width(), r.height()); ++i) {
    const QRect q = r.adjusted(i, i, -i, -i);
    p.setPen(topLeft);
    p.drawLine(q.topLeft(), q.topRight());
    p.drawLine(q.topLeft(), q.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(q.bottomLeft(), q.bottomRight());
    p.drawLine(q.topRight(), q.bottomRight());
  }
}

// The percentage each share column takes of the width the share columns divide among them (the whole
// table when every column is one), rounded so that together they make 100: the stored shares need not
// add up to 100 once a column was dragged or added. Columns of the other modes get -1.
std::vector<int> SharePercentages(const TKDXrecord& r, int columns) {
  std::vector<int> out(size_t(std::max(columns, 0)), -1);
  int64_t total = 0;
  for (int c = 0; c < columns; ++c)
    if (r.U8(kModes + c) == colShare) total += std::max<int16_t>(r.I16(kSizes + 2 * c), 0);
  if (total <= 0) {
    for (int c = 0; c < columns; ++c)
      if (r.U8(kModes + c) == colShare) out[size_t(c)] = 0;
    return out;
  }
  // Largest remainder: each column gets its whole percent, the percents left over go to the columns
  // with the largest remainders (the first of equal ones).
  std::vector<std::pair<int64_t, int>> remainders;
  int given = 0;
  for (int c = 0; c < columns; ++c) {
    if (r.U8(kModes + c) != colShare) continue;
    const int64_t scaled = int64_t(std::max<int16_t>(r.I16(kSizes + 2 * c), 0)) * 100;
    out[size_t(c)] = int(scaled / total);
    given += out[size_t(c)];
    remainders.emplace_back(scaled % total, c);
  }
  std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; given < 100 && i < remainders.size(); ++i, ++given) ++out[size_t(remainders[i].second)];
  return out;
}

QString SectionText(uint8_t mode, int size, int percent) {
  return mode == colShare ? QString::number(percent) + "%" : mode == colFixed ? QString::number(size) : QStringLiteral("*");
}
}  // namespace

namespace {

// A layout round: the layout of an outermost table with every table nested in it. Within a round the
// cells' texts do not change, so a cell measured at a width answers that width again from its memory;
// while a cell is measured (gMeasuring), the tables inside it lay their own cells out only as far as
// their sizes need. Each cell is thus laid out about once per width it is tried at, where laying every
// nested table out again at each width its container tries would cost a power of the nesting depth.
uint64_t gLayoutRound = 0;
int gLayoutDepth = 0;
int gMeasuring = 0;
std::atomic<int64_t> gCellLayouts{0};

QSize CountedLayCell(InlineObjectView::Cell& cell, int32_t w, int32_t padding) {
  ++gCellLayouts;
  return LayCell(cell, w, padding);
}

}  // namespace

int64_t TableCellLayoutCount() { return gCellLayouts.load(); }

void TMyyTable::SetProvisional(size_t i, bool on) {
  if (provisional_.size() <= i) {
    if (!on) return;
    provisional_.resize(i + 1, 0);
  }
  provisional_[i] = on ? 1 : 0;
}

// The cells as the layout arithmetic sees them.
class TMyyTable::CellLayout : public TableCells {
 public:
  CellLayout(TMyyTable& t, int32_t padding) : t_(t), padding_(padding) {}
  int32_t LayoutWidth(int r, int c) const override {
    auto* cell = t_.Cell(r, c);
    if (!cell) return 0;
    return t_.Provisional(Index(r, c)) ? -1 : cell->box.width;
  }
  void LayOut(int r, int c, int32_t w, int32_t x, int32_t y) override {
    auto* cell = t_.Cell(r, c);
    if (!cell) return;
    if (gMeasuring > 0) {
      // Inside a measure only the size counts: the cell is laid out and placed for real when its
      // container is.
      int32_t mw = 0, mh = 0;
      Measure(r, c, w, mw, mh);
      return;
    }
    const QSize s = CountedLayCell(*cell, w, padding_);
    t_.SetProvisional(Index(r, c), false);
    Place(r, c, x, y, s.width(), s.height());
  }
  void Measure(int r, int c, int32_t w, int32_t& width, int32_t& height) override {
    width = height = 0;
    auto* cell = t_.Cell(r, c);
    if (!cell) return;
    const size_t i = Index(r, c);
    if (t_.measuredRound_ != gLayoutRound) {
      t_.measured_.clear();
      t_.measuredRound_ = gLayoutRound;
    }
    const uint64_t key = (uint64_t(i) << 32) | uint32_t(w);
    if (const auto it = t_.measured_.find(key); it != t_.measured_.end()) {
      width = it->second.width();
      height = it->second.height();
      return;
    }
    QSize s;
    if (!t_.Provisional(i) && cell->box.width == std::max(w, 0) && At(r, c)) {
      // Laid out at this width already (in an earlier round): its text has its lines, and its size is
      // the one its text took. The cell's place is not asked: a table whose cells were read again (an
      // undo of the table) or whose view was made anew has forgotten its places, while a cell's text
      // kept in the page's registry keeps its layout.
      s = QSize(std::max({w, cell->box.widestText, 0}), CellHeight(*cell, padding_));
    } else if (HoldsInlineObjects(*cell)) {
      // A table inside is laid out only as far as its size needs; the cell is laid out again, once, when
      // its width is settled.
      ++gMeasuring;
      s = CountedLayCell(*cell, w, padding_);
      --gMeasuring;
      t_.SetProvisional(i, true);
    } else {
      s = CountedLayCell(*cell, w, padding_);
      t_.SetProvisional(i, false);
    }
    if (QRect* q = At(r, c)) q->setSize(s);
    t_.measured_[key] = s;
    width = s.width();
    height = s.height();
  }
  void Move(int r, int c, int32_t x, int32_t y) override {
    if (QRect* q = At(r, c)) q->moveTo(x, y);
  }
  int32_t Width(int r, int c) const override { return At(r, c) ? At(r, c)->width() : 0; }
  // The cell's own height, not its row's: a row grows with its tallest cell and shrinks with it.
  int32_t Height(int r, int c) const override {
    auto* cell = t_.Cell(r, c);
    return cell && At(r, c) ? CellHeight(*cell, padding_) : 0;
  }
  int32_t Top(int r, int c) const override { return At(r, c) ? At(r, c)->top() : 0; }
  // Inside a measure the places keep the cells' last real layout, which a later round may take up.
  void Place(int r, int c, int32_t x, int32_t y, int32_t w, int32_t h) override {
    if (gMeasuring > 0) return;
    if (QRect* q = At(r, c)) *q = QRect(x, y, w, h);
  }

 private:
  size_t Index(int r, int c) const { return static_cast<size_t>(r) * static_cast<size_t>(t_.ColumnCount()) + static_cast<size_t>(c); }
  QRect* At(int r, int c) const {
    const int cols = t_.ColumnCount();
    if (r < 0 || c < 0 || c >= cols || r >= t_.RowCount()) return nullptr;
    const size_t i = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
    return i < t_.places_.size() ? &t_.places_[i] : nullptr;
  }
  TMyyTable& t_;
  int32_t padding_;
};

TMyyTable::TMyyTable(QWidget* parent) : TMyyVisual(parent), headerModel_(new QStandardItemModel(this)) {
  UndoLabel = "Modify table";
  // The header lies over the page's text box, above the table.
  header_ = new QHeaderView(Qt::Horizontal, parent);
  header_->setModel(headerModel_);
  header_->setFixedHeight(kHeaderHeight);
  header_->setMinimumSectionSize(10);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setStretchLastSection(false);
  QFont small = header_->font();
  small.setPixelSize(8);
  header_->setFont(small);
  header_->hide();
  header_->viewport()->installEventFilter(this);
  // In a cell the header stands above the cell's box: it follows the cell as the handles do.
  Group()->OnPlaced = [this](TDragBorderGroup*) { PlaceHeader(); };
  connect(header_, &QHeaderView::sectionResized, this, [this](int section, int, int) {
    if (!updatingHeader_ && trackedSection_ < 0) trackedSection_ = section;
  });
}

TMyyTable::~TMyyTable() {
  if (header_) header_->setFocusProxy(nullptr);
  delete header_.data();
}

InlineObjectView* TMyyTable::Record() const {
  TKDXbox* box = ParentBox();
  InlineObjectView* record = box ? box->Objects().View(RegistryIndex) : nullptr;
  // While the factory binds the view, the record has no control yet.
  return record && (record->Control() == this || !record->Control()) ? record : nullptr;
}

int TMyyTable::ColumnCount() const { return model_ ? std::min<int>(model_->Record().U8(kCols), kMaxTableColumns) : 0; }
int TMyyTable::RowCount() const { return model_ ? model_->Record().U8(kRows) : 0; }

InlineObjectView::Cell* TMyyTable::Cell(int row, int column) const {
  InlineObjectView* record = Record();
  if (!record || row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return nullptr;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(column);
  return i < record->Cells().size() ? record->Cells()[i].get() : nullptr;
}

QRect TMyyTable::CellRect(int row, int column) const {
  if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return QRect();
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(column);
  return i < places_.size() ? places_[i] : QRect();
}

int32_t TMyyTable::CellBackground(int row, int column) const {
  if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return kTransparent;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(column);
  return i < backgrounds_.size() ? backgrounds_[i] : kTransparent;
}

void TMyyTable::SetCellBackground(int row, int column, int32_t value) {
  if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(column);
  if (i < backgrounds_.size()) backgrounds_[i] = value;
  update();
}

void TMyyTable::InitCell(InlineObjectView::Cell& cell) {
  static const char kEmptyCell[] = "<Z S1 ><T>";
  TMemoryStream s(std::vector<uint8_t>(kEmptyCell, kEmptyCell + sizeof kEmptyCell));  // with its 0 byte
  cell.paragraphs = ReadMarkupStream(&cell.box, s, mmSave);
}

// ---------------------------------------------------------------------------------------------- cells as boxes

TKDXbox* TMyyTable::CellBoxAt(int row, int column) {
  InlineObjectView::Cell* cell = Cell(row, column);
  TKDXbox* holder = ParentBox();
  if (!cell || !holder) return nullptr;
  if (!cell->editor) {
    if (cell->paragraphs.empty()) InitCell(*cell);  // cell text read again since the cells were made
    auto* box = new CellBox(*holder, *cell, *this, this);
    if (!PopupMenu) PopupMenu = TableMenu();
    box->PopupMenu = PopupMenu;
    box->setGeometry(CellRect(row, column));
    box->show();
    cell->editor = box;
    update(CellRect(row, column));  // the box paints the cell's text from now on
  }
  return dynamic_cast<TKDXbox*>(cell->editor.data());
}

bool TMyyTable::CellPosition(const TKDXbox* cell, int& row, int& column) const {
  InlineObjectView* record = Record();
  const int cols = ColumnCount();
  if (!cell || !record || cols <= 0) return false;
  const auto& cells = record->Cells();
  const size_t n = std::min(cells.size(), static_cast<size_t>(RowCount()) * static_cast<size_t>(cols));
  for (size_t i = 0; i < n; ++i)
    if (cells[i]->editor == cell) {
      row = static_cast<int>(i / static_cast<size_t>(cols));
      column = static_cast<int>(i % static_cast<size_t>(cols));
      return true;
    }
  return false;
}

void TMyyTable::CellRangesChanged(TKDXbox* cell) {
  int row = -1, column = -1;
  if (!CellPosition(cell, row, column)) return;
  const QSize before = size();
  rowMovedFrom_ = -1;
  const bool rowOnly = RelayoutCellRow(row, column);
  if (!rowOnly) {
    Cell(row, column)->box.width = -1;  // laid out again, not only moved
    LayoutCells(lastTableWidth_, true);
  }
  // The line that holds the table follows the table's size; the cells are laid out for this width
  // already and keep their layout while the line is laid out.
  if (!rowOnly || size() != before) {
    keepLayout_ = true;
    RelayoutParentBox(rowOnly ? rowMovedFrom_ : -1);
    keepLayout_ = false;
  }
  cell->RefreshCaret();
}

bool TMyyTable::RelayoutCellRow(int row, int column) {
  InlineObjectView* record = Record();
  const int rows = RowCount(), cols = ColumnCount();
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  if (!model_ || !record || record->Cells().size() < n || places_.size() != n || row < 0 || row >= rows ||
      column < 0 || column >= cols)
    return false;
  // A column that fits its text follows its widest cell, and so does a fixed column that a cell widened.
  const uint8_t mode = model_->Record().U8(kModes + column);
  if (mode == colFit) return false;
  if (mode == colFixed && columnWidths_[static_cast<size_t>(column)] != model_->Record().I16(kSizes + 2 * column))
    return false;
  auto& cells = record->Cells();
  const size_t first = static_cast<size_t>(row) * static_cast<size_t>(cols), at = first + static_cast<size_t>(column);
  InlineObjectView::Cell& cell = *cells[at];
  const int32_t w = places_[at].width(), base = columnWidths_[static_cast<size_t>(column)];
  if (cell.box.width != w || w < base) return false;
  const int32_t padding = model_->Record().U8(kPadding);
  if (w > base) {
    // A column widened by a cell of another row keeps its width while this cell stays narrower; the
    // whole table is laid out when this cell widened it (it may narrow again).
    const int32_t widest = widestRow_[static_cast<size_t>(column)];
    if (widest < 0 || widest == row || LayCell(cell, base, padding).width() > w) return false;
  }
  if (LayCell(cell, w, padding).width() != w) return false;  // wider than its column: the column widens
  int32_t h = 0;
  for (size_t i = first; i < first + static_cast<size_t>(cols); ++i) h = std::max(h, CellHeight(*cells[i], padding));
  const QRect was = places_[first];
  const int32_t dy = h - was.height();
  if (dy == 0) return true;  // the cell's box repaints its own text
  for (size_t i = first; i < first + static_cast<size_t>(cols); ++i) places_[i].setHeight(h);
  for (size_t i = first + static_cast<size_t>(cols); i < n; ++i) places_[i].translate(0, dy);
  // The rows above stay where they were: the resize paints only the strip it adds (the rows from this
  // one down are painted below), not the whole table the page shows.
  const bool wasStatic = testAttribute(Qt::WA_StaticContents);
  setAttribute(Qt::WA_StaticContents, true);
  resize(width(), std::max(height() + dy, 1));
  setAttribute(Qt::WA_StaticContents, wasStatic);
  rowMovedFrom_ = was.top();
  PlaceCellBoxes(first);
  // The row and everything below it, moved.
  update(QRect(0, was.top(), width(), height() - was.top()));
  return true;
}

void TMyyTable::CellActivated(bool on) {
  if (on) {
    cellActive_ = true;
    SetSelected(true);
  } else {
    SetSelected(false);
    cellActive_ = false;
  }
}

bool TMyyTable::FocusedCell(int& row, int& column) const {
  const QWidget* focus = QApplication::focusWidget();
  for (const QWidget* w = focus; w && w != this; w = w->parentWidget())
    if (auto* box = dynamic_cast<const TKDXbox*>(w); box && CellPosition(box, row, column)) return true;
  return false;
}

void TMyyTable::RefocusCell(int row, int column) {
  if (IsReadOnly() || RowCount() <= 0 || ColumnCount() <= 0) return;
  if (TKDXbox* box = CellBoxAt(std::clamp(row, 0, RowCount() - 1), std::clamp(column, 0, ColumnCount() - 1)))
    box->FocusAtStart();
}

// A point inside a cell's rectangle belongs to that cell, even while the cell has no box of its own yet.
bool TMyyTable::InsideACell(QPoint at) const {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColumnCount(); ++c)
      if (CellRect(r, c).contains(at)) return true;
  return false;
}

void TMyyTable::mousePressEvent(QMouseEvent* e) {
  pressedCell_ = nullptr;
  // The press makes the cell under it the current one: the right press too, before the cell's menu is
  // built. Where the text is only read the left press reaches the cell as well: a link in it is followed,
  // a drag selects its text, and the menu key gives the cell's menu (its text selected, copied).
  // A table in shared text that is being edited (a header shown on the page) keeps its cells closed.
  const bool left = e->button() == Qt::LeftButton, right = e->button() == Qt::RightButton;
  if ((left || right) && (IsReadOnly() || !IsInactive())) {
    const QPoint at = e->position().toPoint();
    for (int r = 0; r < RowCount() && !pressedCell_; ++r)
      for (int c = 0; c < ColumnCount(); ++c)
        if (CellRect(r, c).contains(at)) {
          pressedCell_ = CellBoxAt(r, c);
          break;
        }
  }
  if (!pressedCell_) {
    TMyyVisual::mousePressEvent(e);
    return;
  }
  // The box lies over the cell from now on; this press, its moves and its release still come here. The
  // press reaches the box as one from the window system would: the focus the table took for it passes to
  // the box first (the window system gives it only to the widget it delivers the press to).
  if ((pressedCell_->focusPolicy() & Qt::ClickFocus) && !pressedCell_->hasFocus())
    pressedCell_->setFocus(Qt::MouseFocusReason);
  QMouseEvent press(e->type(), pressedCell_->mapFrom(this, e->position()), e->scenePosition(), e->globalPosition(),
                    e->button(), e->buttons(), e->modifiers());
  QApplication::sendEvent(pressedCell_, &press);
  e->accept();
}

void TMyyTable::mouseMoveEvent(QMouseEvent* e) {
  if (!pressedCell_) {
    TMyyVisual::mouseMoveEvent(e);
    return;
  }
  QMouseEvent move(e->type(), pressedCell_->mapFrom(this, e->position()), e->scenePosition(), e->globalPosition(),
                   e->button(), e->buttons(), e->modifiers());
  QApplication::sendEvent(pressedCell_, &move);
}

void TMyyTable::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressedCell_) {
    TMyyVisual::mouseReleaseEvent(e);
    // A click on the table itself (its edge, between cells) goes on to its first cell, where the caret
    // runs at the start: the table stays selected and the text tools stay usable.
    if (e->button() == Qt::LeftButton && hasFocus() && !IsReadOnly() && !IsInactive() &&
        !InsideACell(e->position().toPoint()))
      RefocusCell(0, 0);
    return;
  }
  QMouseEvent release(e->type(), pressedCell_->mapFrom(this, e->position()), e->scenePosition(), e->globalPosition(),
                      e->button(), e->buttons(), e->modifiers());
  QPointer<TKDXbox> cell = pressedCell_;
  pressedCell_ = nullptr;
  QApplication::sendEvent(cell, &release);
}

// ---------------------------------------------------------------------------------------------- binding

void TMyyTable::SetTableObject(TKDXoggetto* table) { SetObject(table); }

// The table's pop-up menu: the one of a table inside a frame of a frame set, or of a page's only frame.
QMenu* TMyyTable::TableMenu() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<TKDXFrame*>(w)) return frame->TablePopup();
  return nullptr;
}

void TMyyTable::ObjectChanged() {
  PopupMenu = TableMenu();
  EnsureCells();
  LoadCellBackgrounds();
  BuildHeader();
  lastAvailable_ = 30000;  // the next fit lays the table out
}

void TMyyTable::EnsureCells() {
  InlineObjectView* record = Record();
  TKDXbox* box = ParentBox();
  if (!record || !box || !box->Objects().CellTemplate) return;
  const size_t n = static_cast<size_t>(RowCount()) * static_cast<size_t>(ColumnCount());
  // Every cell holds at least one paragraph, however its table was made (inserted, read from a page
  // whose cell was only "<T>", converted from another format): a cell without one takes no caret.
  for (size_t i = 0; i < n; ++i)
    if (InlineObjectView::Cell* cell = record->TableCell(static_cast<int32_t>(i), *box->Objects().CellTemplate);
        cell && cell->paragraphs.empty())
      InitCell(*cell);
  // Cells beyond the record's count (a damaged text) are never shown.
  if (record->Cells().size() > n) record->Cells().resize(n);
  places_.assign(n, QRect());
  backgrounds_.resize(n, kTransparent);
}

void TMyyTable::InsertCellAt(size_t at) {
  InlineObjectView* record = Record();
  TKDXbox* box = ParentBox();
  if (!record || !box || !box->Objects().CellTemplate) return;
  auto cell = InlineObjectView::NewCell(*box->Objects().CellTemplate);
  InitCell(*cell);
  auto& cells = record->Cells();
  at = std::min(at, cells.size());
  cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), std::move(cell));
  places_.insert(places_.begin() + static_cast<std::ptrdiff_t>(std::min(at, places_.size())), QRect());
  backgrounds_.insert(backgrounds_.begin() + static_cast<std::ptrdiff_t>(std::min(at, backgrounds_.size())), kTransparent);
}

// ---------------------------------------------------------------------------------------------- layout

TableColumns TMyyTable::ColumnsFromRecord() const {
  TableColumns c;
  for (int i = 0; i < kMaxTableColumns; ++i) {
    c.modes[i] = model_->Record().U8(kModes + i);
    c.sizes[i] = model_->Record().I16(kSizes + 2 * i);
  }
  return c;
}

void TMyyTable::ColumnsIntoRecord(const TableColumns& c, int cols) {
  TKDXrecord& r = model_->Record();
  for (int i = 0; i < std::min(cols, kMaxTableColumns); ++i) {
    r.SetU8(kModes + i, c.modes[i]);
    r.SetI16(kSizes + 2 * i, ToInt16(c.sizes[i]));
  }
}

void TMyyTable::LayoutCells(int32_t tableWidth, bool updateHeader) {
  if (!model_) return;
  lastTableWidth_ = tableWidth;
  // The round begins before the cells' boxes are made: a box made here lays its text out, tables in it
  // among them, within this round.
  if (gLayoutDepth == 0) ++gLayoutRound;
  ++gLayoutDepth;
  // A cell whose text holds inline objects (a table, a picture) gets its box before it is laid out: the
  // objects' views stand in that box, and without them they would neither be measured nor shown. The
  // box lays its text out as it is made, only as far as sizes go: the cell is laid out for good below.
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColumnCount(); ++c)
      if (InlineObjectView::Cell* cell = Cell(r, c); cell && !cell->editor && HoldsInlineObjects(*cell)) {
        ++gMeasuring;
        CellBoxAt(r, c);
        --gMeasuring;
        SetProvisional(static_cast<size_t>(r) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(c), true);
      }
  TableColumns columns = ColumnsFromRecord();
  const TableColumns before = columns;
  CellLayout cells(*this, model_->Record().U8(kPadding));
  const TableExtent e =
      LayoutTableCells(columns, RowCount(), ColumnCount(), model_->Record().U8(kSpacing), tableWidth, cells);
  --gLayoutDepth;
  // Inside a measure only the size is wanted: the container lays this table out again, for real, once
  // its width is settled.
  provisionalLayout_ = gMeasuring > 0;
  if (provisionalLayout_) {
    resize(std::max(e.width, 1), std::max(e.height, 1));
    return;
  }
  // Measured widths of fit-to-content columns are written back, and only when they change.
  bool changed = false;
  for (int i = 0; i < ColumnCount(); ++i) changed = changed || ToInt16(columns.sizes[i]) != ToInt16(before.sizes[i]);
  if (changed && CurrentProgramProfile() != ProgramProfile::Reading) ColumnsIntoRecord(columns, ColumnCount());
  columnWidths_ = e.columnWidths;
  widestRow_ = e.widestRow;
  if (updateHeader) UpdateHeaderSections();
  resize(std::max(e.width, 1), std::max(e.height, 1));
  PlaceCellBoxes();
  PlaceHeader();
  update();
}

void TMyyTable::PlaceCellBoxes(size_t from) {
  InlineObjectView* record = Record();
  if (!record) return;
  const auto& cells = record->Cells();
  const size_t n = std::min({cells.size(), places_.size(), static_cast<size_t>(RowCount()) * ColumnCount()});
  for (size_t i = from; i < n; ++i)
    if (QWidget* box = cells[i]->editor.data(); box && box->geometry() != places_[i]) box->setGeometry(places_[i]);
}

void TMyyTable::LayoutForRecord() {
  if (!model_) return;
  if (model_->Record().U8(kPercentWide) != 1)
    LayoutCells(model_->Record().I16(kFixedWidth), true);
  else if (lastAvailable_ >= 0 && lastAvailable_ != 30000)
    LayoutCells(static_cast<int32_t>(int64_t(lastAvailable_) * model_->Record().U8(kPercentage) / 100), true);
  else
    LayoutCells(lastTableWidth_, true);
}

void TMyyTable::FitToWidth(int32_t available) {
  if (!model_ || fitting_ || (keepLayout_ && available == lastAvailable_ && !provisionalLayout_)) return;
  // The size asked while the page's text is read is asked again when its line is laid out.
  if (MarkupAsksProvisionalSize()) return;
  if (available == lastAvailable_ && !provisionalLayout_ && !IsSelected() && !IsActiveContainer()) return;
  fitting_ = true;
  if (lastAvailable_ != -1) {
    // A fixed-width table has the width its record keeps (a resize by the handles stores it there).
    int32_t w;
    const int percentage = model_->Record().U8(kPercentage);
    const TKDXbox* box = ParentBox();
    // In a table cell a table never grows past the cell's width.
    if (model_->Record().U8(kPercentWide) == 1 && percentage > 100 && box && box->IsTableCell())
      w = available;
    else if (model_->Record().U8(kPercentWide) == 1)
      w = static_cast<int32_t>(int64_t(available) * percentage / 100);
    else
      w = model_->Record().I16(kFixedWidth);
    // A table whose width does not follow the line's (a fixed width) keeps its layout.
    if (w != lastTableWidth_ || provisionalLayout_ || IsSelected() || IsActiveContainer()) LayoutCells(w, true);
  }
  lastAvailable_ = available;
  fitting_ = false;
}

InlineSize TMyyTable::ControlSize(int32_t availableWidth, bool readOnly) {
  AvailableWidth = availableWidth;
  FitToWidth(availableWidth);
  // While the page is edited the table's line leaves its column header's height free above the table,
  // so the header, shown above a selected table, covers neither the line before nor the first row.
  roomAbove_ = readOnly ? 0 : kHeaderHeight;
  InlineSize s;
  s.width = width();
  s.height = height() + roomAbove_;
  return s;
}

void TMyyTable::TakePlacementFocus() { RefocusCell(0, 0); }

bool TMyyTable::IsActiveContainer() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == this || isAncestorOf(focus));
}

void TMyyTable::RelayoutParentBox(int32_t unchangedAbove) {
  TKDXbox* box = ParentBox();
  if (!box) return;
  const ParaChar at = box->FindInlineObject(this, model_);
  if (at.paragraph < 0) return;
  // Text beside the table on its line moves with its baseline, and may reach above the changed row.
  auto alone = [&] {
    for (const TKDXline& l : box->Paragraph(at.paragraph)->Lines())
      if (at.character >= l.first && at.character < l.first + l.count) return l.count == 1;
    return false;
  };
  const bool narrow = unchangedAbove >= 0 && alone();
  const QPoint was = pos();
  box->RelayoutParagraphs(at.paragraph, at.paragraph, narrow ? was.y() + unchangedAbove : INT32_MIN);
  box->PlaceInlineControls();
  if (narrow && pos() != was) box->RelayoutParagraphs(at.paragraph, at.paragraph);  // the table moved: all of it
  PlaceHeader();
}

void TMyyTable::RelayoutAllCells() {
  if (InlineObjectView* record = Record())
    for (auto& c : record->Cells()) {
      // Every cell reads its paragraphs again from their markup, so that changed styles take effect.
      if (auto* box = dynamic_cast<TKDXbox*>(c->editor.data())) {
        box->RebuildAllParagraphs();
      } else if (!c->paragraphs.empty()) {
        TMemoryStream s;
        for (const auto& p : c->paragraphs) WriteParagraph(*p, s, mmInPlace);
        const uint8_t zero = 0;
        s.Write(&zero, 1);
        s.Seek(0, SeekOrigin::Begin);
        for (auto& p : c->paragraphs) {
          p->Objects().clear();  // the objects belong to the page's registry and are named again
          auto fresh = std::make_unique<TKDXparag>(&c->box);
          fresh->Origin = p->Origin;
          fresh->LoadFromStream(s, mmInPlace);
          p = std::move(fresh);
        }
      }
      c->box.width = -1;  // no cell keeps its old layout
    }
  Relayout();
}

// ---------------------------------------------------------------------------------------------- header

void TMyyTable::BuildHeader() {
  if (!model_ || !header_) return;
  updatingHeader_ = true;
  headerModel_->setColumnCount(ColumnCount());
  const std::vector<int> percents = SharePercentages(model_->Record(), ColumnCount());
  for (int c = 0; c < ColumnCount(); ++c)
    headerModel_->setHeaderData(c, Qt::Horizontal,
                                SectionText(model_->Record().U8(kModes + c), model_->Record().I16(kSizes + 2 * c), percents[size_t(c)]));
  updatingHeader_ = false;
}

void TMyyTable::UpdateHeaderSections() {
  if (!model_ || !header_) return;
  updatingHeader_ = true;
  const int32_t s = model_->Record().U8(kSpacing);
  const std::vector<int> percents = SharePercentages(model_->Record(), ColumnCount());
  for (int c = 0; c < ColumnCount() && c < headerModel_->columnCount(); ++c) {
    const QRect r = CellRect(0, c);
    if (r.isNull()) break;
    header_->resizeSection(c, r.width() + s);
    const uint8_t mode = model_->Record().U8(kModes + c);
    const QString text = mode == colShare ? SectionText(mode, model_->Record().I16(kSizes + 2 * c), percents[size_t(c)])
                         : mode == colFixed ? QString::number(r.width())
                                            : "* (" + QString::number(r.width()) + ")";
    headerModel_->setHeaderData(c, Qt::Horizontal, text);
  }
  updatingHeader_ = false;
}

void TMyyTable::PlaceHeader() {
  if (!header_ || header_->isHidden()) return;
  QWidget* main = header_->parentWidget();
  const QPoint at = main && main->isAncestorOf(this) ? mapTo(main, QPoint(0, 0)) : pos();
  header_->setGeometry(at.x(), at.y() - kHeaderHeight, width(), kHeaderHeight);
}

bool TMyyTable::eventFilter(QObject* watched, QEvent* e) {
  // Only a release is looked at: the header's viewport also reports events while it is being destroyed.
  if (e->type() == QEvent::MouseButtonRelease && trackedSection_ >= 0 && header_ && watched == header_->viewport()) {
    const int section = trackedSection_;
    trackedSection_ = -1;
    const int size = header_->sectionSize(section);
    // The header shows the drag; the table follows once the section is let go.
    QMetaObject::invokeMethod(this, [this, section, size] { ResizeColumnByHeader(section, size); }, Qt::QueuedConnection);
  }
  return TMyyVisual::eventFilter(watched, e);
}

void TMyyTable::ResizeColumnByHeader(int column, int32_t newWidth) {
  if (!model_ || column < 0 || column >= ColumnCount()) return;
  const int32_t s = model_->Record().U8(kSpacing);
  const int32_t oldWidth = CellRect(0, column).width() + s;
  if (newWidth == oldWidth) return;
  if (CurrentProgramProfile() != ProgramProfile::Reading) RecordUndoStep<TtaBackup>(this, 0, "Cells resize");
  TableColumns columns = ColumnsFromRecord();
  ColumnDrag d;
  TKDXrecord& r = model_->Record();
  const bool inCell = ParentBox() && ParentBox()->IsTableCell();
  if (!DragColumn(columns, ColumnCount(), column, s, lastTableWidth_, oldWidth, newWidth, r.U8(kPercentWide) == 1,
                  r.U8(kPercentage), inCell, d)) {
    UpdateHeaderSections();  // the section goes back to the column's width
    return;
  }
  if (r.U8(kPercentWide) == 1) r.SetU8(kPercentage, static_cast<uint8_t>(d.percentage));
  else r.SetI16(kFixedWidth, ToInt16(d.tableWidth));  // kept, so the table has this width when read again
  ColumnsIntoRecord(columns, ColumnCount());
  BuildHeader();
  // A table in a cell, kept within the cell's line, is laid out no wider than that line.
  int32_t laidOut = d.tableWidth;
  if (inCell && r.U8(kPercentWide) == 1 && lastAvailable_ > 0 && lastAvailable_ != 30000)
    laidOut = std::min<int32_t>(laidOut, static_cast<int32_t>(int64_t(lastAvailable_) * d.percentage / 100));
  LayoutCells(laidOut, false);
  RelayoutParentBox();
}

// ---------------------------------------------------------------------------------------------- rows and columns

void TMyyTable::AddColumns(int before, int count) {
  if (!model_ || count < 1) return;
  const int cols = ColumnCount();
  if (cols + count > kMaxTableColumns) {
    ShowInfo("The number of columns of a table is limited.");
    return;
  }
  if (RowCount() * (cols + count) > kMaxTableCells) {
    ShowInfo("A table holds at most " + std::to_string(kMaxTableCells) + " cells.");
    return;
  }
  before = std::clamp(before, 0, cols);
  if (TtaBackup* step = RecordUndoStep<TtaBackup>(this, 0, "Add cols")) step->ColumnsInserted(before, count);
  for (int r = RowCount() - 1; r >= 0; --r)
    for (int k = 0; k < count; ++k) InsertCellAt(static_cast<size_t>(r) * cols + before);
  TableColumns c = ColumnsFromRecord();
  for (int i = cols - 1; i >= before; --i) {
    c.modes[i + count] = c.modes[i];
    c.sizes[i + count] = c.sizes[i];
  }
  for (int i = before; i < before + count; ++i) {
    c.modes[i] = colShare;
    c.sizes[i] = 10;
  }
  model_->Record().SetU8(kCols, static_cast<uint8_t>(cols + count));
  ColumnsIntoRecord(c, cols + count);
  const bool editing = IsActiveContainer();
  AfterChange(true);
  if (editing) RefocusCell(0, before);  // the first new cell of the first row
}

void TMyyTable::AddRows(int before, int count) {
  if (!model_ || count <= 0) return;
  const int rows = RowCount(), cols = ColumnCount();
  count = std::min({count, kMaxRows - rows, kMaxTableCells / std::max(cols, 1) - rows});
  if (count <= 0) {
    if (rows < kMaxRows) ShowInfo("A table holds at most " + std::to_string(kMaxTableCells) + " cells.");
    return;
  }
  before = std::clamp(before, 0, rows);
  if (TtaBackup* step = RecordUndoStep<TtaBackup>(this, 0, "Add rows")) step->RowsInserted(before, count);
  for (int k = 0; k < count * cols; ++k) InsertCellAt(static_cast<size_t>(before) * cols);
  model_->Record().SetU8(kRows, static_cast<uint8_t>(rows + count));
  const bool editing = IsActiveContainer();
  AfterChange(false);
  if (editing) RefocusCell(before, 0);  // the first new cell
}

bool TMyyTable::RangeDeletable(int first, int last, int count) const {
  return model_ && first >= 0 && last <= count - 1 && first <= last && last - first + 1 < count;
}

bool TMyyTable::DeleteColumnsDeferred(int first, int last) {
  if (!RangeDeletable(first, last, ColumnCount())) return false;
  if (TtaBackup* step = RecordUndoStep<TtaBackup>(this, 0, "Delete cols")) step->ColumnsDeleted(first, last - first + 1);
  PostKdxMessage(this, MSG_KDX_DELCOLS, first, last);
  return true;
}

bool TMyyTable::DeleteRowsDeferred(int first, int last) {
  if (!RangeDeletable(first, last, RowCount())) return false;
  if (TtaBackup* step = RecordUndoStep<TtaBackup>(this, 0, "Delete rows")) step->RowsDeleted(first, last - first + 1);
  PostKdxMessage(this, MSG_KDX_DELROWS, first, last);
  return true;
}

void TMyyTable::DeleteColumns(int first, int last) {
  const int cols = ColumnCount();
  InlineObjectView* record = Record();
  if (!record || !RangeDeletable(first, last, cols)) return;
  const int n = last - first + 1;
  int focusRow = -1, focusColumn = -1;
  const bool focused = FocusedCell(focusRow, focusColumn);
  auto& cells = record->Cells();
  for (int r = RowCount() - 1; r >= 0; --r)
    for (int c = last; c >= first; --c) {
      const size_t i = static_cast<size_t>(r) * cols + c;
      if (i < cells.size()) cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < places_.size()) places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < backgrounds_.size()) backgrounds_.erase(backgrounds_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  TableColumns c = ColumnsFromRecord();
  for (int i = last + 1; i < cols; ++i) {
    c.modes[i - n] = c.modes[i];
    c.sizes[i - n] = c.sizes[i];
  }
  model_->Record().SetU8(kCols, static_cast<uint8_t>(cols - n));
  ColumnsIntoRecord(c, cols - n);
  AfterChange(true);
  // A focused cell that went passes the focus to the cell right of the range (left of it at the end).
  if (focused && focusColumn >= first && focusColumn <= last) RefocusCell(focusRow, last + 1 < cols ? first : first - 1);
}

void TMyyTable::DeleteRows(int first, int last) {
  const int rows = RowCount(), cols = ColumnCount();
  InlineObjectView* record = Record();
  if (!record || !RangeDeletable(first, last, rows)) return;
  int focusRow = -1, focusColumn = -1;
  const bool focused = FocusedCell(focusRow, focusColumn);
  const size_t from = static_cast<size_t>(first) * cols, to = static_cast<size_t>(last + 1) * cols;
  auto cut = [&](auto& v) {
    if (from < v.size())
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(std::min(to, v.size())));
  };
  cut(record->Cells());
  cut(places_);
  cut(backgrounds_);
  model_->Record().SetU8(kRows, static_cast<uint8_t>(rows - (last - first + 1)));
  AfterChange(false);
  // A focused cell that went passes the focus to the cell below the range (above it at the end).
  if (focused && focusRow >= first && focusRow <= last) RefocusCell(last + 1 < rows ? first : first - 1, focusColumn);
}

bool TMyyTable::InsertRowAtCell(const TKDXbox* cell) {
  int row = -1, column = -1;
  if (!CellPosition(cell, row, column) || RowCount() >= kMaxRows) return false;
  AddRows(row, 1);
  return true;
}

bool TMyyTable::InsertColumnAtCell(const TKDXbox* cell) {
  int row = -1, column = -1;
  if (!CellPosition(cell, row, column)) return false;
  const int before = ColumnCount();
  AddColumns(column, 1);
  return ColumnCount() > before;
}

bool TMyyTable::DeleteRowOfCell(const TKDXbox* cell) {
  int row = -1, column = -1;
  return CellPosition(cell, row, column) && DeleteRowsDeferred(row, row);
}

bool TMyyTable::DeleteColumnOfCell(const TKDXbox* cell) {
  int row = -1, column = -1;
  return CellPosition(cell, row, column) && DeleteColumnsDeferred(column, column);
}

void TMyyTable::AfterChange(bool columnsChanged) {
  StoreCellBackgrounds();
  if (columnsChanged) BuildHeader();
  LayoutCells(lastTableWidth_, true);
  RelayoutParentBox();
}

bool TMyyTable::event(QEvent* e) {
  if (KdxMessageEvent::IsKdxMessage(e)) {
    auto* m = static_cast<KdxMessageEvent*>(e);
    // The range is checked again: the table may have changed since the deletion was asked for.
    if (m->id == MSG_KDX_DELCOLS) {
      DeleteColumns(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
      return true;
    }
    if (m->id == MSG_KDX_DELROWS) {
      DeleteRows(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
      return true;
    }
  }
  return TMyyVisual::event(e);
}

// ---------------------------------------------------------------------------------------------- backgrounds

void TMyyTable::StoreCellBackgrounds() {
  if (!model_ || CurrentProgramProfile() == ProgramProfile::Reading) return;
  TKDXrecord& r = model_->Record();
  r.SetU8(kCellBlockFormat, 2);
  if (r.I32(kHasCellValues) == 0) r.SetI32(kHasCellValues, 1);  // else reading the file again ignores the block
  auto s = std::make_unique<TMemoryStream>();
  const size_t n = static_cast<size_t>(RowCount()) * static_cast<size_t>(ColumnCount());
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = i < backgrounds_.size() ? backgrounds_[i] : kTransparent;
    uint8_t b[4];
    bytefield::SetI32(b, IsPictureBackground(v) || IsColourBackground(v) ? v : kTransparent);
    s->WriteBuffer(b, 4);
  }
  s->SetPosition(0);
  model_->SetFirstStream(std::move(s));
}

void TMyyTable::LoadCellBackgrounds() {
  if (!model_) return;
  const size_t n = static_cast<size_t>(RowCount()) * static_cast<size_t>(ColumnCount());
  backgrounds_.assign(n, kTransparent);
  // A block shorter than the table (a damaged file) leaves the rest transparent.
  if (const TMemoryStream* s = model_->FirstMemoryStream()) {
    const size_t entries = std::min(n, s->Bytes().size() / 4);
    for (size_t i = 0; i < entries; ++i) backgrounds_[i] = bytefield::GetI32(s->Bytes().data() + i * 4);
  }
  update();
}

std::vector<std::string> TMyyTable::SaveCells() const {
  std::vector<std::string> out;
  InlineObjectView* record = Record();
  if (!record) return out;
  for (const auto& cell : record->Cells()) {
    TMemoryStream s;
    WriteMarkupStream(cell->paragraphs, s, mmInPlace);
    out.push_back(s.AsString());
  }
  return out;
}

std::vector<int32_t> TMyyTable::SaveCellIndexes() const {
  std::vector<int32_t> out;
  if (InlineObjectView* record = Record())
    for (const auto& cell : record->Cells()) out.push_back(cell->registryIndex);
  return out;
}

void TMyyTable::RestoreCells(const std::vector<std::string>& texts, const std::vector<int32_t>& indexes) {
  InlineObjectView* record = Record();
  TKDXbox* box = ParentBox();
  if (!record || !box || !box->Objects().CellTemplate) return;
  auto& cells = record->Cells();
  cells.clear();
  for (const std::string& t : texts) {
    auto cell = InlineObjectView::NewCell(*box->Objects().CellTemplate);
    TMemoryStream s(std::vector<uint8_t>(t.begin(), t.end()));
    cell->paragraphs = ReadMarkupStream(&cell->box, s, mmInPlace);
    cells.push_back(std::move(cell));
  }
  places_.assign(cells.size(), QRect());
  backgrounds_.resize(cells.size(), kTransparent);
  // Cells that had boxes get them back under their registry indexes, so older undo steps find them.
  for (size_t k = 0; k < cells.size() && k < indexes.size(); ++k) cells[k]->registryIndex = indexes[k];
  RestoreCellBoxes(*record);
}

TtaBackup* TMyyTable::RecordModifyUndo() {
  if (CurrentProgramProfile() == ProgramProfile::Reading) return nullptr;
  TtaBackup* step = RecordUndoStep<TtaBackup>(this, 0, "Modify table");
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  return step;
}

TKDXbackup* TMyyTable::CreateUndoEntry() { return RecordModifyUndo(); }

// ---------------------------------------------------------------------------------------------- selection, moves

void TMyyTable::SetSelected(bool on) {
  if (on != IsSelected() && header_) {
    if (on) {
      // The header stands with the handles: in the box that holds the table, or for a table in a cell in
      // the box that holds the outer table, so that it shows whole over the cell's edge.
      QWidget* host = parentWidget() ? Group()->Host() : nullptr;
      if (host && header_->parentWidget() != host) header_->setParent(host);
      // A press on the header takes no focus: the header stands for the cell being edited (or the table),
      // so the press leaves the focus there instead of handing it to the box beneath.
      header_->setFocusProxy(TDragBorder::FocusStandIn(this));
      header_->show();
      PlaceHeader();
      header_->raise();
    } else {
      header_->setFocusProxy(nullptr);  // hidden while it stands for the focus, it would move the focus on
      header_->hide();
    }
  }
  TMyyVisual::SetSelected(on);
}

void TMyyTable::SetReadOnly(bool on) {
  TMyyVisual::SetReadOnly(on);
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColumnCount(); ++c)
      if (auto* box = Cell(r, c) ? dynamic_cast<TKDXbox*>(Cell(r, c)->editor.data()) : nullptr) box->SetReadOnly(on);
}

void TMyyTable::SetInactive(bool on) {
  TMyyVisual::SetInactive(on);
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColumnCount(); ++c)
      if (auto* box = Cell(r, c) ? dynamic_cast<TKDXbox*>(Cell(r, c)->editor.data()) : nullptr) box->SetInactive(on);
}

void TMyyTable::SetBounds(int left, int top, int w, int h) {
  TMyyVisual::SetBounds(left, top, w, h);
  PlaceHeader();
}

void TMyyTable::MoveStart() {
  if (CurrentProgramProfile() != ProgramProfile::Reading) RecordUndoStep<TtaBackup>(this, 0, "Table resize");
  TMyyVisual::MoveStart();
}

void TMyyTable::MoveStop() {
  TKDXbox* box = ParentBox();
  if (model_ && CurrentProgramProfile() != ProgramProfile::Reading) {
    TKDXrecord& r = model_->Record();
    if (r.U8(kPercentWide) == 1) {
      const TKDXparag* p = box && MoveStartPosition.paragraph >= 0 ? box->Paragraph(MoveStartPosition.paragraph) : nullptr;
      const int32_t P = p ? p->FirstLineWidth() : 0;
      if (P > 0) {
        // To the nearest percent: cut down, each drag (even one that leaves the width) narrowed the table.
        int64_t pct = std::clamp<int64_t>((int64_t(width()) * 100 + P / 2) / P, 1, 255);
        // A table in a cell is at most as wide as the cell's line.
        if (box->IsTableCell()) pct = std::min<int64_t>(pct, 100);
        r.SetU8(kPercentage, static_cast<uint8_t>(pct));
        LayoutCells(static_cast<int32_t>(P * pct / 100), true);
      }
    } else {
      // The new width is kept in the record, so the table has it when the page is read again.
      r.SetI16(kFixedWidth, ToInt16(std::max(width(), 10)));
      LayoutCells(r.I16(kFixedWidth), true);
    }
  }
  TMyyVisual::MoveStop();
  PlaceHeader();
}

// ---------------------------------------------------------------------------------------------- painting

void TMyyTable::paintEvent(QPaintEvent* e) {
  if (!model_) return;
  QPainter p(this);
  const QRect dirty = e->rect();
  // The table's frame and backgrounds span the whole table, thousands of pixels on a long one: cut to
  // the area repainted before they are drawn, a key in a cell draws a few pixels of them, not their
  // whole length clipped pixel by pixel.
  p.setClipRect(dirty);
  const int32_t background = model_->Record().I32(kBackground);
  const uint32_t top = static_cast<uint32_t>(background) >> 24;
  if (top < 2) PaintBackground(p, rect(), background & 0xFFFFFF, model_);
  else if (top == 3) PaintBackground(p, rect(), background, model_);
  const int border = model_->Record().U8(kBorder);
  // Boundaries while the frame set shows them and the table is not locked; a cell without a border shows
  // a dotted outline only while editing.
  const auto* fs = dynamic_cast<const TKDXCustomFrameSet*>(GetFrameSet());
  const bool boundaries = (!fs || fs->ShowBoundaries()) && !IsInactive();
  const bool editing = !(fs ? fs->ReadOnly() : IsReadOnly());
  const QColor shadow = palette().color(QPalette::Dark), highlight = palette().color(QPalette::Light);
  // Only the rows the repaint reaches are painted (rows lie top to bottom): a key in a cell of a long
  // table repaints a few rows, not every cell's text.
  for (int r = 0; r < RowCount(); ++r) {
    const QRect first = CellRect(r, 0);
    if (!first.isNull() && first.top() > dirty.bottom()) break;
    if (!first.isNull() && first.bottom() < dirty.top()) continue;
    for (int c = 0; c < ColumnCount(); ++c) {
      const QRect cr = CellRect(r, c);
      if (cr.isEmpty() || !cr.intersects(dirty)) continue;
      PaintBackground(p, cr, CellBackground(r, c), model_);
      if (InlineObjectView::Cell* cell = Cell(r, c); cell && !cell->editor) {
        p.save();
        p.translate(cr.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), cr.size()));
        NumberListParagraphs(cell->paragraphs);  // the lists of the cell count as its box counts them
        for (size_t i = 0; i < cell->paragraphs.size(); ++i) cell->paragraphs[i]->Paint(p, static_cast<int32_t>(i));
        p.restore();
      }
      if (!boundaries) continue;
      if (border > 0) {
        PaintRings(p, cr, border, shadow, highlight);
      } else if (editing) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cr.adjusted(0, 0, -1, -1));
      }
    }
  }
  // The table's own frame is raised; only its outermost ring lies inside the view.
  if (boundaries && border > 0) PaintRings(p, rect(), 1, highlight, shadow);
}

void SelectViewInBox(TMyyVisual* view) {
  if (TKDXbox* box = view ? view->ParentBox() : nullptr) box->SelectInlineObject(view);
}

}  // namespace vellum
