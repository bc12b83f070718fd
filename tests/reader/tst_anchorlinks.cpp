// A link to an anchor on another page shows the page at its anchor, in both programs and by every way a
// page is shown: a long page whose anchor lies below its first screen, reached by a special link in the
// same window, by the link editor's link to a page and anchor, in a separate window, in a frame, again by
// Previous then Next and by choosing it in the address history, shows the anchor's line and the words
// after it, with the scroll bar where the view is. A link to the anchor from the top of the same page is
// a step in the address history like any other.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/DialogPackages.h"
#include "dialogs/search/TFcerca.h"
#include "views/lists/TKDXListView.h"
#include "dialogs/frames/TFFloat.h"
#include "dialogs/pages/TFscegliPag.h"
#include "dialogs/viewer/TFdemo.h"
#include "dialogs/viewer/TFseparato.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/spelling/TOvSpellerDialog.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

constexpr int32_t kAnchor = 0;
constexpr int kLong = 1, kFramed = 2, kLinks = 3, kShort = 4;

// The ways the long page is reached. The first four follow a link of the cover (or, for the frame, of
// the framed page's top frame); the next two follow the first link, step back to the cover and come
// to the page again; the next steps back to it in the separate window after that window's cover. The
// next comes to the page's top by the cover's link without an anchor, follows the page's own link down
// to its anchor, steps back to the top and forward to the anchor again. The last follows the cover's own
// link down to the cover's anchor as the first step of all, steps back, follows it again, steps back and
// forward.
enum Route {
  ThisWindow,
  CurrentWindow,
  SeparateWindow,
  Frame,
  BackThenForward,
  HistoryList,
  SeparateWindowBack,
  SamePage,
  SamePageFirst,
  SamePageAnchorTab
};
const char* const kRouteNames[] = {"link, this window",         "special link, current window", "separate window",
                                   "frame",                     "back then forward",            "history list",
                                   "separate window, previous", "same page, back then forward", "same page as the first step",
                                   "same page, a special link to an anchor of the page shown"};
// The links after the routes': the cover's to the long page's top, the long page's to its own anchor,
// the cover's to its own anchor (kCoverAnchor, below the cover's first screen).
constexpr int kToTop = 5, kDown = 6, kCoverDown = 7;
constexpr int32_t kCoverAnchor = 1;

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
TKDXoggetto* AddJump(TKDXset& doc, uint8_t window, const std::string& windowName = {}, int page = kLong,
                     int32_t anchor = kAnchor) {
  TKDXoggetto* o = kdxtest::AddObject(doc, speclink);
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
  r.subType = SpecialLinkRecord::Jump;
  r.targetWindow = window;
  r.windowName = windowName;
  r.appearAs = 0;  // the page alone
  r.target = MakeObjectNumber(testoHtml, page);
  r.anchor = anchor;
  r.WriteTo(o->Record());
  return o;
}

}  // namespace

