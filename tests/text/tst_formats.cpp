// Character and paragraph formats over a base style, the style record layout and length units.
#include <QtTest>

#include "TestStyles.h"
#include "text/TKDXParaStyle.h"

using namespace vellum;
using vellum::test::TestStyles;

// Checks that a paragraph or character format stores just what differs from its base style and
// reads the rest through to that base. The tests build a TestStyles table, point a format at one
// of its records, then change either side and look at both the value read and the override's set
// flag. Other tests pin the byte offsets of a style record and the conversions between length
// units. Each test makes its own table and formats, so no state passes between them and their
// order does not matter.
class TstFormats : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void newStyleRecordBytes_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::newRow("status") << 4 << 1;
    QTest::newRow("font name length") << 39 << 15;
    QTest::newRow("font name first") << 40 << int('T');
    // Multi-byte numbers are stored low byte first, so 12 is the bytes 12, 0.
    QTest::newRow("size low") << 72 << 12;
    QTest::newRow("size high") << 73 << 0;
    // Both bytes 0xFF read as -1 in a signed 16-bit field.
    QTest::newRow("link size low") << 79 << 0xFF;
    QTest::newRow("link size high") << 80 << 0xFF;
    QTest::newRow("link colour blue") << 83 << 0xFF;
    QTest::newRow("link colour red") << 81 << 0;
    QTest::newRow("link style underline") << 85 << 4;
    QTest::newRow("left") << 86 << 10;
    QTest::newRow("right") << 88 << 10;
    // The bytes 0x00, 0x83 make 0x8300, which as a signed 16-bit number is 33536 - 65536 = -32000.
    QTest::newRow("line height low") << 94 << 0x00;
    QTest::newRow("line height high") << 95 << 0x83;
    QTest::newRow("unit mm") << 98 << 1;
    QTest::newRow("vertical position") << 102 << 0;
  }
  void newStyleRecordBytes() {
    QFETCH(int, offset);
    QFETCH(int, value);
    StyleRecord r;
    QCOMPARE(int(r.bytes[static_cast<size_t>(offset)]), value);
  }

  void recordFieldsRoundTrip() {
    StyleRecord r;
    // A negative value shows that the sign survives 16 bits: -25 is 0xFFE7, so byte 96 holds 0xE7
    // and byte 97 holds 0xFF.
    stylerec::SetFirstIndent(r.data(), -25);
    stylerec::SetColor(r.data(), 0x00123456);
    // The name is longer than its field, so the setter has to cut it: 40 characters go in and 32
    // come back.
    stylerec::SetName(r.data(), std::string(40, 'x'));
    QCOMPARE(int(stylerec::FirstIndent(r.data())), -25);
    QCOMPARE(int(r.bytes[96]), 0xE7);
    QCOMPARE(int(r.bytes[97]), 0xFF);
    QCOMPARE(stylerec::Color(r.data()), 0x00123456);
    QCOMPARE(stylerec::Name(r.data()), std::string(32, 'x'));
    // A damaged length byte never reads past the field.
    r.bytes[39] = 200;
    // The 32 characters are bytes 40 to 71; the font size starts at 72.
    QCOMPARE(stylerec::FontName(r.data()).size(), size_t(32));
  }

  void overrideFollowsBase() {
    TestStyles st;
    TKDXParaStyle p;
    p.SetBaseStyle(st.Base(0));
    // A new record's size is already 12, so setting it again must leave no override.
    p.SetSize(12);
    QVERIFY(!p.Values().size.set);
    QCOMPARE(p.Size(), 12);
    p.SetSize(14);
    QVERIFY(p.Values().size.set);
    QCOMPARE(p.Size(), 14);
    // Returning to the base's value drops the override. The next step relies on this: were 12
    // still held as an override, the size would not follow the base to 16.
    p.SetSize(12);
    QVERIFY(!p.Values().size.set);
    // The format's base points into the table and is no copy, so this edit shows without setting
    // the base again.
    stylerec::SetFontSize(st.Rec(0), 16);
    QCOMPARE(p.Size(), 16);
    // Font names compare with case.
    p.SetFontName("times new roman");
    QVERIFY(p.Values().name.set);
    p.SetFontName("Times New Roman");
    QVERIFY(!p.Values().name.set);
    QCOMPARE(p.FontName(), std::string("Times New Roman"));
  }

  void baseChangeKeepsOverrides() {
    TestStyles st(2);
    stylerec::SetAlignment(st.Rec(1), alCenter);
    TKDXParaStyle p;
    p.SetBaseStyle(st.Base(0));
    p.SetLeftMargin(40);
    // Alignment has no override and follows the new base, while the margin of 40 stays; the
    // character format inside must move to the new base too.
    p.SetBaseStyle(st.Base(1));
    QCOMPARE(p.Alignment(), uint8_t(alCenter));
    QCOMPARE(p.LeftMargin(), 40);
    QCOMPARE(p.CharFormat().Base(), st.Base(1));
  }

  void missingBaseReadsNewStyle() {
    TestStyles st;
    TKDXFontStyle f;
    // The table holds one record, so index 7 yields a null pointer and the values of a new style
    // are read instead.
    f.SetBaseStyle(st.Base(7));
    QCOMPARE(f.Size(), 12);
    QCOMPARE(f.FontName(), std::string("Times New Roman"));
  }

  void assignRoundsThroughUnit_data() {
    QTest::addColumn<int>("unit");
    // The codes 0 to 5 are centimetres, millimetres, inches, points, picas and pixels; whole-pixel
    // lengths must survive the copy in each of them.
    for (int u = 0; u <= 5; ++u) QTest::newRow(qPrintable(QString("unit %1").arg(u))) << u;
  }
  void assignRoundsThroughUnit() {
    QFETCH(int, unit);
    TestStyles st;
    TKDXParaStyle a, b;
    a.SetBaseStyle(st.Base(0));
    a.SetUnit(static_cast<uint8_t>(unit));
    // 10 is also the left margin of a new style, which is why the copy must end with no override
    // for it.
    a.SetLeftMargin(10);
    a.SetRightMargin(37);
    a.SetFirstIndent(-7);
    a.SetLineHeight(15);
    a.SetSpaceAbove(3);
    a.SetSpaceBelow(121);
    a.SetLinkColor(0x0000FF);
    a.CharFormat().SetStyle(fsItalic);
    b.Assign(a);
    QCOMPARE(b.LeftMargin(), 10);
    QCOMPARE(b.RightMargin(), 37);
    QCOMPARE(b.FirstIndent(), -7);
    QCOMPARE(b.LineHeight(), 15);
    QCOMPARE(b.SpaceAbove(), 3);
    QCOMPARE(b.SpaceBelow(), 121);
    QCOMPARE(b.Unit(), uint8_t(unit));
    QCOMPARE(b.LinkColor(), 0x0000FF);
    QCOMPARE(b.CharFormat().Style(), uint8_t(fsItalic));
    QVERIFY(!b.Values().left.set);  // equal to the base: no override
  }

  void unitSetterRoundsHalvesToEven() {
    TestStyles st;
    TKDXParaStyle p;
    p.SetBaseStyle(st.Base(0));
    p.SetUnit(umPixels);
    // The two halves are needed together: rounding halves up would give 13 and 14, rounding them
    // down 12 and 13, and only rounding to even gives 12 and 14.
    p.SetLeftMarginU(12.5f);
    QCOMPARE(p.LeftMargin(), 12);
    p.SetLeftMarginU(13.5f);
    QCOMPARE(p.LeftMargin(), 14);
    p.SetUnit(umInches);
    p.SetLeftMarginU(1.0f);
    QCOMPARE(p.LeftMargin(), 96);
    QCOMPARE(p.LeftMarginU(), 1.0f);
  }

  void convertLength_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("expected");
    QTest::newRow("inch to points") << 2 << 3 << 1.0f << 72.0f;
    QTest::newRow("cm to mm") << 0 << 1 << 2.5f << 25.0f;
    QTest::newRow("picas to points") << 4 << 3 << 2.0f << 12.0f;
    QTest::newRow("points to picas") << 3 << 4 << 12.0f << 2.0f;
    QTest::newRow("pixels to inch") << 5 << 2 << 96.0f << 1.0f;
    QTest::newRow("inch to pixels") << 2 << 5 << 0.5f << 48.0f;
    QTest::newRow("pixels to pixels") << 5 << 5 << 13.25f << 13.25f;
    // A code outside 0 to 5 leaves the value as it is.
    QTest::newRow("unknown unit") << 6 << 0 << 3.0f << 3.0f;
  }
  void convertLength() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(float, value);
    QFETCH(float, expected);
    // The comparison is relative to the size of the numbers and does not work against zero, so a
    // new row needs a nonzero expected value.
    QVERIFY(qFuzzyCompare(ConvertLength(TUnitOfMeasure(from), TUnitOfMeasure(to), value), expected));
  }

  void fontStyleCopies() {
    TestStyles st;
    stylerec::SetFontStyle(st.Rec(0), fsBold);
    stylerec::SetColor(st.Rec(0), 0x0000FF);
    stylerec::SetPosition(st.Rec(0), vpRaised);
    TKDXFontStyle f;
    f.SetBaseStyle(st.Base(0));
    const TMyFont m = f.AsMyFont();
    QCOMPARE(m.Name, std::string("Times New Roman"));
    QCOMPARE(m.Size, 12);
    QCOMPARE(m.Style, uint8_t(fsBold));
    QCOMPARE(m.Color, 0x0000FF);
    QCOMPARE(m.Position, uint8_t(vpRaised));

    TMyFont arial;
    arial.Name = "Arial";
    arial.Size = 12;
    arial.Style = fsBold;
    arial.Color = 0x0000FF;
    // Assigning a whole font compares it field by field with the base: size, style and colour
    // match and stay unset, and the name becomes an override.
    f.Assign(arial);
    QVERIFY(f.FontNameValue().set);
    QVERIFY(!f.SizeValue().set && !f.StyleValue().set && !f.ColorValue().set);
    QVERIFY(f.PositionValue().set);  // the new font's normal position differs from the raised base
    QCOMPARE(f.AsMyFont(), arial);

    TKDXParaStyle p;
    p.SetBaseStyle(st.Base(0));
    p.SetSize(20);
    TKDXFontStyle g;
    // The target has no base of its own yet: it takes the paragraph's base along with the size
    // override, and the colour is still read from the base.
    g.Assign(p);
    QCOMPARE(g.Base(), st.Base(0));
    QCOMPARE(g.Size(), 20);
    QVERIFY(!g.ColorValue().set);
  }
};

QTEST_GUILESS_MAIN(TstFormats)
#include "tst_formats.moc"
