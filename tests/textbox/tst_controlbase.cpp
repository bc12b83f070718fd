// Page-object control base: handle geometry, selection look, moving and sizing by the mouse, locks, focus.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QPainter>
#include <QtTest>
#include <memory>
#include <vector>

#include "common/system/ProgramFlags.h"
#include "textbox/controls/DragOverlay.h"
#include "textbox/FrameSetLink.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/controls/TDragCustomControl.h"
#include "textbox/controls/TOutlLabel.h"
#include "support/HandMouse.h"

using namespace vellum;

namespace {

// A page object that paints itself and remembers its move notifications.
class TestObject : public TDragCustomControl {
 public:
  // With frameSetTarget false the object still shows handles but reports nothing to the frame set.
  explicit TestObject(QWidget* parent, bool frameSetTarget = true) : TDragCustomControl(parent), target_(frameSetTarget) {}
  int moveStarts = 0, moveStops = 0;
  bool movingSeenAtStart = false;
  int minimumWidth = 0;  // like a page box, which is never narrower than 20 pixels
  // Keeps the value ObjectMoving had during the notification, because the flag is down again by
  // the time a test can look.
  void MoveStart() override {
    ++moveStarts;
    movingSeenAtStart = ObjectMoving;
  }
  void MoveStop() override { ++moveStops; }
  // A width below the minimum is raised while the left edge stays where it was asked for. With the
  // default minimum of 0 a negative width becomes 0. This override hides the QRect overload, which
  // the using line makes visible again.
  void SetBounds(int l, int t, int w, int h) override { TDragCustomControl::SetBounds(l, t, std::max(w, minimumWidth), h); }
  using TDragCustomControl::SetBounds;

 protected:
  bool HasFrameSetTarget() const override { return target_; }
  // One flat colour, so the pixel tests can tell the object from the white page and from its
  // handles.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xB0, 0xD0, 0xF0)); }

 private:
  bool target_;
};

// A see-through control whose opacity the test chooses.
class SeeThrough : public TOvTransCustomControl {
 public:
  SeeThrough(QWidget* parent, bool opaque) : TOvTransCustomControl(parent), opaque_(opaque) {}
  bool IsOpaque() const override { return opaque_; }

 private:
  bool opaque_;
};

// One report to the frame set: start is true for an edit start and false for a stop.
struct FrameSetCall {
  bool start;
  QWidget* control;
};

// Keeps the reports in the order they came, so a test can check order and number as well as the
// control.
class RecordingFrameSet : public FrameSetLink {
 public:
  std::vector<FrameSetCall> calls;
  void DoEditStart(QWidget* c) override { calls.push_back({true, c}); }
  void DoEditStop(QWidget* c) override { calls.push_back({false, c}); }
};

// QRect::right() and bottom() give 219 and 140 here, while the handles and strips go by the edges
// 220 and 141, which are x + width and y + height.
const QRect kObjectRect(100, 60, 120, 81);

}  // namespace

class TestControlBase : public QObject {
  Q_OBJECT

 private:
  // Parent of the test objects, and so their owner: resetting it in cleanup deletes them too.
  std::unique_ptr<QWidget> page_;
  RecordingFrameSet frameSet_;
  // Counts how often the lookup was asked, which shows whether a found frame set is kept.
  int resolverCalls_ = 0;

  // The page owns the object, so tests do not delete it. show() is needed because a child added to
  // a page that is already visible stays hidden until told otherwise.
  TestObject* MakeObject(bool frameSetTarget = true) {
    auto* o = new TestObject(page_.get(), frameSetTarget);
    o->SetBounds(kObjectRect);
    o->show();
    return o;
  }
  // Widgets given to deleteLater go away when the event loop runs, which does not happen inside a
  // test function. This carries out the waiting deletions at once.
  static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

 private Q_SLOTS:
  // Runs before each test function and each data row, so a row starts with a new page, an empty
  // report list and a counter at 0.
  void init() {
    page_ = std::make_unique<QWidget>();
    page_->resize(400, 300);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    page_->setPalette(white);
    // Without this the page need not paint its own white background, and the pixel tests rely on
    // it.
    page_->setAutoFillBackground(true);
    frameSet_.calls.clear();
    resolverCalls_ = 0;
    QWidget* pageWidget = page_.get();
    // Answers for the page alone. An object inside another object gets nothing for its holder and
    // has to go on up through the parents.
    SetFrameSetResolver([this, pageWidget](QWidget* c) -> FrameSetLink* {
      ++resolverCalls_;
      return c == pageWidget ? &frameSet_ : nullptr;
    });
    page_->show();
    page_->activateWindow();
    // Widgets get the keyboard focus just in an active window, so the focus tests would fail by
    // chance without this wait.
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
  }
  void cleanup() {
    page_.reset();
    Settle();
    // The lookup refers to this test object and to a page that is gone by now, so it must not stay
    // registered.
    SetFrameSetResolver(nullptr);
    // ObjectMoving is shared by the whole program; a move that did not end here would change the
    // outcome of the next test.
    QVERIFY(!ObjectMoving);
  }

