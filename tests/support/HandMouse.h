// For tests: the mouse as a hand moves it. Every event goes to the top-level window at a point of that
// window, and the window hands it on as the window system's events are handed on: a press to the widget
// under the pointer, the moves and the release that follow to the widget that took the press (until it
// is hidden or freed), moves without a button to the widget under the pointer.
#pragma once
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace hand {

// A point of widget in the coordinates of its top-level window.
inline QPoint InWindow(const QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }

// The widget a press at a point of the window reaches (the window itself when no child is there).
inline QWidget* UnderPointer(QWidget* window, QPoint at) {
  QWidget* w = window->childAt(at);
  return w ? w : window;
}

inline QWindow* Handle(QWidget* window) { return window->window()->windowHandle(); }

inline void Press(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseEvent(QTest::MousePress, Handle(window), button, mods, at);
}
inline void MoveTo(QWidget* window, QPoint at, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseEvent(QTest::MouseMove, Handle(window), Qt::NoButton, mods, at);
}
inline void Release(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseEvent(QTest::MouseRelease, Handle(window), button, mods, at);
}
inline void DoubleClick(QWidget* window, QPoint at) {
  QTest::mouseEvent(QTest::MouseDClick, Handle(window), Qt::LeftButton, {}, at);
}

// The point i of steps on the straight way from `from` to `to` (i = steps is `to`).
inline QPoint Along(QPoint from, QPoint to, int i, int steps) {
  return from + (to - from) * i / std::max(steps, 1);
}

// Press at from, `steps` moves on the way to `to`, release there (window coordinates).
inline void Drag(QWidget* window, QPoint from, QPoint to, int steps, Qt::KeyboardModifiers mods = {}) {
  Press(window, from, Qt::LeftButton, mods);
  for (int i = 1; i <= steps; ++i) MoveTo(window, Along(from, to, i, steps), mods);
  Release(window, to, Qt::LeftButton, mods);
}

// The same for a gesture that starts a drag and drop: the first move that leaves the press point starts
// the drag's own event loop, so every move and the release are queued, to run inside that loop once it
// runs (or after one another where the platform runs none). Returns once the release was given.
inline void DragAndDrop(QWidget* window, QPoint from, QPoint to, int steps, Qt::KeyboardModifiers mods = {}) {
  Press(window, from, Qt::LeftButton, mods);
  for (int i = 1; i <= steps; ++i)
    QTimer::singleShot(20 * i, window, [window, from, to, i, steps, mods] { MoveTo(window, Along(from, to, i, steps), mods); });
  auto released = std::make_shared<bool>(false);
  QTimer::singleShot(20 * (steps + 2), window, [window, to, mods, released] {
    Release(window, to, Qt::LeftButton, mods);
    *released = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(*released, 20000);
}

}  // namespace hand
