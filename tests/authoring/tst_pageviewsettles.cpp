// The page's view in the authoring window settles after each change of its size. A text that needs the
// side scroll bar at the view's whole width but fits beside it (here a table dragged a little wider than
// its line) keeps one width and shows no bar, where it made the bars come and go for ever, the text laid
// out again and the selected table's handles placed again at each, and the window never came back. And
// whatever the order of the resizes, the view ends as the page shown afresh at that size would.
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

constexpr int kPercentWide = 55, kPercentage = 89;

// The sample e-book and a page of its own (its index in page): lines of text, then a table of one row
// and two columns at the whole width of its line, then a line; with longWord, a line of one italic word
// wider than the window after it.
bool WriteTableBook(const std::string& path, int& page, bool longWord) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = t->Record();
  r.SetU8(93, 1);  // rows
  r.SetU8(94, 2);  // columns
  for (int c = 0; c < 2; ++c) {
    r.SetU8(5 + c, 0);
    r.SetI16(97 + 2 * c, 50);
  }
  r.SetU8(kPercentWide, 1);
  r.SetU8(kPercentage, 100);
  r.SetU8(92, 1);
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "<Z S0 >Line " + std::to_string(i) + " of the page above its table";
  TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
  p->SetFirstStreamText(text + "<Z S0 >" + kdxtest::ObjectMarker(t) + "<Z S0 >Left<T><Z S0 >Right<T>" +
                        "<Z S0 >After the table" +
                        (longWord ? "<Z S0 ><Y y2 >" + std::string(180, 'm') + "<Y >" : std::string()) +
                        std::string(1, '\0'));
  page = p->Index();
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

TMyyTable* PageTable(const TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  return box ? box->findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ClickAt(TMainForm& w, QWidget* on, QPoint at) {
  const QPoint p = hand::InWindow(on, at);
  hand::MoveTo(&w, p);
  hand::Press(&w, p);
  hand::Release(&w, p);
  QCoreApplication::processEvents();
}

// Counts the resizes of the page's view and of its table while it lives. Past a bound the view is in a
// loop: both bars are then shown for good, which ends it, so that the test can end and say so.
struct ResizeCounter : QObject {
  static constexpr int kLoop = 60;
  QPointer<TKDXpage> page;
  QPointer<QWidget> table;
  int view = 0, tableResizes = 0;
  bool looped = false;
  void Watch(TKDXpage* p, QWidget* t) {
    if (page) page->viewport()->removeEventFilter(this);
    if (table) table->removeEventFilter(this);
    page = p;
    table = t;
    if (page) page->viewport()->installEventFilter(this);
    if (table) table->installEventFilter(this);
  }
  void Reset() { view = tableResizes = 0; }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Resize) return false;
    if (o == table) ++tableResizes;
    if (page && o == page->viewport() && ++view > kLoop && !looped) {
      looped = true;
      page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return false;
  }
};

// The view's height with no bottom bar, and the width the side bar takes when it shows.
int WholeHeight(TKDXpage* v) {
  return v->viewport()->height() + (v->horizontalScrollBar()->isVisible() ? v->horizontalScrollBar()->height() : 0);
}
int SideBarExtent(TKDXpage* v) { return v->verticalScrollBar()->sizeHint().width(); }

enum class Route { BorderTableSelected, BorderNothingSelected, PageShownAgain, GrownAfterNarrow, DownThenUp };

// How the view shows its page once settled.
struct ViewState {
  int laidOut = 0, textEnd = 0;
  bool sideBar = false, bottomBar = false;
  bool operator==(const ViewState&) const = default;
};
QString Describe(const ViewState& s) {
  return QString("laid out %1 wide, text ends at %2, side bar %3, bottom bar %4")
      .arg(s.laidOut)
      .arg(s.textEnd)
      .arg(s.sideBar ? "shown" : "hidden")
      .arg(s.bottomBar ? "shown" : "hidden");
}

}  // namespace

