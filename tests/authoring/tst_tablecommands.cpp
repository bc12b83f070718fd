// The table commands in the authoring window: Insert > Table... (Ctrl+T) puts the new-table dialog's
// table at the caret; the table's pop-up menu adds and deletes rows and columns at the cell the menu was
// opened on, one undo step each; its properties dialog's values go back into the table.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TablesPackage.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/lists/TUndoBox.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/TablePage.h"
#include "support/MenuBarHand.h"

using namespace vellum;

namespace {

// A right click on a control opens its pop-up menu, whose item is then clicked. A table is clicked on its
// own part (its edge, between cells): a click inside a cell is the cell's.
void RunPopupItem(TMainForm& w, PopupId id, QWidget* on, const char* item) {
  QVERIFY(on);
  QPoint at(4, 4);
  if (auto* table = dynamic_cast<TMyyTable*>(on)) {
    at = QPoint(-1, -1);
    for (int y = 0; y < table->height() && at.x() < 0; ++y)
      for (int x = 0; x < table->width() && at.x() < 0; ++x) {
        bool inCell = false;
        for (int r = 0; r < table->RowCount(); ++r)
          for (int c = 0; c < table->ColumnCount(); ++c) inCell = inCell || table->CellRect(r, c).contains(QPoint(x, y));
        if (!inCell && !table->childAt(x, y)) at = QPoint(x, y);
      }
    QVERIFY(at.x() >= 0);
  }
  QTest::mouseClick(on, Qt::RightButton, {}, at);
  QMenu* menu = w.Popup(id);
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  QCOMPARE(menu->property("popupComponent").value<QObject*>(), static_cast<QObject*>(on));
  QAction* action = menu->findChild<QAction*>(item);
  QVERIFY2(action, item);
  QVERIFY2(action->isVisible() && action->isEnabled(), item);
  action->trigger();
  menu->hide();
  QCoreApplication::processEvents();  // deferred deletions arrive
}

}  // namespace

class TstTableCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string page_, sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!sample_.empty());
    WriteOption("LastFile", "");
    page_ = home_.path().toStdString() + "/page.html";
    std::ofstream(page_) << "<html><body><p>before</p></body></html>";
  }

  void insertTableThenRowsAndColumnsAtACell() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    CommandContext c = w.Context();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 6}, {0, 6});
    w.RefreshCommandState();

    int asked = 0;
    w.Services().SetNewTable([&](CommandContext&) {
      ++asked;
      NewTableResult r;
      r.ok = true;
      r.values.rows = 2;
      r.values.columns = 3;
      r.values.layout = 2;  // "Alternate color rows"
      r.values.fill = 0x0000FF;
      r.values.second = 0x00FF00;
      return r;
    });
    QAction* insert = w.Action(CommandId::InsertTable);
    QCOMPARE(insert->shortcut(), QKeySequence("Ctrl+T"));
    QVERIFY(insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(asked, 1);
    TMyyTable* table = FirstTable(*box);
    QVERIFY(table);
    QCOMPARE(table->RowCount(), 2);
    QCOMPARE(table->ColumnCount(), 3);
    QCOMPARE(table->CellBackground(0, 1), int32_t(0x0000FF));
    QCOMPARE(table->CellBackground(1, 2), int32_t(0x00FF00));
    QVERIFY(w.State().modified);

    // Typing goes into the first cell, which has the focus.
    auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(cell);
    int r = -1, col = -1;
    QVERIFY(table->CellPosition(cell, r, col));
    QTest::keyClicks(cell, "ab");
    QCOMPARE(CellText(*table, 0, 0), std::string("ab"));

    // Row, column, their deletion, each one step of the undo list, at the cell of the pop-up menu.
    TKDXundoList& undo = w.Document().UndoHistory();
    TKDXbox* second = table->CellBoxAt(1, 1);
    QVERIFY(second);
    struct Step {
      const char* item;
      int rows, columns;
    };
    const Step steps[] = {{"Aggiungiriga2", 3, 3}, {"Aggiungicolonna2", 3, 4}, {"Eliminariga2", 2, 4}, {"Eliminacolonna2", 2, 3}};
    for (const Step& s : steps) {
      TKDXbox* at = table->CellBoxAt(1, 1);
      const int before = static_cast<int>(undo.UndoSteps().size());
      RunPopupItem(w, PopupId::Table, at, s.item);
      QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), QPoint(s.rows, s.columns));
      QCOMPARE(static_cast<int>(undo.UndoSteps().size()), before + 1);
    }
    QCOMPARE(CellText(*table, 0, 0), std::string("ab"));
    // The last step undone brings the deleted column back.
    w.Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(table->ColumnCount(), 4);

    // The properties from the menu: the dialog sees the table's values and its edits go into the table.
    int propertiesAsked = 0;
    bool sawCell = false;
    w.Services().SetTableProperties([&](CommandContext&, TablePropertiesValues& v) -> bool {
      ++propertiesAsked;
      sawCell = v.hasCell;
      v.borderOn = false;
      v.border = 7;
      v.spacing = 4;
      v.cellPageActive = true;
      v.cellBackground = BackgroundChoice::Colour;
      v.cellColour = 0x123456;
      v.applyTo = ApplyTo::Row;
      return true;
    });
    const int before = static_cast<int>(undo.UndoSteps().size());
    RunPopupItem(w, PopupId::Table, table->CellBoxAt(1, 0), "ProprietaTabella1");
    QCOMPARE(propertiesAsked, 1);
    QVERIFY(sawCell);
    QCOMPARE(static_cast<int>(undo.UndoSteps().size()), before + 1);
    QCOMPARE(table->TableObject()->Record().U8(92), uint8_t(0));
    QCOMPARE(table->TableObject()->Record().U8(91), uint8_t(4));
    for (int k = 0; k < table->ColumnCount(); ++k) QCOMPARE(table->CellBackground(1, k), int32_t(0x123456));
    QCOMPARE(table->CellBackground(0, 0), int32_t(0x0000FF));
    w.State().modified = false;
  }

  // Ctrl+T and Enter in the new-table dialog is one action: one undo step, whatever paragraphs the table
  // needed around it, and undoing it gives back the text as it was.
  void newTableByKeysIsOneUndoStep_data() {
    QTest::addColumn<int>("caret");
    QTest::newRow("caret inside the word") << 3;
    QTest::newRow("caret at the end of the paragraph") << 6;
    QTest::newRow("caret at the start of the paragraph") << 0;
  }
  void newTableByKeysIsOneUndoStep() {
    QFETCH(int, caret);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    InstallTableDialogs(w.Services());
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, caret}, {0, caret});
    w.RefreshCommandState();
    auto texts = [box] {
      QStringList all;
      for (int32_t i = 0; i < box->Count(); ++i)
        all << (box->IsTableParagraph(i) ? QString("[table]") : QString::fromStdString(box->Paragraph(i)->Text()));
      return all;
    };
    const QStringList before = texts();
    TKDXundoList& undo = w.Document().UndoHistory();
    const size_t steps = undo.UndoSteps().size();

    // Enter goes to the dialog's own focus widget until it closes: on a busy machine the dialog may show
    // before the window system gives it the focus.
    int met = 0;
    const QObject* seen = nullptr;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TFnewTab*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      if (d != seen) seen = d, ++met;
      QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
    });
    watch.start();
    QTest::keyClick(box, Qt::Key_T, Qt::ControlModifier);
    watch.stop();
    QCOMPARE(met, 1);
    QVERIFY(FirstTable(*box));
    QCOMPARE(undo.UndoSteps().size(), steps + 1);
    QCOMPARE(QString::fromStdString(undo.UndoSteps().back().caption), QString("Object insertion"));

    QVERIFY(ChooseMenuItem(w, CommandId::EditUndo));
    QCOMPARE(undo.UndoSteps().size(), steps);
    QCOMPARE(texts(), before);
    w.State().modified = false;
    w.Document().Modified = false;
  }

  // "Add..." counts from the cell: two columns after the cell of column 0 go in at 1 and 2.
  void addSeveralAfterTheCell() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, page_, false, true) == OpenOutcome::Opened);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    w.Services().SetNewTable([](CommandContext&) {
      NewTableResult r;
      r.ok = true;
      r.values.rows = 1;
      r.values.columns = 2;
      return r;
    });
    w.Action(CommandId::InsertTable)->trigger();
    TMyyTable* table = FirstTable(*box);
    QVERIFY(table);
    QTest::keyClicks(table->CellBoxAt(0, 1), "B");
    w.Services().SetAddInTable([](CommandContext&) {
      AddInTableResult r;
      r.ok = true;
      r.columns = true;
      r.position = 1;
      r.count = 2;
      return r;
    });
    RunPopupItem(w, PopupId::Table, table->CellBoxAt(0, 0), "Aggiungi2");

    QCOMPARE(table->ColumnCount(), 4);
    QCOMPARE(CellText(*table, 0, 3), std::string("B"));

    // Opened on the table itself (the table selected, no cell): rows go after its last one.
    w.Services().SetAddInTable([](CommandContext&) {
      AddInTableResult r;
      r.ok = true;
      r.columns = false;
      r.position = 1;
      r.count = 1;
      return r;
    });
    w.Editor()->SetActiveControl(table);
    w.RefreshCommandState();
    RunPopupItem(w, PopupId::Table, table, "Aggiungi2");
    QCOMPARE(table->RowCount(), 2);
    QCOMPARE(CellText(*table, 0, 3), std::string("B"));
    w.State().modified = false;
  }

  // Table > Add column and Table > Add row with the caret put in cell (1, 1) of a 3 x 2 table by a click:
  // the Table menu opened from the menu bar (by the mouse, or by its Alt key with the item's letter),
  // the caret goes to the first new cell of the first row (the column at 1), or to the first cell of the
  // new row; text typed on the keyboard lands there. Saved and opened again, the text is in that cell.
  void addColumnOrRowPutsTheCaretInTheFirstNewCell_data() {
    QTest::addColumn<bool>("column");
    QTest::addColumn<bool>("keys");
    QTest::newRow("add column, mouse") << true << false;
    QTest::newRow("add row, mouse") << false << false;
    QTest::newRow("add column, keys") << true << true;
  }
  void addColumnOrRowPutsTheCaretInTheFirstNewCell() {
    QFETCH(bool, column);
    QFETCH(bool, keys);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + (column ? "/addcolumn.kdx" : "/addrow.kdx");
    QVERIFY(WriteSampleEbook(book));
    const int newRow = column ? 0 : 1, newColumn = column ? 1 : 0;
    {
      auto w = OpenOnTheTablePage(book);
      QVERIFY(w);
      TMyyTable* table = FirstTable(*FirstBox(*w));
      QVERIFY(table);
      QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), QPoint(3, 2));
      TKDXbox* cell = table->CellBoxAt(1, 1);
      QVERIFY(cell);
      const QPoint in = hand::InWindow(cell, QPoint(cell->width() - 6, cell->height() / 2));
      QCOMPARE(hand::UnderPointer(w.get(), in), static_cast<QWidget*>(cell));
      hand::MoveTo(w.get(), in);
      hand::Press(w.get(), in);
      hand::Release(w.get(), in);
      QCoreApplication::processEvents();
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));

      // The Table menu of the menu bar, and its item.
      w->RefreshCommandState();
      QAction* item = w->Action(column ? CommandId::AddColumn : CommandId::AddRow);
      QMenuBar* bar = w->menuBar();
      QAction* title = nullptr;
      for (QAction* a : bar->actions())
        if (a->menu() && a->isVisible() && a->menu()->actions().contains(item)) title = a;
      QVERIFY2(title, "the Table menu is in the menu bar");
      QMenu* menu = title->menu();
      if (keys) {
        // The keys go to the window the window system gives them to: the main window, then the menu.
        QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::AltModifier);  // T&able
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu->windowHandle(), column ? Qt::Key_C : Qt::Key_R);  // Add &column, Add &row
      } else {
        const QPoint at = hand::InWindow(bar, bar->actionGeometry(title).center());
        hand::MoveTo(w.get(), at);
        hand::Press(w.get(), at);
        hand::Release(w.get(), at);
        QTRY_VERIFY(menu->isVisible());
        const QPoint on = menu->actionGeometry(item).center();
        hand::MoveTo(menu, on);
        hand::Press(menu, on);
        hand::Release(menu, on);
      }
      QTRY_VERIFY(!menu->isVisible());
      QCoreApplication::processEvents();
      QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), column ? QPoint(3, 3) : QPoint(4, 2));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table->CellBoxAt(newRow, newColumn)));
      QTest::keyClicks(QApplication::focusWidget(), "New");
      QCOMPARE(CellText(*table, newRow, newColumn), std::string("New"));
      QCOMPARE(CellText(*table, column ? 1 : 2, column ? 2 : 1), std::string(".kdx"));  // the old cell keeps its text
      w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(!w->State().modified);
    }
    auto again = OpenOnTheTablePage(book);
    QVERIFY(again);
    TMyyTable* table = FirstTable(*FirstBox(*again));
    QVERIFY(table);
    QCOMPARE(CellText(*table, newRow, newColumn), std::string("New"));
    again->State().modified = false;
  }

  // Undoing an added row or column gives the keyboard back to the table: the cell now at the place of
  // the one the caret was in takes it, keys typed at once land there, and the saved e-book holds them in
  // the table as it was.
  void undoOfAnAddedRowOrColumnKeepsTheKeyboardInTheCell_data() {
    QTest::addColumn<bool>("column");
    QTest::addColumn<QString>("undo");
    QTest::newRow("add row, Edit > Undo") << false << "Edit > Undo";
    QTest::newRow("add row, Ctrl+Z") << false << "Ctrl+Z";
    QTest::newRow("add row, undo list") << false << "undo list";
    QTest::newRow("add column, Edit > Undo") << true << "Edit > Undo";
  }
  void undoOfAnAddedRowOrColumnKeepsTheKeyboardInTheCell() {
    QFETCH(bool, column);
    QFETCH(QString, undo);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/undoadd.kdx";
    QVERIFY(WriteSampleEbook(book));
    {
      auto w = OpenOnTheTablePage(book);
      QVERIFY(w);
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
      TMyyTable* table = FirstTable(*FirstBox(*w));
      QVERIFY(table);
      // The added row or column took the caret into its first cell; undone, that place is the caret's.
      const int atRow = column ? 0 : 1, atColumn = column ? 1 : 0;
      const std::string before = CellText(*table, atRow, atColumn);
      TKDXbox* cell = table->CellBoxAt(1, 1);
      QVERIFY(cell);
      const QPoint in = hand::InWindow(cell, QPoint(cell->width() - 6, cell->height() / 2));
      hand::MoveTo(w.get(), in);
      hand::Press(w.get(), in);
      hand::Release(w.get(), in);
      QCoreApplication::processEvents();
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));
      w->RefreshCommandState();
      w->Action(column ? CommandId::AddColumn : CommandId::AddRow)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), column ? QPoint(3, 3) : QPoint(4, 2));
      w->RefreshCommandState();
      if (undo == "Ctrl+Z") {
        QTest::keyClick(w->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
      } else if (undo == "undo list") {
        // The arrow beside Undo drops down the list of steps; Enter takes back the newest one.
        int listed = 0;
        QTimer::singleShot(0, [&listed] {
          TUndoBox* list = TUndoBox::Current();
          if (!list) return;
          listed = list->count();
          QTest::keyClick(list, Qt::Key_Return);
        });
        QTest::mouseClick(w->UndoDropButton(), Qt::LeftButton);
        QCOMPARE(listed, 1);
        // The closed list gives the keyboard back to the window (the offscreen platform leaves that to us).
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
      } else {
        w->Action(CommandId::EditUndo)->trigger();
      }
      QCoreApplication::processEvents();
      table = FirstTable(*FirstBox(*w));
      QVERIFY(table);
      QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), QPoint(3, 2));
      auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      QVERIFY2(focused, "the keyboard is in the page");
      QCOMPARE(table->CellBoxAt(atRow, atColumn), focused);
      QTest::keyClick(w->windowHandle(), Qt::Key_Q);
      QCOMPARE(CellText(*table, atRow, atColumn).size(), before.size() + 1);
      QVERIFY(CellText(*table, atRow, atColumn).find('q') != std::string::npos);
      w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(!w->State().modified);
    }
    auto again = OpenOnTheTablePage(book);
    QVERIFY(again);
    TMyyTable* table = FirstTable(*FirstBox(*again));
    QVERIFY(table);
    QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), QPoint(3, 2));
    QVERIFY(CellText(*table, column ? 0 : 1, column ? 1 : 0).find('q') != std::string::npos);
    again->State().modified = false;
  }

  // "Table/cell properties" of the menu opened on a cell shows that cell's tab, whatever control was
  // active before the right click (the caret in the text, a picture clicked on the page).
  void propertiesOfTheCellTheMenuWasOpenedOn() {
    ScriptedPrompts prompts;
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.Editor()->ShowPage(PageNamed(w.Document(), "Pictures and tables")->Index()));
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    TMyyTable* table = box->findChild<TMyyTable*>();
    auto* picture = box->findChild<TMyyImage*>();
    QVERIFY(table && picture);
    std::vector<bool> withCell;
    w.Services().SetTableProperties([&](CommandContext&, TablePropertiesValues& v) {
      withCell.push_back(v.hasCell);
      return false;
    });
    for (QWidget* before : {static_cast<QWidget*>(box), static_cast<QWidget*>(picture)}) {
      QTest::mouseClick(before, Qt::LeftButton, {}, QPoint(4, 4));
      QCoreApplication::processEvents();
      w.RefreshCommandState();
      RunPopupItem(w, PopupId::Table, table->CellBoxAt(1, 0), "ProprietaTabella1");
    }
    QCOMPARE(withCell, (std::vector<bool>{true, true}));
    QVERIFY(!w.State().modified);
  }
};

QTEST_MAIN(TstTableCommands)
#include "tst_tablecommands.moc"