  // ---- pure arithmetic

  void handleRects_data() {
    QTest::addColumn<QRect>("object");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("handle");
    QTest::addColumn<int>("cursor");
    const QRect r(100, 60, 120, 81);  // right 220, bottom 141; (81 - 8) / 2 = 36
    // A handle is 8 by 8 and centred on its corner or on the middle of its edge: 100 - 4 = 96 and
    // 60 - 4 = 56 here. For the top handle x is 100 + (120 - 8) / 2 = 156.
    QTest::newRow("top-left") << r << 1 << QRect(96, 56, 8, 8) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << r << 2 << QRect(216, 56, 8, 8) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << r << 3 << QRect(96, 137, 8, 8) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << r << 4 << QRect(216, 137, 8, 8) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top") << r << 5 << QRect(156, 56, 8, 8) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << r << 6 << QRect(156, 137, 8, 8) << int(Qt::SizeVerCursor);
    QTest::newRow("left") << r << 7 << QRect(96, 96, 8, 8) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << r << 8 << QRect(216, 96, 8, 8) << int(Qt::SizeHorCursor);
    // Narrower than a handle: (5 - 8) / 2 truncates toward zero to -1.
    QTest::newRow("top of a thin object") << QRect(10, 10, 5, 5) << 5 << QRect(9, 6, 8, 8) << int(Qt::SizeVerCursor);
    QTest::newRow("left of a thin object") << QRect(10, 10, 5, 5) << 7 << QRect(6, 9, 8, 8) << int(Qt::SizeHorCursor);
    // A kind outside the eight handles gives an empty rectangle and the ordinary arrow.
    QTest::newRow("kind 0") << r << 0 << QRect() << int(Qt::ArrowCursor);
  }
  void handleRects() {
    QFETCH(QRect, object);
    QFETCH(int, kind);
    QFETCH(QRect, handle);
    QFETCH(int, cursor);
    QCOMPARE(HandleRect(uint8_t(kind), object), handle);
    QCOMPARE(int(HandleCursor(uint8_t(kind))), cursor);
  }