class TstPageViewSettles : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  // The table selected by a click into a cell and its right handle dragged to the right (by a hand's
  // breadth of a percent, or by three, so that beside the side bar too it is wider than the view), or a
  // line holding one long italic word; then the window's height is changed a pixel at a time across the
  // heights where the bars come and go: its bottom border dragged up with the table still selected or
  // the selection left for the text, the window shown on another page while it is resized and the
  // table's page shown again at each height, grown to each height after a height where the text is far
  // taller than the view, swept down and up again. At each height the view settles within a few resizes
  // and stays put; the text is laid out at the view's width, or beside the side bar while that bar is
  // hidden, and never wider than the view without the bottom bar; the selected table's handles stand
  // around it; and the view shows what the page shown afresh at that height shows.
  void viewSettlesAtEveryHeight_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("widened");  // percent the table is dragged wider (0: not selected, not dragged)
    QTest::addColumn<bool>("longWord");
    QTest::addColumn<bool>("keptBeside");  // some height lays the text out beside a hidden side bar
    QTest::newRow("border dragged, table selected") << int(Route::BorderTableSelected) << 1 << false << true;
    QTest::newRow("border dragged, nothing selected") << int(Route::BorderNothingSelected) << 1 << false << true;
    QTest::newRow("page shown again at each height") << int(Route::PageShownAgain) << 1 << false << true;
    QTest::newRow("grown after a narrow layout") << int(Route::GrownAfterNarrow) << 3 << false << false;
    QTest::newRow("grown after a narrow layout, table in its line") << int(Route::GrownAfterNarrow) << 1 << false << true;
    QTest::newRow("swept down then up") << int(Route::DownThenUp) << 3 << false << false;
    QTest::newRow("long word, swept down then up") << int(Route::DownThenUp) << 0 << true << false;
  }
  void viewSettlesAtEveryHeight() {
    QFETCH(int, route);
    QFETCH(int, widened);
    QFETCH(bool, longWord);
    QFETCH(bool, keptBeside);
    const Route r = Route(route);
    const std::string book = home_.path().toStdString() + "/settles.kdx";
    int page = -1;
    QVERIFY(WriteTableBook(book, page, longWord));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    w->resize(1000, 900);
    w->Editor()->SetMainPageNumber(page);
    QCoreApplication::processEvents();
    TMyyTable* t = PageTable(*w);
    QVERIFY(t);
    FirstBox(*w)->Page()->ensureWidgetVisible(t, 20, 20);
    QCoreApplication::processEvents();

    if (widened > 0) {
      // Selected by a click into its first cell, the table's right handle taken to the right.
      ClickAt(*w, t, t->CellRect(0, 0).topLeft() + QPoint(4, 6));
      QVERIFY2(t->IsSelected(), "the table is not selected");
      TDragBorder* h = t->Group()->Handle(hkRight);
      QVERIFY2(h && h->isVisible(), "no right handle");
      const QPoint from = hand::InWindow(h, QPoint(h->width() / 2, h->height() / 2));
      QCOMPARE(hand::UnderPointer(w.get(), from), static_cast<QWidget*>(h));
      hand::Drag(w.get(), from, from + QPoint(widened * t->width() / 100 + 1, 0), 4);
      QCoreApplication::processEvents();
      t = PageTable(*w);
      QVERIFY(t);
      QVERIFY2(t->Model()->Record().U8(kPercentage) > 100 + widened - 1,
               qPrintable(QString("the table is %1 % of its line").arg(t->Model()->Record().U8(kPercentage))));
      if (r == Route::BorderNothingSelected) ClickAt(*w, FirstBox(*w), QPoint(6, 6));
      if (r != Route::PageShownAgain) QCOMPARE(t->IsSelected(), r != Route::BorderNothingSelected);
    }

    // The window's heights that give the view a whole height from well above the text's end to below it.
    TKDXpage* view = FirstBox(*w)->Page();
    const int textEnd = FirstBox(*w)->TextEnd();
    const int barExtent = SideBarExtent(view);
    QVERIFY(barExtent > 0 && barExtent < 40);
    const int offset = w->height() - WholeHeight(view);
    ResizeCounter counter;
    int keptBesideSeen = 0;
    // Resizes the window to a view of that whole height (with the page shown afresh at it, or not), waits
    // until the view settles and answers what it shows.
    auto showAt = [&](int whole, bool afresh, ViewState& shown) {
      const QString at = QString("at a view %1 px high (text ends at %2)").arg(whole).arg(textEnd);
      if (afresh) {
        w->Run(CommandId::PageMinus);
        QCoreApplication::processEvents();
      }
      counter.Reset();
      counter.Watch(FirstBox(*w)->Page(), PageTable(*w));
      w->resize(w->width(), whole + offset);
      for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
      if (afresh) {
        counter.Watch(nullptr, nullptr);
        w->Run(CommandId::PagePlus);
        counter.Watch(FirstBox(*w)->Page(), PageTable(*w));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
      }
      QVERIFY2(!counter.looped, qPrintable("the view resized itself without end " + at));
      QVERIFY2(counter.view <= 6, qPrintable(QString("%1 resizes of the view ").arg(counter.view) + at));
      // Settled: another round of events resizes nothing.
      counter.Reset();
      QCoreApplication::processEvents();
      QVERIFY2(counter.view == 0 && counter.tableResizes == 0, qPrintable("the view did not settle " + at));

      view = FirstBox(*w)->Page();
      TKDXbox* box = FirstBox(*w);
      t = PageTable(*w);
      QVERIFY(view && box && t);
      shown = {box->Layout().width, box->TextEnd(), view->verticalScrollBar()->isVisible(),
               view->horizontalScrollBar()->isVisible()};
      if (shown.laidOut != view->viewport()->width()) {
        QVERIFY2(!shown.sideBar && shown.laidOut == view->viewport()->width() - SideBarExtent(view),
                 qPrintable(QString("laid out at %1 in a view %2 wide ").arg(shown.laidOut).arg(view->viewport()->width()) + at));
        ++keptBesideSeen;
      }
      QVERIFY2(box->width() <= view->viewport()->width() || shown.bottomBar,
               qPrintable("the text runs under the side bar " + at));
      if (t->IsSelected()) {
        TDragBorder* right = t->Group()->Handle(hkRight);
        QVERIFY(right && right->isVisible());
        QCOMPARE(right->geometry(), HandleRect(hkRight, t->geometry().translated(t->Group()->HostOffset())));
      }
    };

    std::vector<int> heights;
    for (int whole = textEnd + 2 * barExtent; whole >= textEnd - 4; --whole) heights.push_back(whole);
    std::vector<std::pair<int, ViewState>> seen;
    ViewState shown;
    if (r == Route::DownThenUp) heights.insert(heights.end(), heights.rbegin() + 1, heights.rend());
    for (const int whole : heights) {
      // Far taller than the view first: laid out beside the side bar, which shows.
      if (r == Route::GrownAfterNarrow) {
        showAt(textEnd / 2, false, shown);
        if (QTest::currentTestFailed()) return;
        QVERIFY(shown.sideBar);
      }
      showAt(whole, r == Route::PageShownAgain, shown);
      if (QTest::currentTestFailed()) return;
      seen.emplace_back(whole, shown);
    }
    // The heights walked through the one where the text fits only beside the bar.
    if (keptBeside) QVERIFY2(keptBesideSeen > 0, "no height where the text fits the view only beside the side bar");
    if (r == Route::PageShownAgain) return;

    // The page shown afresh at each height shows the same.
    std::map<int, ViewState> afresh;
    for (const auto& [whole, was] : seen) {
      if (!afresh.count(whole)) {
        showAt(whole, true, afresh[whole]);
        if (QTest::currentTestFailed()) return;
      }
      QVERIFY2(was == afresh[whole], qPrintable(QString("at a view %1 px high: %2; shown afresh: %3")
                                                    .arg(whole)
                                                    .arg(Describe(was), Describe(afresh[whole]))));
    }
  }
};

QTEST_MAIN(TstPageViewSettles)
#include "tst_pageviewsettles.moc"
