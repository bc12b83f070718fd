// The text box of one table cell, and what a cell box asks of the table that holds it.
#pragma once
#include <cstdint>

#include "textbox/controls/InlineObjectView.h"
#include "textbox/TKDXbox.h"

namespace vellum {

// Implemented by the table view: its cells as boxes, and the table's answers to the boxes.
class CellTable {
 public:
  virtual ~CellTable() = default;
  virtual int CellRows() const = 0;
  virtual int CellColumns() const = 0;
  // The box of the cell at row, column, made on first use; nullptr outside the table.
  virtual TKDXbox* CellBoxAt(int row, int column) = 0;
  // The row and column of a cell box of this table; false (outputs unchanged) for any other box.
  virtual bool CellPosition(const TKDXbox* cell, int& row, int& column) const = 0;
  // The box whose text holds the table, and the table object.
  virtual TKDXbox* HoldingBox() const = 0;
  virtual TKDXoggetto* TableObject() const = 0;
  // A cell's text changed its width or height: the cells and the holding box's line are laid out again.
  virtual void CellRangesChanged(TKDXbox* cell) = 0;
  // Activating a cell selects the table view; deactivating it deselects it.
  virtual void CellActivated(bool on) = 0;
  // Every cell reads its paragraphs again from their markup and the table is laid out again.
  virtual void RelayoutAllCells() = 0;

  // The cell reached from row, column by a move (1 left, 2 right, 3 up, 4 down, 5 the last cell, 6 and 8
  // the first cell, 7 the first cell of the last row); nullptr when there is none.
  TKDXbox* NeighbourCell(int row, int column, int move);
};

// A cell's box: a text box over the cell's paragraphs, a child of the table's control placed where the
// table lays the cell out. It paints no background of its own (the table paints the cell's), keeps the
// registry index of its cell, reports changes of its size to the table instead of sizing itself, and
// Tab / Shift+Tab move to the next and the previous cell.
class CellBox : public TKDXbox {
  Q_OBJECT
 public:
  CellBox(TKDXbox& holder, InlineObjectView::Cell& cell, CellTable& table, QWidget* tableControl);

  CellTable& Table() const { return table_; }
  // Every object the cell's text names stands in this box with a control of its own, made anew when
  // the control it had went with an earlier box of the cell.
  void PlaceObjectViews();

  QRect VisibleArea() const override { return rect(); }
  void RangesChanged() override;
  void UpdateEnded() override;
  void ScrollBoxRectIntoView(const QRect& r) override;
  int32_t PageClientHeight() const override;
  void Activate() override;
  void Deactivate() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CellTable& table_;
  bool rangesPending_ = false;
};

}  // namespace vellum