  // The strips are one pixel thick and lie just outside the object: the top one at y = 59, the
  // bottom one at y = 141. They are as long as the object's side, so the four outer corner pixels
  // stay free.
  void outlineStrips_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QRect>("strip");
    QTest::newRow("top") << 1 << QRect(100, 59, 120, 1);
    QTest::newRow("bottom") << 2 << QRect(100, 141, 120, 1);
    QTest::newRow("left") << 3 << QRect(99, 60, 1, 81);
    QTest::newRow("right") << 4 << QRect(220, 60, 1, 81);
    QTest::newRow("none") << 0 << QRect();
  }
  void outlineStrips() {
    QFETCH(int, side);
    QFETCH(QRect, strip);
    QCOMPARE(OutlineStripRect(uint8_t(side), kObjectRect), strip);
  }

  void resizedRects_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QRect>("result");
    const QRect r(100, 60, 120, 80);
    // The edges at the handle move and the opposite ones stay: x and y go to 110 and 65, so width
    // and height lose the same 10 and 5.
    QTest::newRow("top-left") << 1 << 10 << 5 << false << QRect(110, 65, 110, 75);
    QTest::newRow("top-right") << 2 << 10 << 5 << false << QRect(100, 65, 130, 75);
    QTest::newRow("bottom-left") << 3 << 10 << 5 << false << QRect(110, 60, 110, 85);
    QTest::newRow("bottom-right") << 4 << 10 << 5 << false << QRect(100, 60, 130, 85);
    QTest::newRow("top ignores dx") << 5 << 10 << 5 << false << QRect(100, 65, 120, 75);
    QTest::newRow("bottom ignores dx") << 6 << 10 << 5 << false << QRect(100, 60, 120, 85);
    QTest::newRow("left ignores dy") << 7 << 10 << 5 << false << QRect(110, 60, 110, 80);
    QTest::newRow("right ignores dy") << 8 << 10 << 5 << false << QRect(100, 60, 130, 80);
    // Shift on a corner takes the smaller offset, signed, for both directions.
    QTest::newRow("shift bottom-right grows by the smaller") << 4 << 30 << 10 << true << QRect(100, 60, 130, 90);
    QTest::newRow("shift top-left grows by the larger pull") << 1 << -30 << -10 << true << QRect(70, 30, 150, 110);
    // The smaller of 30 and -10 is -10, used for both directions. The right edge comes in by 10,
    // giving width 110, and the top goes up by 10, giving height 90.
    QTest::newRow("shift top-right, mixed signs") << 2 << 30 << -10 << true << QRect(100, 50, 110, 90);
    QTest::newRow("shift on an edge handle changes nothing") << 8 << 30 << 10 << true << QRect(100, 60, 150, 80);
    // No minimum here: dragging the left edge past the right one gives a negative width.
    QTest::newRow("past the opposite edge") << 7 << 150 << 0 << false << QRect(250, 60, -30, 80);
  }
  void resizedRects() {
    QFETCH(int, kind);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, shift);
    QFETCH(QRect, result);
    const QRect got = ResizedRect(uint8_t(kind), QRect(100, 60, 120, 80), dx, dy, shift);
    // Compared number by number, so a failure names the value that is off.
    QCOMPARE(got.x(), result.x());
    QCOMPARE(got.y(), result.y());
    QCOMPARE(got.width(), result.width());
    QCOMPARE(got.height(), result.height());
  }

  // In these rows a drag starts where one distance is at least 5 and the other at least 2,
  // whatever their signs. A long move straight along one axis does not start it, nor does 4 by 4.
  void viewDragThreshold_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("starts");
    QTest::newRow("6 straight down") << 0 << 6 << false;
    QTest::newRow("6 down, 2 across") << 2 << 6 << true;
    QTest::newRow("6 up, 2 left") << -2 << -6 << true;
    QTest::newRow("5 across, 1 down") << 5 << 1 << false;
    QTest::newRow("5 across, 2 down") << 5 << 2 << true;
    QTest::newRow("4 by 4") << 4 << 4 << false;
    QTest::newRow("no move") << 0 << 0 << false;
  }
  void viewDragThreshold() {
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, starts);
    QCOMPARE(ViewDragStarts(dx, dy), starts);
  }

  // ---- the selection look

  void selectedObjectShowsHandlesThatTakeTheMouse() {
    TestObject* o = MakeObject();
    // Handles are not there from the start; selecting the object makes them.
    QVERIFY(!o->Group()->HasHandles());
    o->SetSelected(true);
    TDragBorderGroup* g = o->Group();
    QVERIFY(g->Active());
    QCOMPARE(g->GetRect(), kObjectRect);
    for (uint8_t k = 1; k <= 8; ++k) {
      TDragBorder* h = g->Handle(k);
      QVERIFY(h);
      QCOMPARE(h->parentWidget(), page_.get());  // beside the object, so it can stand outside it
      QVERIFY(h->isVisible());
      QVERIFY(h->isEnabled());
      QCOMPARE(h->geometry(), HandleRect(k, kObjectRect));
      QCOMPARE(h->cursor().shape(), HandleCursor(k));
      // The handle is what lies under its own centre, also where it overlaps the object.
      auto* hit = qobject_cast<TDragBorder*>(page_->childAt(HandleRect(k, kObjectRect).center()));
      QVERIFY2(hit && hit->Kind() == k, qPrintable(QStringLiteral("kind %1").arg(k)));
    }
    for (uint8_t s = 1; s <= 4; ++s) {
      QVERIFY(g->Strip(s) && g->Strip(s)->isVisible());
      QCOMPARE(g->Strip(s)->geometry(), OutlineStripRect(s, kObjectRect));
    }
    // Off the handles the object itself takes the mouse.
    QCOMPARE(page_->childAt(kObjectRect.center()), o);
    // A point off the object, its handles and its strips finds no child, so the selection look
    // covers nothing else of the page.
    QCOMPARE(page_->childAt(QPoint(50, 50)), nullptr);

    // Handles follow the object however it moves.
    o->move(130, 70);
    QCOMPARE(g->Handle(4)->geometry(), HandleRect(4, QRect(130, 70, 120, 81)));
    QCOMPARE(g->Strip(2)->geometry(), OutlineStripRect(2, QRect(130, 70, 120, 81)));

    o->SetSelected(false);
    QVERIFY(!g->HasHandles());
    // Deselecting removes the handles, while the strips are kept and hidden, so Strip(1) can still
    // be asked.
    QVERIFY(!g->Strip(1)->isVisible());
  }

  // Marked and active exclude each other, and setting one clears the other. A marked object has
  // its handles, but disabled, so they cannot be used for sizing.
  void markedLookIsGreyAndExcludesActive() {
    TestObject* o = MakeObject();
    TDragBorderGroup* g = o->Group();
    g->SetMarked(true);
    QVERIFY(g->Marked() && !g->Active());
    QVERIFY(!g->Handle(1)->isEnabled());
    g->SetActive(true);
    QVERIFY(g->Active() && !g->Marked());
    QVERIFY(g->Handle(1)->isEnabled());
    // The outline alone stays while active comes and goes.
    g->SetOutlined(true);
    // The outline has a flag of its own. Leaving the active state removes the handles, and the
    // strips stay because that flag is still set.
    g->SetActive(false);
    QVERIFY(!g->HasHandles());
    QVERIFY(g->Strip(3)->isVisible());
  }

  void handleGroupWithoutHandlesIsHarmless() {
    TestObject* o = MakeObject();
    // The order of this list is also the stacking order, since raising or lowering a widget moves
    // it among its parent's children. The comparison thus catches a changed order as well as a new
    // child.
    const QList<QWidget*> before = page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    o->Group()->BringToFront();
    o->Group()->SendToBack();
    QCOMPARE(page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), before);
    // An object with no parent has nowhere to show handles: none become windows of their own.
    TestObject loose(nullptr);
    loose.SetSelected(true);
    QVERIFY(!loose.Group()->HasHandles());
    QVERIFY(!loose.Group()->HasStrips());
  }

  void fastMoveStripKeepsStillWhenBoundsDoNotChange() {
    TestObject* o = MakeObject();
    o->Group()->SetOutlined(true);
    TBoxBorder* strip = o->Group()->Strip(bsTop);
    QVERIFY(strip->FastMove());
    // Counts the hide and move events of the strip. Returning false passes the event on, so the
    // strip behaves as it would without the filter.
    struct Counter : QObject {
      int hides = 0, moves = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        hides += e->type() == QEvent::Hide;
        moves += e->type() == QEvent::Move;
        return false;
      }
    } counter;
    // Installed once the strip is in place and shown, so the counts start with the two Place calls
    // below.
    strip->installEventFilter(&counter);
    // The same rectangle again must cause no event at all, which is what keeps the strip from
    // flickering.
    strip->Place(kObjectRect);
    QCOMPARE(counter.hides, 0);
    QCOMPARE(counter.moves, 0);
    strip->Place(kObjectRect.translated(5, 0));
    QCOMPARE(counter.hides, 1);  // hidden while it moves, shown again after
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->geometry(), OutlineStripRect(bsTop, kObjectRect.translated(5, 0)));
  }

  // ---- moving and sizing by the mouse

  void dragHandleResizes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("sizeMode");
    QTest::addColumn<QRect>("result");
    QTest::newRow("bottom-right") << 4 << QPoint(30, 10) << false << 2 << QRect(100, 60, 150, 91);
    QTest::newRow("top-left") << 1 << QPoint(-20, -15) << false << 2 << QRect(80, 45, 140, 96);
    QTest::newRow("right edge") << 8 << QPoint(-40, 25) << false << 2 << QRect(100, 60, 80, 81);
    QTest::newRow("shift bottom-right") << 4 << QPoint(30, 10) << true << 2 << QRect(100, 60, 130, 91);
    QTest::newRow("shift top-left") << 1 << QPoint(-30, -10) << true << 2 << QRect(70, 30, 150, 111);
    // Size modes 0 and 1 show the band but the object keeps its bounds.
    QTest::newRow("size mode 1") << 4 << QPoint(30, 10) << false << 1 << kObjectRect;
    // result is compared with the band too, so in these two modes the band has to stay on the
    // object's own rectangle however the mouse moves.
    QTest::newRow("size mode 0") << 7 << QPoint(30, 10) << false << 0 << kObjectRect;
  }
  void dragHandleResizes() {
    QFETCH(int, kind);
    QFETCH(QPoint, offset);
    QFETCH(bool, shift);
    QFETCH(int, sizeMode);
    QFETCH(QRect, result);
    TestObject* o = MakeObject();
    o->Group()->SetSizeMode(uint8_t(sizeMode));
    // The page takes the focus from a click, as a text box does; the object is selected by the click
    // that gives it the focus, and keeps it while its handle is dragged.
    page_->setFocusPolicy(Qt::ClickFocus);
    o->setFocusPolicy(Qt::ClickFocus);
    // Turns a point of the object into one of the window, because the simulated hand works on the
    // window and lets it find the widget below.
    const QPoint body = hand::InWindow(o, QPoint(20, 20));
    hand::Press(page_.get(), body);
    hand::Release(page_.get(), body);
    QVERIFY(o->hasFocus() && o->IsSelected());
    TDragBorderGroup* g = o->Group();
    TDragBorder* h = g->Handle(uint8_t(kind));
    // The hand presses the handle where it is seen, in the window, and moves in several steps.
    const QPoint press = hand::InWindow(h, QPoint(4, 4));
    // Makes sure the press will land on the handle; where the two overlap, the object below could
    // take it instead.
    QCOMPARE(hand::UnderPointer(page_.get(), press), static_cast<QWidget*>(h));
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;

    // The pointer goes to the handle before the press, with the same modifier keys held as during
    // the whole drag.
    hand::MoveTo(page_.get(), press, mods);
    hand::Press(page_.get(), press, Qt::LeftButton, mods);
    // The press alone starts nothing: the band comes with the first move.
    QVERIFY(!g->Moving());
    QVERIFY(h->Drawn());
    // The first of eight equal steps towards the target, enough to begin the move.
    hand::MoveTo(page_.get(), hand::Along(press, press + offset, 1, 8), mods);
    QVERIFY(g->Moving());
    QVERIFY(ObjectMoving);
    QCOMPARE(o->moveStarts, 0);  // the object hears of the change at the release
    // While moving only the band shows: the strips are hidden and the handles draw nothing.
    QVERIFY(!g->Strip(1)->isVisible());
    QVERIFY(!h->Drawn());
    QVERIFY(g->Overlay() && g->Overlay()->HasBand());
    QVERIFY(o->hasFocus() && o->IsSelected());

    // The remaining steps, the last of which lands exactly on press + offset.
    for (int i = 2; i <= 8; ++i) hand::MoveTo(page_.get(), hand::Along(press, press + offset, i, 8), mods);
    QCOMPARE(o->geometry(), kObjectRect);  // the object waits for the release
    QCOMPARE(g->Overlay()->Band(), result);

    hand::Release(page_.get(), press + offset, Qt::LeftButton, mods);
    // Waiting deletions are carried out first, so that Overlay() is asked once the release has
    // fully taken effect.
    Settle();
    QVERIFY(!g->Moving());
    QVERIFY(!ObjectMoving);
    QVERIFY(!g->Overlay());
    // Told around the change, while the move still counts; a band that changes nothing tells nothing.
    const int told = result != kObjectRect ? 1 : 0;
    QCOMPARE(o->moveStarts, told);
    QCOMPARE(o->moveStops, told);
    if (told) QVERIFY(o->movingSeenAtStart);
    QCOMPARE(o->geometry(), result);
    QCOMPARE(g->GetRect(), result);
    QVERIFY(g->Handle(uint8_t(kind))->Drawn());
    // The bottom-right handle is checked whichever one was dragged, since they must all follow the
    // new bounds.
    QCOMPARE(g->Handle(4)->geometry(), HandleRect(4, result));
    QVERIFY(g->Strip(1)->isVisible());
    QCOMPARE(g->Strip(4)->geometry(), OutlineStripRect(4, result));
    QVERIFY(o->hasFocus() && o->IsSelected());
  }

  void handlesFollowTheSizeTheObjectAccepts() {
    TestObject* o = MakeObject();
    o->minimumWidth = 20;
    o->SetSelected(true);
    TDragBorder* h = o->Group()->Handle(hkRight);
    const QPoint press = hand::InWindow(h, QPoint(4, 4));
    // Pulling the right edge 115 to the left would leave 120 - 115 = 5, which SetBounds raises to
    // 20. The group has to take its rectangle from the object afterwards; the band's width of 5
    // would put the handles in the wrong place.
    hand::Drag(page_.get(), press, press - QPoint(115, 0), 10);
    QCOMPARE(o->width(), 20);
    QCOMPARE(o->Group()->GetRect(), o->geometry());
    QCOMPARE(o->Group()->Handle(hkRight)->geometry(), HandleRect(hkRight, o->geometry()));
  }

  void bandInvertsThePixelsBeneath() {
    TestObject* o = MakeObject();
    o->SetSelected(true);
    TDragBorder* h = o->Group()->Handle(hkBottomRight);
    const QPoint press = hand::InWindow(h, QPoint(4, 4));
    hand::Press(page_.get(), press);
    // By (60, 40) the band grows to 180 by 121, still with its corner at (100, 60). The picture is
    // taken before the release because the band is gone after it.
    for (int i = 1; i <= 6; ++i) hand::MoveTo(page_.get(), hand::Along(press, press + QPoint(60, 40), i, 6));
    const QImage shot = page_->grab().toImage();
    shot.save(QDir::current().filePath("vellum-rubber-band.png"));
    hand::Release(page_.get(), press + QPoint(60, 40));
    // The band's bottom edge runs over the white page at y = 60 + 121 - 1: some of its dots are black.
    const int y = 60 + 121 - 1;
    int dark = 0;
    // Counts dark pixels along 90 columns. The line is dotted, so a part of them stays white and
    // the check asks for more than 20 and not for a full line.
    for (int x = 110; x < 200; ++x) dark += qGray(shot.pixel(x, y)) < 64;
    QVERIFY(dark > 20);
    // Inside the band and away from it the page is untouched.
    QCOMPARE(qGray(shot.pixel(240, 150)), 255);
    QCOMPARE(qGray(shot.pixel(300, 250)), 255);
  }

  void lockedObjectsOfferNothingToMove() {
    TestObject* o = MakeObject();
    o->SetReadOnly(true);
    // Activate is called directly, so the lock itself has to hold the handles back and not just
    // the missing focus.
    o->Activate();
    QVERIFY(!o->Group()->HasHandles());
    o->SetReadOnly(false);
    o->SetInactive(true);
    o->Activate();
    QVERIFY(!o->Group()->HasHandles());
    // A click on a locked object does not take the focus.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!o->hasFocus());
    // The same click on the unlocked object works, which shows that it was the lock that stopped
    // the first one.
    o->SetInactive(false);
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(o->hasFocus());
    QVERIFY(o->IsSelected());
  }

  // The object keeps the focus the whole time. Locking takes away selection, handles and outline
  // and reports one edit stop; unlocking brings them back and reports one edit start.
  void readOnlyHidesAndRestoresTheSelectionOfAFocusedObject() {
    TestObject* o = MakeObject();
    o->SetShowOutline(true);
    o->setFocus();
    QVERIFY(o->hasFocus());
    QVERIFY(o->IsSelected() && o->Group()->HasHandles());
    // Drops the report from gaining the focus, so that the counts below belong to the two
    // SetReadOnly calls.
    frameSet_.calls.clear();

    o->SetReadOnly(true);
    Settle();
    QVERIFY(!o->Group()->HasHandles());
    QVERIFY(!o->Group()->Outlined());
    QVERIFY(!o->Group()->Strip(1)->isVisible());
    QVERIFY(!o->IsSelected());
    QCOMPARE(frameSet_.calls.size(), size_t(1));
    QVERIFY(!frameSet_.calls[0].start);

    o->SetReadOnly(false);
    QVERIFY(o->IsSelected());
    QVERIFY(o->Group()->HasHandles() && o->Group()->Handle(1)->isVisible());
    QVERIFY(o->Group()->Outlined());
    QVERIFY(o->Group()->Strip(1)->isVisible());
    QCOMPARE(frameSet_.calls.size(), size_t(2));
    QVERIFY(frameSet_.calls[1].start);
  }

  // ---- activation from the focus and the frame set

  void focusActivatesAndDeactivates() {
    TestObject* o = MakeObject();
    // Somewhere for the focus to go, so that the object really loses it.
    auto* other = new QLineEdit(page_.get());
    other->show();
    o->setFocus();
    QVERIFY(o->IsSelected());
    QCOMPARE(frameSet_.calls.size(), size_t(1));
    QVERIFY(frameSet_.calls[0].start && frameSet_.calls[0].control == o);
    other->setFocus();
    Settle();
    QVERIFY(!o->IsSelected());
    QVERIFY(!o->Group()->HasHandles());
    QCOMPARE(frameSet_.calls.size(), size_t(2));
    QVERIFY(!frameSet_.calls[1].start && frameSet_.calls[1].control == o);
  }

  // An object that takes its focus by messages reacts to a focus event whatever its reason. With
  // that switched off, a change of window or a popup is passed over, and a real step such as Tab
  // still counts.
  void focusByEnterAndExitIgnoresWindowAndPopupChanges() {
    TestObject* byMessages = MakeObject();
    TestObject* byEnter = MakeObject();
    byEnter->SetFocusByMessages(false);
    for (TestObject* o : {byMessages, byEnter}) {
      // The events are sent by hand because that lets the test choose the reason.
      QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
      QApplication::sendEvent(o, &in);
    }
    QVERIFY(byMessages->IsSelected());
    QVERIFY(!byEnter->IsSelected());
    // Selected directly, since the event above left it unselected and the focus loss below needs a
    // selection to keep.
    byEnter->SetSelected(true);
    for (TestObject* o : {byMessages, byEnter}) {
      QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
      QApplication::sendEvent(o, &out);
    }
    QVERIFY(!byMessages->IsSelected());
    QVERIFY(byEnter->IsSelected());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(byEnter, &out);
    QVERIFY(!byEnter->IsSelected());
  }

  void deactivatingAnUnselectedObjectStillReportsEditStop() {
    TestObject* o = MakeObject();
    o->Deactivate();
    // Making an object reports nothing, so both calls come from the one Deactivate: a start and
    // then the stop.
    QCOMPARE(frameSet_.calls.size(), size_t(2));
    QVERIFY(frameSet_.calls[0].start);
    QVERIFY(!frameSet_.calls[1].start);
    QVERIFY(!o->IsSelected());
  }

  void objectWithoutFrameSetTargetShowsHandlesOnly() {
    TestObject* area = MakeObject(false);  // like a clickable area
    area->SetSelected(true);
    QVERIFY(area->Group()->HasHandles());
    area->SetSelected(false);
    QVERIFY(frameSet_.calls.empty());
  }

  void frameSetIsFoundThroughHoldersAndKept() {
    TestObject* holder = MakeObject();
    auto* inner = new TestObject(holder);
    QCOMPARE(inner->GetFrameSet(), &frameSet_);  // through the holder, which asks the page
    // Taken after the first search. The three answers that follow may not raise the count,
    // including the holder's, which found the frame set while it was being asked for the inner
    // object.
    const int calls = resolverCalls_;
    QCOMPARE(inner->GetFrameSet(), &frameSet_);
    QCOMPARE(holder->GetFrameSet(), &frameSet_);
    QCOMPARE(resolverCalls_, calls);  // kept once found
    // Nothing found is asked again; without a registered lookup there is none.
    QWidget elsewhere;
    // Its parent is not the page and has none above it, so the lookup gives null. Both calls ask
    // again, which makes the count go up by 2.
    auto* stray = new TestObject(&elsewhere);
    QCOMPARE(stray->GetFrameSet(), nullptr);
    QCOMPARE(stray->GetFrameSet(), nullptr);
    QCOMPARE(resolverCalls_, calls + 2);
    SetFrameSetResolver(nullptr);
    // A new object, since those made earlier may have kept the frame set they found.
    auto* late = new TestObject(page_.get());
    QCOMPARE(late->GetFrameSet(), nullptr);
  }

  // Qt normally uses Tab to move the focus on and does not pass it to keyPressEvent. The object
  // has to get the key itself and keep the focus, although the line edit is there to take it.
  void tabStaysWithTheFocusedControl() {
    struct Keys : TestObject {
      using TestObject::TestObject;
      std::vector<int> keys;
      void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
    };
    auto* o = new Keys(page_.get());
    o->SetBounds(kObjectRect);
    auto* other = new QLineEdit(page_.get());
    other->show();
    o->show();
    o->setFocus();
    QTest::keyClick(o, Qt::Key_Tab);
    QVERIFY(o->hasFocus());
    QCOMPARE(o->keys, std::vector<int>{Qt::Key_Tab});
  }

  // ---- invalidation through see-through controls

  void invalidationClimbsToTheNearestOpaqueAncestor_data() {
    QTest::addColumn<bool>("outerOpaque");
    QTest::addColumn<bool>("boxOpaque");
    QTest::addColumn<int>("target");  // 0 page, 1 outer, 2 box
    // In the coordinates of the target, which differ from those of the box when the request is
    // passed on.
    QTest::addColumn<QRect>("rect");
    QTest::newRow("opaque box stops it") << true << true << 2 << QRect(5, 6, 10, 10);
    // The box stands at (20, 30) in the outer control, so (5, 6) becomes (25, 36); the size is
    // unchanged.
    QTest::newRow("see-through box passes it on") << true << false << 1 << QRect(25, 36, 10, 10);
    // The page is no see-through control: the climb ends at the outer control, whatever it is.
    QTest::newRow("both see-through") << false << false << 1 << QRect(25, 36, 10, 10);
  }
  void invalidationClimbsToTheNearestOpaqueAncestor() {
    QFETCH(bool, outerOpaque);
    QFETCH(bool, boxOpaque);
    QFETCH(int, target);
    QFETCH(QRect, rect);
    auto* outer = new SeeThrough(page_.get(), outerOpaque);
    outer->setGeometry(50, 40, 200, 200);
    auto* box = new SeeThrough(outer, boxOpaque);
    box->setGeometry(20, 30, 100, 100);
    auto [widget, r] = TransparentInvalidationTarget(box, QRect(5, 6, 10, 10));
    // The order must match the numbers in the target column.
    const QWidget* expected[] = {page_.get(), outer, box};
    QCOMPARE(widget, expected[target]);
    QCOMPARE(r, rect);
  }

  void mapRectBetweenControls() {
    auto* a = new QWidget(page_.get());
    a->setGeometry(10, 20, 100, 100);
    auto* b = new QWidget(page_.get());
    b->setGeometry(200, 50, 100, 100);
    a->show();
    b->show();
    // The rectangle is given in the second control's coordinates and returned in the first's. For
    // x that is 5 + 10 - 200 = -185, for y 5 + 20 - 50 = -25.
    QCOMPARE(MapRectBetweenControls(b, a, QRect(5, 5, 30, 40)), QRect(-185, -25, 30, 40));
  }

  // ---- how it looks

  void selectedObjectLooksSelected() {
    TestObject* o = MakeObject();
    o->SetSelected(true);
    const QImage shot = page_->grab().toImage();
    shot.save(QDir::current().filePath("vellum-selected-object.png"));  // for a look, beside the test
    // A handle: black frame, white inside; a strip: alternating dots; the object's own colour inside.
    const QRect h = HandleRect(hkBottomRight, kObjectRect);
    QCOMPARE(shot.pixel(h.topLeft()), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(h.center()), qRgb(255, 255, 255));
    // Handles lie above the outline: the top strip's dots do not cross the top-right handle.
    const QRect tr = HandleRect(hkTopRight, kObjectRect);
    // The handle covers y = 56 to 63 and the top strip runs at y = 59 up to x = 219, so the two
    // share the columns 217 to 219. White there means the handle is on top.
    for (int x = tr.left() + 1; x < tr.right(); ++x) QCOMPARE(shot.pixel(x, kObjectRect.top() - 1), qRgb(255, 255, 255));
    const QRect top = OutlineStripRect(bsTop, kObjectRect);
    QSet<QRgb> dots;
    // Ten pixels from x = 110, clear of the top-left handle, which ends at 103, and of the top
    // one, which starts at 156.
    for (int x = top.left() + 10; x < top.left() + 20; ++x) dots.insert(shot.pixel(x, top.top()));
    QCOMPARE(dots, (QSet<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    QCOMPARE(shot.pixel(kObjectRect.center()), qRgb(0xB0, 0xD0, 0xF0));
    // Switching from active to marked repaints the existing look: the inside of the handle turns
    // from white to grey.
    o->Group()->SetMarked(true);
    QCOMPARE(page_->grab().toImage().pixel(h.center()), qRgb(0xC0, 0xC0, 0xC0));
  }

  void outlinedLabelDrawsItsOutline() {
    TOutlLabel label(page_.get());
    label.setText("Outline");
    QFont f = label.font();
    f.setPixelSize(24);
    label.setFont(f);
    // Three colours far apart, red outline, black letters and white ground, so the pixels can be
    // told from one another in spite of smoothed edges.
    label.SetColourShadow(QColor(255, 0, 0));
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Window, Qt::white);
    label.setPalette(pal);
    // After the font is set, because sizeHint depends on it; an earlier size could cut the letters
    // off.
    label.resize(label.sizeHint());
    label.show();
    const QImage shot = label.grab().toImage();
    int red = 0, black = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        red += qRed(p) > 200 && qGreen(p) < 60;
        black += qGray(p) < 40;
      }
    // A lower limit and not an exact number, because the shapes of the letters depend on the fonts
    // of the machine.
    QVERIFY(red > 20);
    QVERIFY(black > 20);
    QCOMPARE(shot.pixel(0, shot.height() - 1), qRgb(255, 255, 255));  // the background was filled
  }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestControlBase)
#include "tst_controlbase.moc"
