// The view of a table placed in a page's text: cells laid out in columns, fitting to the line, the column
// header shown while selected, rows and columns inserted and deleted with undo, and cell backgrounds.
#pragma once
#include <unordered_map>
#include <QPointer>
#include <array>
#include <string>
#include <vector>

#include "textbox/CellBox.h"
#include "views/objects/TableLayout.h"
#include "views/objects/TMyyVisual.h"

#include <QHeaderView>
class QStandardItemModel;

namespace vellum {

class TtaBackup;

// The cells are the paragraph lists the page's view record of the table keeps (the markup reads and
// writes them there); the table lays them out, paints them and changes their rows and columns. A cell
// that is entered (click, keys, search) gets its box, a child of the table over the cell, which edits the
// cell's paragraphs in place and paints them from then on.
class TMyyTable : public TMyyVisual, public CellTable {
  Q_OBJECT
 public:
  explicit TMyyTable(QWidget* parent = nullptr);
  ~TMyyTable() override;

  // ---- the table object and its cells
  // Binds the table object: its cells (made for rows x columns), backgrounds and header; the next fit
  // lays it out.
  void SetTableObject(TKDXoggetto* table);
  void ObjectChanged() override;
  int ColumnCount() const;
  int RowCount() const;
  // The cell at row, column; nullptr outside the table.
  InlineObjectView::Cell* Cell(int row, int column) const;
  // The rectangle of a cell in the table after the last layout.
  QRect CellRect(int row, int column) const;
  // The cell's background as the block keeps it: a colour, 0x3000000 + a picture index, or -1.
  int32_t CellBackground(int row, int column) const;
  void SetCellBackground(int row, int column, int32_t value);
  // Gives a cell one empty paragraph.
  static void InitCell(InlineObjectView::Cell& cell);

  // ---- cells as boxes
  int CellRows() const override { return RowCount(); }
  int CellColumns() const override { return ColumnCount(); }
  TKDXbox* CellBoxAt(int row, int column) override;
  bool CellPosition(const TKDXbox* cell, int& row, int& column) const override;
  TKDXbox* HoldingBox() const override { return ParentBox(); }
  TKDXoggetto* TableObject() const override { return model_; }
  void CellRangesChanged(TKDXbox* cell) override;
  void CellActivated(bool on) override;
  // The row and column of the cell box that has the focus; false when none of this table has it.
  bool FocusedCell(int& row, int& column) const;
  // The cell at row, column (clamped into the table) takes the focus with its caret at its start.
  void RefocusCell(int row, int column);

  // ---- layout
  void LayoutCells(int32_t tableWidth, bool updateHeader);
  void Relayout() { LayoutCells(lastTableWidth_, true); }
  // Lays the cells out for the width the record gives: its fixed width, or its percentage of the last
  // width the line offered.
  void LayoutForRecord();
  // Lays the table out for the width its line offers (the paragraph layout asks through ControlSize).
  void FitToWidth(int32_t available);
  // The line that holds the table laid out again and the table placed on it. unchangedAbove, when given,
  // is the y in the table above which nothing of it changed (a row below grew or shrank): the box then
  // paints only from there down, unless the table moved or shares its line.
  void RelayoutParentBox(int32_t unchangedAbove = -1);
  void RelayoutAllCells() override;
  InlineSize ControlSize(int32_t availableWidth, bool readOnly) override;
  int32_t RoomAbove() const override { return roomAbove_; }
  // A table promised the focus gives it to its first cell.
  void TakePlacementFocus() override;
  int32_t LastTableWidth() const { return lastTableWidth_; }
  int32_t LastAvailableWidth() const { return lastAvailable_; }
  void SetLastAvailableWidth(int32_t w) { lastAvailable_ = w; }
  bool IsActiveContainer() const;

  // ---- header
  QHeaderView* Header() const { return header_; }
  void BuildHeader();
  void UpdateHeaderSections();
  // A column's header section dragged to newWidth: one "Cells resize" step, then the column and the
  // table's width change by the column's mode (nothing for a table that would be below 10 pixels).
  void ResizeColumnByHeader(int column, int32_t newWidth);

  // ---- rows and columns
  void AddColumns(int before, int count);
  void AddRows(int before, int count);
  // Checked at once and recorded as one undo step; the cells go when the posted message arrives, after
  // the command that asked for it has finished. False when refused (out of range, or every column).
  bool DeleteColumnsDeferred(int first, int last);
  bool DeleteRowsDeferred(int first, int last);
  void DeleteColumns(int first, int last);
  void DeleteRows(int first, int last);
  // One row or column inserted at the cell's row or column (before it), one undo step; false for a box
  // that is no cell of this table.
  bool InsertRowAtCell(const TKDXbox* cell);
  bool InsertColumnAtCell(const TKDXbox* cell);
  // The cell's row or column deleted after the command (deferred), one undo step; refused for a box that
  // is no cell of this table and for the last row or column.
  bool DeleteRowOfCell(const TKDXbox* cell);
  bool DeleteColumnOfCell(const TKDXbox* cell);

