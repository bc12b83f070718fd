// The text caret: placing, drawing by its box, the one shared blink timer, and stopping when the box loses the focus.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

#include "common/system/ProgramProfile.h"
#include "textbox/controls/TDragCustomControl.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXcursor.h"

using namespace vellum;

namespace {

// The least box a caret needs: it paints white, then its caret, and records what it is asked to scroll.
class CaretBox : public TDragCustomControl, public CaretHost {
 public:
  // The caret gets the box both as its parent and as its CaretHost, so the raw pointer lives as
  // long as the box; deleting a box destroys its caret too, which oneTimerServesEveryCaret relies
  // on.
  explicit CaretBox(QWidget* parent) : TDragCustomControl(parent), caret(new TKDXcursor(this)) {}
  TKDXcursor* caret;
  TKDXparag* first = nullptr;
  std::vector<QRect> scrolled;
  // ScrollPageToCaret derives its band from this height, so the expected rectangles in its data
  // rows change if 300 does.
  int clientHeight = 300;

  TKDXparag* CaretFirstParagraph() override { return first; }
  void ScrollBoxRectIntoView(const QRect& r) override { scrolled.push_back(r); }
  int32_t PageClientHeight() const override { return clientHeight; }

 protected:
  // The white fill has to come before the caret: the bar inverts what is already painted, so white
  // underneath is what makes it come out black in the pixel checks.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    caret->PaintInBox(p);
  }
};

// Leaves the paragraph pointer unset, so a test that sees one in a stored position knows the caret
// looked it up. A lineHeight of -1 makes a position that counts as not placed.
TKDXtextPos Placed(int32_t paragraph, int32_t ch, int32_t x, int32_t y, int32_t lineHeight) {
  TKDXtextPos p;
  p.paragraphIndex = paragraph;
  p.charIndex = ch;
  p.x = x;
  p.y = y;
  p.lineHeight = lineHeight;
  return p;
}

}  // namespace

