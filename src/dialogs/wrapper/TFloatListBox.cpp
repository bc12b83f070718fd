// The small list that drops down under a button of the wrapper editor to pick a parameter or a file.
#include "dialogs/wrapper/TFloatListBox.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

namespace vellum {

TFloatListBox::TFloatListBox(const QStringList& items, QAbstractButton* button)
    : QListWidget(button ? button->window() : nullptr), button_(button) {
  // A pop-up closes by itself when the user clicks elsewhere or the program loses the focus: both end
  // it without a choice (hideEvent).
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFrameShape(QFrame::Box);
  addItems(items);
  const int rowHeight = items.isEmpty() ? 0 : std::max(sizeHintForRow(0), fontMetrics().height() + 2);
  resize(200, static_cast<int>(std::min<qsizetype>(items.size(), 10)) * rowHeight + 2);
}

QRect TFloatListBox::PlaceFor(const QRect& button, const QRect& screen, int width, int height) {
  QPoint at(button.left(), button.bottom() + 1);
  if (at.x() + width > screen.right() + 1) at.setX(button.right() + 1 - width);
  if (at.y() + height > screen.bottom() + 1) at.setY(button.top() - height);
  return QRect(at, QSize(width, height));
}

void TFloatListBox::ShowBelowButton() {
  if (button_) {
    const QRect b(button_->mapToGlobal(QPoint(0, 0)), button_->size());
    const QScreen* screen = button_->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    setGeometry(PlaceFor(b, area, width(), height()));
  }
  if (count() > 0) setCurrentRow(0);
  show();
  setFocus();
}

void TFloatListBox::Close(bool withChoice) {
  if (closed_) return;
  closed_ = true;
  // The button stays off while the click or key that closed the list ends (the owner turns it on
  // again), so that the same click does not open the list again.
  if (button_) button_->setEnabled(false);
  const int row = withChoice ? currentRow() : -1;
  hide();
  Q_EMIT Chosen(row);
}

void TFloatListBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    Close(true);
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    e->accept();  // it closes on the key's release
    return;
  }
  QListWidget::keyPressEvent(e);
}

void TFloatListBox::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    Close(false);
    return;
  }
  QListWidget::keyReleaseEvent(e);
}

void TFloatListBox::mouseReleaseEvent(QMouseEvent* e) {
  QListWidget::mouseReleaseEvent(e);
  if (rect().contains(e->position().toPoint()) && itemAt(e->position().toPoint())) Close(true);
}

void TFloatListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QListWidget::mouseDoubleClickEvent(e);
  Close(true);
}

void TFloatListBox::hideEvent(QHideEvent* e) {
  QListWidget::hideEvent(e);
  Close(false);
}

}  // namespace vellum
