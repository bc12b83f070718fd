// Frames holding the editing page view: pages of a two-frame layout load with their text boxes, typed
// text is stored when the page is left, and a clicked link follows to its page and back returns.
#include <QtTest>

#include "document/TFrameRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/FramePagesBook.h"
#include "textbox/TKDXcursor.h"
#include "textbox/TKDXpage.h"
#include "common/system/ProgramProfile.h"
#include "views/frames/PageFrameView.h"

using namespace vellum;
using kdxtest::Book;
using kdxtest::PointOfChar;
using kdxtest::TextOf;
using kdxtest::Viewer;

class TstFramePages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { SetProgramProfile(ProgramProfile::Authoring); }

  // Both frames of the layout hold editing page views with text boxes showing their own pages.
  void framesHoldEditingPageViews() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.HasFrames());
    const auto views = v.fs.FrameList();
    QCOMPARE(views.size(), size_t(2));
    for (FramePageView* view : views) QVERIFY(dynamic_cast<PageFrameView*>(view));
    QVERIFY(v.Box(0) && v.Box(1));
    QCOMPARE(TextOf(*v.Box(0)), std::string("See there now"));
    QCOMPARE(TextOf(*v.Box(1)), std::string("Main text"));
    QCOMPARE(views[1]->PageObject(), book.doc.GetObject(testoHtml, 2));
    QTest::qWait(20);
    // Both boxes are on screen inside their frames, one above the other.
    const QImage img = v.fs.grab().toImage();
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(img.save(qEnvironmentVariable("VELLUM_SHOT")));
    const QPoint top = v.Box(0)->mapTo(&v.fs, QPoint(0, 0)), main = v.Box(1)->mapTo(&v.fs, QPoint(0, 0));
    QVERIFY(v.Box(0)->isVisible() && v.Box(1)->isVisible());
    QVERIFY(top.y() < main.y());
    QVERIFY(main.y() < v.fs.height());
    // Text is painted in each box: the first character's cell differs from the box's background.
    for (TKDXbox* box : {v.Box(0), v.Box(1)}) {
      const QImage b = box->grab().toImage();
      const QPoint p = PointOfChar(*box, 0);
      bool ink = false;
      for (int dx = -3; dx <= 3 && !ink; ++dx)
        for (int dy = -3; dy <= 3 && !ink; ++dy) ink = b.pixelColor(p + QPoint(dx, dy)) != b.pixelColor(b.width() - 2, b.height() - 2);
      QVERIFY(ink);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Typing into a frame's box and leaving the page stores the text into the page's markup when the
  // frame set saves on exit; otherwise the page stays as it was.
  void typedTextIsStoredOnLeavingThePage_data() {
    QTest::addColumn<bool>("saveOnExit");
    QTest::newRow("saves") << true;
    QTest::newRow("discards") << false;
  }
  void typedTextIsStoredOnLeavingThePage() {
    QFETCH(bool, saveOnExit);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetSaveOnExit(saveOnExit);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(1);
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, PointOfChar(*box, 0));
    QTest::keyClicks(box, "Typed ");
    QCOMPARE(TextOf(*box), std::string("Typed Main text"));
    v.fs.SetMainPageNumber(3);
    QCOMPARE(v.fs.MainPageNumber(), 3);
    QCOMPARE(book.Markup(2).find("Typed Main text") != std::string::npos, saveOnExit);
    QVERIFY(book.Markup(2).find("Main text") != std::string::npos);
    // Shown again, the page has what was stored.
    v.fs.SetMainPageNumber(0);
    QCOMPARE(TextOf(*v.Box(1)), std::string(saveOnExit ? "Typed Main text" : "Main text"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Storing the shown pages without leaving them (as saving does) writes what was typed, and editing
  // goes on in a fresh copy at the same place: what is typed afterwards is stored when the page is left
  // (it was lost before: the view kept editing the copy the document had taken over).
  void pagesStoredWithoutLeavingKeepEditing() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetSaveOnExit(true);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(1);
    QTest::mouseClick(box, Qt::LeftButton, {}, PointOfChar(*box, 0));
    QTest::keyClicks(box, "Typed ");
    v.fs.StoreShownPages();
    QVERIFY(book.Markup(2).find("Typed Main text") != std::string::npos);
    QVERIFY(v.fs.HasFrames());
    const auto views = v.fs.FrameList();
    QCOMPARE(views[1]->PageObject(), book.doc.GetObject(testoHtml, 2));
    QVERIFY(views[1]->EditCopy() && views[1]->EditCopy() != book.doc.GetObject(testoHtml, 2));
    box = v.Box(1);
    QCOMPARE(TextOf(*box), std::string("Typed Main text"));
    QCOMPARE(box->CaretParaChar(), (ParaChar{0, 6}));
    QTest::mouseClick(box, Qt::LeftButton, {}, PointOfChar(*box, 6));
    QTest::keyClicks(box, "More ");
    // The document's page is untouched until the page is stored again.
    QVERIFY(book.Markup(2).find("More") == std::string::npos);
    v.fs.SetMainPageNumber(3);
    QVERIFY(book.Markup(2).find("Typed More Main text") != std::string::npos);
    // The layout is still the page's.
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(TextOf(*v.Box(1)), std::string("Typed More Main text"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A click on a linked word follows the link when the frame set is read-only or Ctrl is held; a plain
  // click while editing places the caret. Back returns to the page with the frames.
  void clickedLinkFollowsAndBackReturns_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("follows");
    QTest::newRow("read-only click") << true << false << true;
    QTest::newRow("editing ctrl+click") << false << true << true;
    QTest::newRow("editing click") << false << false << false;
  }
  void clickedLinkFollowsAndBackReturns() {
    QFETCH(bool, readOnly);
    QFETCH(bool, ctrl);
    QFETCH(bool, follows);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetReadOnly(readOnly);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(0);
    QVERIFY(box);
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // "See there now": 'h' of the linked word, then the unlinked 'S'.
    QTest::mouseClick(box, Qt::LeftButton, mods, PointOfChar(*box, 0));
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QTest::mouseClick(box, Qt::LeftButton, mods, PointOfChar(*box, 5));
    QCoreApplication::processEvents();
    if (!follows) {
      QCOMPARE(v.fs.MainPageNumber(), 0);
      QCOMPARE(box->CaretPos().charIndex, 5);
      return;
    }
    QCOMPARE(v.fs.MainPageNumber(), 3);
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(TextOf(*v.Box(0)), std::string("Target"));
    QCOMPARE(v.fs.History(), (std::vector<int>{0}));
    QCOMPARE(v.fs.GoBack(), 0);
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(TextOf(*v.Box(0)), std::string("See there now"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Dragging a bar out divides the frame and dragging a splitter flat removes one again; the caret stops
  // blinking while a bar is dragged, and the page being edited keeps the focus throughout. Removing the
  // frame that has the focus gives it to the page that stays.
  void dividingAndRemovingKeepTheFocus() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v.fs));
    v.fs.SetMainPageNumber(3);
    TKDXbox* box = v.Box(0);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTimer* blink = TKDXcursor::SharedBlinkTimer();
    QVERIFY(blink && blink->isActive());
    TKDXFrame* root = v.fs.RootFrame();
    root->TopBar()->BeginSplit();
    QVERIFY(!blink->isActive());
    root->TopBar()->MoveSplit(0, 100);
    root->TopBar()->EndSplit();
    QVERIFY(v.fs.HasFrames());
    QVERIFY(blink->isActive());
    QCOMPARE(v.Box(1), box);  // the page goes on in the rest frame
    QVERIFY(box->hasFocus());

    auto dragFlat = [&](TKDXFrame* f) {
      TKDXSplit* bar = f->OwnSplitter();
      bar->BeginSplit();
      bar->MoveSplit(0, -f->height() + 2);
      bar->EndSplit();
      QCoreApplication::processEvents();
    };
    dragFlat(root->Children().front());
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(v.Box(0), box);
    QVERIFY(box->hasFocus());

    root->SplitFrame(0, 100);
    TKDXbox* added = v.Box(0);
    QVERIFY(added && added != box);
    added->setFocus();
    v.fs.SetActiveControl(added);
    QTRY_VERIFY(added->hasFocus());
    dragFlat(root->Children().front());
    QVERIFY(!v.fs.HasFrames());
    QVERIFY(box->hasFocus());
    QCOMPARE(v.fs.ActiveControl(), box);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The reading program's frames have no border around their pages and its frame changes leave the
  // frame set unmodified.
  void readingProgramFrameDefaults() {
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Reading);
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(3);
    TKDXFrame* root = v.fs.RootFrame();
    QVERIFY(!root->Record().Border());
    v.fs.Modified = false;
    root->TopBar()->BeginSplit();
    root->TopBar()->MoveSplit(0, 100);
    root->TopBar()->EndSplit();
    QVERIFY(v.fs.HasFrames());
    QVERIFY(!v.fs.Modified);
    for (const TKDXFrame* f : root->Children()) QVERIFY(!f->Record().Border());
    SetProgramProfile(ProgramProfile::Authoring);
    Viewer w(book.doc);
    w.fs.SetMainPageNumber(2);
    QVERIFY(w.fs.RootFrame()->Record().Border());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstFramePages)
#include "tst_framepages.moc"