  // ---- backgrounds and undo
  void StoreCellBackgrounds();
  void LoadCellBackgrounds();
  void StoreIntoObject() override { StoreCellBackgrounds(); }
  // Records "Modify table" before the table's properties change.
  TtaBackup* RecordModifyUndo();
  TKDXbackup* CreateUndoEntry() override;
  // Every cell's text as markup, row by row, and its registry index; and putting such texts back as the
  // table's cells (a cell with an index gets its box again under it).
  std::vector<std::string> SaveCells() const;
  std::vector<int32_t> SaveCellIndexes() const;
  void RestoreCells(const std::vector<std::string>& texts, const std::vector<int32_t>& indexes = {});

  // ---- page-object behaviour
  void SetSelected(bool on) override;
  // The cells' boxes follow the table's locks.
  void SetReadOnly(bool on) override;
  void SetInactive(bool on) override;
  void SetBounds(int left, int top, int width, int height) override;
  using TMyyVisual::SetBounds;
  void MoveStart() override;
  void MoveStop() override;
  UndoRole UndoChainRole() const override { return UndoRole::TableView; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool InsideACell(QPoint at) const;
  // While a cell is edited the cell reports to the frame set, not the table.
  bool HasFrameSetTarget() const override { return !cellActive_; }
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  InlineObjectView* Record() const;
  QMenu* TableMenu() const;
  void EnsureCells();
  void PlaceHeader();
  void InsertCellAt(size_t at);
  bool RangeDeletable(int first, int last, int count) const;
  void AfterChange(bool columnsChanged);
  // The boxes of the cells from the given one on (row by row) to their places.
  void PlaceCellBoxes(size_t from = 0);
  // After the text of the cell at row, column changed: that cell laid out again and its row made as
  // high as its tallest cell, the rows below moved, when the columns keep their widths: the column does
  // not follow its text, and the cell fits it and did not widen it (a cell of another row may have).
  // False when the whole table has to be laid out.
  bool RelayoutCellRow(int row, int column);
  int32_t rowMovedFrom_ = -1;  // the top of the row RelayoutCellRow last made higher or lower, or -1
  TableColumns ColumnsFromRecord() const;
  void ColumnsIntoRecord(const TableColumns& c, int cols);

  class CellLayout;
  // The cell at index i was last laid out only to be measured (a table inside it may not be placed).
  bool Provisional(size_t i) const { return i < provisional_.size() && provisional_[i]; }
  void SetProvisional(size_t i, bool on);
  QPointer<QHeaderView> header_;
  QStandardItemModel* headerModel_;
  bool fitting_ = false;
  int32_t lastAvailable_ = -1;
  int32_t lastTableWidth_ = 0;
  // While the holding box lays the table's line out after a cell's change, the cells keep their layout.
  bool keepLayout_ = false;
  std::array<int32_t, kMaxTableColumns> columnWidths_{};  // TableExtent::columnWidths of the last layout
  std::array<int32_t, kMaxTableColumns> widestRow_{};     // and its widestRow
  std::vector<QRect> places_;         // per cell, row by row
  // The sizes cells took at the widths measured in the current layout round (key: cell index and
  // width), and that round; see CellLayout.
  std::unordered_map<uint64_t, QSize> measured_;
  uint64_t measuredRound_ = 0;
  std::vector<char> provisional_;  // per cell, row by row
  // Laid out while a containing cell was measured: its cells may be provisional, so the next fit lays
  // it out whatever its width.
  bool provisionalLayout_ = false;
  std::vector<int32_t> backgrounds_;  // per cell, row by row
  int trackedSection_ = -1;
  bool updatingHeader_ = false;
  bool cellActive_ = false;
  int32_t roomAbove_ = 0;  // the room its line leaves free above it, as ControlSize last gave
  QPointer<TKDXbox> pressedCell_;  // a press on a cell without a box yet goes on to the box made for it
};

// How many times a table cell's text has been laid out in this process (measures included): tests count
// the work a layout does with it.
int64_t TableCellLayoutCount();

// Selects the view's object character in its parent box.
void SelectViewInBox(TMyyVisual* view);

}  // namespace vellum
