// Shift+F10 asks for the pop-up menu of what has the focus, as the menu key does.
#include "platform/KeyboardMenuRequest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

namespace vellum {

namespace {

class ShiftF10Filter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F10 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
    // An open menu keeps its own keys.
    if (QApplication::activePopupWidget()) return false;
    QWidget* target = QApplication::focusWidget();
    if (!target) target = static_cast<QWidget*>(watched)->window();
    if (!target || !target->isEnabled()) return true;
    // The same point the window system gives for the menu key: the middle of the input cursor.
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), k->modifiers());
    QApplication::sendEvent(target, &request);
    return true;
  }
};

}  // namespace

void EnableShiftF10MenuRequest() {
  static QPointer<ShiftF10Filter> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new ShiftF10Filter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

QPoint KeyboardMenuPoint(const QWidget& w, const QRect& wanted) {
  const QRect shown = w.visibleRegion().boundingRect();
  if (shown.isEmpty()) return wanted.isValid() ? wanted.center() : QPoint(0, 0);
  if (wanted.isValid() && shown.contains(wanted.center())) return wanted.center();
  return shown.topLeft() + QPoint(std::min(8, shown.width() / 2), std::min(8, shown.height() / 2));
}

}  // namespace vellum