// Tests call BlinkTimer() themselves to make a tick, so no test waits for the 500 ms interval.
// Each gets a fresh page and box, but the blink timer belongs to the application and carries over
// from one test to the next.
class TestCaret : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QWidget> page_;
  CaretBox* box_ = nullptr;
  QLineEdit* elsewhere_ = nullptr;

 private Q_SLOTS:
  // Runs first: no caret has made the shared timer yet.
  void readingProgramHasNoTimerAndDrawsNothing() {
    // The profile is global, so it is set back to Authoring at the end for the tests that expect a
    // timer. Qt Test runs slots in declaration order; moved below a test that starts a caret, the
    // null timer check would fail.
    SetProgramProfile(ProgramProfile::Reading);
    box_->setFocus();
    QVERIFY(box_->hasFocus());
    TKDXtextPos p = Placed(0, 0, 10, 10, 16);
    box_->caret->StorePos(p);
    box_->caret->SetBlinking(true);
    QVERIFY(box_->caret->Blinking());
    QCOMPARE(TKDXcursor::SharedBlinkTimer(), nullptr);
    box_->caret->BlinkTimer();
    QVERIFY(!box_->caret->Shown());
    box_->caret->Invert();
    QVERIFY(!box_->caret->Shown());
    SetProgramProfile(ProgramProfile::Authoring);
  }

  // Qt Test calls this before every test and every data row. Waiting for the window to become
  // active matters because hasFocus() is true only in an active window, and nearly all drawing
  // here depends on focus.
  void init() {
    page_ = std::make_unique<QWidget>();
    page_->resize(400, 300);
    box_ = new CaretBox(page_.get());
    box_->SetBounds(20, 20, 300, 200);
    elsewhere_ = new QLineEdit(page_.get());
    elsewhere_->setGeometry(20, 250, 100, 24);
    page_->show();
    page_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
  }
  // Deleting the page deletes its child widgets with it, so box_ and elsewhere_ are valid only
  // until here; the next init() assigns them again.
  void cleanup() { page_.reset(); }

  void newCaretIsHiddenAndNotPlaced() {
    TKDXcursor* c = box_->caret;
    QVERIFY(c->isHidden());
    QCOMPARE(c->CaretRect().width(), 1);
    QCOMPARE(c->Position().lineHeight, -1);
    QVERIFY(!c->Blinking() && !c->Shown());
    // Seeded with -5 so that the zeros checked below must have been written by GetParaChar.
    int32_t para = -5, ch = -5;
    c->GetParaChar(para, ch);
    QCOMPARE(para, 0);
    QCOMPARE(ch, 0);
  }

  void blinksWhileTheBoxHasTheFocusAndStopsWhenItLosesIt() {
    TKDXcursor* c = box_->caret;
    box_->setFocus();
    TKDXtextPos p = Placed(0, 4, 40, 30, 18);
    c->StorePos(p);
    c->SetBlinking(true);
    QTimer* timer = TKDXcursor::SharedBlinkTimer();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 500);
    QVERIFY(timer->isActive());
    QCOMPARE(TKDXcursor::BoundCaret(), c);
    // Owned by the application rather than by a caret or box, so the timer outlives whichever
    // caret first asked for it.
    QCOMPARE(timer->parent(), QCoreApplication::instance());
    // Left and top come from the position, the height from lineHeight 18, and the width is 3 once
    // placed, against 1 for a new caret.
    QCOMPARE(c->CaretRect(), QRect(40, 30, 3, 18));
    QVERIFY(c->Shown());  // switched on, it shows at once
    c->BlinkTimer();
    QVERIFY(!c->Shown());
    c->BlinkTimer();
    QVERIFY(c->Shown());

    // A menu or dialog taking the focus stops the caret; the blink never takes the focus back.
    elsewhere_->setFocus();
    QVERIFY(elsewhere_->hasFocus());
    QVERIFY(!c->Blinking());
    QVERIFY(!timer->isActive());
    QVERIFY(!c->Shown());
    c->BlinkTimer();
    QVERIFY(elsewhere_->hasFocus());
    QVERIFY(!c->Shown());
  }

  void aTickInAnUnfocusedBoxStopsInsteadOfTakingTheFocus() {
    TKDXcursor* c = box_->caret;
    elsewhere_->setFocus();
    TKDXtextPos p = Placed(0, 0, 5, 5, 16);
    c->StorePos(p);
    c->SetBlinking(true);  // switched on without the focus: running, but nothing drawn
    QVERIFY(TKDXcursor::SharedBlinkTimer()->isActive());
    QVERIFY(!c->Shown());
    c->BlinkTimer();
    QVERIFY(elsewhere_->hasFocus());
    QVERIFY(!c->Blinking());
    QVERIFY(!TKDXcursor::SharedBlinkTimer()->isActive());
  }

  void oneTimerServesEveryCaret() {
    auto* second = new CaretBox(page_.get());
    second->SetBounds(20, 20, 300, 100);
    second->show();
    TKDXcursor* a = box_->caret;
    TKDXcursor* b = second->caret;
    TKDXtextPos p = Placed(0, 0, 10, 10, 16);
    box_->setFocus();
    a->StorePos(p);
    a->SetBlinking(true);
    QTimer* timer = TKDXcursor::SharedBlinkTimer();
    QVERIFY(a->Shown());

    // Switching the other caret on binds the same timer to it; the first caret's bar goes.
    b->StorePos(p);
    b->SetBlinking(true);
    QCOMPARE(TKDXcursor::SharedBlinkTimer(), timer);
    QCOMPARE(TKDXcursor::BoundCaret(), b);
    QVERIFY(!a->Shown());
    a->Invert();  // not bound: draws nothing
    QVERIFY(!a->Shown());

    // The first box losing the focus stops its caret, which is not bound: the timer runs on.
    second->setFocus();
    QVERIFY(!a->Blinking());
    QVERIFY(timer->isActive());
    // Switched on while its box had no focus, this caret had drawn nothing; setting a position now
    // that the box is focused brings the bar up.
    b->SetPos(p);
    QVERIFY(b->Shown());
    // Deleting a child removes it from its parent's list, so cleanup() does not delete it a second
    // time.
    delete box_;
    box_ = nullptr;
    QVERIFY(timer->isActive());
    QCOMPARE(TKDXcursor::BoundCaret(), b);

    // Destroying the bound caret stops the timer and unbinds it.
    delete second;
    QCOMPARE(TKDXcursor::BoundCaret(), nullptr);
    QVERIFY(!timer->isActive());
  }

  void movingStoresAndDrawsOnlyInAFocusedEditableBox_data() {
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("focused, editable") << true << false << false << true;
    QTest::newRow("unfocused") << false << false << false << false;
    QTest::newRow("read-only") << true << true << false << false;
    QTest::newRow("inactive") << true << false << true << false;
  }
  void movingStoresAndDrawsOnlyInAFocusedEditableBox() {
    QFETCH(bool, focused);
    QFETCH(bool, readOnly);
    QFETCH(bool, inactive);
    QFETCH(bool, drawn);
    TKDXcursor* c = box_->caret;
    box_->setFocus();
    TKDXtextPos start = Placed(0, 0, 10, 10, 16);
    c->StorePos(start);
    c->SetBlinking(true);
    QVERIFY(c->Shown());
    // Blinking is switched on again so that the missing focus alone explains why nothing is drawn
    // in this row, not a stopped caret.
    if (!focused) {
      // Focus lost for a moment stops the caret; switched on again without the focus, it stays undrawn.
      elsewhere_->setFocus();
      c->SetBlinking(true);
    }
    box_->SetReadOnly(readOnly);
    box_->SetInactive(inactive);
    // Drops whatever the setup recorded, so the count below belongs to MoveTo alone.
    box_->scrolled.clear();
    TKDXtextPos to = Placed(1, 7, 80, 40, 20);
    c->MoveTo(to, true);
    QCOMPARE(c->Position().paragraphIndex, 1);
    QCOMPARE(c->Position().charIndex, 7);
    QCOMPARE(c->CaretRect(), QRect(80, 40, 3, 20));
    QCOMPARE(c->Shown(), drawn);
    QCOMPARE(box_->scrolled.size(), size_t(drawn ? 1 : 0));
    // A failed size comparison returns from the test, so element 0 exists whenever this line runs.
    if (drawn) QCOMPARE(box_->scrolled[0], QRect(80, 40, 3, 20));
  }

  void unplacedCaretIsNeverDrawnNorScrolled() {
    TKDXcursor* c = box_->caret;
    box_->setFocus();
    TKDXtextPos placed = Placed(0, 0, 10, 10, 16);
    c->StorePos(placed);
    c->SetBlinking(true);
    QVERIFY(c->Shown());
    box_->scrolled.clear();
    TKDXtextPos unplaced = Placed(0, 3, 60, 60, -1);
    c->MoveTo(unplaced, true);
    QVERIFY(!c->Shown());  // the old bar went
    // A tick toggles the bar, so one hidden result could be chance; several in a row show that an
    // unplaced caret stays undrawn in both phases.
    for (int i = 0; i < 3; ++i) {
      c->BlinkTimer();
      QVERIFY(!c->Shown());
    }
    c->KeepInView();
    c->ScrollPageToCaret();
    QVERIFY(box_->scrolled.empty());
  }

  void negativeIndexesBecomeTheStartOfTheBox() {
    TKDXcursor* c = box_->caret;
    // Declared before the paragraph that is given its address, so it is destroyed after it.
    ParagraphBox layout;
    TKDXparag first(&layout);
    box_->first = &first;
    TKDXtextPos p = Placed(-1, -4, 0, 0, 16);
    c->MoveToVisible(p);
    QCOMPARE(p.paragraphIndex, 0);  // in place
    QCOMPARE(p.charIndex, 0);
    QCOMPARE(p.paragraph, box_->first);
    QCOMPARE(c->Position().paragraph, box_->first);
    // Only the stored copy is corrected: -2 stays in the caller's position while the caret holds
    // 0. MoveToVisible above wrote its corrections back into p.
    TKDXtextPos copy = Placed(-2, 5, 0, 0, 16);
    c->SetPos(copy);
    QCOMPARE(copy.paragraphIndex, -2);  // from a copy: the caller's position is left alone
    QCOMPARE(c->Position().paragraphIndex, 0);
  }

  void keepInViewFollowsForThreeMoreTicks() {
    TKDXcursor* c = box_->caret;
    box_->setFocus();
    TKDXtextPos p = Placed(0, 0, 30, 120, 16);
    c->StorePos(p);
    c->SetBlinking(true);
    box_->scrolled.clear();
    c->KeepInView();
    QCOMPARE(box_->scrolled.size(), size_t(1));
    for (size_t tick = 1; tick <= 4; ++tick) {
      c->BlinkTimer();
      // KeepInView scrolls once at once, then each tick adds one: sizes 2, 3 and 4 after ticks 1
      // to 3. The fourth tick leaves it at 4, showing that the following has run out.
      QCOMPARE(box_->scrolled.size(), size_t(1 + std::min<size_t>(tick, 3)));
    }
    QCOMPARE(box_->scrolled.back(), QRect(30, 120, 3, 16));
    // Starts the following again so that switching off has ticks left to clear.
    c->KeepInView();
    c->SetBlinking(false);
    QCOMPARE(c->KeepInViewTicks(), 0);
  }

  void scrollPageToCaretShowsItNearTheTop_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<QRect>("band");
    // The band starts 25 above the caret but not below 0, and its height is 300 less the gap
    // between band top and caret. Here 10 - 25 is cut to 0, the gap is 10 and the height 290.
    QTest::newRow("near the start") << 10 << QRect(5, 0, 3, 290);
    // Nothing is cut here: the top is 400 - 25 = 375, the gap 25 and the height 300 - 25 = 275.
    QTest::newRow("further down") << 400 << QRect(5, 375, 3, 275);
  }
  void scrollPageToCaretShowsItNearTheTop() {
    QFETCH(int, y);
    QFETCH(QRect, band);
    TKDXtextPos p = Placed(0, 0, 5, y, 16);
    box_->caret->StorePos(p);
    box_->caret->ScrollPageToCaret();
    QCOMPARE(box_->scrolled.size(), size_t(1));
    QCOMPARE(box_->scrolled[0], band);
  }

  void theBoxPaintsTheBarInverted() {
    TKDXcursor* c = box_->caret;
    box_->setFocus();
    TKDXtextPos p = Placed(0, 0, 50, 30, 20);
    c->StorePos(p);
    c->SetBlinking(true);
    QImage shot = box_->grab().toImage();
    // Kept for looking at by eye; no check reads it back, and each run overwrites it in the
    // working directory.
    shot.save(QDir::current().filePath("vellum-caret.png"));
    // The bar at x 50, y 30, 3 wide and 20 high covers columns 50 to 52 and rows 30 to 49. The
    // white checks at 49, 53, 29 and 50 are the pixels just outside each edge.
    for (int x = 50; x < 53; ++x) QCOMPARE(shot.pixel(x, 40), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(49, 40), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(53, 40), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(51, 29), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(51, 50), qRgb(255, 255, 255));
    c->BlinkTimer();
    QCOMPARE(box_->grab().toImage().pixel(51, 40), qRgb(255, 255, 255));
  }
};

// Supplies a main() with a QApplication, which widgets need. Because the Q_OBJECT class is defined
// in a .cpp, its moc output has to be included after it.
QTEST_MAIN(TestCaret)
#include "tst_caret.moc"
