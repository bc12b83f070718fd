// A pair of up and down buttons, placed beside a number box or on its own.
#include "authoring/widgets/TOvSpinButton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>

namespace vellum {

SpinButtonGeometry LayoutSpinButton(int width, int height) {
  SpinButtonGeometry g;
  g.width = std::max(width, 15);
  g.height = height;
  const int upHeight = (height + 1) / 2;
  g.up = QRect(0, 0, g.width, upHeight);
  g.down = QRect(0, upHeight - 1, g.width, height - upHeight + 1);
  return g;
}

TOvSpinButton::TOvSpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(up_, &QToolButton::pressed, this, [this] { Press(true); });
  connect(down_, &QToolButton::pressed, this, [this] { Press(false); });
  connect(up_, &QToolButton::clicked, this, &TOvSpinButton::UpClick);
  connect(down_, &QToolButton::clicked, this, &TOvSpinButton::DownClick);
  setFocusPolicy(Qt::StrongFocus);  // a tab stop of its own unless placed inside a box
  resize(20, 25);
}

void TOvSpinButton::resizeEvent(QResizeEvent*) {
  const SpinButtonGeometry g = LayoutSpinButton(width(), height());
  up_->setGeometry(g.up);
  down_->setGeometry(g.down);
  if (g.width != width()) resize(g.width, g.height);
}

void TOvSpinButton::FocusButton(bool up) {
  if (focusPolicy() == Qt::NoFocus || upFocused_ == up) return;
  upFocused_ = up;
  if (hasFocus()) update();
}

void TOvSpinButton::Press(bool up) {
  FocusButton(up);
  if (focusControl_ && focusControl_->focusPolicy() != Qt::NoFocus && !focusControl_->hasFocus())
    focusControl_->setFocus(Qt::MouseFocusReason);
  else if (!focusControl_ && focusPolicy() != Qt::NoFocus && !hasFocus())
    setFocus(Qt::MouseFocusReason);
}

void TOvSpinButton::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (QWidget* form = window(); form && form != this)
        QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, e->key(), e->modifiers()));
      return;
    case Qt::Key_Space:
      (upFocused_ ? up_ : down_)->click();
      return;
    case Qt::Key_Up:
      FocusButton(true);
      up_->click();
      return;
    case Qt::Key_Down:
      FocusButton(false);
      down_->click();
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

}  // namespace vellum
