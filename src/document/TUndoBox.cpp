// The pop-up list of undo captions.
#include "document/TUndoBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vellum {

// A pop-up list in which the selection always runs from the top row down to the current one, so it
// stands for a number of steps. Keys and mouse drags move its lower end. Each way of closing leads
// to CloseBox, which emits closed; the opener then reads Accepted() and the selected rows.
TUndoBox::TUndoBox(QWidget* anchor) : QListWidget(anchor ? anchor->window() : nullptr), anchor_(anchor) {
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::MultiSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFixedWidth(kWidth);
  setMouseTracking(true);
  hide();
}

void TUndoBox::Open() {
  accepted_ = false;
  dragging_ = false;
  closing_ = false;
  // One row is selected from the start, so Enter at once accepts a single step.
  SelectThrough(0);
  show();
  raise();
  activateWindow();
  setFocus();
}

void TUndoBox::SelectThrough(int row) {
  if (count() == 0) return;
  // Moving up from row 0 asks for -1 and stays at 0; the lower end is held in the same way.
  row = std::clamp(row, 0, count() - 1);
  for (int i = 0; i < count(); ++i) item(i)->setSelected(i <= row);
  // NoUpdate moves the current row without touching the selection just made.
  setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void TUndoBox::CloseBox() {
  if (closing_) return;
  // Set before hide(), because hiding calls hideEvent, which calls back here. This way closed is
  // emitted once per opening.
  closing_ = true;
  if (anchor_) anchor_->setEnabled(false);
  hide();
  Q_EMIT closed();
}

void TUndoBox::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      SelectThrough(currentRow() - 1);
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
      SelectThrough(currentRow() + 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Set before closing, since listeners may read it as soon as closed is emitted.
      accepted_ = true;
      CloseBox();
      return;
    case Qt::Key_Escape:
      CloseBox();
      return;
    default:
      e->accept();
  }
}

void TUndoBox::mousePressEvent(QMouseEvent* e) {
  dragging_ = true;
  e->accept();
}

// The base class is not called, so its multi-selection handling cannot toggle single rows and
// break the run from the top.
void TUndoBox::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid()) SelectThrough(idx.row());
  e->accept();
}

void TUndoBox::mouseReleaseEvent(QMouseEvent* e) {
  // A release accepts only when it ends a drag over the captions; either way the box closes.
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (dragging_ && idx.isValid()) {
    SelectThrough(idx.row());
    accepted_ = true;
  }
  dragging_ = false;
  e->accept();
  CloseBox();
}

void TUndoBox::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid()) SelectThrough(idx.row());
  // Accepts even when the double click is not on a caption; the selection then stays as it was.
  accepted_ = true;
  e->accept();
  CloseBox();
}

void TUndoBox::hideEvent(QHideEvent* e) {
  QListWidget::hideEvent(e);
  CloseBox();  // a pop-up hidden by a click elsewhere closes without a choice
}

bool TUndoBox::event(QEvent* e) {
  // Losing the window focus counts as closing without a choice, unless a choice was already
  // accepted.
  if (e->type() == QEvent::WindowDeactivate && isVisible() && !accepted_) CloseBox();
  return QListWidget::event(e);
}

}  // namespace vellum
