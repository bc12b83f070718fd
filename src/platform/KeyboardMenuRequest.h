// Shift+F10 asks for the pop-up menu of what has the focus, as the menu key does.
#pragma once

class QPoint;
class QRect;
class QWidget;

namespace vellum {

// Installs, once per application, the filter that turns a Shift+F10 press into the window system's
// keyboard menu request (a QContextMenuEvent of reason Keyboard) sent to the focused widget, at the same
// point the menu key gives it. Both programs' windows call it when they are made.
void EnableShiftF10MenuRequest();

// Where a menu asked for from the keyboard opens on w, in w's coordinates: the centre of wanted (the
// caret, a selected object) when that lies in the part of w on the screen, else a point near the
// top-left corner of that part.
QPoint KeyboardMenuPoint(const QWidget& w, const QRect& wanted);

}  // namespace vellum
