// Splitter bars, the striped edge bar, the caption panel and the frame size arithmetic.
#include <QtTest>

#include "views/frames/FrameSizes.h"
#include "views/frames/TNoBgPaintPanel.h"
#include "views/frames/TWOvSplit.h"

using namespace vellum;

// Checks the splitter bars, the stripe geometry, the caption panel and the frame size arithmetic
// through plain values and simulated mouse input. The size tests feed rules to ArrangeFrameSizes,
// which returns the sizes and also writes into the rules it was given, so they compare both. The
// bar tests build a parent, give a child its alignment, hand that child to the bar and then drag
// by mouse events or by BeginSplit, MoveSplit and EndSplit, in that order. Each test builds its
// own widgets, so no state passes between them.
Q_DECLARE_METATYPE(std::vector<FrameSizeRule>)
Q_DECLARE_METATYPE(std::vector<int32_t>)

namespace {

// The fields are size kind, percent and pixels. The 20 is a filler that must come back untouched,
// which is why it recurs in the pixelsAfter column.
FrameSizeRule Pct(int p) { return {0, p, 20}; }
FrameSizeRule Px(int px) { return {1, 100, px}; }
FrameSizeRule Rest() { return {2, 100, 20}; }

// A parent with a left-aligned target of width 100 and a bar after it.
struct Row {
  // Declared first so that it exists when the initialisers below pass its address. As Qt parent it
  // also deletes the children, so Row needs no destructor.
  TAlignPanel parent;
  TAlignPanel* target = new TAlignPanel(&parent);
  TAlignPanel* rest = new TAlignPanel(&parent);
  TWOvSplit* bar = new TKDXSplit(&parent);
  Row() {
    parent.resize(400, 200);
    target->resize(100, 200);
    target->SetAlign(TAlign::alLeft);
    rest->SetAlign(TAlign::alClient);
    bar->resize(4, 200);
    // Must follow SetAlign on the target: the bar copies the alignment at this call and refuses a
    // target without an edge.
    bar->SetTargetControl(target);
    parent.show();
  }
};

}  // namespace

