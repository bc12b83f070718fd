// For tests: choosing a command's item from the authoring window's menu bar with the mouse.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "support/HandMouse.h"

namespace vellum {

// Chooses a main window's menu item (the authoring or the reading window's) by the mouse, as the user
// does: the menu's title in the menu bar, then the item. Returns once the command has run (a dialog it
// opens runs its own loop) and the menu has closed.
inline bool ChooseMenuItem(QMainWindow& w, QAction* item) {
  QMenuBar* bar = w.menuBar();
  QAction* title = nullptr;
  for (QAction* a : bar->actions())
    if (a->menu() && a->isVisible() && a->menu()->actions().contains(item)) title = a;
  if (!title || !item->isEnabled()) return false;
  QMenu* menu = title->menu();
  const QPoint at = hand::InWindow(bar, bar->actionGeometry(title).center());
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return false;
  const QPoint on = menu->actionGeometry(item).center();
  hand::MoveTo(menu, on);
  hand::Press(menu, on);
  hand::Release(menu, on);
  return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000);
}

// The authoring window's item of a command.
inline bool ChooseMenuItem(TMainForm& w, CommandId command) {
  w.RefreshCommandState();
  return ChooseMenuItem(static_cast<QMainWindow&>(w), w.Action(command));
}

}  // namespace vellum
