// The tool bars and object menus follow the control being edited: a picture, a table's cell, a plain
// text box, nothing.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/CommandState.h"
#include "authoring/EditedObject.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "support/AuthoringHome.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;
using E = EditedObject;

class TstObjectState : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "objects.kdx");
    QVERIFY(!sample_.empty());
  }

  // Per object: its menu, and which object tool bars are on.
  void rules_data() {
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("menu");
    QTest::addColumn<QList<int>>("barsOn");
    const int none = int(MenuId::None);
    const int fmt = int(ToolbarId::Format), par = int(ToolbarId::Paragraph), ins = int(ToolbarId::Insertions),
              tab = int(ToolbarId::Table), img = int(ToolbarId::Image), flo = int(ToolbarId::Floating);
    QTest::newRow("text") << int(E::Text) << none << QList<int>{fmt, par, ins};
    QTest::newRow("cell") << int(E::TableCell) << int(MenuId::Table) << QList<int>{fmt, par, ins, tab};
    QTest::newRow("table") << int(E::Table) << int(MenuId::Table) << QList<int>{fmt, par, ins, tab};
    QTest::newRow("picture") << int(E::Picture) << int(MenuId::Image) << QList<int>{img};
    QTest::newRow("floating frame") << int(E::FloatingFrame) << int(MenuId::FloatingFrame) << QList<int>{flo};
    QTest::newRow("button") << int(E::Button) << int(MenuId::Button) << QList<int>{};
    QTest::newRow("other object") << int(E::OtherObject) << none << QList<int>{};
  }
  void rules() {
    QFETCH(int, edited);
    QFETCH(int, menu);
    QFETCH(QList<int>, barsOn);
    const E e = E(edited);
    QCOMPARE(int(ObjectMenuOf(e)), menu);
    for (ToolbarId bar : {ToolbarId::Format, ToolbarId::Paragraph, ToolbarId::Insertions, ToolbarId::Table,
                          ToolbarId::Image, ToolbarId::Floating})
      QCOMPARE(ObjectToolbarEnabled(bar, e), barsOn.contains(int(bar)));
    CommandStateInput in;
    in.editMode = true;
    in.edited = e;
    for (MenuId m : {MenuId::Image, MenuId::Table, MenuId::FloatingFrame, MenuId::Button})
      QCOMPARE(MenuVisible(m, in), int(m) == menu);
    QCOMPARE(MenuVisible(MenuId::Insert, in), barsOn.contains(int(ToolbarId::Insertions)));
    in.editMode = false;  // in preview no object menu
    for (MenuId m : {MenuId::Image, MenuId::Table, MenuId::FloatingFrame, MenuId::Button}) QVERIFY(!MenuVisible(m, in));
  }

  // In the window, on the sample's page of pictures and tables.
  void followsTheEditedControl() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    TKDXCustomFrameSet& editor = *w.Editor();
    editor.SetMainPageNumber(2);
    TKDXbox* main = editor.FrameList().front() ? dynamic_cast<TKDXbox*>(editor.FrameList().front()->MainBox()) : nullptr;
    QVERIFY(main);
    const QList<TMyyImage*> pictures = main->findChildren<TMyyImage*>();
    const QList<TMyyTable*> tables = main->findChildren<TMyyTable*>();
    QVERIFY(!pictures.isEmpty() && !tables.isEmpty());
    TKDXbox* cell = tables.front()->CellBoxAt(0, 0);
    QVERIFY(cell && TableOfCell(*cell));
    auto shown = [&](MenuId m) { return w.Menu(m)->menuAction()->isVisible(); };
    auto on = [&](ToolbarId b) { return w.Toolbar(b)->isEnabled(); };

    editor.SetActiveControl(pictures.front());
    w.RefreshCommandState();
    QCOMPARE(EditedObjectOf(editor.ActiveControl()), E::Picture);
    QVERIFY(shown(MenuId::Image) && !shown(MenuId::Table) && !shown(MenuId::Insert));
    QVERIFY(on(ToolbarId::Image) && !on(ToolbarId::Table) && !on(ToolbarId::Format));
    QVERIFY(w.Toolbar(ToolbarId::Image)->isVisible() && !w.Toolbar(ToolbarId::Table)->isVisible());

    editor.SetActiveControl(cell);
    w.RefreshCommandState();
    QVERIFY(shown(MenuId::Table) && !shown(MenuId::Image) && shown(MenuId::Insert));
    QVERIFY(on(ToolbarId::Table) && on(ToolbarId::Format) && !on(ToolbarId::Image));

    editor.SetActiveControl(main);
    w.RefreshCommandState();
    QVERIFY(!shown(MenuId::Table) && !shown(MenuId::Image) && shown(MenuId::Insert));
    QVERIFY(!on(ToolbarId::Table) && on(ToolbarId::Format) && !w.Toolbar(ToolbarId::Image)->isVisible());
    w.State().modified = false;
  }

  // The user's route, with nothing but the editor's own events: a click into a table's cell brings up
  // the Table menu and tool bar, a click into the page's own text takes them away, a click on a picture
  // brings up the Image menu with the clipboard items on.
  void editStartAndStopFollowTheClick() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.resize(900, 700);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TKDXCustomFrameSet& editor = *w.Editor();
    editor.SetMainPageNumber(2);
    QCoreApplication::processEvents();
    TKDXbox* main = editor.FrameList().front() ? dynamic_cast<TKDXbox*>(editor.FrameList().front()->MainBox()) : nullptr;
    QVERIFY(main);
    TMyyTable* table = main->findChild<TMyyTable*>();
    TMyyImage* picture = main->findChild<TMyyImage*>();
    QVERIFY(table && picture);
    TKDXbox* cell = table->CellBoxAt(0, 0);
    QVERIFY(cell);
    auto shown = [&](MenuId m) { return w.Menu(m)->menuAction()->isVisible(); };
    auto bar = [&](ToolbarId b) { return w.Toolbar(b)->isVisible() && w.Toolbar(b)->isEnabled(); };
    // A place in the page's text that no object covers.
    QPoint text(-1, -1);
    for (int y = 4; y < main->height() && text.x() < 0; y += 4)
      if (!main->childAt(QPoint(8, y))) text = QPoint(8, y);
    QVERIFY(text.x() >= 0);

    QTest::mouseClick(main, Qt::LeftButton, {}, text);
    QTRY_COMPARE(editor.ActiveControl(), static_cast<QWidget*>(main));
    QVERIFY(!shown(MenuId::Table) && !bar(ToolbarId::Table) && shown(MenuId::Insert));

    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(editor.ActiveControl(), static_cast<QWidget*>(cell));
    QVERIFY(shown(MenuId::Table) && bar(ToolbarId::Table) && bar(ToolbarId::Format));

    QTest::mouseClick(main, Qt::LeftButton, {}, text);
    QCoreApplication::processEvents();  // the cell's edit stop is answered after the event
    QVERIFY(!shown(MenuId::Table) && !bar(ToolbarId::Table) && shown(MenuId::Insert));

    QPoint on(2, 2);
    for (int y = 2; y < picture->height() && picture->childAt(on); y += 4) on = QPoint(2, y);
    QTest::mouseClick(picture, Qt::LeftButton, {}, on);
    QCoreApplication::processEvents();
    QVERIFY(shown(MenuId::Image) && bar(ToolbarId::Image) && !shown(MenuId::Table) && !shown(MenuId::Insert));
    QVERIFY(w.Action(CommandId::EditCopy)->isEnabled());  // the picture is the object the clipboard takes

    // The table view selected as a whole (no click into it) is a table being edited too.
    QTest::mouseClick(main, Qt::LeftButton, {}, text);
    QVERIFY(!shown(MenuId::Table) && !shown(MenuId::Image));
    table->SetSelected(true);
    QCOMPARE(editor.ActiveControl(), static_cast<QWidget*>(table));
    QVERIFY(shown(MenuId::Table) && bar(ToolbarId::Table) && !shown(MenuId::Image) && !bar(ToolbarId::Image));
    w.State().modified = false;
  }
};

QTEST_MAIN(TstObjectState)
#include "tst_objectstate.moc"
