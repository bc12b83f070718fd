// The paragraph ruler: values to markers, dragging with its limits and resistance, the hint, the guide
// line over the target, the scale, and the tiled panel.
#include <QPainter>
#include <QTest>

#include "views/ruler/TOvRuler.h"
#include "views/frames/TOvPanel.h"

using namespace vellum;

namespace {

// The x of a marker's hot spot in the ruler.
int Hot(const TOvMarker& m) { return m.x() + 5; }

struct Bench {
  QWidget window;
  TOvRuler* ruler = new TOvRuler(&window);
  QWidget* target = new QWidget(&window);
  std::vector<std::string> events;
  Bench() {
    window.resize(500, 300);
    ruler->setGeometry(0, 0, 500, 24);
    target->setGeometry(0, 30, 500, 260);
    ruler->SetWindowStartOfs(20);
    ruler->SetWindowSize(400);
    ruler->OnGetTarget = [this](TOvRuler&) { return target; };
    auto log = [this](const char* name) { return [this, name](TOvRuler&) { events.push_back(name); }; };
    ruler->OnIndentChangedAfterMove = log("indent");
    ruler->OnLeftChangedAfterMove = log("left");
    ruler->OnIAndLChangedAfterMove = log("indent and left");
    ruler->OnRightChangedAfterMove = log("right");
    window.show();
  }
  // Presses a marker at its hot spot, moves the mouse by dx in steps, releases.
  void Drag(TOvMarker& m, std::vector<int> moves, bool release = true) {
    const QPoint grab(5, 3);
    QTest::mousePress(&m, Qt::LeftButton, {}, grab);
    QPoint at = m.mapTo(ruler, grab);
    for (int dx : moves) {
      at += QPoint(dx, 0);
      QMouseEvent move(QEvent::MouseMove, m.mapFrom(ruler, at), m.mapToGlobal(m.mapFrom(ruler, at)),
                       Qt::NoButton, Qt::LeftButton, {});
      QCoreApplication::sendEvent(&m, &move);
    }
    if (release) QTest::mouseRelease(&m, Qt::LeftButton, {}, m.mapFrom(ruler, at));
  }
};

}  // namespace