class TstAnchorLinks : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string book_;
  // The special links by route: this window, current window and separate window on the cover, the
  // frame's on the page its top frame shows; the fifth, at the long page's end, leads to the short page;
  // then the cover's link to the long page's top and the long page's own link down to its anchor.
  ObjectNumber links_[8] = {};

  // Whether the page view shows the long page's "END" (or the text given) inside its viewport, with the
  // bar where the view is.
  static void CheckEndInView(TKDXpage* page, const std::string& text = "END") {
    QVERIFY(page && page->Box());
    TKDXbox* box = page->Box();
    const int32_t end = ParagraphWith(*box, text);
    QVERIFY(end > 0);
    const auto column = static_cast<int32_t>(box->Paragraph(end)->Text().find(text));
    const TKDXtextPos at = box->MeasurePos(ParaChar{end, column});
    const QPoint inView = box->mapTo(page->viewport(), QPoint(at.x, at.y));
    QVERIFY2(page->viewport()->rect().contains(inView) && page->viewport()->rect().contains(inView + QPoint(0, at.lineHeight - 1)),
             qPrintable(QString::fromStdString(text) + QString(" at %1,%2 in a view of %3 high; bar at %4 of %5")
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
    TKDXoggetto* down = AddJump(doc, SpecialLinkRecord::ReplaceCurrent);
    links_[kDown] = down->Number();
    std::string longPage = "<Z S0 >" + kdxtest::ObjectMarker(down) + "Down to the end";
    for (int i = 1; i <= 60; ++i) longPage += "<Z S0 >Line " + std::to_string(i);
    TKDXoggetto* away = AddJump(doc, SpecialLinkRecord::CurrentWindow, "", kShort, -1);
    links_[4] = away->Number();
    longPage += "<Z S0 >" + kdxtest::ObjectMarker(anchor) + "END<Z S0 >after the end Zqxvw<Z S0 >" + kdxtest::ObjectMarker(away) +
                "To the short page<%>";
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
    TKDXoggetto* toTop = AddJump(doc, SpecialLinkRecord::CurrentWindow, "", kLong, -1);
    links_[kToTop] = toTop->Number();
    cover += "<Z S0 >" + kdxtest::ObjectMarker(toTop) + "Go to the long page<%>";
    TKDXoggetto* coverDown = AddJump(doc, SpecialLinkRecord::ReplaceCurrent, "", 0, kCoverAnchor);
    links_[kCoverDown] = coverDown->Number();
    TKDXoggetto* coverAnchor = kdxtest::AddObject(doc, shortObj);
    coverAnchor->Record().SetU8(4, 14);
    coverAnchor->Record().SetI32(5, kCoverAnchor);
    cover += "<Z S0 >" + kdxtest::ObjectMarker(coverDown) + "Down to the cover's end<%>";
    // The special link the dialog's "Anchor" tab makes: an anchor of the page it is on, no target.
    TKDXoggetto* inPage = AddJump(doc, SpecialLinkRecord::AnchorInPage, "", 0, kCoverAnchor);
    SpecialLinkRecord inPageRecord = SpecialLinkRecord::ReadFrom(inPage->Record());
    inPageRecord.target = -1;
    inPageRecord.WriteTo(inPage->Record());
    cover += "<Z S0 >" + kdxtest::ObjectMarker(inPage) + "Down by an anchor of this page<%>";
    for (int i = 1; i <= 50; ++i) cover += "<Z S0 >Cover line " + std::to_string(i);
    cover += "<Z S0 >" + kdxtest::ObjectMarker(coverAnchor) + "COVER END";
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
    for (int route = ThisWindow; route <= SamePageAnchorTab; ++route)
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
    if (route == SamePageFirst || route == SamePageAnchorTab) {
      const std::string linkText = route == SamePageFirst ? "Down to the cover" : "Down by an anchor";
      // The history's entries, the one selected in the address box and the arrows after each step.
      const std::string cover = "zettar://" + book_ + "|0", atEnd = cover + "#a" + std::to_string(kCoverAnchor);
      auto check = [&](int selected, bool atAnchor) {
        QCOMPARE(v->MainPageNumber(), 0);
        if (atAnchor) CheckEndInView(ShownPage(v), "COVER END");
        else QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
        QCOMPARE(w.HistoryItems(), (std::vector<std::string>{cover, atEnd}));
        QCOMPARE(w.HistoryCombo()->count(), 2);
        QCOMPARE(w.HistoryCombo()->currentIndex(), selected);
        QCOMPARE(w.HistoryStep(-1)->isEnabled(), selected == 1);
        QCOMPARE(w.HistoryStep(1)->isEnabled(), selected == 0);
      };
      // A click on the cover's link as a hand gives it, the page shown from its top.
      auto click = [&] {
        TKDXbox* box = ShownPage(v)->Box();
        const int32_t line = ParagraphWith(*box, linkText);
        QVERIFY(line >= 0);
        QVERIFY(ShownPage(v)->verticalScrollBar()->value() == 0);
        const TKDXtextPos at = box->MeasurePos(ParaChar{line, 3});
        const QPoint p = hand::InWindow(box, QPoint(at.x + 1, at.y + at.lineHeight / 2));
        hand::Press(w.Window(), p);
        hand::Release(w.Window(), p);
        Settle();
      };
      QCOMPARE(w.HistoryItems(), std::vector<std::string>{cover});
      QVERIFY(!w.HistoryStep(-1)->isEnabled() && !w.HistoryStep(1)->isEnabled());
      // The cover's own link down to its anchor, before any other step: Previous comes alive.
      click();
      check(1, true);
      if (QTest::currentTestFailed()) return;
      w.HistoryStep(-1)->trigger();
      Settle();
      check(0, false);
      if (QTest::currentTestFailed()) return;
      // The same link again: the entry after the selected one is the place reached, not a second entry.
      click();
      check(1, true);
      if (QTest::currentTestFailed()) return;
      w.HistoryStep(-1)->trigger();
      Settle();
      check(0, false);
      if (QTest::currentTestFailed()) return;
      w.HistoryStep(1)->trigger();
      Settle();
      check(1, true);
      return;
    }
    if (route == SamePage) {
      const std::string cover = "zettar://" + book_ + "|0", top = "zettar://" + book_ + "|1", atEnd = top + "#a0";
      follow(kToTop, mainBox());
      QCOMPARE(v->MainPageNumber(), kLong);
      QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
      QCOMPARE(w.HistoryItems(), (std::vector<std::string>{cover, top}));
      // The page's own link, followed in the page shown, takes it down to the anchor: a new entry.
      follow(kDown, mainBox());
      QCOMPARE(v->MainPageNumber(), kLong);
      CheckEndInView(ShownPage(v));
      QCOMPARE(w.HistoryItems(), (std::vector<std::string>{cover, top, atEnd}));
      QCOMPARE(w.HistoryCombo()->currentIndex(), 2);
      // Back: the same page from its top, as it was before the link.
      QAction* back = w.HistoryStep(-1);
      QVERIFY(back && back->isEnabled());
      back->trigger();
      Settle();
      QCOMPARE(v->MainPageNumber(), kLong);
      QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
      QCOMPARE(w.HistoryCombo()->currentIndex(), 1);
      // Forward: the anchor again; moving in the history records nothing.
      QAction* forward = w.HistoryStep(1);
      QVERIFY(forward && forward->isEnabled());
      forward->trigger();
      Settle();
      QCOMPARE(v->MainPageNumber(), kLong);
      CheckEndInView(ShownPage(v));
      QCOMPARE(w.HistoryCombo()->currentIndex(), 2);
      QCOMPARE(w.HistoryItems(), (std::vector<std::string>{cover, top, atEnd}));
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
  // A word found by a search on another page is shown with that page: the long page's "after" lies below
  // its first screen, and every way the search window shows a page and selects its find puts the word
  // inside the view, selected.
  void theFoundWordIsInView_data() {
    QTest::addColumn<bool>("author");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("route");
    for (const char* route : {"In the Ebook", "F4", "result list"})
      for (int program : {0, 1, 2})
        QTest::addRow("%s, %s", program == 0 ? "authoring, preview" : program == 1 ? "authoring, editing" : "reading", route)
            << (program < 2) << (program != 1) << QString(route);
    // The hypertext spell check selects the misspelt word while its box asks what to do with it.
    QTest::addRow("authoring, editing, hypertext spell check") << true << false << QString("spell check");
  }
  void theFoundWordIsInView() {
    QFETCH(bool, author);
    QFETCH(bool, preview);
    QFETCH(QString, route);
    ScriptedPrompts prompts;
    ProgramWindow w(author, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    TKDXCustomFrameSet* v = w.Viewer();
    if (author && preview) w.authoring->Action(CommandId::ReadOnly)->trigger();
    Settle();
    QCOMPARE(v->MainPageNumber(), 0);
    // The found word's page, selection and place, as it shows.
    auto checkFound = [&](const std::string& word) {
      QCOMPARE(v->MainPageNumber(), kLong);
      TKDXpage* page = ShownPage(v);
      QVERIFY(page && page->Box());
      TKDXbox* box = page->Box();
      QVERIFY(box->SelExists);
      QCOMPARE(box->GetSelStart().paragraph, ParagraphWith(*box, "after the end"));
      const auto column = static_cast<int32_t>(box->Paragraph(box->GetSelStart().paragraph)->Text().find(word));
      QCOMPARE(box->GetSelStart().character, column);
      QCOMPARE(box->GetSelEnd().character, column + 5);
      CheckEndInView(page, word);
    };
    if (route == "spell check") {
      if (FindDictionary(1033).aff.empty()) QSKIP("no English dictionary installed");
      QTRY_VERIFY_WITH_TIMEOUT(w.authoring->SpellChecker().Loaded(), 30000);
      // Looked at once the box has been up a few turns, then cancelled.
      int ticks = 0;
      bool looked = false;
      QTimer watch;
      watch.setInterval(20);
      connect(&watch, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TOvSpellerDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || looked || ++ticks < 5) return;
        looked = true;
        checkFound("Zqxvw");
        d->CancelButton->click();
      });
      watch.start();
      QApplication::setActiveWindow(w.Window());
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.Window();
      QTest::keyClick(focus, Qt::Key_F7, Qt::ControlModifier);
      QTRY_VERIFY_WITH_TIMEOUT(looked, 20000);
      watch.stop();
      return;
    }
    // Search... from the window's menu.
    if (author) {
      w.authoring->Action(CommandId::Search)->trigger();
    } else {
      QAction* search = nullptr;
      for (QAction* m : w.reading->menuBar()->actions())
        if (m->menu())
          for (QAction* a : m->menu()->actions())
            if (a->text() == "Searc&h...") search = a;
      QVERIFY(search);
      search->trigger();
    }
    TFcerca* form = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TFcerca*>(t); f && f->isVisible()) form = f;
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto button = [&](const QString& caption) -> QPushButton* {
      for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == caption && b->isVisible()) return b;
      return nullptr;
    };
    form->Edit2()->setFocus();
    QTest::keyClicks(form->Edit2()->lineEdit(), "after");
    if (route == "In the Ebook") {
      QPushButton* b = button("In the Ebook  F4");
      QVERIFY(b);
      QTest::mouseClick(b, Qt::LeftButton);
    } else if (route == "F4") {
      QApplication::setActiveWindow(w.Window());
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.Window();
      QTest::keyClick(focus, Qt::Key_F4);
    } else {
      QPushButton* b = button("All pages that meet criteria");
      QVERIFY(b);
      QTest::mouseClick(b, Qt::LeftButton);
      TKDXListView* list = form->CriterionPages();
      QTRY_COMPARE(list->topLevelItemCount(), 1);
      const QRect item = list->visualItemRect(list->topLevelItem(0));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
    Settle();
    checkFound("after");
    delete form;
  }
  // Back returns to the long page at its anchor in the windows that keep a list of the pages left: the
  // page chooser (the frame set's own list), the demo player, the independent frame's dialog and the
  // separate window. The long page is reached by the cover's link to its anchor and left by its own link
  // to the short page; or, on the same page, reached at its top and taken down by its own link to the
  // anchor, when Back shows its top again (and the separate window's Next the anchor). The same-page link
  // is also the window's first step, from the long page the window opened on; there the window's arrows
  // (where they can be grey) and the separate window's list follow each step, and the link followed
  // again after Back adds no second entry.
  void backReturnsToTheAnchor_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("samePage");
    QTest::addColumn<bool>("firstStep");
    for (int steps : {0, 1, 2})
      for (const char* window : {"page chooser", "demo", "independent frame", "separate window"})
        QTest::addRow("%s%s", window, steps == 0 ? "" : steps == 1 ? ", same page" : ", same page as the first step")
            << QString(window) << (steps > 0) << (steps == 2);
  }
  void backReturnsToTheAnchor() {
    QFETCH(QString, window);
    QFETCH(bool, samePage);
    QFETCH(bool, firstStep);
    const int start = firstStep ? kLong : 0;
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Authoring);
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book_));
    std::unique_ptr<QWidget> dialog;
    TKDXCustomFrameSet* v = nullptr;
    std::function<void()> back, forward;
    // The arrows' enabled state (Previous, Next), for the windows whose arrows can be grey.
    std::function<std::pair<bool, bool>()> arrows;
    std::function<std::vector<std::string>()> entries;
    if (window == "page chooser") {
      auto* d = new TFscegliPag(doc, start);
      dialog.reset(d);
      v = &d->Preview();
      QPushButton* b = nullptr;
      for (QPushButton* p : d->findChildren<QPushButton*>())
        if (p->text() == "Back") b = p;
      QVERIFY(b);
      back = [b] { QTest::mouseClick(b, Qt::LeftButton); };
    } else if (window == "demo") {
      auto* d = new TFdemo;
      dialog.reset(d);
      QVERIFY(d->LoadDocument(book_));
      v = d->Preview();
      QAction* b = nullptr;
      for (QAction* a : d->ToolbarFile()->actions())
        if (a->text() == "Back") b = a;
      QVERIFY(b);
      back = [b] { b->trigger(); };
    } else if (window == "independent frame") {
      auto* d = new TFFloat;
      dialog.reset(d);
      d->SetDocument(&doc, kShort);
      d->SetPage(start);
      v = d->InsiemeCornici1;
      back = [d] { QTest::mouseClick(d->SpeedButton1, Qt::LeftButton); };
      arrows = [d] { return std::pair{d->SpeedButton1->isEnabled(), false}; };
    } else {
      auto* d = new TFseparato;
      dialog.reset(d);
      QVERIFY(d->ShowLink(doc.GetObject(testoHtml, start), -1, 0, TFseparato::NamedWindow));
      v = d->Viewer();
      arrows = [d] {
        std::pair<bool, bool> on{false, false};
        for (QAction* a : d->ToolBar()->actions()) {
          if (a->text() == "&Previous") on.first = a->isEnabled();
          if (a->text() == "&Next") on.second = a->isEnabled();
        }
        return on;
      };
      entries = [d] { return std::vector<std::string>(d->History().begin(), d->History().end()); };
      // Previous and Next by their keys.
      back = [d] {
        d->activateWindow();
        QTest::keyClick(d, Qt::Key_Left, Qt::AltModifier);
      };
      forward = [d] {
        d->activateWindow();
        QTest::keyClick(d, Qt::Key_Right, Qt::AltModifier);
      };
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    Settle();
    if (v->MainPageNumber() != start) v->SetMainPageNumber(start);
    Settle();
    TKDXset* shown = v->LinkedKDXset();
    auto follow = [&](int link) {
      TKDXpage* page = ShownPage(v);
      QVERIFY(page && page->Box());
      v->PostLinkActivation(page->Box(), shown->ObjectByNumber(links_[link]));
      Settle();
    };
    if (firstStep) {
      const std::string top = "zettar://" + book_ + "|1", atEnd = top + "#a0";
      // The place shown, the arrows and (separate window) the list after each step.
      auto check = [&](bool atAnchor, bool previous, bool next, const std::vector<std::string>& list) {
        QCOMPARE(v->MainPageNumber(), kLong);
        if (atAnchor) CheckEndInView(ShownPage(v));
        else QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
        if (arrows) QCOMPARE(arrows(), (std::pair{previous, forward ? next : false}));
        if (entries) QCOMPARE(entries(), list);
      };
      check(false, false, false, {top});
      if (QTest::currentTestFailed()) return;
      follow(kDown);
      check(true, true, false, {top, atEnd});
      if (QTest::currentTestFailed()) return;
      back();
      Settle();
      check(false, false, true, {top, atEnd});
      if (QTest::currentTestFailed()) return;
      follow(kDown);
      check(true, true, false, {top, atEnd});
      if (QTest::currentTestFailed()) return;
      back();
      Settle();
      check(false, false, true, {top, atEnd});
      if (QTest::currentTestFailed() || !forward) return;
      forward();
      Settle();
      check(true, true, false, {top, atEnd});
      return;
    }
    if (samePage) {
      follow(kToTop);
      QCOMPARE(v->MainPageNumber(), kLong);
      QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
      follow(kDown);
      QCOMPARE(v->MainPageNumber(), kLong);
      CheckEndInView(ShownPage(v));
      back();
      Settle();
      QCOMPARE(v->MainPageNumber(), kLong);
      QCOMPARE(ShownPage(v)->verticalScrollBar()->value(), 0);
      if (forward) {
        forward();
        Settle();
        QCOMPARE(v->MainPageNumber(), kLong);
        CheckEndInView(ShownPage(v));
      }
      // One step further back: the cover.
      if (forward) back();
      back();
      Settle();
      QCOMPARE(v->MainPageNumber(), 0);
      return;
    }
    follow(CurrentWindow);
    QCOMPARE(v->MainPageNumber(), kLong);
    CheckEndInView(ShownPage(v));
    follow(4);
    QCOMPARE(v->MainPageNumber(), kShort);
    back();
    Settle();
    QCOMPARE(v->MainPageNumber(), kLong);
    CheckEndInView(ShownPage(v));
  }
};

QTEST_MAIN(TstAnchorLinks)
#include "tst_anchorlinks.moc"
