// The see-through control base of page objects and the caret.
#include "textbox/controls/TOvTransCustomControl.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vellum {

// Gives overlaid controls their key and click handling and carries their repaints to what shows
// beneath. Press, release and double click share one pending flag that decides whether Click()
// runs. Fast moves, hiding and repaints of hidden see-through controls lead to the free functions
// below, which climb to the ancestor that has to paint and shift the rectangle on the way.
TOvTransCustomControl::TOvTransCustomControl(QWidget* parent) : QWidget(parent) {
  // Focus comes only from explicit requests (clicks are handled by each object), never from Tab.
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void TOvTransCustomControl::SetBounds(int left, int top, int width, int height) {
  const QRect r(left, top, width, height);
  if (!fastMove_) {
    setGeometry(r);
    return;
  }
  if (geometry() == r) return;
  const bool wasShown = !isHidden();
  // Hidden before the geometry changes, so that the area invalidated is the old one.
  if (wasShown) SetVisibleTransparent(this, false);
  setGeometry(r);
  if (wasShown) SetVisibleTransparent(this, true);
}

void TOvTransCustomControl::Repaint() {
  if (isVisible() || IsOpaque())
    repaint();
  else
    InvalidateThroughTransparent(this, rect());
}

void TOvTransCustomControl::HideAndInvalidate() {
  hide();
  if (QWidget* p = parentWidget()) InvalidateThroughTransparent(p, geometry());
}

bool TOvTransCustomControl::CanFocus() const { return isVisible() && isEnabled(); }

bool TOvTransCustomControl::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && WantsTabKeys()) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    // Plain Tab is caught here because QWidget::event would first use it to move the focus; with
    // Ctrl or Alt it goes on there.
    if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

// Presses are accepted so that they never travel on to the control beneath (the text box).
void TOvTransCustomControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) clickPending_ = true;
  e->accept();
}

void TOvTransCustomControl::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  // A press dragged outside and released there is no click.
  const bool click = clickPending_ && rect().contains(e->position().toPoint());
  clickPending_ = false;
  if (click) Click();
}

void TOvTransCustomControl::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  clickPending_ = false;  // the release after a double click is no click
  DblClick();
}

TTransNoEventsControl::TTransNoEventsControl(QWidget* parent) : TTransMouseControl(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

TOvTransCustomControl* TransparentParent(const QWidget* control) {
  return control ? qobject_cast<TOvTransCustomControl*>(control->parentWidget()) : nullptr;
}

// A null control comes back as null, so callers test the target before using it.
std::pair<QWidget*, QRect> TransparentInvalidationTarget(QWidget* control, QRect r) {
  while (control) {
    auto* self = qobject_cast<TOvTransCustomControl*>(control);
    TOvTransCustomControl* parent = TransparentParent(control);
    // A control that is not a see-through base paints itself as Qt widgets do: invalidation stops there.
    if (!parent || !self || self->IsOpaque()) break;
    // Shifted before the climb, since pos() is relative to the parent: for a control at (10, 5), a
    // point (2, 3) becomes (12, 8).
    r.translate(control->pos());
    control = parent;
  }
  return {control, r};
}

void InvalidateThroughTransparent(QWidget* control, const QRect& r) {
  auto [target, rect] = TransparentInvalidationTarget(control, r);
  if (target) target->update(rect);
}

void RedrawThroughTransparent(QWidget* control, const QRect& r) {
  auto [target, rect] = TransparentInvalidationTarget(control, r);
  if (target) target->repaint(rect);
}

void SetVisibleTransparent(QWidget* control, bool visible) {
  // isHidden() reads the control's own state, so one under a hidden parent still counts as shown.
  if (!control || control->isHidden() != visible) return;
  control->setVisible(visible);
  if (visible) return;
  TOvTransCustomControl* parent = TransparentParent(control);
  if (parent && !parent->IsOpaque()) InvalidateThroughTransparent(parent, control->geometry());
}

QRect MapRectBetweenControls(const QWidget* target, const QWidget* source, const QRect& r) {
  const QPoint topLeft = target->mapFromGlobal(source->mapToGlobal(r.topLeft()));
  // Uses x + width, as QRect::bottomRight() lies one pixel short: x 10 and width 20 give 30, and
  // 30 - 10 restores 20 where the scale is unchanged.
  const QPoint bottomRight = target->mapFromGlobal(source->mapToGlobal(QPoint(r.x() + r.width(), r.y() + r.height())));
  return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

}  // namespace vellum
