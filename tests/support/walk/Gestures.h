// The actions a user takes in a walk: mouse gestures (clicks, drags, an object selected and then grabbed),
// right-click menus, menu and tool bar items, keys and typed text.
#pragma once
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "textbox/TKDXbox.h"
#include "textbox/controls/TDragCustomControl.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/walk/Actions.h"
#include "support/walk/DialogPlayer.h"

namespace walk {

// The window's point under which a gesture acts: the widget there (the window when none) and the point in
// its own coordinates.
struct Target {
  QPointer<QWidget> widget;
  QPoint at;
};
Target WidgetAt(QWidget& window, QPoint inWindow);

// A press of the button at the first point, moves through the points between, and the release at the last,
// as the window system delivers them: to the window under the pointer, which gives each to the widget that
// holds the mouse. Each move and the release is a timer of its own, so a drag loop that a press or a move
// starts meets the events after it (a timer whose handler is running does not fire again inside it).
void MouseGesture(QWidget& window, Qt::MouseButton button, Qt::KeyboardModifiers mods, const std::vector<QPoint>& path);

// Points in a saved list: "x,y" in the window's coordinates.
QPoint ParsePoint(const QString& s);
QString PointText(QPoint p);

// A point of the window: in `inPage` percent of the cases on a text box or object of the page shown.
QPoint SomePoint(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng, int inPage);

// The key of a usable item of the window's menus and tool bars that skipped() lets through, picked at
// random; none when there is no such item.
// The walk's files lie in a temporary folder that each run names anew: an item that names one of them (a
// recent file) is saved with a stand-in for the folder, so that the list replays.
QStringList SomeItem(QMainWindow& window, Rng& rng, bool (*skipped)(const QString&), const QString& folder = {});

// Chooses the usable item of the window that a saved list names; whether there was one.
bool ChooseItem(QMainWindow& window, QString key, const QString& folder = {});

// A mouse gesture's arguments: the button, the keys held and the points from the press to the release
// (none to five moves, mostly near the press).
QStringList SomeGesture(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng);

// Runs a gesture of SomeGesture's arguments; whether the pointer moved between press and release. A
// double click presses and releases twice at the first point, as the window system sends it.
bool RunGesture(QWidget& window, const QStringList& args);

// The point inside the text selected in the box that has the focus, in the window's coordinates (on the
// selection's first line); none when no text is selected there.
std::optional<QPoint> SelectionInside(QWidget& window);

// The places a hand grabs once something is selected, in the window's coordinates: the handles of the
// selected objects, clickable areas and tables, the splitters between frames, and the inside of the
// text selected in the box that has the focus.
std::vector<QPoint> GrabPoints(QWidget& window, QWidget* under);

// What a grab's gesture pressed, seen just before the press: the handle of a selected object (its object)
// or the inside of the text selected in a box (the box).
struct Grabbed {
  QPointer<vellum::TDragCustomControl> handleOf;
  QPointer<vellum::TKDXbox> selectionOf;
};
Grabbed GrabbedAt(QWidget& window, QPoint at);

// A gesture that first selects an object the way a user does (a click on its body, on its edge or into
// one of its table's cells) or some text (the mouse drawn over it), then presses one of the handles,
// splitters or the selection that shows and drags it, double-clicks it or, inside a selection, clicks it. The arguments as chosen: the route, the selecting click's point and the
// gesture (SomeGesture's arguments); a replay looks over the window and draws as the walk did, then clicks
// and drags the points given.
QStringList RunGrab(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& stepRng, const QStringList& given,
                    Grabbed* grabbed = nullptr);

// A right click at the point of the window (press, menu request, release, to the widget there); of the
// menu that opens, the item named `wanted` is chosen, or, without a name, one at random (or none). The
// name of the item chosen, or empty.
QString RightClickChoose(DialogPlayer& dialogs, QWidget& window, QPoint at, const QString& wanted, Rng& stepRng,
                         const std::function<bool(const QString&)>& skipped);

// The key sequences a user types: moves, edits, the clipboard, undo.
const std::vector<QString>& KeyChoices();

// Presses one key sequence ("Ctrl+Z") on the widget that has the focus (the window when none has).
void PressKeys(QWidget& window, const QString& sequence);

// Types text into the widget that has the focus.
void TypeText(QWidget& window, const QString& text);

}  // namespace walk
