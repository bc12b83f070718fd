// A table cell's text box: placed, laid out and activated through its table.
#include "textbox/CellBox.h"

#include <QKeyEvent>

#include "textbox/BoxCells.h"
#include "textbox/TKDXpage.h"

namespace vellum {

TKDXbox* CellTable::NeighbourCell(int row, int column, int move) {
  int r = 0, c = 0;
  if (!CellMove(CellRows(), CellColumns(), row, column, move, r, c)) return nullptr;
  return CellBoxAt(r, c);
}

CellBox::CellBox(TKDXbox& holder, InlineObjectView::Cell& cell, CellTable& table, QWidget* tableControl)
    : TKDXbox(holder.Site(), holder.ClipPageText(), holder.GetDocument(), cell.paragraphs, cell.box, tableControl),
      table_(table) {
  SetPage(holder.Page());
  AutoEngQuoteOn = holder.AutoEngQuoteOn;
  // The table paints the cell's background; the box paints its text, selection and caret over it.
  SetTransparent(true);
  TKDXundoIndiciList& registry = Site().Registry();
  if (cell.registryIndex >= 0) registry.PutControl(this, cell.registryIndex);
  else cell.registryIndex = registry.Register(this);
  RegistryIndex = cell.registryIndex;
  // The cell is as locked as its table is now (a table of a shared header text is inactive while the
  // page's box is not), whatever state the cell's text was read in: a page read in preview and then
  // edited has cells laid out as read-only.
  const auto* view = dynamic_cast<const TDragCustomControl*>(tableControl);
  SetReadOnly(view ? view->IsReadOnly() : holder.ReadOnly());
  SetInactive(view ? view->IsInactive() : holder.Inactive());
  PlaceObjectViews();
}

void CellBox::PlaceObjectViews() {
  // The views of the objects in the cell's text (a table, a picture) were made in the page's box: they
  // stand in this box, which places and shows them, and they fit the cell's width. A view whose control
  // went with an earlier box of the cell (the cells rebuilt from their saved text by a table's undo, a
  // row or column taken out and put back) gets its control anew here, or its object would stay in the
  // text unseen.
  for (const auto& p : Paragraphs())
    for (int32_t ref : p->Objects()) {
      InlineObjectView* v = Objects().View(ref);
      if (!v) continue;
      if (!v->Control()) {
        AttachInlineControl(v);
        if (QWidget* c = v->Control()) c->hide();  // shown where the box places it
      } else if (v->Control()->parentWidget() != this) {
        v->Control()->setParent(this);
        v->Control()->hide();
      }
    }
}

void CellBox::RangesChanged() {
  // An edit lays paragraphs out inside the update bracket; the table follows once the edit is done.
  if (UpdateCount() > 0) {
    rangesPending_ = true;
    return;
  }
  rangesPending_ = false;
  table_.CellRangesChanged(this);
}

void CellBox::UpdateEnded() {
  TKDXbox::UpdateEnded();
  if (rangesPending_ && UpdateCount() == 0) RangesChanged();
}

void CellBox::ScrollBoxRectIntoView(const QRect& r) {
  TKDXbox* holder = table_.HoldingBox();
  if (holder && holder->isAncestorOf(this)) holder->ScrollBoxRectIntoView(r.translated(mapTo(holder, QPoint(0, 0))));
}

int32_t CellBox::PageClientHeight() const {
  TKDXbox* holder = table_.HoldingBox();
  return holder ? holder->PageClientHeight() : height();
}

void CellBox::Activate() {
  TKDXbox::Activate();
  if (!ReadOnly() && !Inactive()) table_.CellActivated(true);
}

void CellBox::Deactivate() {
  TKDXbox::Deactivate();
  table_.CellActivated(false);
}

void CellBox::keyPressEvent(QKeyEvent* e) {
  // Tab goes to the next cell, Shift+Tab to the previous one (out of the table past its last or first).
  const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
  if (tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && UpdateCount() == 0 && !ReadOnly() &&
      !Inactive()) {
    TabToCell(*this, e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier));
    e->accept();
    return;
  }
  TKDXbox::keyPressEvent(e);
}

}  // namespace vellum
