// The pop-up list of undo captions, and choosing through it how many steps to take back.
#include "views/lists/TUndoBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "document/undo/TKDXundoList.h"

namespace vellum {

namespace {
// Lets the user pick how many undo or redo steps to take, and takes them. ChooseSteps fills a
// pop-up list, waits in a local event loop until the box emits closed, and turns the selected rows
// into a step count. The rows from the top down to the current one are always selected together,
// and keys and mouse move that lower end. openBox and the history's busy flag keep a second choice
// from starting meanwhile.
QPointer<TUndoBox> openBox;  // the one pop-up list of a running choice
}

TUndoBox* TUndoBox::Current() { return openBox.data(); }

QObject* TUndoBox::ChooseSteps(TKDXundoList& history, int32_t list, QWidget* anchor,
                               const std::function<void()>& beforeSteps) {
  if (!anchor || history.Busy() || openBox) return nullptr;
  const std::vector<TKDXundoList::Step>& steps = list == 0 ? history.UndoSteps() : history.RedoSteps();
  if (steps.empty()) return nullptr;
  history.SetBusy(true);
  auto* box = new TUndoBox(anchor);
  openBox = box;
  QStringList captions;
  // The last step goes on top, so selecting through row 2 means three steps.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) captions << QString::fromLatin1(it->caption.c_str());
  box->addItems(captions);

  // Below the anchor; moved left or above it where the screen ends.
  const int rows = std::min<int>(static_cast<int>(captions.size()), 10);
  const int h = box->sizeHintForRow(0) * rows + 2;
  const int w = kWidth;
  QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
  const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside: 1919 for a screen of 1920 starting at 0, hence the
    // + 1. A box that does not fit is lined up with the anchor's right edge.
    if (at.x() + w > area.right() + 1) at.setX(anchor->mapToGlobal(QPoint(anchor->width(), 0)).x() - w);
    if (at.y() + h > area.bottom() + 1) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - h);
  }
  box->setGeometry(at.x(), at.y(), w, h);
  box->Open();

  QEventLoop loop;
  QObject::connect(box, &TUndoBox::closed, &loop, &QEventLoop::quit);
  // If the box has already closed, its signal came before the loop ran and nothing would end the
  // wait.
  if (box->isVisible()) loop.exec();
  // The box is a child of that window and is deleted with it; openBox turns null then, while box
  // would dangle.
  if (!openBox) {  // the anchor's window went away while the list was open
    history.SetBusy(false);
    return nullptr;
  }

  int count = 0;
  if (box->Accepted()) {
    for (int i = 0; i < box->count() && box->item(i)->isSelected(); ++i) ++count;
  }
  box->clear();
  // Deleting the box also clears openBox, so it is gone before beforeSteps and the steps run.
  delete box;

  QObject* answer = nullptr;
  if (count > 0) {
    if (beforeSteps) beforeSteps();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    answer = history.TakeSteps(list, count);
    QGuiApplication::restoreOverrideCursor();
  }
  history.SetBusy(false);
  return answer;
}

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
  SelectThrough(0);
  show();
  raise();
  activateWindow();
  setFocus();
}

void TUndoBox::SelectThrough(int row) {
  if (count() == 0) return;
  row = std::clamp(row, 0, count() - 1);
  for (int i = 0; i < count(); ++i) item(i)->setSelected(i <= row);
  // NoUpdate moves the current row without disturbing the selection just made.
  setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void TUndoBox::CloseBox() {
  if (closing_) return;
  // Set before hide(), because hideEvent calls CloseBox again; closed is thus emitted once per
  // opening.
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
      accepted_ = true;
      CloseBox();
      return;
    case Qt::Key_Escape:
      CloseBox();
      return;
    default:
      // Other keys stop here, so the list's own key handling cannot break up the selected run.
      e->accept();
  }
}

// The base class is not called, since in multi-selection mode it would toggle single rows.
void TUndoBox::mousePressEvent(QMouseEvent* e) {
  dragging_ = true;
  e->accept();
}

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
  // Outside the captions the selection stays as it was and is accepted.
  accepted_ = true;
  e->accept();
  CloseBox();
}

void TUndoBox::hideEvent(QHideEvent* e) {
  QListWidget::hideEvent(e);
  CloseBox();  // a pop-up hidden by a click elsewhere closes without a choice
}

bool TUndoBox::event(QEvent* e) {
  if (e->type() == QEvent::WindowDeactivate && isVisible() && !accepted_) CloseBox();
  return QListWidget::event(e);
}

}  // namespace vellum
