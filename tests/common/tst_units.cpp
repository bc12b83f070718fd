// Conversion of lengths between the six units of measure.
#include <QtTest>
#include <cmath>
#include <limits>

#include "common/UnitOfMeasure.h"

using namespace vellum;
// Checks ConvertLength with a table of unit pairs and then with units out of range, rounding and
// overflow. The table keeps enum values as test columns, which needs the metatype declared here.
Q_DECLARE_METATYPE(TUnitOfMeasure)

class TstUnits : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void convert_data() {
    QTest::addColumn<TUnitOfMeasure>("from");
    QTest::addColumn<TUnitOfMeasure>("to");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("expected");
    QTest::newRow("in->pt") << umInches << umPoints << 1.0f << 72.0f;
    QTest::newRow("cm->mm") << umCentimetres << umMillimeters << 2.5f << 25.0f;
    QTest::newRow("mm->cm") << umMillimeters << umCentimetres << 10.0f << 1.0f;
    // A pica counts 6 points here, so an inch holds 12 of them: 6 picas are 36 points, half an
    // inch or 12.7 mm.
    QTest::newRow("pc->pt (6 points)") << umPica << umPoints << 2.0f << 12.0f;
    QTest::newRow("pt->pc") << umPoints << umPica << 12.0f << 2.0f;
    QTest::newRow("pc->mm") << umPica << umMillimeters << 6.0f << 12.7f;
    QTest::newRow("mm->pc") << umMillimeters << umPica << 25.4f << 12.0f;
    // Pixels are taken at 96 to the inch and points at 72, so 96 pixels equal 72 points.
    QTest::newRow("in->px at 96") << umInches << umPixel << 1.0f << 96.0f;
    QTest::newRow("px->in") << umPixel << umInches << 96.0f << 1.0f;
    QTest::newRow("px->pt") << umPixel << umPoints << 96.0f << 72.0f;
    QTest::newRow("pt->px") << umPoints << umPixel << 72.0f << 96.0f;
    QTest::newRow("px->pc") << umPixel << umPica << 16.0f << 2.0f;
    QTest::newRow("mm->px") << umMillimeters << umPixel << 25.4f << 96.0f;
    QTest::newRow("cm->px") << umCentimetres << umPixel << 2.54f << 96.0f;
    QTest::newRow("px->cm") << umPixel << umCentimetres << 96.0f << 2.54f;
    QTest::newRow("px->mm") << umPixel << umMillimeters << 48.0f << 12.7f;
    QTest::newRow("cm->in") << umCentimetres << umInches << 2.54f << 1.0f;
    QTest::newRow("pt->cm") << umPoints << umCentimetres << 72.0f << 2.54f;
    QTest::newRow("in->mm") << umInches << umMillimeters << 1.0f << 25.4f;
    QTest::newRow("in->in") << umInches << umInches << 3.5f << 3.5f;
    QTest::newRow("px->px") << umPixel << umPixel << 7.25f << 7.25f;
    QTest::newRow("negative") << umInches << umPixel << -0.5f << -48.0f;
  }
  void convert() {
    QFETCH(TUnitOfMeasure, from);
    QFETCH(TUnitOfMeasure, to);
    QFETCH(float, value);
    QFETCH(float, expected);
    const float got = ConvertLength(from, to, value);
    // The tolerance grows with the expected value but never drops below 1e-5, so small lengths are
    // not held to more digits than a float step keeps.
    QVERIFY2(std::fabs(got - expected) <= 1e-5f * std::max(1.0f, std::fabs(expected)),
             qPrintable(QString("got %1, expected %2").arg(double(got), 0, 'g', 9).arg(double(expected))));
  }

  void unitsAboveFiveLeaveTheValue() {
    // The six units are 0 to 5, which makes 6 the first value outside. One bad unit on either side
    // is enough to return the length unchanged.
    const auto bad = static_cast<TUnitOfMeasure>(6);
    QCOMPARE(ConvertLength(bad, umPoints, 3.0f), 3.0f);
    QCOMPARE(ConvertLength(umInches, bad, 3.0f), 3.0f);
    QCOMPARE(ConvertLength(static_cast<TUnitOfMeasure>(255), bad, -1.5f), -1.5f);
  }

  // Every step is a 32-bit float: millimetres to inches goes through points, and x 72 / 72 changes the
  // last bit for 3 mm. Stored lengths were computed that way.
  void stepsRoundAsFloats() {
    const float direct = 3.0f / 25.4f;
    const float stepped = ConvertLength(umMillimeters, umInches, 3.0f);
    QCOMPARE(stepped, 0.118110232f);
    // This has to be an exact comparison: QCOMPARE treats nearly equal floats as equal and would
    // not see a difference in the last bit.
    QVERIFY(stepped != direct);
  }

  void overflowToPixelsGivesOne() {
    const float inf = std::numeric_limits<float>::infinity();
    QCOMPARE(ConvertLength(umCentimetres, umPixel, inf), 1.0f);
    // Not a number ends at 1 as well, so a plain test for infinity would not be enough.
    QCOMPARE(ConvertLength(umMillimeters, umPixel, std::numeric_limits<float>::quiet_NaN()), 1.0f);
    QCOMPARE(ConvertLength(umCentimetres, umPixel, 3e38f), 1.0f);  // x 10 overflows
  }
};

QTEST_GUILESS_MAIN(TstUnits)
#include "tst_units.moc"