class TstSplitters : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test pairs this with frameSizes by the _data suffix and runs that slot once for each row.
  void frameSizes_data() {
    QTest::addColumn<std::vector<FrameSizeRule>>("rules");
    QTest::addColumn<int>("space");
    QTest::addColumn<std::vector<int32_t>>("sizes");
    QTest::addColumn<std::vector<int32_t>>("pixelsAfter");
    QTest::newRow("30/70 of 990") << std::vector{Pct(30), Pct(70)} << 990 << std::vector<int32_t>{297, 693}
                                  << std::vector<int32_t>{20, 20};
    // The pixel rules ask for 400 of 200, so they shrink in their 3:1 ratio and the reduced values
    // are written back. 148 + 49 + 3 makes up the 200.
    QTest::newRow("pixels shrunk to fit") << std::vector{Px(300), Px(100), Rest()} << 200
                                          << std::vector<int32_t>{148, 49, 3} << std::vector<int32_t>{148, 49, 20};
    QTest::newRow("pixels and rest") << std::vector{Px(120), Rest()} << 500 << std::vector<int32_t>{120, 380}
                                     << std::vector<int32_t>{120, 20};
    QTest::newRow("percents over 100 share what is left") << std::vector{Pct(80), Pct(80), Rest()} << 1000
                                                          << std::vector<int32_t>{495, 495, 10}
                                                          << std::vector<int32_t>{20, 20, 20};
    QTest::newRow("two rests") << std::vector{Rest(), Rest()} << 101 << std::vector<int32_t>{50, 50}
                               << std::vector<int32_t>{20, 20};
    // Half of 5 is 2.5, which rounds to the even 2 both times, so one pixel stays unassigned.
    QTest::newRow("halves to even") << std::vector{Pct(50), Pct(50)} << 5 << std::vector<int32_t>{2, 2}
                                    << std::vector<int32_t>{20, 20};
    // Without space the sizes are 0 but the pixel rule keeps its 30; a collapsed frame does not
    // lose its wanted size.
    QTest::newRow("no space") << std::vector{Pct(50), Px(30), Rest()} << 0 << std::vector<int32_t>{0, 0, 0}
                              << std::vector<int32_t>{20, 30, 20};
    QTest::newRow("negative space") << std::vector{Pct(50), Rest()} << -12 << std::vector<int32_t>{0, 0}
                                    << std::vector<int32_t>{20, 20};
    QTest::newRow("zero percents") << std::vector{Pct(0), Pct(0)} << 300 << std::vector<int32_t>{0, 0}
                                   << std::vector<int32_t>{20, 20};
    // Kind 7 gets size 0 and takes nothing from the rest, which receives all 100.
    QTest::newRow("unknown size kind") << std::vector<FrameSizeRule>{{7, 50, 50}, Rest()} << 100
                                       << std::vector<int32_t>{0, 100} << std::vector<int32_t>{50, 20};
  }
  void frameSizes() {
    QFETCH(std::vector<FrameSizeRule>, rules);
    QFETCH(int, space);
    QFETCH(std::vector<int32_t>, sizes);
    QFETCH(std::vector<int32_t>, pixelsAfter);
    // Has to run before the loop, since this call is what changes the pixels compared there.
    QCOMPARE(ArrangeFrameSizes(rules, space), sizes);
    for (size_t i = 0; i < rules.size(); ++i) QCOMPARE(rules[i].pixels, pixelsAfter[i]);
  }

  void pixelChildrenGetTheirPercent() {
    std::vector<FrameSizeRule> r{Px(250), Rest()};
    ArrangeFrameSizes(r, 1000);
    QCOMPARE(r[0].percent, 25);
    // The third argument is taken off the total first: 297 / (1000 - 10) is 30 percent. In the
    // next two checks that leaves 0 and -5, and the answer is 100 instead of a division by it.
    QCOMPARE(FrameSizePercent(297, 1000, 10), 30);
    QCOMPARE(FrameSizePercent(50, 10, 10), 100);
    QCOMPARE(FrameSizePercent(50, 5, 10), 100);
  }

  // A bar takes an edge-aligned target with its alignment; anything else leaves it without target, and
  // it cannot be dragged then.
  void targetMustBeEdgeAligned() {
    Row row;
    QCOMPARE(row.bar->TargetControl(), row.target);
    QCOMPARE(row.bar->Align(), TAlign::alLeft);
    QVERIFY(row.bar->Vertical());
    QCOMPARE(row.bar->x(), 100);  // placed right after its target
    QCOMPARE(row.bar->cursor().shape(), Qt::SplitHCursor);
    row.bar->SetTargetControl(row.rest);
    QCOMPARE(row.bar->TargetControl(), nullptr);
    QCOMPARE(row.bar->Align(), TAlign::alNone);
    row.bar->BeginSplit();
    QVERIFY(!row.bar->Dragging());
    row.bar->SetTargetControl(row.bar);
    QCOMPARE(row.bar->TargetControl(), nullptr);
  }

  // Dragging with the mouse resizes the target on release; the limits stop the line and the size.
  void dragResizesWithinLimits() {
    Row row;
    row.bar->Mintargetlimit = 5;
    row.bar->MaxTargetLimit = 50;
    int begins = 0, ends = 0;
    row.bar->OnBeginSplit = [&](QObject*) { ++begins; };
    row.bar->OnEndSplit = [&](QObject*) { ++ends; };
    QTest::mousePress(row.bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    QVERIFY(row.bar->Dragging());
    QVERIFY(row.bar->DragLine());
    QTest::mouseMove(row.bar, QPoint(40, 10));
    // Mouse positions are relative to the bar, which stays at 100 during the drag: 100 + 40 = 140.
    // The press offset of 1 is not subtracted.
    QCOMPARE(row.bar->DragLine()->x(), 140);
    QTest::mouseRelease(row.bar, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QCOMPARE(row.target->width(), 140);
    QCOMPARE(row.bar->x(), 140);
    QCOMPARE(begins, 1);
    QCOMPARE(ends, 1);
    QVERIFY(!row.bar->DragLine());

    row.bar->BeginSplit();
    // MoveSplit takes a distance from the present place: 140 - 137 = 3, below the limit of 5.
    row.bar->MoveSplit(-137, 0);  // would leave 3 pixels
    bool clipped = false;
    QCOMPARE(row.bar->NewSize(clipped), 5);
    QVERIFY(!clipped);  // the line stopped at the limit
    row.bar->EndSplit();
    QCOMPARE(row.target->width(), 5);

    row.bar->BeginSplit();
    row.bar->MoveSplit(1000, 0);
    row.bar->EndSplit();
    // 400 - 50 = 350, however far the line was pushed.
    QCOMPARE(row.target->width(), 350);  // parent width less MaxTargetLimit
  }

  void shiftedPressDoesNotDrag() {
    Row row;
    QTest::mousePress(row.bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 10));
    QVERIFY(!row.bar->Dragging());
    row.bar->SetSizeable(false);
    QTest::mousePress(row.bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    QVERIFY(!row.bar->Dragging());
    QCOMPARE(row.bar->cursor().shape(), Qt::ArrowCursor);
  }

  void removedTargetEndsTheDrag() {
    Row row;
    row.bar->BeginSplit();
    QVERIFY(row.bar->Dragging());
    // Deleted in mid-drag, so the bar must drop both its pointer and its drag state by itself.
    delete row.target;
    QVERIFY(!row.bar->Dragging());
    QCOMPARE(row.bar->TargetControl(), nullptr);
    row.bar->EndSplit();  // nothing left to do
  }

  void topBarResizesHeight() {
    TAlignPanel parent;
    parent.resize(300, 300);
    auto* target = new TAlignPanel(&parent);
    target->resize(300, 60);
    target->SetAlign(TAlign::alTop);
    // On the stack after parent, so it is destroyed first and leaves the parent's child list; in
    // the other order the parent would try to delete a stack object.
    TKDXSplit bar(&parent);
    bar.SetTargetControl(target);
    QVERIFY(!bar.Vertical());
    QCOMPARE(bar.y(), 60);
    QCOMPARE(bar.cursor().shape(), Qt::SplitVCursor);
    bar.BeginSplit();
    bar.MoveSplit(0, 25);
    bar.EndSplit();
    QCOMPARE(target->height(), 85);
  }

  void tigerStripes() {
    std::vector<int> hi, sh;
    // Stripes come in pairs, a highlight and a shadow one pixel further, at each step of 10. They
    // keep 2 pixels from the long edges, hence 2 to 8, and none starts at 30 although the length
    // is 35.
    for (const StripeLine& l : TigerStripeLines(35, 10, true, 10, 0, TPanelBevel::bvNone)) {
      QCOMPARE(l.line.x1(), l.line.x2());
      QCOMPARE(l.line.y1(), 2);
      QCOMPARE(l.line.y2(), 8);
      (l.highlight ? hi : sh).push_back(l.line.x1());
    }
    QCOMPARE(hi, (std::vector<int>{10, 20}));
    QCOMPARE(sh, (std::vector<int>{11, 21}));
    // A vertical bar has the axes exchanged; a raised bevel adds its four edges; trucco shifts.
    const auto v = TigerStripeLines(10, 35, false, 10, 3, TPanelBevel::bvRaised);
    // Four bevel edges plus two stripe pairs. The shift of 3 moves both sorts: the first stripe
    // lies at 10 + 3 = 13 and an edge at 3.
    QCOMPARE(v.size(), size_t(8));
    QCOMPARE(v[2].line, QLine(2, 13, 8, 13));
    QCOMPARE(v[1].line, QLine(0, 3, 9, 3));
    QVERIFY(TigerStripeLines(35, 10, true, 0, 0, TPanelBevel::bvNone).empty());
    TTigerSplit bar;
    bar.SetLineStep(-3);
    QCOMPARE(bar.LineStep(), 10);
  }

  // A margin paints the panel's colour and keeps the aligned children off the edges.
  void captionPanelMargin() {
    TNoBgPaintPanel panel;
    panel.resize(200, 100);
    auto* child = new TAlignPanel(&panel);
    child->SetAlign(TAlign::alClient);
    int paints = 0, clicks = 0;
    panel.OnPaint = [&](QObject*) { ++paints; };
    // A failed QCOMPARE returns only from the lambda, before the count goes up, so a wrong sender
    // also shows in the click count.
    panel.OnMyClick = [&](QObject* s) { QCOMPARE(s, &panel); ++clicks; };
    panel.SetColor(QColor(10, 200, 30));
    panel.SetMargin(10);
    QVERIFY(!panel.Transparent());
    QCOMPARE(child->geometry(), QRect(10, 10, 180, 80));
    QImage img = panel.grab().toImage();
    // (5, 5) lies inside the 10 pixel margin, outside the child; (0, 50) is on the outermost
    // column, where a black border is drawn.
    QCOMPARE(img.pixelColor(5, 5), QColor(10, 200, 30));
    QCOMPARE(img.pixelColor(0, 50), QColor(Qt::black));
    QVERIFY(paints > 0);
    panel.SetMargin(0);
    QVERIFY(panel.Transparent());
    QCOMPARE(child->geometry(), QRect(0, 0, 200, 100));
    panel.show();
    QTest::mouseClick(&panel, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(clicks, 0);
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(clicks, 1);
  }
};

// Creates the application object that widgets need before running the slots. The moc include has
// to follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstSplitters)
#include "tst_splitters.moc"
