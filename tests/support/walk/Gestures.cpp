/*
 * Plays mouse and keyboard input into a window with Qt's test functions, either drawn from an Rng
 * or read back from a recorded list of strings. What is drawn is returned in the form the playing
 * side takes, so a step can be run again: points are in window coordinates, written "x,y" and
 * joined by ";" into a path. Mouse paths go through MouseGesture, which plays the moves and the
 * release from timers. RunGrab joins two gestures, one that selects something and one that takes
 * hold of what the selection brought up, so its second half depends on the window's state after
 * the first.
 */
#include "support/walk/Gestures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QWindow>
#include <QtTest>
#include <algorithm>

#include "textbox/controls/TDragBorderGroup.h"
#include "views/frames/TWOvSplit.h"
#include "views/objects/TMyyTable.h"
#include "support/CrawlFixture.h"
#include "support/WindowCrawl.h"

namespace walk {

// Where no child lies at the point the window itself is the target, so the widget is never null.
Target WidgetAt(QWidget& window, QPoint inWindow) {
  QWidget* w = window.childAt(inWindow);
  if (!w) w = &window;
  return {w, w->mapFrom(&window, inWindow)};
}

namespace {

// A press that opens a menu (a page's pop-up menu opens at the press, a menu bar's title too) and moves
// onto one of its items chooses that item at the release, as a hand's does. The walk never chooses an item
// that leaves the program, so a release over one lets the menus go first and lands where they were.
void LetMenusGoOverALeavingItem(QWindow* window, QPoint at) {
  // A pop-up menu is a window of its own, so it is looked up by screen position and not among the
  // window's children.
  const QPoint global = window->mapToGlobal(at);
  auto* menu = qobject_cast<QMenu*>(QApplication::widgetAt(global));
  QAction* item = menu ? menu->actionAt(menu->mapFromGlobal(global)) : nullptr;
  if (!item || !crawl::LeavesTheProgram("> " + QString(item->text()).remove('&'))) return;
  // Open submenus stand one over the other and each turn closes the front one; the limit ends the
  // loop if a pop-up refuses to close.
  for (int i = 0; i < 10; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
}

}  // namespace

// Presses at the first point, moves through the others and releases at the last. A path of three
// points moves at 2 and 4 ms and releases at 6 ms. Timers play these steps because a move may
// enter an event loop of its own, as a drag does, and the later moves and the release must still
// arrive inside it.
void MouseGesture(QWidget& window, Qt::MouseButton button, Qt::KeyboardModifiers mods, const std::vector<QPoint>& path) {
  if (path.empty()) return;
  QWindow* handle = window.windowHandle();
  if (!handle) return;
  QPointer<QWindow> h(handle);
  DialogPlayer::GestureHold hold;
  QTest::mousePress(handle, button, mods, path.front());
  bool done = false;
  // Being local, it also keeps a late step from writing to `done` after this function has
  // returned.
  QObject steps;  // the pending steps go with it
  for (size_t i = 1; i < path.size(); ++i)
    QTimer::singleShot(int(2 * i), &steps, [h, p = path[i]] {
      if (h) QTest::mouseMove(h, p, 0);
    });
  QTimer::singleShot(int(2 * path.size()), &steps, [h, &done, button, mods, p = path.back()] {
    // Set before the release, which may itself run an event loop for long: the fallback below must
    // not send a second release. It also ends the wait when the window is gone.
    done = true;
    if (!h) return;
    LetMenusGoOverALeavingItem(h, p);
    QTest::mouseRelease(h, button, mods, p);
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // No release came within five seconds: it is sent directly, so that the button isn't left down
  // for the next gesture.
  if (!done && h) {
    LetMenusGoOverALeavingItem(h, path.back());
    QTest::mouseRelease(h, button, mods, path.back());
  }
  // The hold lasts over the release, the late one too, and is let go before the sweep.
  hold.Let();
  DialogPlayer::SweepNow();
}

// Reads what PointText writes; a part that is missing or no number counts as 0.
QPoint ParsePoint(const QString& s) { return QPoint(s.section(',', 0, 0).toInt(), s.section(',', 1, 1).toInt()); }

QString PointText(QPoint p) { return QString("%1,%2").arg(p.x()).arg(p.y()); }

// A point in the visible part of one of the editor's places if the draw for `inPage` succeeds,
// else anywhere in the window. It also falls back to the whole window when there is no editor, no
// place, or the picked place lies outside the window.
QPoint SomePoint(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng, int inPage) {
  if (rng.Chance(inPage) && editor) {
    const std::vector<QWidget*> places = crawl::Places(*editor);
    if (!places.empty()) {
      QWidget* place = rng.Pick(places);
      const QRect r(place->mapTo(&window, QPoint(0, 0)), place->size());
      const QRect shown = r.intersected(window.rect());
      if (!shown.isEmpty()) return QPoint(shown.x() + rng.Below(shown.width()), shown.y() + rng.Below(shown.height()));
    }
  }
  return QPoint(rng.Below(window.width()), rng.Below(window.height()));
}

// The key of a usable item, or an empty list if there is none. The walk's folder is replaced by a
// placeholder, so that the key still fits when the walk runs in another folder; ChooseItem puts
// the folder back.
QStringList SomeItem(QMainWindow& window, Rng& rng, bool (*skipped)(const QString&), const QString& folder) {
  std::vector<QString> keys;
  for (const crawl::Item& item : crawl::WindowItems(window))
    if (item.usable && !skipped(item.key)) keys.push_back(item.key);
  if (keys.empty()) return {};
  QString key = rng.Pick(keys);
  if (!folder.isEmpty()) key.replace(folder, "<walk folder>");
  return {key};
}

// Looks the key up among the items the window has now, and returns false if none with that key is
// usable.
bool ChooseItem(QMainWindow& window, QString key, const QString& folder) {
  if (!folder.isEmpty()) key.replace("<walk folder>", folder);
  for (const crawl::Item& item : crawl::WindowItems(window))
    if (item.key == key && item.usable) {
      item.Choose();
      DialogPlayer::SweepNow();
      return true;
    }
  return false;
}

// Returns button, modifier and path, as RunGesture takes them. The empty strings repeat to make a
// plain gesture likelier, four picks in six. With three moves from 100,50 to 160,80 the path is
// 100,50;120,60;140,70;160,80; with no moves it is a click at the first point.
QStringList SomeGesture(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng) {
  static const std::vector<QString> mods = {"", "", "", "", "shift", "ctrl"};
  const QPoint from = SomePoint(window, editor, rng, 80);
  QStringList path{PointText(from)};
  const int moves = rng.Below(6);
  const QPoint to = rng.Chance(60) ? from + QPoint(rng.Below(241) - 120, rng.Below(121) - 60) : SomePoint(window, editor, rng, 50);
  for (int i = 1; i <= moves; ++i) path << PointText(from + (to - from) * i / moves);
  const int button = rng.Below(100);
  return {button < 80 ? "left" : button < 90 ? "double" : "right", rng.Pick(mods), path.join(';')};
}

// Returns true if the path ends elsewhere than it began, so a drag that comes back to its start
// counts as none. A double click uses the first point alone. Splitting an empty path still gives
// one part, read as 0,0, so `path` is never empty.
bool RunGesture(QWidget& window, const QStringList& args) {
  if (args.size() < 3) return false;
  std::vector<QPoint> path;
  for (const QString& p : args[2].split(';')) path.push_back(ParsePoint(p));
  Qt::KeyboardModifiers mods;
  if (args[1] == "shift") mods = Qt::ShiftModifier;
  if (args[1] == "ctrl") mods = Qt::ControlModifier;
  if (args[0] == "double") {
    if (QWindow* handle = window.windowHandle()) QTest::mouseDClick(handle, Qt::LeftButton, mods, path.front());
    DialogPlayer::SweepNow();
    QCoreApplication::processEvents();
    return false;
  }
  MouseGesture(window, args[0] == "right" ? Qt::RightButton : Qt::LeftButton, mods, path);
  return path.front() != path.back();
}

// A point within the focused box's selection, in window coordinates, or nothing if this window
// shows none.
std::optional<QPoint> SelectionInside(QWidget& window) {
  auto* box = dynamic_cast<vellum::TKDXbox*>(QApplication::focusWidget());
  if (!box || box->window() != &window || !box->SelectionShown()) return std::nullopt;
  const vellum::TKDXtextPos a = box->MeasurePos(box->GetSelStart()), b = box->MeasurePos(box->GetSelEnd());
  if (a.lineHeight <= 0) return std::nullopt;
  // On one line the middle is taken: from x 40 to 100 at y 20 with line height 16 gives 70,28.
  // Over several lines the middle of the two x values may lie outside the selection, so the point
  // is just right of its start.
  const QPoint inside = a.y == b.y ? QPoint((a.x + b.x) / 2, a.y + a.lineHeight / 2) : QPoint(a.x + 3, a.y + a.lineHeight / 2);
  return box->mapTo(&window, inside);
}

// Centres of the visible drag handles and splitters below `under` at any depth, then the point
// inside the selection if there is one. With no `under` the list is empty, even if text is
// selected.
std::vector<QPoint> GrabPoints(QWidget& window, QWidget* under) {
  std::vector<QPoint> out;
  if (!under) return out;
  for (QWidget* w : under->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window) continue;
    const bool handle = w->inherits("vellum::TDragBorder");
    const bool splitter = dynamic_cast<vellum::TWOvSplit*>(w) || w->inherits("QSplitterHandle");
    if (!handle && !splitter) continue;
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    if (r.intersected(window.rect()).isEmpty()) continue;
    out.push_back(r.center());
  }
  if (const std::optional<QPoint> inside = SelectionInside(window)) out.push_back(*inside);
  return out;
}

// Tells what a press at this point would take hold of. It must be asked before the press, which
// may change the selection. A selection counts only at the very point SelectionInside gives, not
// elsewhere in the selected text.
Grabbed GrabbedAt(QWidget& window, QPoint at) {
  Grabbed g;
  QWidget* under = window.childAt(at);
  if (auto* handle = qobject_cast<vellum::TDragBorder*>(under))
    if (vellum::TDragCustomControl* object = handle->PageObject(); object && object->IsSelected() && handle->isVisible()) g.handleOf = object;
  if (const std::optional<QPoint> inside = SelectionInside(window); inside && *inside == at && under == QApplication::focusWidget())
    g.selectionOf = dynamic_cast<vellum::TKDXbox*>(under);
  return g;
}

QStringList RunGrab(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& stepRng, const QStringList& given,
                    Grabbed* grabbed) {
  // A replay (the grab as run given) looks over the window and draws as the walk did, then takes what the
  // list holds instead of what it drew: the objects are placed in their pages alike.
  Rng rng = stepRng.Fork();
  // A full record has five entries: route, selecting points, button, modifier and path.
  const bool replay = given.size() >= 5;
  if (!editor && !replay) return {};
  // The object and the route to select it.
  std::vector<QWidget*> objects;
  // `objects` takes the places that aren't text boxes, and table cells; `boxes` takes each text
  // box that can be written in, so a writable cell is in both.
  std::vector<vellum::TKDXbox*> boxes;
  if (editor) {
    for (QWidget* place : crawl::Places(*editor)) {
      auto* box = dynamic_cast<vellum::TKDXbox*>(place);
      if (!box || box->IsTableCell()) objects.push_back(place);
    }
    for (QWidget* place : crawl::Places(*editor))
      if (auto* box = dynamic_cast<vellum::TKDXbox*>(place); box && !box->ReadOnly()) boxes.push_back(box);
  }
  QString route = "-";
  // A negative x stands for no click; the check below then turns the route to "-".
  QPoint click(-1, -1);
  std::vector<QPoint> sweep;  // the text route: the mouse drawn over some text
  if (!boxes.empty() && rng.Chance(20)) {
    // Text selected by the mouse, then the selection itself is what the hand takes.
    vellum::TKDXbox* box = rng.Pick(boxes);
    const QRect r = QRect(box->mapTo(&window, QPoint(0, 0)), box->size()).intersected(window.rect());
    if (!r.isEmpty()) {
      route = "text";
      const QPoint at(r.x() + rng.Below(std::max(1, r.width() / 2)), r.y() + rng.Below(std::max(1, std::min(r.height(), 60))));
      const QPoint to = at + QPoint(30 + rng.Below(90), 0);
      // Four points on one level: from 50,40 to 110,40 they have x 50, 70, 90 and 110.
      for (int i = 0; i <= 3; ++i) sweep.push_back(at + (to - at) * i / 3);
    }
  } else if (!objects.empty() && !rng.Chance(15)) {
    QWidget* o = rng.Pick(objects);
    const QRect r(o->mapTo(&window, QPoint(0, 0)), o->size());
    if (auto* table = dynamic_cast<vellum::TMyyTable*>(o); table && rng.Chance(50) && table->RowCount() > 0) {
      route = "cell";
      // CellBoxAt may give no box, which leaves `click` unset. The click goes at most 6 pixels in
      // from the cell's corner, and less in a small cell: 4 in one 8 wide.
      if (vellum::TKDXbox* cell = table->CellBoxAt(rng.Below(table->RowCount()), rng.Below(std::max(1, table->ColumnCount()))))
        click = cell->mapTo(&window, QPoint(std::min(6, cell->width() / 2), std::min(6, cell->height() / 2)));
    } else if (dynamic_cast<vellum::TKDXbox*>(o)) {
      route = "cell";
      click = r.topLeft() + QPoint(std::min(6, r.width() / 2), std::min(6, r.height() / 2));
    } else if (rng.Chance(50)) {
      route = "edge";
      const int side = rng.Below(4);
      click = side == 0 ? QPoint(r.x() + 1, r.center().y()) : side == 1 ? QPoint(r.right() - 1, r.center().y())
              : side == 2 ? QPoint(r.center().x(), r.y() + 1) : QPoint(r.center().x(), r.bottom() - 1);
    } else {
      route = "body";
      click = QPoint(r.x() + rng.Below(std::max(1, r.width())), r.y() + rng.Below(std::max(1, r.height())));
    }
  }
  std::vector<QPoint> selecting = sweep;
  if (route != "text") {
    // An object may be scrolled out of view: a click outside the window is dropped, and with it
    // the route.
    if (click.x() >= 0 && window.rect().contains(click)) selecting = {click};
    else route = "-";
  }
  if (replay) {
    route = given[0];
    selecting.clear();
    if (given[1] != "-")
      for (const QString& p : given[1].split(';')) selecting.push_back(ParsePoint(p));
  }
  if (!selecting.empty()) MouseGesture(window, Qt::LeftButton, {}, selecting);
  // Lets the window deal with the selecting gesture before its handles and selection are looked
  // for.
  QCoreApplication::processEvents();
  const std::vector<QPoint> grabs = GrabPoints(window, editor);
  const std::optional<QPoint> selection = SelectionInside(window);
  // In order: the selection on the text route, any handle, splitter or selection found, the point
  // clicked, and last a point drawn at random.
  QPoint from = route == "text" && selection ? *selection
                : !grabs.empty()             ? rng.Pick(grabs)
                : route != "-"               ? click
                                             : SomePoint(window, editor, rng, 90);
  // Inside a selection, half the time a click: a press there may start dragging the text, a release
  // without a move is a click.
  const bool tap = selection == from && rng.Chance(50);
  const int moves = tap ? 0 : 1 + rng.Below(6);
  const QPoint by(rng.Below(161) - 80, rng.Below(121) - 60);
  static const std::vector<QString> mods = {"", "", "", "", "shift", "ctrl"};
  QStringList path{PointText(from)};
  for (int i = 1; i <= moves; ++i) path << PointText(from + by * i / moves);
  QStringList gesture = tap ? QStringList{"left", "", path.join(';')}
                            : QStringList{rng.Chance(10) ? "double" : "left", rng.Pick(mods), path.join(';')};
  if (replay) {
    // The last three entries are the gesture itself; its first point replaces the drawn one, so
    // that GrabbedAt looks where the press will land.
    gesture = given.mid(2);
    from = ParsePoint(given[4].section(';', 0, 0));
  }
  if (grabbed) *grabbed = GrabbedAt(window, from);
  RunGesture(window, gesture);
  if (replay) return given;
  QStringList selectingText;
  for (const QPoint& p : selecting) selectingText << PointText(p);
  // Where nothing was selected first, "-" holds the second entry's place and the list keeps its
  // five entries.
  return QStringList{route, route == "-" ? QString("-") : selectingText.join(';')} + gesture;
}

// Right-clicks and chooses from the menu that opens: `wanted` if given and usable, else mostly a
// drawn item, sometimes none. Returns the chosen key, empty if nothing was chosen.
QString RightClickChoose(DialogPlayer& dialogs, QWidget& window, QPoint at, const QString& wanted, Rng& stepRng,
                         const std::function<bool(const QString&)>& skipped) {
  Rng rng = stepRng.Fork();  // (a replay takes the item from the list)
  Target t = WidgetAt(window, at);
  QString chosen;
  bool opened = false;
  auto use = [&](QMenu& menu) {
    opened = true;
    // Cleared at once, so that a menu opened by the chosen item doesn't come here again.
    dialogs.onMenu = nullptr;
    QPointer<QAction> pick;
    std::vector<crawl::Item> items;
    for (const crawl::Item& item : crawl::MenuItems(menu, crawl::MenuTitle(menu)))
      if (item.usable && !skipped(item.key)) items.push_back(item);
    if (!wanted.isEmpty()) {
      for (const crawl::Item& item : items)
        if (item.key == wanted) {
          pick = item.action;
          chosen = wanted;
        }
    } else if (!items.empty() && rng.Chance(85)) {
      const crawl::Item& item = rng.Pick(items);
      pick = item.action;
      chosen = item.key;
    }
    // The menu goes first, so that the action doesn't run under an open pop-up. The action is held
    // by a QPointer because it may be deleted along with the menu.
    menu.hide();
    if (pick) pick->trigger();
  };
  dialogs.onMenu = use;
  if (QPointer<QWidget> target = t.widget) {
    QTest::mousePress(target, Qt::RightButton, {}, t.at);
    if (target) {
      // A test press sent to a widget brings no context menu request with it, so one is sent here.
      // The target is checked before each step, since the one before may have deleted it.
      QContextMenuEvent request(QContextMenuEvent::Mouse, t.at, target->mapToGlobal(t.at));
      QApplication::sendEvent(target, &request);
    }
    if (target) QTest::mouseRelease(target, Qt::RightButton, {}, t.at);
    if (!opened)
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) use(*menu);
  }
  // `use` refers to this call's local variables and must not stay set after the return.
  dialogs.onMenu = nullptr;
  return chosen;
}

const std::vector<QString>& KeyChoices() {
  static const std::vector<QString> keys = {
      "Left", "Right", "Up", "Down", "Home", "End", "PgUp", "PgDown", "Return", "Backspace", "Del", "Shift+Right",
      "Shift+Left", "Shift+Down", "Shift+End", "Ctrl+Home", "Ctrl+End", "Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+X",
      "Ctrl+V", "Ctrl+A", "Tab", "Esc", "F2", "Ctrl+Shift+Right"};
  return keys;
}

// Presses the first combination of the sequence alone. Where the focus is in another window or
// nowhere, the key goes to the window itself.
void PressKeys(QWidget& window, const QString& sequence) {
  const QKeySequence ks(sequence);
  if (ks.isEmpty()) return;
  QWidget* to = QApplication::focusWidget();
  if (!to || to->window() != &window) to = &window;
  const QKeyCombination combo = ks[0];
  QTest::keyClick(to, combo.key(), combo.keyboardModifiers());
  DialogPlayer::SweepNow();
}

// The whole text goes to the widget that had the focus at the start, even if the focus moves
// meanwhile, and typing stops if that widget is deleted.
void TypeText(QWidget& window, const QString& text) {
  QWidget* to = QApplication::focusWidget();
  if (!to || to->window() != &window) to = &window;
  QPointer<QWidget> alive(to);
  for (QChar ch : text) {
    if (!alive) return;
    // Qt's test keyboard knows the keys of ASCII characters only: others come as text without a key.
    if (ch.unicode() < 128) QTest::keyClick(alive, char(ch.unicode()));
    else QTest::sendKeyEvent(QTest::Click, alive, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  DialogPlayer::SweepNow();
}

}  // namespace walk
