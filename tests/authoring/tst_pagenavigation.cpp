// Moving between pages in the authoring window: the page-number box's rules (deleted slots skipped in
// the direction of travel, red at or above the page count), Page +1 / -1, and the history of the pages
// shown that the window shares with the reading program (a new page goes in after the selected entry).
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/PageNavigationCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/BrowseHistory.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

class TstPageNavigation : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  // Pages 0 to 9; 3, 6 and 7 are deleted slots.
  static void TenPagesWithGaps(TKDXset& doc) {
    for (int i = 0; i < 10; ++i) kdxtest::AddObject(doc, testoHtml);
    for (int i : {3, 6, 7}) doc.GetObject(testoHtml, i)->SetStatus(3);
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void pageNumberBoxRules_data() {
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("red");
    QTest::newRow("a live page") << 4 << 0 << 4 << false;
    QTest::newRow("forward over one deleted slot") << 3 << 2 << 4 << false;
    QTest::newRow("forward over two deleted slots") << 6 << 5 << 8 << false;
    QTest::newRow("backward over two deleted slots") << 7 << 8 << 5 << false;
    QTest::newRow("below zero counts as zero") << -4 << 5 << 0 << false;
    QTest::newRow("at the page count: red, the first free number") << 10 << 2 << 10 << true;
    QTest::newRow("far above: red, the first free number") << 57 << 2 << 10 << true;
  }
  void pageNumberBoxRules() {
    QFETCH(int, typed);
    QFETCH(int, shown);
    QFETCH(int, page);
    QFETCH(bool, red);
    TKDXset doc;
    TenPagesWithGaps(doc);
    const PageBoxTarget t = PageNumberTarget(doc, typed, shown);
    QCOMPARE(t.page, page);
    QCOMPARE(t.beyond, red);
  }

  void pageSteps_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("page");
    QTest::newRow("+1") << 0 << 1 << 1;
    QTest::newRow("+1 over a deleted slot") << 2 << 1 << 4;
    QTest::newRow("+1 over two") << 5 << 1 << 8;
    QTest::newRow("-1 over two") << 8 << -1 << 5;
    QTest::newRow("-1 on page 0 stays") << 0 << -1 << 0;
    QTest::newRow("+1 on the last page: the first free number") << 9 << 1 << 10;
  }
  void pageSteps() {
    QFETCH(int, shown);
    QFETCH(int, step);
    QFETCH(int, page);
    TKDXset doc;
    TenPagesWithGaps(doc);
    QCOMPARE(PageStepTarget(doc, shown, step).page, page);
  }

  // The history both windows keep: a page shown after going back goes in after the selected entry and
  // the later entries stay; showing the selected place again adds nothing, and showing the place of the
  // entry after it selects that entry, as Next would.
  void historyInsertsAfterTheSelectedEntry() {
    BrowseHistory h;
    for (const char* e : {"a", "b", "c"}) QVERIFY(h.Record(e));
    QVERIFY(!h.Record("c"));
    QVERIFY(h.Select(0));
    QVERIFY(h.HasNext() && !h.HasPrevious());
    QVERIFY(h.Record("x"));
    QCOMPARE(h.Items(), (std::vector<std::string>{"a", "x", "b", "c"}));
    QCOMPARE(h.Selected(), 1);
    QVERIFY(!h.Record("b"));
    QCOMPARE(h.Items(), (std::vector<std::string>{"a", "x", "b", "c"}));
    QCOMPARE(h.Selected(), 2);
    QVERIFY(h.Record("x"));  // an entry further away is a new step
    QCOMPARE(h.Items(), (std::vector<std::string>{"a", "x", "b", "x", "c"}));
    QCOMPARE(h.Selected(), 3);
    QVERIFY(!h.Select(5));
  }

  // In the window: the box follows the page shown; typing a number at or above the page count turns it
  // red; Page +1 and the history's Previous and Next move as the user expects.
  void windowBoxAndHistory() {
    ScriptedPrompts prompts;
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXCustomFrameSet* editor = w.Editor();
    TOvSpinEdit* box = w.PageNumberBox();
    QVERIFY(box);
    const int cover = editor->MainPageNumber();
    QCOMPARE(box->Value(), cover);
    const int start = cover == 1 ? 2 : 1;
    editor->SetMainPageNumber(start);
    QCOMPARE(box->Value(), start);
    w.Action(CommandId::PagePlus)->trigger();
    QCOMPARE(editor->MainPageNumber(), start + 1);
    QCOMPARE(box->Value(), start + 1);
    QVERIFY(w.Action(CommandId::HistoryBack)->isEnabled());
    QVERIFY(!w.Action(CommandId::HistoryForward)->isEnabled());
    w.Action(CommandId::HistoryBack)->trigger();
    QCOMPARE(editor->MainPageNumber(), start);
    QVERIFY(w.Action(CommandId::HistoryForward)->isEnabled());
    QCOMPARE(w.HistoryCombo()->count(), static_cast<int>(w.PageHistory()->Items().size()));
    w.Action(CommandId::HistoryForward)->trigger();
    QCOMPARE(editor->MainPageNumber(), start + 1);
    // A number at or above the page count: red.
    const int count = w.Document().ObjectCount(testoHtml);
    box->setText(QString::number(count + 5));
    Q_EMIT box->Return();
    QVERIFY(box->styleSheet().contains("255,0,0"));
    box->setText(QString::number(start));
    Q_EMIT box->Return();
    QVERIFY(!box->styleSheet().contains("255,0,0"));
    QCOMPARE(editor->MainPageNumber(), start);
    // The pages shown stand in the go-to-page menu; an item shows its page again.
    QList<QAction*> pageItems;
    for (QAction* a : w.Menu(MenuId::GoToPage)->actions())
      if (a->property("quickPage").isValid()) pageItems << a;
    QVERIFY(pageItems.size() >= 3);
    const TKDXoggetto* next = w.Document().GetObject(testoHtml, start + 1);
    QAction* item = nullptr;
    for (QAction* a : pageItems)
      if (a->property("quickPage").toInt() == start + 1) item = a;
    QVERIFY(item);
    QCOMPARE(item->text(), QString::fromStdString(next->GetName()) + QString(" (@%1)").arg(start + 1));
    item->trigger();
    QCOMPARE(editor->MainPageNumber(), start + 1);
    QCOMPARE(box->Value(), start + 1);
    w.State().modified = false;
  }

  // Ctrl+= on the last page shows a new page after it and says so; one undo takes it away (back on the
  // last page); the e-book saved and read back holds no page more than before. A step onto the slot the
  // undo deleted makes a new page again instead of showing the deleted one.
  void pageStepPastTheLastPage() {
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/steps.kdx";
    QVERIFY(WriteSampleEbook(book));
    TMainForm w(ParseCommandLine({book}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXCustomFrameSet* editor = w.Editor();
    TKDXset& doc = w.Document();
    const auto livePages = [](TKDXset& d) {
      int n = 0;
      for (int i = 0; i < d.ObjectCount(testoHtml); ++i) n += d.GetObject(testoHtml, i) && !d.GetObject(testoHtml, i)->IsDeleted();
      return n;
    };
    const int last = doc.ObjectCount(testoHtml) - 1;
    const int pages = livePages(doc);
    editor->SetMainPageNumber(last);
    w.State().modified = false;
    const auto ctrlEquals = [&] {
      QApplication::setActiveWindow(&w);
      QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
    };
    ctrlEquals();
    QCOMPARE(editor->MainPageNumber(), last + 1);
    QCOMPARE(livePages(doc), pages + 1);
    QCOMPARE(w.statusBar()->currentMessage(), QString("New page %1 added after the last page (Undo takes it away).").arg(last + 1));
    QVERIFY(w.State().modified);
    w.Action(CommandId::EditUndo)->trigger();
    QCOMPARE(editor->MainPageNumber(), last);
    QCOMPARE(livePages(doc), pages);
    w.Action(CommandId::FileSave)->trigger();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    QCOMPARE(livePages(back), pages);
    ctrlEquals();
    QVERIFY(editor->MainPageNumber() > last);
    QVERIFY(!doc.GetObject(testoHtml, editor->MainPageNumber())->IsDeleted());
    QCOMPARE(livePages(doc), pages + 1);
    w.State().modified = false;
    doc.Modified = false;
  }

  // The go-to-page menu after an open holds the first pages (newest first, never more than 17 items);
  // opening the Hypertext menu names them after their pages as they are now; a new e-book leaves only
  // its cover.
  void quickLinkMenusFollowTheDocument() {
    ScriptedPrompts prompts;
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QMenu* menu = w.Menu(MenuId::GoToPage);
    auto pageItems = [menu] {
      QList<QAction*> out;
      for (QAction* a : menu->actions())
        if (a->property("quickPage").isValid()) out << a;
      return out;
    };
    auto fixedItems = [&] { return menu->actions().size() - pageItems().size() - 1; };
    const int pages = w.Document().ObjectCount(testoHtml);
    const int expected = std::min<int>(std::min(pages, 15), 17 - int(fixedItems()) - 1);
    QVERIFY(expected >= 3);
    QList<int> tags;
    for (QAction* a : pageItems()) tags << a->property("quickPage").toInt();
    QList<int> first;
    for (int i = expected - 1; i >= 0; --i) first << i;
    QCOMPARE(tags, first);
    QVERIFY(menu->actions().size() <= 17);
    QAction* separator = menu->findChild<QAction*>("N37", Qt::FindDirectChildrenOnly);
    QVERIFY(separator && separator->isVisible());

    // Every way the page list opens names a renamed page anew, in one form: its name and its number.
    QAction* item = pageItems()[expected - 2];
    QCOMPARE(item->property("quickPage").toInt(), 1);
    QCOMPARE(item->text(), QString::fromStdString(w.Document().GetObject(testoHtml, 1)->GetName()) + " (@1)");
    TKDXoggetto* renamed = w.Document().GetObject(testoHtml, 1);
    QMenu* hypertext = w.Menu(MenuId::Hypertext);
    auto captionOfPage1 = [](QMenu* shown) {
      for (QAction* a : shown->actions())
        if (a->property("quickPage").isValid() && a->property("quickPage").toInt() == 1) return a->text();
      return QString("(missing)");
    };
    {  // Hypertext > Go to page, opened from the menu bar by the mouse.
      renamed->SetName("Renamed & page");
      QMenuBar* bar = w.menuBar();
      QAction* title = nullptr;
      for (QAction* a : bar->actions())
        if (a->menu() == hypertext) title = a;
      QVERIFY(title);
      const QPoint at = hand::InWindow(bar, bar->actionGeometry(title).center());
      hand::MoveTo(&w, at);
      hand::Press(&w, at);
      hand::Release(&w, at);
      QVERIFY(QTest::qWaitFor([hypertext] { return hypertext->isVisible(); }, 2000));
      const QPoint on = hypertext->actionGeometry(menu->menuAction()).center();
      hand::MoveTo(hypertext, on);
      hand::Press(hypertext, on);
      hand::Release(hypertext, on);
      QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
      QCOMPARE(captionOfPage1(menu), QString("Renamed && page (@1)"));
      QTest::keyClick(menu, Qt::Key_Escape);
      QTest::keyClick(hypertext, Qt::Key_Escape);
      QVERIFY(QTest::qWaitFor([hypertext] { return !hypertext->isVisible(); }, 2000));
    }
    {  // The page-number box's page choice (its right click), without the Hypertext menu opened since.
      renamed->SetName("Renamed again");
      TOvSpinEdit* box = w.PageNumberBox();
      QVERIFY(box && box->isVisible());
      const QPoint at = hand::InWindow(box, box->rect().center());
      hand::MoveTo(&w, at);
      hand::Press(&w, at, Qt::RightButton);
      hand::Release(&w, at, Qt::RightButton);
      QMenu* choice = w.Popup(PopupId::PageChoice);
      QVERIFY(QTest::qWaitFor([choice] { return choice->isVisible(); }, 2000));
      QCOMPARE(captionOfPage1(choice), QString("Renamed again (@1)"));
      QTest::keyClick(choice, Qt::Key_Escape);
    }

    w.State().modified = false;
    w.Document().Modified = false;
    w.Action(CommandId::FileNew)->trigger();
    tags.clear();
    for (QAction* a : pageItems()) tags << a->property("quickPage").toInt();
    QCOMPARE(tags, QList<int>{w.Editor()->MainPageNumber()});
    w.State().modified = false;
  }
};

QTEST_MAIN(TstPageNavigation)
#include "tst_pagenavigation.moc"
