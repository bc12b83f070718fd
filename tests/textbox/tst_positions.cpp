// Positions in a box's text: hit testing, movement with exit codes, word steps, selection and its snapshot.
#include <QtTest>

#include "BoxFixture.h"

using namespace vellum;
using vellum::test::BoxFixture;
using vellum::test::ParaSpec;

namespace {
// Records the bands it is asked to repaint; the page shows only the given area.
struct RecordingText : BoxText {
  // Bands pile up in call order and nothing here empties the list, so a test that checks it clears
  // it just before the call it measures.
  std::vector<QRect> bands;
  // The top is half of INT32_MIN so that the INT32_MAX height reaches far to both sides of zero:
  // rows -1073741824 to 1073741822, with no overflow in the bottom edge. By default no band is
  // therefore hidden.
  QRect visible{0, INT32_MIN / 2, INT32_MAX, INT32_MAX};
  bool focused = false;
  void InvalidateBand(const QRect& r, bool) override { bands.push_back(r); }
  QRect VisibleArea() const override { return visible; }
  // The box may run its caret only while this is true, so a test about a running caret must set
  // focused before it selects.
  bool CaretAllowed() const override { return focused; }
};

// "aaa bbb ccc" wraps after "aaa " at width 100: lines [0, 4) and [4, 11), left edge 10.
// Tops: paragraph 0 at 8 (bottom 31), paragraph 1 at 32 with 6 above (lines from 38, bottom 49),
// paragraph 2 at 50 (bottom 61).
const std::vector<ParaSpec> kThree = {{"aaa bbb ccc", 0}, {"dd", 6}, {"ee ff", 0}};

// Turns a bare paragraph and character index into a measured position, which the movement and
// selection calls take as their starting point.
TKDXtextPos At(const BoxText& t, int32_t p, int32_t c) { return t.MeasurePos(ParaChar{p, c}); }
}  // namespace

