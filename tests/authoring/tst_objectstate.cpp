// The tool bars and object menus follow the control being edited: a picture, a table's cell, a plain
// text box, nothing.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/EditedObject.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "document/TKDXset.h"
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
    // The Insert menu keeps its place in the bar; it opens for text only.
    QVERIFY(MenuVisible(MenuId::Insert, in));
    QCOMPARE(MenuEnabled(MenuId::Insert, in), barsOn.contains(int(ToolbarId::Insertions)));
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
    QVERIFY(shown(MenuId::Image) && !shown(MenuId::Table) && shown(MenuId::Insert));
    QVERIFY(!w.Menu(MenuId::Insert)->menuAction()->isEnabled());
    QVERIFY(on(ToolbarId::Image) && !on(ToolbarId::Table) && !on(ToolbarId::Format) && !on(ToolbarId::Insertions));
    QVERIFY(w.Toolbar(ToolbarId::Image)->isVisible() && !w.Toolbar(ToolbarId::Table)->isVisible());

    editor.SetActiveControl(cell);
    w.RefreshCommandState();
    QVERIFY(shown(MenuId::Table) && !shown(MenuId::Image) && shown(MenuId::Insert));
    QVERIFY(w.Menu(MenuId::Insert)->menuAction()->isEnabled());
    QVERIFY(on(ToolbarId::Table) && on(ToolbarId::Format) && on(ToolbarId::Insertions) && !on(ToolbarId::Image));

    editor.SetActiveControl(main);
    w.RefreshCommandState();
    QVERIFY(!shown(MenuId::Table) && !shown(MenuId::Image) && shown(MenuId::Insert));
    QVERIFY(!on(ToolbarId::Table) && on(ToolbarId::Format) && on(ToolbarId::Insertions) && !w.Toolbar(ToolbarId::Image)->isVisible());

    // Insert > Anchor: whatever the editor selects after it, the Insert menu stays in the bar.
    w.Action(CommandId::InsertAnchor)->trigger();
    QCoreApplication::processEvents();
    w.RefreshCommandState();
    QVERIFY(w.State().modified);  // the anchor went in
    QVERIFY(shown(MenuId::Insert));
    w.State().modified = false;
  }

  // The object and insertion bars are hidden at start and get their buttons when they first show: by a
  // click on a picture or into a table's cell, by the tool bars' pop-up menu, in the place a saved layout
  // gives them. Whichever route shows a bar first, it shows every button of its layout, each enabled as
  // its command is right away.
  void objectBarsComeWithTheirButtons_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("area");
    const int top = int(Qt::TopToolBarArea), left = int(Qt::LeftToolBarArea);
    QTest::newRow("click on a picture") << "picture" << int(ToolbarId::Image) << true << top;
    QTest::newRow("click into a cell") << "cell" << int(ToolbarId::Table) << true << top;
    QTest::newRow("pop-up menu, Insertions") << "popup" << int(ToolbarId::Insertions) << true << top;
    QTest::newRow("pop-up menu, Images") << "popup" << int(ToolbarId::Image) << false << top;
    QTest::newRow("saved layout, then a picture") << "layout picture" << int(ToolbarId::Image) << true << left;
    QTest::newRow("saved layout, then a cell") << "layout cell" << int(ToolbarId::Table) << true << left;
  }
  void objectBarsComeWithTheirButtons() {
    QFETCH(QString, route);
    QFETCH(int, bar);
    QFETCH(bool, enabled);
    QFETCH(int, area);
    const ToolbarId id = ToolbarId(bar);
    WriteOption("LastFile", "");
    WriteOption("NotSaveTool", "0");
    if (route.startsWith("layout")) {
      // The last run left the bar at the window's left side.
      TMainForm before(ParseCommandLine({sample_}));
      before.show();
      QVERIFY(QTest::qWaitForWindowExposed(&before));
      before.addToolBar(Qt::LeftToolBarArea, before.Toolbar(id));
      before.State().modified = false;
      QVERIFY(before.close());
    }
    TMainForm w(ParseCommandLine({sample_}));
    w.resize(1400, 720);  // wide enough for the bar beside the format bars, with no overflow arrow
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TOvToolBar97* shown = w.Toolbar(id);
    QVERIFY(!shown->isVisible());
    TKDXCustomFrameSet& editor = *w.Editor();
    editor.SetMainPageNumber(2);
    QCoreApplication::processEvents();
    TKDXbox* main = editor.FrameList().front() ? dynamic_cast<TKDXbox*>(editor.FrameList().front()->MainBox()) : nullptr;
    QVERIFY(main);
    TMyyImage* picture = main->findChild<TMyyImage*>();
    TMyyTable* table = main->findChild<TMyyTable*>();
    QVERIFY(picture && table && table->CellBoxAt(0, 0));
    if (route.endsWith("picture")) {
      QPoint on(2, 2);
      for (int y = 2; y < picture->height() && picture->childAt(on); y += 4) on = QPoint(2, y);
      hand::Press(&w, hand::InWindow(picture, on));
      hand::Release(&w, hand::InWindow(picture, on));
      QTRY_COMPARE(editor.ActiveControl(), static_cast<QWidget*>(picture));
    } else if (route.endsWith("cell")) {
      TKDXbox* cell = table->CellBoxAt(0, 0);
      hand::Press(&w, hand::InWindow(cell, QPoint(4, 4)));
      hand::Release(&w, hand::InWindow(cell, QPoint(4, 4)));
      QTRY_COMPARE(editor.ActiveControl(), static_cast<QWidget*>(cell));
    } else {
      // A right click on the file bar opens the menu of tool bars; the bar's item is clicked.
      QToolBar* file = w.Toolbar(ToolbarId::File);
      const QPoint at = hand::InWindow(file, QPoint(file->width() - 4, file->height() / 2));
      hand::Press(&w, at, Qt::RightButton);
      hand::Release(&w, at, Qt::RightButton);
      QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QAction* item = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == shown->windowTitle()) item = a;
      QVERIFY(item && !item->isChecked());
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    QCoreApplication::processEvents();
    QTRY_VERIFY(shown->isVisible());
    QCOMPARE(int(w.toolBarArea(shown)), area);
    QCOMPARE(shown->isEnabled(), enabled);
    QList<QAction*> expected;
    for (CommandId c : ToolbarLayout(id))
      if (c != kToolbarSeparator) expected << w.Action(c);
    QList<QAction*> buttons;
    for (QAction* a : shown->actions())
      if (!a->isSeparator() && qobject_cast<QToolButton*>(shown->widgetForAction(a)) &&
          shown->widgetForAction(a)->objectName().isEmpty())
        buttons << a;
    QCOMPARE(buttons, expected);
    int usable = 0;
    for (QAction* a : expected) {
      QWidget* button = shown->widgetForAction(a);
      QVERIFY(button);
      QTRY_VERIFY2(button->isVisible(), qPrintable(QString("%1 %2 %3x%4").arg(a->text()).arg(shown->x()).arg(shown->width()).arg(w.width())));  // the bar's next layout, before its paint
      QCOMPARE(button->isEnabled(), enabled && a->isEnabled());
      usable += button->isEnabled();
    }
    QCOMPARE(usable > 0, enabled);  // the object's own commands are there to use
    if (id == ToolbarId::Image) QVERIFY(shown->findChild<QToolButton*>("BPluginImg"));
    w.State().modified = false;
    WriteOption("NotSaveTool", "");
  }

  // The Insertions bar gets its buttons only when it first shows; the keys of its commands work before.
  void insertionKeysWorkBeforeTheirBarShows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+I, Insert image") << int(CommandId::InsertImage) << int(Qt::Key_I);
    QTest::newRow("Ctrl+T, Insert table") << int(CommandId::InsertTable) << int(Qt::Key_T);
  }
  void insertionKeysWorkBeforeTheirBarShows() {
    QFETCH(int, command);
    QFETCH(int, key);
    WriteOption("LastFile", "");
    WriteOption("NotSaveTool", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    int images = 0, tables = 0;
    w.Services().SetImageChooser([&](CommandContext&, const ImageChoiceRequest&) {
      ++images;
      return ImageChoiceResult{};
    });
    w.Services().SetNewTable([&](CommandContext&) {
      ++tables;
      return NewTableResult{};
    });
    TKDXCustomFrameSet& editor = *w.Editor();
    TKDXbox* main = editor.FrameList().front() ? dynamic_cast<TKDXbox*>(editor.FrameList().front()->MainBox()) : nullptr;
    QVERIFY(main);
    hand::Press(&w, hand::InWindow(main, QPoint(6, 6)));
    hand::Release(&w, hand::InWindow(main, QPoint(6, 6)));
    QTRY_COMPARE(editor.ActiveControl(), static_cast<QWidget*>(main));
    TOvToolBar97* bar = w.Toolbar(ToolbarId::Insertions);
    QAction* action = w.Action(CommandId(command));
    QVERIFY(!bar->isVisible() && !bar->widgetForAction(action));  // never shown, no button yet
    QVERIFY(action->isEnabled());
    QTest::keyClick(w.windowHandle(), Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(images + tables, 1);
    QCOMPARE(images, int(CommandId(command) == CommandId::InsertImage));
    QVERIFY(!bar->isVisible());
    w.State().modified = false;
  }

  // Opening the first e-book as the window shows changes the command state many times; what the window
  // shows once it is on the screen is the state of the e-book opened, the same a later refresh gives.
  void startShowsTheSettledCommandState_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("e-book given") << "given";
    QTest::newRow("last e-book") << "last";
    QTest::newRow("blank") << "blank";
  }
  void startShowsTheSettledCommandState() {
    QFETCH(QString, start);
    WriteOption("LastFile", start == "last" ? sample_ : "");
    TMainForm w(ParseCommandLine(start == "given" ? std::vector<std::string>{sample_} : std::vector<std::string>{}));
    auto look = [&w] {
      QStringList seen;
      for (const CommandInfo& info : CommandTable())
        if (QAction* a = w.Action(info.id))
          seen << QString("%1 %2%3%4").arg(info.name).arg(a->isVisible()).arg(a->isEnabled()).arg(a->isChecked());
      for (const MenuInfo& m : MenuTable()) {
        QAction* a = w.Menu(m.id)->menuAction();
        seen << QString("%1 %2%3").arg(m.name).arg(a->isVisible()).arg(a->isEnabled());
      }
      for (int b = 0; b < int(ToolbarId::None); ++b) {
        TOvToolBar97* bar = w.Toolbar(ToolbarId(b));
        seen << QString("%1 %2%3").arg(bar->objectName()).arg(bar->isVisible()).arg(bar->isEnabled());
      }
      seen << QString("undo arrow %1").arg(w.ControlOf(CommandId::UndoDrop)->isEnabled());
      return seen;
    };
    w.show();  // the e-book is opened within
    const QStringList shown = look();
    QVERIFY(w.State().editMode);
    QVERIFY(w.Toolbar(ToolbarId::Format)->isVisible());
    w.RefreshCommandState();
    QCOMPARE(shown, look());
    w.State().modified = false;
  }

  // The status bar in edit mode: panel 3 names the page and frame of the text box or says what the
  // object is, panel 0 the caret's paragraph and character or the object's size (with the picture's
  // own size when it is shown at another); in preview the page's name is the simple text.
  void statusPanelsFollowTheEditedControl() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXCustomFrameSet& editor = *w.Editor();
    editor.SetMainPageNumber(2);
    TKDXbox* main = FirstBox(w);
    QVERIFY(main);
    const TKDXoggetto* page = w.Document().GetObject(testoHtml, 2);
    const QString last = QString::number(w.Document().ObjectCount(testoHtml) - 1);

    main->setFocus();
    editor.SetActiveControl(main);
    QTest::keyClick(main, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QTest::keyClick(main, Qt::Key_Right);
    QCOMPARE(w.PositionPanel()->text(), QString("0: 3"));
    const QString text = w.DescriptionPanel()->text();
    const QString head = "Text: \"" + QString::fromStdString(page->GetName()) + "\" @2/" + last + "; Frame: \"";
    QVERIFY2(text.startsWith(head) && text.endsWith('"'), qPrintable(text));
    QTest::keyClick(main, Qt::Key_Down);
    QVERIFY2(w.PositionPanel()->text().startsWith("1: "), qPrintable(w.PositionPanel()->text()));

    TMyyImage* picture = main->findChildren<TMyyImage*>().value(0);
    QVERIFY(picture);
    const QSize natural = picture->ShownSize();
    editor.SetActiveControl(picture);
    w.RefreshCommandState();
    QCOMPARE(w.DescriptionPanel()->text(), QString("Image "));
    QCOMPARE(w.PositionPanel()->text(), QString("%1x%2").arg(natural.width()).arg(natural.height()));
    picture->SetZoom(50);
    w.RefreshCommandState();
    const QSize half = picture->ShownSize();
    QVERIFY(half != natural);
    QCOMPARE(w.PositionPanel()->text(), QString("%1x%2 (%3x%4)").arg(half.width()).arg(half.height()).arg(natural.width()).arg(natural.height()));

    // Preview: the panels are empty and the simple text names the page.
    editor.SetActiveControl(main);
    w.Action(CommandId::EditButton)->trigger();
    QVERIFY(!w.State().editMode);
    editor.SetActiveControl(FirstBox(w));
    w.RefreshCommandState();
    QVERIFY(w.PositionPanel()->text().isEmpty() && w.DescriptionPanel()->text().isEmpty());
    QCOMPARE(w.statusBar()->currentMessage(), "Text: \"" + QString::fromStdString(page->GetName()) + "\" ");
    w.State().modified = false;
    editor.Modified = false;
  }

  // The commands' enabled states follow the caret: the link button is down and names where the link
  // leads while the caret stands in a link, "Follow link" is enabled there and "Link properties" only
  // for a special link; in a table cell "Delete column" stays enabled while the table has more than one
  // column.
  void buttonStatesFollowTheCaret() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXCustomFrameSet& editor = *w.Editor();
    QAction* linkButton = w.Action(CommandId::LinkButton);
    QAction* follow = w.Action(CommandId::FollowLinkAtCaret);
    QAction* properties = w.Action(CommandId::LinkProperties);

    // A page of the sample with a link in its text; the caret walks to it with the arrow key.
    TKDXbox* box = nullptr;
    for (int page = 0; page < w.Document().ObjectCount(testoHtml) && !box; ++page) {
      editor.SetMainPageNumber(page);
      TKDXbox* main = FirstBox(w);
      if (!main) continue;
      main->setFocus();
      editor.SetActiveControl(main);
      QTest::keyClick(main, Qt::Key_Home, Qt::ControlModifier);
      QVERIFY(!main->TextAttributes().GetLink());
      QCOMPARE(linkButton->isChecked(), false);
      QCOMPARE(linkButton->toolTip(), QString("Link"));
      QVERIFY(!follow->isEnabled() && !properties->isEnabled());
      for (int i = 0; i < 3000 && !main->TextAttributes().GetLink(); ++i) QTest::keyClick(main, Qt::Key_Right);
      if (main->TextAttributes().GetLink()) box = main;
    }
    QVERIFY(box);
    const TKDXoggetto* link = box->TextAttributes().GetLink();
    QVERIFY(linkButton->isChecked());
    QVERIFY2(linkButton->toolTip().startsWith("Link to: ") && linkButton->toolTip().size() > 9, qPrintable(linkButton->toolTip()));
    QVERIFY(follow->isEnabled());
    QCOMPARE(properties->isEnabled(), link->Kind() == speclink);

    editor.SetMainPageNumber(2);
    TMyyTable* table = FirstBox(w)->findChildren<TMyyTable*>().value(0);
    QVERIFY(table && table->ColumnCount() > 1);
    TKDXbox* cell = table->CellBoxAt(0, 0);
    cell->setFocus();
    editor.SetActiveControl(cell);
    w.RefreshCommandState();
    QAction* deleteColumn = w.Action(CommandId::DeleteColumn);
    for (int guard = 0; deleteColumn->isEnabled() && guard < 50; ++guard) {
      const int before = table->ColumnCount();
      deleteColumn->trigger();
      QTRY_COMPARE(table->ColumnCount(), before - 1);  // the table deletes it once the command is done
      cell = table->CellBoxAt(0, 0);
      editor.SetActiveControl(cell);
      w.RefreshCommandState();
    }
    QCOMPARE(table->ColumnCount(), 1);
    QVERIFY(!deleteColumn->isEnabled());
    w.State().modified = false;
    editor.Modified = false;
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
    QVERIFY(shown(MenuId::Image) && bar(ToolbarId::Image) && !shown(MenuId::Table) && shown(MenuId::Insert));
    QVERIFY(!w.Menu(MenuId::Insert)->menuAction()->isEnabled());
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
