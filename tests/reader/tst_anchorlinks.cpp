// A link to an anchor on another page shows the page at its anchor, in both programs and by every way a
// page is shown: a long page whose anchor lies below its first screen, reached by a special link in the
// same window, by the link editor's link to a page and anchor, in a separate window, in a frame, again by
// Previous then Next and by choosing it in the address history, shows the anchor's line and the words
// after it, with the scroll bar where the view is.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/DialogPackages.h"
#include "dialogs/viewer/TFseparato.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/TextBoxLayer.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

constexpr int32_t kAnchor = 0;
constexpr int kLong = 1, kFramed = 2, kLinks = 3, kShort = 4;

// The ways the long page is reached. The first four follow a link of the cover (or, for the frame, of
// the framed page's top frame); the next two follow the first link, step back to the cover and come
// to the page again; the last steps back to it in the separate window after that window's cover.
enum Route { ThisWindow, CurrentWindow, SeparateWindow, Frame, BackThenForward, HistoryList, SeparateWindowBack };
const char* const kRouteNames[] = {"link, this window", "special link, current window", "separate window", "frame",
                                   "back then forward", "history list",                 "separate window, previous"};

struct ProgramWindow {
  std::unique_ptr<vellum::TMainForm> authoring;
  std::unique_ptr<reader::TMainForm> reading;

  ProgramWindow(bool author, const std::string& book) {
    if (author) {
      SetProgramProfile(ProgramProfile::Authoring);
      const StartRequest request = ParseCommandLine({book});
      AuthoringStartup(request);
      authoring = std::make_unique<vellum::TMainForm>(request);
      authoring->resize(800, 600);
      authoring->show();
    } else {
      SetProgramProfile(ProgramProfile::Reading);
      reading = std::make_unique<reader::TMainForm>(reader::ParseReadingCommandLine({book}), "/nowhere");
      reading->resize(800, 600);
      reading->show();
    }
  }
  ~ProgramWindow() {
    for (TFseparato* s : TFseparato::All()) delete s;
    if (authoring) authoring->State().modified = false;
  }
  QMainWindow* Window() const { return authoring ? static_cast<QMainWindow*>(authoring.get()) : reading.get(); }
  TKDXCustomFrameSet* Viewer() const {
    return authoring ? static_cast<TKDXCustomFrameSet*>(authoring->Editor()) : reading->Editor();
  }
  QComboBox* HistoryCombo() const { return authoring ? authoring->HistoryCombo() : reading->HistoryCombo(); }
  const std::vector<std::string>& HistoryItems() const {
    return authoring ? authoring->PageHistory()->Items() : reading->History().Items();
  }
  // Previous (step -1) or Next (+1) from the window's menu.
  QAction* HistoryStep(int step) const {
    if (authoring) return authoring->Action(step < 0 ? CommandId::HistoryBack : CommandId::HistoryForward);
    const QString caption = step < 0 ? "P&revious page" : "&Next page";
    for (QAction* m : reading->menuBar()->actions())
      if (m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text() == caption) return a;
    return nullptr;
  }
};

// The page view showing the viewer's main page.
TKDXpage* ShownPage(TKDXCustomFrameSet* v) {
  const auto views = v->FrameList();
  if (views.empty()) return nullptr;
  auto* box = dynamic_cast<TKDXbox*>(views.front()->MainBox());
  return box ? box->Page() : nullptr;
}

// The page view of the viewer's frame that shows the page of that index.
TKDXpage* FrameShowing(TKDXCustomFrameSet* v, int page) {
  for (FramePageView* view : v->FrameList())
    if (view->PageObject() && view->PageObject()->Index() == page)
      if (auto* box = dynamic_cast<TKDXbox*>(view->MainBox())) return box->Page();
  return nullptr;
}

// The paragraph holding text in the page's box, or -1.
int32_t ParagraphWith(const TKDXbox& box, const std::string& text) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (box.Paragraph(i)->Text().find(text) != std::string::npos) return i;
  return -1;
}

// A special link of the document that jumps to the long page's anchor in the window (or frame) given.
TKDXoggetto* AddJump(TKDXset& doc, uint8_t window, const std::string& windowName = {}) {
  TKDXoggetto* o = kdxtest::AddObject(doc, speclink);
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
  r.subType = SpecialLinkRecord::Jump;
  r.targetWindow = window;
  r.windowName = windowName;
  r.appearAs = 0;  // the page alone
  r.target = MakeObjectNumber(testoHtml, kLong);
  r.anchor = kAnchor;
  r.WriteTo(o->Record());
  return o;
}

}  // namespace