// Slots ending in _data supply the rows for the slot of the same name. The tests that need a box
// build their own fixture and box, the fixture first so that it is destroyed last; no state passes
// from one row or test to the next.
class TstPositions : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void layoutAssumptions() {
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    QCOMPARE(t.Paragraph(0)->Lines().size(), size_t(2));
    QCOMPARE(t.Paragraph(0)->Lines()[1].first, 4);
    QCOMPARE(t.Paragraph(0)->Top(), 8);
    QCOMPARE(t.Paragraph(1)->Top(), 32);
    QCOMPARE(t.Paragraph(2)->Top(), 50);
    QCOMPARE(t.Paragraph(2)->Bottom(), 61);
  }

  // The first four columns are input, the rest the expected hit. Characters are 10 wide from the
  // left edge 10, so x 15 falls in the cell 10 to 20. The column types must match the types
  // fetched in the test.
  void hitTest_data() {
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("para");
    QTest::addColumn<int>("chr");
    QTest::addColumn<int>("cellX");
    QTest::addColumn<int>("rightX");
    QTest::addColumn<int>("lineY");
    QTest::newRow("first cell") << 0 << 0 << 15 << 8 << 0 << 0 << 10 << 20 << 8;
    // The line holds [0, 4). Index 4 already belongs to the next line, so the hit stays on index 3
    // with its cell 40 to 50.
    QTest::newRow("right of a wrapped line: its last character") << 0 << 0 << 200 << 10 << 0 << 3 << 40 << 50 << 8;
    // No line follows in the paragraph, so the hit may lie behind the text: 10 + 7 * 10 = 80, an
    // empty cell whose left and right edges are equal.
    QTest::newRow("right of the last line: after the text") << 0 << 0 << 200 << 25 << 0 << 11 << 80 << 80 << 20;
    QTest::newRow("left indent of the second line") << 0 << 0 << 0 << 25 << 0 << 4 << 10 << 20 << 20;
    QTest::newRow("bottom row of a paragraph") << 0 << 0 << 15 << 31 << 0 << 4 << 10 << 20 << 20;
    QTest::newRow("top row of a wrapped line") << 0 << 0 << 15 << 20 << 0 << 4 << 10 << 20 << 20;
    // Rows 32 to 37 are paragraph 1's space above, yet they count for the last line of paragraph
    // 0.
    QTest::newRow("space above the next paragraph: the line above") << 0 << 0 << 15 << 35 << 0 << 4 << 10 << 20 << 20;
    QTest::newRow("top row after space above") << 0 << 0 << 15 << 38 << 1 << 0 << 10 << 20 << 38;
    QTest::newRow("second cell of a line") << 0 << 0 << 20 << 38 << 1 << 1 << 20 << 30 << 38;
    // Points outside the text vertically are taken to the nearest line, here the first, and in the
    // next row the last.
    QTest::newRow("above the text") << 0 << 0 << 15 << -50 << 0 << 0 << 10 << 20 << 8;
    QTest::newRow("below the text") << 0 << 0 << 15 << 1000 << 2 << 0 << 10 << 20 << 50;
    // The point lies on paragraph 0, but with one leading paragraph and mode 0 the search starts
    // at paragraph 1, so its first line at 38 is returned.
    QTest::newRow("own text skips the leading text") << 1 << 0 << 15 << 8 << 1 << 0 << 10 << 20 << 38;
    QTest::newRow("all text includes it") << 1 << 5 << 15 << 8 << 0 << 0 << 10 << 20 << 8;
    // The three zeros at the end are placeholders; the test returns before it compares them.
    QTest::newRow("unknown mode finds nothing") << 0 << 1 << 15 << 8 << -1 << -1 << 0 << 0 << 0;
  }
  void hitTest() {
    QFETCH(int, leading);
    QFETCH(int, mode);
    QFETCH(int, x);
    QFETCH(int, y);
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    // The count is set after the fill and moves no paragraph; it only changes which ones count as
    // the box's own text.
    t.LeadingCount = leading;
    const TKDXtextPos p = t.PosFromPoint(mode, x, y);
    QTEST(p.paragraphIndex, "para");
    QTEST(p.charIndex, "chr");
    // A miss is an index of -1 together with a null paragraph; the coordinates of a miss are not
    // checked.
    if (p.paragraphIndex < 0) {
      QVERIFY(!p.paragraph);
      return;
    }
    QTEST(p.x, "cellX");
    QTEST(p.rightX, "rightX");
    QTEST(p.y, "lineY");
    QCOMPARE(p.lineHeight, 12);
    QCOMPARE(p.paragraph, t.Paragraph(p.paragraphIndex));
  }

  // Every row of every line, whatever its height and the spacing around it, hits that line: a line owns
  // the band from its top to the next line's top.
  void hitBandsOfLinesOfDifferentHeights() {
    BoxFixture f;
    RecordingText t;
    f.Fill(t, {{"aaa bbb ccc", 0}, {"#", 0}, {"dd", 9}, {"#", 5}, {"ee ff", 3}});
    // Guards the premise: if the "#" paragraph were no taller than a text line, the loop below
    // would no longer test mixed heights.
    QVERIFY(t.Paragraph(1)->Lines()[0].height > t.Paragraph(0)->Lines()[0].height);
    struct Band {
      int32_t para, line, top, height;
    };
    std::vector<Band> bands;
    // The expected bands come from the layout itself. A line's top is relative to its paragraph's
    // text, so the paragraph's top and its space above are added, as in 32 + 6 + 0 = 38 for
    // paragraph 1 of kThree.
    for (int32_t i = 0; i < t.Count(); ++i) {
      const TKDXparag& p = *t.Paragraph(i);
      for (int32_t l = 0; l < static_cast<int32_t>(p.Lines().size()); ++l)
        bands.push_back({i, l, p.Top() + p.Format().SpaceAbove() + p.Lines()[size_t(l)].top, p.Lines()[size_t(l)].height});
    }
    // The last line is left out because no following top bounds its band.
    for (size_t b = 0; b + 1 < bands.size(); ++b) {
      // The range runs to the next line's top and not to this line's bottom, so it also covers the
      // spacing rows in between.
      for (int32_t y = bands[b].top; y < bands[b + 1].top; ++y) {
        const TKDXtextPos p = t.PosFromPoint(hmAllText, 11, y);
        QVERIFY2(p.paragraphIndex == bands[b].para && p.lineIndex == bands[b].line,
                 qPrintable(QStringLiteral("y %1: paragraph %2 line %3, expected %4 line %5")
                                .arg(y).arg(p.paragraphIndex).arg(p.lineIndex).arg(bands[b].para).arg(bands[b].line)));
        QCOMPARE(p.y, bands[b].top);
        QCOMPARE(p.lineHeight, bands[b].height);
      }
    }
  }

  // Exit code 0 means the step was made. At an edge of the text the position stays where it was
  // and the code tells the side: 1 left, 2 right, 3 up, 4 down.
  void movement_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("fromPara");
    QTest::addColumn<int>("fromChar");
    QTest::addColumn<int>("para");
    QTest::addColumn<int>("chr");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("right onto the next line") << "right" << 0 << 0 << 3 << 0 << 4 << 10 << 0;
    QTest::newRow("left from a paragraph start") << "left" << 0 << 1 << 0 << 0 << 11 << 80 << 0;
    QTest::newRow("left at the text start") << "left" << 0 << 0 << 0 << 0 << 0 << 10 << 1;
    // Paragraph 0 exists, but it is leading text, so the step stops at the start of paragraph 1 as
    // if nothing came before it.
    QTest::newRow("left at the own text start") << "left" << 1 << 1 << 0 << 1 << 0 << 10 << 1;
    QTest::newRow("right at the text end") << "right" << 0 << 2 << 5 << 2 << 5 << 60 << 2;
    // Index 2 sits at x 30; on the second line, which starts at index 4, the same x is index 4 + 2
    // = 6.
    QTest::newRow("down keeps x") << "down" << 0 << 0 << 2 << 0 << 6 << 30 << 0;
    QTest::newRow("down into the next paragraph") << "down" << 0 << 0 << 6 << 1 << 2 << 30 << 0;
    QTest::newRow("down from the last line") << "down" << 0 << 2 << 1 << 2 << 1 << 20 << 4;
    QTest::newRow("up from the first line") << "up" << 0 << 0 << 2 << 0 << 2 << 30 << 3;
    QTest::newRow("up from the first own line") << "up" << 1 << 1 << 1 << 1 << 1 << 20 << 3;
    // Index 4 has two places: x 50 at the end of the first line and x 10 at the start of the
    // second. Going up from x 50 must give the first, so the x column matters as much as the
    // index. The line end row below relies on the same distinction.
    QTest::newRow("up to the line above") << "up" << 0 << 0 << 8 << 0 << 4 << 50 << 0;
    QTest::newRow("up into the paragraph above") << "up" << 0 << 2 << 1 << 1 << 1 << 20 << 0;
    QTest::newRow("word left to the word start") << "wordLeft" << 0 << 0 << 9 << 0 << 8 << 50 << 0;
    QTest::newRow("word left from 2 reaches 0") << "wordLeft" << 0 << 2 << 2 << 2 << 0 << 10 << 0;
    // From index 1 the step does not stop at 0 but goes to the end of the paragraph above. In
    // paragraph 0 there is none above, so the next row stays at index 1 with code 1.
    QTest::newRow("word left from 1 leaves the paragraph") << "wordLeft" << 0 << 2 << 1 << 1 << 2 << 30 << 0;
    QTest::newRow("word left at the text start") << "wordLeft" << 0 << 0 << 1 << 0 << 1 << 20 << 1;
    // From inside "aaa" the step passes the blank at index 3 and lands on index 4, which is
    // measured at the start of the second line, x 10.
    QTest::newRow("word right skips word and blanks") << "wordRight" << 0 << 0 << 1 << 0 << 4 << 10 << 0;
    QTest::newRow("word right at a paragraph end") << "wordRight" << 0 << 1 << 2 << 2 << 0 << 10 << 0;
    QTest::newRow("word right at the text end") << "wordRight" << 0 << 2 << 5 << 2 << 5 << 60 << 2;
    QTest::newRow("word mode stops after one blank") << "wordRightMode" << 0 << 2 << 1 << 2 << 3 << 40 << 0;
    QTest::newRow("paragraph down") << "paraDown" << 0 << 0 << 5 << 1 << 0 << 10 << 0;
    QTest::newRow("paragraph down from the last") << "paraDown" << 0 << 2 << 3 << 2 << 3 << 40 << 4;
    QTest::newRow("paragraph up from the first") << "paraUp" << 0 << 0 << 5 << 0 << 5 << 20 << 3;
    QTest::newRow("line start") << "lineStart" << 0 << 0 << 6 << 0 << 4 << 10 << 0;
    QTest::newRow("line end of a wrapped line") << "lineEnd" << 0 << 0 << 1 << 0 << 4 << 50 << 0;
  }
  void movement() {
    QFETCH(QString, step);
    QFETCH(int, leading);
    QFETCH(int, fromPara);
    QFETCH(int, fromChar);
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    t.LeadingCount = leading;
    const TKDXtextPos from = At(t, fromPara, fromChar);
    TKDXtextPos r;
    if (step == "left") r = t.PosCharLeft(from);
    else if (step == "right") r = t.PosCharRight(from);
    else if (step == "up") r = t.PosLineUp(from);
    else if (step == "down") r = t.PosLineDown(from);
    else if (step == "wordLeft") r = t.PosWordLeft(from, false);
    else if (step == "wordRight") r = t.PosWordRight(from, false);
    else if (step == "wordRightMode") r = t.PosWordRight(from, true);
    else if (step == "paraUp") r = t.PosParagraphUp(from);
    else if (step == "paraDown") r = t.PosParagraphDown(from);
    else if (step == "lineStart") r = t.LineStartPos(from);
    else if (step == "lineEnd") r = t.LineEndPos(from);
    else QFAIL("unknown step");
    QTEST(r.paragraphIndex, "para");
    QTEST(r.charIndex, "chr");
    QTEST(r.x, "x");
    // The code is left on the box and not in the returned position. The cast gives it the int type
    // of the column, which QTEST needs to compare the two.
    QTEST(int(t.ExitCode), "exitCode");
  }

  // The codes at a table are those at the text edges plus 4: 5 left, 6 right, 7 up, 8 down.
  void tablesStopMovement_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("fromPara");
    QTest::addColumn<int>("fromChar");
    QTest::addColumn<int>("para");
    QTest::addColumn<int>("chr");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("left just after a table stays") << "left" << 1 << 1 << 1 << 1 << 5;
    // Unlike at a text edge, the position does move: it lands on the near side of the table
    // paragraph, index 1 when coming from below, and index 0 when coming from above with a step
    // right.
    QTest::newRow("left into a table paragraph") << "left" << 2 << 0 << 1 << 1 << 5;
    QTest::newRow("right before a table stays") << "right" << 1 << 0 << 1 << 0 << 6;
    QTest::newRow("right into a table paragraph") << "right" << 0 << 2 << 1 << 0 << 6;
    QTest::newRow("up onto a table") << "up" << 2 << 0 << 1 << 0 << 7;
    QTest::newRow("down onto a table") << "down" << 0 << 0 << 1 << 0 << 8;
  }
  void tablesStopMovement() {
    QFETCH(QString, step);
    QFETCH(int, fromPara);
    QFETCH(int, fromChar);
    BoxFixture f;
    RecordingText t;
    f.Fill(t, {{"ab", 0}, {"#", 0}, {"cd", 0}});
    // Confirms that "#" makes a table paragraph in the fixture, which the rows depend on.
    QVERIFY(t.IsTableParagraph(1));
    QVERIFY(!t.IsTableParagraph(0));
    const TKDXtextPos from = At(t, fromPara, fromChar);
    TKDXtextPos r;
    if (step == "left") r = t.PosCharLeft(from);
    else if (step == "right") r = t.PosCharRight(from);
    else if (step == "up") r = t.PosLineUp(from);
    else r = t.PosLineDown(from);
    QTEST(r.paragraphIndex, "para");
    QTEST(r.charIndex, "chr");
    QTEST(int(t.ExitCode), "exitCode");
    // Besides the code, the box reports which paragraph holds the table; it is paragraph 1 in all
    // the rows, whether the step started on it or beside it.
    QCOMPARE(t.TableParagraph, 1);
  }

  void wordBreaks() {
    // The literal's closing zero is not part of the string, so byte 0 is expected not to be a
    // break.
    const std::string breaks = " !\"'()*+,-./:;<=>?{|}~\x93\x94";
    for (int c = 0; c < 256; ++c) {
      // The cast to char lets byte values above 127 match the last two characters of the string
      // where char is signed.
      const bool expected = breaks.find(static_cast<char>(c)) != std::string::npos;
      QVERIFY2(IsWordBreak(static_cast<unsigned char>(c)) == expected, qPrintable(QString::number(c)));
    }
  }

  // The part codes are 0 for not selected, 1 for the whole line, 2 for begins and ends on it, 3
  // for ends on it and 4 for begins on it.
  void selectionParts_data() {
    QTest::addColumn<int>("loPara");
    QTest::addColumn<int>("loChar");
    QTest::addColumn<int>("hiPara");
    QTest::addColumn<int>("hiChar");
    QTest::addColumn<int>("para");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("part");
    // The selection runs from (0, 2) to (2, 1). Index 2 lies in line [0, 4), so that line holds
    // the beginning, the lines after it are whole, and paragraph 2 holds the end.
    QTest::newRow("begins on the line") << 0 << 2 << 2 << 1 << 0 << 0 << 4;
    QTest::newRow("whole line, same paragraph") << 0 << 2 << 2 << 1 << 0 << 1 << 1;
    QTest::newRow("whole paragraph between") << 0 << 2 << 2 << 1 << 1 << 0 << 1;
    QTest::newRow("ends on the line") << 0 << 2 << 2 << 1 << 2 << 0 << 3;
    // Both 5 and 8 lie in line [4, 11), so the second line holds the entire selection and the
    // first line none of it.
    QTest::newRow("begins and ends on the line") << 0 << 5 << 0 << 8 << 0 << 1 << 2;
    QTest::newRow("line before the selection") << 0 << 5 << 0 << 8 << 0 << 0 << 0;
    QTest::newRow("paragraph after the selection") << 0 << 5 << 0 << 8 << 1 << 0 << 0;
    QTest::newRow("paragraph out of range") << 0 << 0 << 2 << 1 << 5 << 0 << 0;
    QTest::newRow("line out of range") << 0 << 0 << 2 << 1 << 0 << 5 << 0;
  }
  void selectionParts() {
    QFETCH(int, loPara);
    QFETCH(int, loChar);
    QFETCH(int, hiPara);
    QFETCH(int, hiChar);
    QFETCH(int, para);
    QFETCH(int, line);
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    // The lower end is passed first; the rows keep that order.
    QTEST(t.SelectionPartAt(para, line, At(t, loPara, loChar), At(t, hiPara, hiChar)), "part");
  }

  void selectionEndsAndCaret() {
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    t.focused = true;
    // Selecting backwards orders the ends; the caret waits at the lower end, stopped.
    t.SelectRange({2, 1}, {0, 5});
    QVERIFY(t.SelExists);
    QVERIFY(t.SelectionShown());
    QCOMPARE(t.GetSelStart(), (ParaChar{0, 5}));
    QCOMPARE(t.GetSelEnd(), (ParaChar{2, 1}));
    QVERIFY(!t.CaretRunning());
    QVERIFY(t.PosInSelection(At(t, 1, 0)));
    // The higher end itself counts as inside the selection; the position one further does not.
    QVERIFY(t.PosInSelection(At(t, 2, 1)));
    QVERIFY(!t.PosInSelection(At(t, 2, 2)));
    // The layout carries its own record of the selection, which must follow both setting and
    // clearing.
    QVERIFY(t.Layout().hasSelection);
    QCOMPARE(t.Layout().selStartChar, 5);

    // Equal ends clear the selection and start the caret in a focused box.
    t.SelectRange({1, 1}, {1, 1});
    QVERIFY(!t.SelExists);
    QVERIFY(t.CaretRunning());
    QCOMPARE(t.CaretParaChar(), (ParaChar{1, 1}));
    QCOMPARE(t.GetSelStart(), (ParaChar{1, 1}));
    // Without a selection, anchor equal to end: exactly that position is "in" it.
    QVERIFY(t.PosInSelection(At(t, 1, 1)));
    QVERIFY(!t.PosInSelection(At(t, 1, 0)));

    t.LeadingCount = 1;
    // Selecting all covers the box's own text only: it starts at paragraph 1 because paragraph 0
    // is leading, and ends behind the five characters of "ee ff".
    t.SelectAll();
    QCOMPARE(t.GetSelStart(), (ParaChar{1, 0}));
    QCOMPARE(t.GetSelEnd(), (ParaChar{2, 5}));
    t.ClearSelection();
    QVERIFY(!t.SelExists);
    QVERIFY(!t.Layout().hasSelection);
  }

  void invalidateSkipsHiddenParagraphs() {
    BoxFixture f;
    RecordingText t;
    std::vector<ParaSpec> many(40, ParaSpec{"xx", 0});
    f.Fill(t, many);
    // Paragraphs are 12 high from 8; the page shows 200..260, paragraphs 16 to 20.
    t.visible = QRect(0, 200, 100, 60);
    // Drops whatever was recorded while filling, so that only the bands of the next call are
    // compared.
    t.bands.clear();
    // Paragraph i has its top at 8 + 12 * i, so the ends lie at 20 and 368, both outside the page.
    // They are reported all the same; only the paragraphs between them are filtered, leaving 16 to
    // 20 with tops 200 to 248.
    t.InvalidateRange(At(t, 1, 1), At(t, 30, 1), true);
    QList<int> tops;
    for (const QRect& r : t.bands) tops << r.top();
    QCOMPARE(tops, (QList<int>{20, 200, 212, 224, 236, 248, 368}));
    // The first band runs from the lower end to its line end, the last from the line start to the higher end.
    QCOMPARE(t.bands.front().left(), 19);
    // Bands reach one pixel past the text on both sides: characters 1 to 2 span x 20 to 30, which
    // gives 19 to 31.
    QCOMPARE(t.bands.front().right(), 31);
    QCOMPARE(t.bands.back().left(), 9);
    QCOMPARE(t.bands.back().right(), 21);
  }

  void snapshotRoundTrip() {
    BoxFixture f;
    RecordingText a, b;
    f.Fill(a, kThree);
    f.Fill(b, kThree, 60);  // another width: coordinates are measured again in the reading box
    a.SelectRange({0, 2}, {2, 3});
    a.ShiftExtend = true;
    TMemoryStream s;
    a.WriteSelection(s);
    QCOMPARE(s.Size(), int64_t(kSelectionSnapshotSize));
    // The position records are 32 bytes long: the anchor's starts at 3 and the end's at 35. In
    // each, four pointer bytes come first, then the paragraph index, with the character index 12
    // bytes in. The indices are small, so one byte of each is enough to check.
    const uint8_t* m = s.Memory();
    QCOMPARE(int(m[0]), 1);
    QCOMPARE(int(m[2]), 1);
    for (int k = 3; k < 7; ++k) QCOMPARE(int(m[k]), 0);  // no pointer is written
    QCOMPARE(int(m[7]), 0);                             // anchor paragraph index
    QCOMPARE(int(m[15]), 2);                            // anchor character index
    QCOMPARE(int(m[35 + 4]), 2);                        // end paragraph index
    QCOMPARE(int(m[99]), 0);                            // caret stopped under a selection

    // Writing leaves the stream at its end, so it must be rewound before each read.
    s.SetPosition(0);
    b.ReadSelection(s);
    QVERIFY(b.SelExists);
    QCOMPARE(b.GetSelStart(), (ParaChar{0, 2}));
    QCOMPARE(b.GetSelEnd(), (ParaChar{2, 3}));
    // Since no pointer is stored, reading must look the paragraph up by its index in the reading
    // box.
    QCOMPARE(b.Anchor.paragraph, b.Paragraph(0));
    QCOMPARE(b.End.x, b.MeasurePos(ParaChar{2, 3}).x);

    // A box with fewer paragraphs cannot hold the selection: it is dropped, never used unresolved.
    RecordingText c;
    // The saved end is in paragraph 2, while this box has only paragraph 0.
    f.Fill(c, {{"x", 0}});
    s.SetPosition(0);
    c.ReadSelection(s);
    QVERIFY(!c.SelExists);
  }

  // Reloading re-reads paragraphs from their markup: their characters are measured again, their
  // origins follow the shared-text counts and what follows moves by the change in height.
  void reloadingMeasuresAgainAndMovesWhatFollows() {
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    // One leading and one trailing paragraph out of three leave paragraph 1 as the own text, which
    // the origins checked below reflect.
    t.LeadingCount = 1;
    t.TrailingCount = 1;
    // Taken before any change, to show later that a reload alters measures and places but not the
    // content.
    const std::string before = vellum::test::Markup(t);
    const int32_t top0 = t.Paragraph(0)->Top(), top1 = t.Paragraph(1)->Top(), top2 = t.Paragraph(2)->Top();
    QCOMPARE(t.Paragraph(0)->Lines().size(), size_t(2));

    // "bbb ccc" no longer fits on one line once a 'b' is 40 wide; a plain relayout keeps the old measures.
    f.measurer.SetWidth('b', 40);
    t.RelayoutParagraphs(0, 0);
    QCOMPARE(t.Paragraph(0)->Lines().size(), size_t(2));
    t.ReloadParagraphs(0, 0);
    QCOMPARE(t.Paragraph(0)->Lines().size(), size_t(3));
    QCOMPARE(t.Paragraph(0)->Text(), std::string("aaa bbb ccc"));
    QCOMPARE(t.Paragraph(0)->Top(), top0);
    // Paragraph 0 gains one line of 12, so both paragraphs after it move down by exactly that much
    // while its own top stays.
    QCOMPARE(t.Paragraph(1)->Top(), top1 + 12);
    QCOMPARE(t.Paragraph(2)->Top(), top2 + 12);
    QCOMPARE(vellum::test::Markup(t), before);

    // Out-of-range ends are clamped; every paragraph gets the origin of its place.
    t.Paragraph(0)->Origin = poOwnText;
    // The origins are set wrong on purpose, so the checks below pass only if the reload assigns
    // them anew.
    t.Paragraph(2)->Origin = poOwnText;
    t.ReloadParagraphs(-5, 99);
    QCOMPARE(t.Count(), 3);
    QCOMPARE(t.Paragraph(0)->Origin, uint8_t(poLeadingShared));
    QCOMPARE(t.Paragraph(1)->Origin, uint8_t(poOwnText));
    QCOMPARE(t.Paragraph(2)->Origin, uint8_t(poTrailingShared));
    QCOMPARE(t.Paragraph(0)->Text(), std::string("aaa bbb ccc"));
    // The heights are the same as after the first reload, so nothing may move a second time.
    QCOMPARE(t.Paragraph(2)->Top(), top2 + 12);
    t.ReloadParagraphs(2, 1);  // an empty range changes nothing
    QCOMPARE(t.Count(), 3);
  }

  void rebuildingEverythingKeepsTheCaretOnItsCharacter() {
    BoxFixture f;
    RecordingText t;
    f.Fill(t, kThree);
    // The caret's coordinates are measured with the old width and go stale once the first
    // paragraph grows.
    t.SetCaret(At(t, 2, 3));
    f.measurer.SetWidth('b', 40);  // "bbb ccc" no longer fits on a line: the first paragraph grows
    t.RebuildAllParagraphs();
    QCOMPARE(t.CaretParaChar(), (ParaChar{2, 3}));
    // Shows that the paragraph really moved from its top of 50; otherwise the comparison of
    // coordinates below would prove nothing.
    QVERIFY(t.Paragraph(2)->Top() > 50);
    QCOMPARE(t.CaretPos().y, At(t, 2, 3).y);
    QCOMPARE(t.CaretPos().x, At(t, 2, 3).x);
    // The rebuild must leave no update open behind it.
    QCOMPARE(t.UpdateCount(), 0);
  }
};

// Runs without a GUI application object. The include after it is needed because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstPositions)
#include "tst_positions.moc"