class TstRuler : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Millimetres on a 96-pixel-per-inch screen; the hint shows whole values.
  void valuesPlaceMarkers() {
    Bench b;
    TOvRuler& r = *b.ruler;
    r.SetMargLeft(10);
    r.SetIndent(5);
    QCOMPARE(r.Marker(2).Position(), 38);
    QCOMPARE(r.Marker(1).Position(), 38);
    QCOMPARE(r.Marker(0).Position(), 57);
    QCOMPARE(Hot(r.Marker(0)), 20 + 57);
    r.SetIndent(12.4f);
    r.SetMargRight(5);
    QCOMPARE(r.Text(), QStringLiteral("12  [10:5]"));
    QCOMPARE(r.Marker(3).Position(), 400 - 19);
    // The band moves and grows: the values stay, the markers follow.
    r.SetWindowStartOfs(50);
    QCOMPARE(Hot(r.Marker(0)), 50 + r.Marker(0).Position());
    r.SetWindowSize(300);
    QCOMPARE(r.Marker(3).Position(), 300 - 19);
    QCOMPARE(r.MargRight(), 5.0f);
    r.SetWindowSize(-5);
    QCOMPARE(r.WindowSize(), 300);
    // Another unit keeps the lengths.
    r.SetUnitOfMeasure(umCentimetres);
    QCOMPARE(r.MargLeft(), 1.0f);
    QCOMPARE(r.Divisions(), 10);
    QCOMPARE(r.Marker(1).Position(), 38);
    r.SetUnitOfMeasure(umInches);
    QCOMPARE(r.Divisions(), 12);
  }

  // The left-margin marker leaves the first-line marker where it is on the screen (the indent shrinks
  // by what the margin grows); the box marker moves both; the right marker cannot pass them afterwards.
  void draggingMarginsAndIndent() {
    Bench b;
    TOvRuler& r = *b.ruler;
    r.SetMargLeft(10);
    r.SetIndent(5);
    const int firstAt = r.Marker(0).Position();
    b.Drag(r.Marker(1), {5, 5, 5, 5});
    QCOMPARE(r.Marker(1).Position(), 58);
    QCOMPARE(r.Marker(2).Position(), 58);
    QCOMPARE(r.Marker(0).Position(), firstAt);
    QVERIFY(qAbs(r.MargLeft() + r.Indent() - 15.0f) < 0.01f);
    QVERIFY(qAbs(r.MargLeft() - 58 * 25.4f / 96) < 0.01f);
    QCOMPARE(b.events, std::vector<std::string>{"indent and left"});
    b.Drag(r.Marker(2), {10});
    QCOMPARE(r.Marker(1).Position(), 68);
    QCOMPARE(r.Marker(0).Position(), firstAt + 10);
    QCOMPARE(b.events.back(), std::string("left"));
    // The right marker stops at the larger of the left and first-line positions.
    b.Drag(r.Marker(3), {-500});
    QCOMPARE(r.Marker(3).Position(), 68);
    QCOMPARE(b.events.back(), std::string("right"));
    QVERIFY(qAbs(r.MargRight() - (400 - 68) * 25.4f / 96) < 0.01f);
  }

  // Before any move the right marker's lower limit is the band's start.
  void rightMarkerFreeBeforeAnyMove() {
    Bench b;
    TOvRuler& r = *b.ruler;
    r.SetMargLeft(50);
    b.Drag(r.Marker(3), {-600});
    QCOMPARE(r.Marker(3).Position(), 0);
  }

  // Past the band's start the first-line marker sticks for eight moves, then goes out of range (black)
  // with the indent following the mouse; a double click puts it back on the start.
  void resistanceAtTheLimit() {
    Bench b;
    TOvRuler& r = *b.ruler;
    b.Drag(r.Marker(0), {-3, -3, -3, -3, -3, -3, -3}, false);
    QCOMPARE(r.Marker(0).Position(), 0);
    QVERIFY(!r.Marker(0).State.outOfRange);
    // The eighth move past the limit takes it out.
    QMouseEvent move(QEvent::MouseMove, QPoint(-30, 3), r.Marker(0).mapToGlobal(QPoint(-30, 3)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&r.Marker(0), &move);
    QVERIFY(r.Marker(0).State.outOfRange);
    QVERIFY(r.Marker(0).Position() < 0);
    QVERIFY(r.Indent() < 0);
    QCOMPARE(r.Marker(0).x(), 20 - 7);
    const QImage look = r.Marker(0).grab().toImage();
    QCOMPARE(look.pixelColor(5, 2), QColor(Qt::black));
    QTest::mouseRelease(&r.Marker(0), Qt::LeftButton, {}, QPoint(-30, 3));
    QTest::mouseDClick(&r.Marker(0), Qt::LeftButton, {}, QPoint(5, 3));
    QVERIFY(!r.Marker(0).State.outOfRange);
    QCOMPARE(r.Marker(0).Position(), 0);
    QCOMPARE(r.Indent(), 0.0f);
  }

  // While a marker moves: shadows where the markers were, the hint under the ruler, and the guide line
  // over the target at the marker's place; all go at the end.
  void hintShadowsAndGuideLine() {
    Bench b;
    TOvRuler& r = *b.ruler;
    r.SetMargLeft(10);
    b.Drag(r.Marker(0), {30}, false);
    QVERIFY(r.HintWindow().isVisible());
    QCOMPARE(r.HintWindow().Text(), r.Text());
    QVERIFY(r.Marker(4).isVisible());
    QCOMPARE(r.Marker(4).Position(), 38);
    QVERIFY(r.GuideLine());
    QCOMPARE(r.GuideLine()->parentWidget(), b.target);
    QCOMPARE(r.GuideLine()->X(), Hot(r.Marker(0)));
    const QImage over = b.target->grab().toImage();
    int dark = 0;
    for (int y = 0; y < over.height(); ++y) dark += qGray(over.pixel(r.GuideLine()->X(), y)) < 128;
    QVERIFY(dark > over.height() / 4);
    QTest::mouseRelease(&r.Marker(0), Qt::LeftButton, {}, QPoint(5, 3));
    QVERIFY(!r.HintWindow().isVisible());
    QVERIFY(!r.Marker(4).isVisible());
    QVERIFY(!r.GuideLine());
    QVERIFY(!r.Target());
  }

  // The scale: a millimetre ruler labels whole centimetres as 10, 20 ...; Divisions below 2 paint as 2;
  // hidden controls leave only the background.
  void scale() {
    Bench b;
    TOvRuler& r = *b.ruler;
    // A major tick every 96/2.54 pixels from the band's start, up to near the top.
    const QImage mm = r.grab().toImage();
    const int x10 = 20 + qRound(10 * 96 / 25.4);
    QCOMPARE(mm.pixelColor(x10, 4), QColor(Qt::black));
    r.SetDivisions(1);
    r.grab();
    QCOMPARE(r.Divisions(), 2);
    r.SetShowControls(false);
    QVERIFY(!r.Marker(0).isVisible());
    const QImage bare = r.grab().toImage();
    QCOMPARE(bare.pixelColor(x10, 4), r.Color);
  }

  // Tiles line up with the parent: two panels side by side continue one picture.
  void panelTilesMeet() {
    QWidget parent;
    parent.resize(200, 100);
    QPixmap tile(10, 10);
    tile.fill(Qt::white);
    {
      QPainter p(&tile);
      p.fillRect(0, 0, 3, 10, Qt::blue);
    }
    TOvPanel a(&parent), c(&parent);
    a.setGeometry(0, 0, 25, 40);
    c.setGeometry(25, 0, 25, 40);
    a.SetBackground(tile);
    c.SetBackground(tile);
    const QImage ia = a.grab().toImage(), ic = c.grab().toImage();
    QCOMPARE(ia.pixelColor(20, 5), QColor(Qt::blue));
    QCOMPARE(ic.pixelColor(5, 5), QColor(Qt::blue));  // parent x 30
    QCOMPARE(ic.pixelColor(0, 5), QColor(Qt::white));  // parent x 25
    c.SetBackgroundTrick(false);
    QCOMPARE(c.grab().toImage().pixelColor(0, 5), QColor(Qt::blue));
    // Transparent: the colour of the bottom-left pixel becomes the panel's colour.
    a.Color = QColor(Qt::red);
    a.SetBackgroundTransparent(true);
    QCOMPARE(a.grab().toImage().pixelColor(25 - 1 - 3, 5), QColor(Qt::red));
  }
};

QTEST_MAIN(TstRuler)
#include "tst_ruler.moc"