class TstAnchorLinks : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string book_;
  // The special links by route: this window, current window and separate window on the cover, the
  // frame's on the page its top frame shows.
  ObjectNumber links_[4] = {};

  // Whether the page view shows the long page's "END" inside its viewport, with the bar where the view is.
  static void CheckEndInView(TKDXpage* page) {
    QVERIFY(page && page->Box());
    TKDXbox* box = page->Box();
    const int32_t end = ParagraphWith(*box, "END");
    QVERIFY(end > 0);
    const TKDXtextPos at = box->MeasurePos(ParaChar{end, 1});
    const QPoint inView = box->mapTo(page->viewport(), QPoint(at.x, at.y));
    QVERIFY2(page->viewport()->rect().contains(inView) && page->viewport()->rect().contains(inView + QPoint(0, at.lineHeight - 1)),
             qPrintable(QString("END at %1,%2 in a view of %3 high; bar at %4 of %5")
                            .arg(inView.x())
                            .arg(inView.y())
                            .arg(page->viewport()->height())
                            .arg(page->verticalScrollBar()->value())
                            .arg(page->verticalScrollBar()->maximum())));
    QCOMPARE(-box->y(), page->verticalScrollBar()->value());
  }

  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(20);
    }
  }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    RegistryStore::ResetAll();
    RegisterTextBoxLayer();
    RegisterDialogPackages();
    book_ = dir_.path().toStdString() + "/anchors.kdx";
    TKDXset doc;
    doc.NewDocument();
    while (doc.ObjectCount(testoHtml) <= kShort) kdxtest::AddObject(doc, testoHtml);
    TKDXoggetto* anchor = kdxtest::AddObject(doc, shortObj);
    anchor->Record().SetU8(4, 14);
    anchor->Record().SetI32(5, kAnchor);
    std::string longPage;
    for (int i = 1; i <= 60; ++i) longPage += "<Z S0 >Line " + std::to_string(i);
    longPage += "<Z S0 >" + kdxtest::ObjectMarker(anchor) + "END<Z S0 >after the end";
    doc.GetObject(testoHtml, kLong)->SetFirstStreamText(longPage + '\0');
    doc.GetObject(testoHtml, kLong)->SetName("Long");
    std::string cover;
    const std::pair<uint8_t, const char*> coverLinks[] = {{SpecialLinkRecord::ReplaceCurrent, ""},
                                                          {SpecialLinkRecord::CurrentWindow, ""},
                                                          {SpecialLinkRecord::NamedWindow, "Side"}};
    for (size_t i = 0; i < 3; ++i) {
      TKDXoggetto* o = AddJump(doc, coverLinks[i].first, coverLinks[i].second);
      links_[i] = o->Number();
      cover += "<Z S0 >" + kdxtest::ObjectMarker(o) + "Go to the end<%>";
    }
    doc.GetObject(testoHtml, 0)->SetFirstStreamText(cover + '\0');
    // The framed page: a top frame "Links" showing the page with the link into the frame "Show" below.
    TKDXoggetto* toFrame = AddJump(doc, SpecialLinkRecord::NamedWindow, "Show");
    links_[Frame] = toFrame->Number();
    doc.GetObject(testoHtml, kLinks)->SetFirstStreamText("<Z S0 >" + kdxtest::ObjectMarker(toFrame) + "Show the end below<%>" + '\0');
    doc.GetObject(testoHtml, kShort)->SetFirstStreamText(std::string("<Z S0 >A short page") + '\0');
    TKDXoggetto* map = kdxtest::AddObject(doc, mappaFrame);
    TMemoryStream recs;
    TFrameRecord root = kdxtest::FrameRec(7, -1, "Pag2", skColFirst, kFramed, szPercent, 100);
    root.SetDivided(true);
    for (const TFrameRecord& r : {root, kdxtest::FrameRec(8, 7, "Links", skRowFirst, kLinks, szPercent, 20),
                                  kdxtest::FrameRec(9, 7, "Show", skRowRest, kShort, szRest, 100)})
      recs.WriteBuffer(r.Data(), kFrameRecordSize);
    map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
    map->Record().SetI32(89, kFrameRecordSize);
    doc.GetObject(testoHtml, kFramed)->Record().SetI32(81, map->Index());
    QVERIFY(doc.SaveToFile(book_));
  }

  void theLinkShowsTheAnchor_data() {
    QTest::addColumn<bool>("author");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<int>("route");
    for (int route = ThisWindow; route <= SeparateWindowBack; ++route)
      for (int program : {0, 1, 2}) {
        // The editing program follows links only in its own window, and keeps no second window.
        if (program == 1 && route != ThisWindow && route != CurrentWindow) continue;
        QTest::addRow("%s, %s", program == 0 ? "authoring, preview" : program == 1 ? "authoring, editing" : "reading",
                      kRouteNames[route])
            << (program < 2) << (program != 1) << route;
      }
  }
  void theLinkShowsTheAnchor() {
    QFETCH(bool, author);
    QFETCH(bool, preview);
    QFETCH(int, route);
    ScriptedPrompts prompts;
    ProgramWindow w(author, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    TKDXCustomFrameSet* v = w.Viewer();
    if (author && preview) w.authoring->Action(CommandId::ReadOnly)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(v->MainPageNumber(), 0);
    TKDXset* doc = v->LinkedKDXset();
    auto follow = [&](int link, QObject* source) {
      v->PostLinkActivation(source, doc->ObjectByNumber(links_[link]));
      Settle();
    };
    auto mainBox = [&]() -> QObject* {
      const auto views = v->FrameList();
      return views.empty() ? nullptr : views.front()->MainBox();
    };

    if (route == Frame) {
      v->SetMainPageNumber(kFramed);
      Settle();
      TKDXpage* links = FrameShowing(v, kLinks);
      QVERIFY(links && FrameShowing(v, kShort));
      follow(Frame, links->Box());
      QCOMPARE(v->MainPageNumber(), kFramed);
      CheckEndInView(FrameShowing(v, kLong));
      return;
    }
    if (route == SeparateWindow || route == SeparateWindowBack) {
      follow(SeparateWindow, mainBox());
      QCOMPARE(v->MainPageNumber(), 0);
      QCOMPARE(TFseparato::All().size(), size_t(1));
      TFseparato* side = TFseparato::All().front();
      QVERIFY(QTest::qWaitForWindowExposed(side));
      Settle();
      QCOMPARE(side->Viewer()->MainPageNumber(), kLong);
      if (route == SeparateWindowBack) {
        // The window's Cover, then Previous by its key.
        QAction* cover = nullptr;
        for (QAction* a : side->ToolBar()->actions())
          if (a->text() == "&Cover") cover = a;
        QVERIFY(cover);
        cover->trigger();
        Settle();
        QCOMPARE(side->Viewer()->MainPageNumber(), 0);
        QCOMPARE(side->History().size(), size_t(2));
        side->activateWindow();
        QTest::keyClick(side, Qt::Key_Left, Qt::AltModifier);
        Settle();
        QCOMPARE(side->Viewer()->MainPageNumber(), kLong);
      }
      CheckEndInView(ShownPage(side->Viewer()));
      return;
    }
    follow(route == CurrentWindow ? CurrentWindow : ThisWindow, mainBox());
    QCOMPARE(v->MainPageNumber(), kLong);
    if (route == BackThenForward || route == HistoryList) {
      // Back on the cover, shown from its top (its entry carries no anchor), then the long page again.
      QAction* back = w.HistoryStep(-1);
      QVERIFY(back && back->isEnabled());
      back->trigger();
      Settle();
      QCOMPARE(v->MainPageNumber(), 0);
      QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
      if (route == BackThenForward) {
        QAction* forward = w.HistoryStep(1);
        QVERIFY(forward && forward->isEnabled());
        forward->trigger();
      } else {
        // The long page's entry, chosen in the address box's list by the keys. It names the anchor after
        // the page; the cover's names none, as entries did before anchors were kept.
        QComboBox* combo = w.HistoryCombo();
        QCOMPARE(combo->count(), 2);
        QCOMPARE(w.HistoryItems(), (std::vector<std::string>{"zettar://" + book_ + "|0", "zettar://" + book_ + "|1#a0"}));
        QCOMPARE(combo->itemText(1), author ? QString::fromStdString("zettar://" + book_ + "|1#a0") : QString("Long (page 1, anchor 0)"));
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
      }
      Settle();
      QCOMPARE(v->MainPageNumber(), kLong);
      QCOMPARE(w.HistoryItems().size(), size_t(2));  // moving in the history records nothing
    }
    CheckEndInView(ShownPage(v));
    if (route == HistoryList && !author) {
      // The address as the history names it, typed into the reading program's address box.
      w.HistoryStep(-1)->trigger();
      Settle();
      QCOMPARE(v->MainPageNumber(), 0);
      QLineEdit* edit = w.HistoryCombo()->lineEdit();
      QVERIFY(edit);
      QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, QString::fromStdString("zettar://" + book_ + "|1#a0"));
      QTest::keyClick(edit, Qt::Key_Return);
      Settle();
      QCOMPARE(v->MainPageNumber(), kLong);
      CheckEndInView(ShownPage(v));
    }
  }
};

QTEST_MAIN(TstAnchorLinks)
#include "tst_anchorlinks.moc"
