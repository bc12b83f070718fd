// For tests: a page given a table of one row and two cells at the end of its text, the way the user puts
// it there (Insert > Table... from the menu bar, the new-table question answered 1 x 2).
#pragma once
#include <QCoreApplication>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "textbox/TKDXbox.h"

namespace vellum {

// Shows the page, puts the caret at the end of its box and inserts the table there. Answers the page's box
// (the focus is then in the table's first cell); nullptr when the page or its box was not shown or the
// menu item could not be chosen.
inline TKDXbox* TwoCellTableAtTheEnd(TMainForm& w, int page) {
  w.Services().SetNewTable([](CommandContext&) {
    NewTableResult r;
    r.ok = true;
    r.values.rows = 1;
    r.values.columns = 2;
    return r;
  });
  if (!w.Editor()->ShowPage(page)) return nullptr;
  QCoreApplication::processEvents();
  TKDXbox* box = FirstBox(w);
  if (!box) return nullptr;
  box->setFocus();
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  return ChooseMenuItem(w, CommandId::InsertTable) ? box : nullptr;
}

}  // namespace vellum
