// For tests: taking back steps of the authoring window's undo history by each route a user has.
#pragma once

#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "support/MenuBarHand.h"
#include "views/lists/TUndoBox.h"

namespace vellum {

// Takes back the last steps of the history by the route: Ctrl+Z, Edit > Undo from the menu bar, or the
// list under the undo arrow (which lists every step) with that many chosen.
inline bool UndoSteps(TMainForm& w, const QString& route, size_t steps) {
  const size_t held = w.Document().UndoHistory().UndoSteps().size();
  if (route == "undo list") {
    int listed = 0;
    QTimer::singleShot(0, [&listed, steps] {
      TUndoBox* list = TUndoBox::Current();
      if (!list) return;
      listed = list->count();
      for (size_t i = 1; i < steps; ++i) QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
    });
    w.RefreshCommandState();
    QTest::mouseClick(w.UndoDropButton(), Qt::LeftButton);
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w) || listed != int(held)) return false;
  } else {
    for (size_t i = 0; i < steps; ++i) {
      if (route == "Ctrl+Z") QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
      else if (!ChooseMenuItem(w, CommandId::EditUndo)) return false;
      QCoreApplication::processEvents();
    }
  }
  QCoreApplication::processEvents();
  return w.Document().UndoHistory().UndoSteps().size() == held - steps;
}

// Takes back every step of the history by the route; false when there was none or steps are left.
inline bool UndoAll(TMainForm& w, const QString& route) {
  const size_t steps = w.Document().UndoHistory().UndoSteps().size();
  return steps > 0 && UndoSteps(w, route, steps) && !w.Document().UndoHistory().CanUndo();
}

}  // namespace vellum
