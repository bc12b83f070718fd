// Paragraph layout with the box measurer (exact numbers), painting onto an image, and Qt's measurer.
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include "TestStyles.h"
#include "platform/Win1252.h"
#include "text/TKDXparag.h"

using namespace vellum;
using vellum::test::TestStyles;

namespace {
// Box measurer at size 10: every character 10 wide, ascent 10, descent 2, height 12.
struct Fixture {
  TestStyles styles;
  BoxTextMeasurer measurer;
  ParagraphBox box;
  Fixture(int width = 100) {
    stylerec::SetFontSize(styles.Rec(0), 10);
    box.measurer = &measurer;
    box.width = width;
    box.height = 1000;
  }
  std::unique_ptr<TKDXparag> Para(const std::string& text) {
    auto p = std::make_unique<TKDXparag>(&box);
    p->Format().SetBaseStyle(styles.Base(0));
    p->SetPlainText(text);
    return p;
  }
};

QString Describe(const TKDXparag& p) {
  QStringList parts;
  for (const TKDXline& l : p.Lines()) {
    parts << QString("%1+%2@%3+%4:%5/%6").arg(l.first).arg(l.count).arg(l.indent).arg(l.alignOffset).arg(l.usedWidth).arg(l.height);
  }
  return parts.join('|');
}

struct FixedHost : InlineObjectHost {
  InlineSize size;
  int32_t lastAvailable = -1;
  InlineSize InlineObjectSize(int32_t, int32_t available) override {
    lastAvailable = available;
    return size;
  }
};
}  // namespace

class TstLayout : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("firstIndent");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<QString>("expected");  // first+count@indent+alignOffset:usedWidth/height per line
    QTest::newRow("wrap at blank") << "aaa bbb ccc" << 100 << 0 << 0 << 0 << "0+4@10+0:40/12|4+7@10+0:70/12";
    QTest::newRow("right") << "aaa bbb ccc" << 100 << 1 << 0 << 0 << "0+4@10+40:40/12|4+7@10+10:70/12";
    QTest::newRow("centre") << "aaa bbb ccc" << 100 << 2 << 0 << 0 << "0+4@10+20:40/12|4+7@10+5:70/12";
    QTest::newRow("justify, no inner blank") << "aaa bbb ccc" << 100 << 3 << 0 << 0 << "0+4@10+0:40/12|4+7@10+0:70/12";
    QTest::newRow("justify spreads") << "a b c dddddd" << 103 << 3 << 0 << 0 << "0+6@10+0:83/12|6+6@10+0:60/12";
    QTest::newRow("exact fit wraps") << "aaa aaaa" << 100 << 0 << 0 << 0 << "0+4@10+0:40/12|4+4@10+0:40/12";
    QTest::newRow("long word stays") << "abcdefghijkl" << 100 << 0 << 0 << 0 << "0+12@10+0:80/12";
    QTest::newRow("first-line indent") << "aaa bbb ccc" << 100 << 0 << 20 << 0 << "0+4@30+0:40/12|4+7@10+0:70/12";
    QTest::newRow("hanging indent") << "aaa bbb ccc" << 100 << 0 << -20 << 0 << "0+8@-10+0:80/12|8+3@10+0:30/12";
    QTest::newRow("fixed line height") << "aaa bbb ccc" << 100 << 0 << 0 << 15 << "0+4@10+0:40/15|4+7@10+0:70/15";
    QTest::newRow("empty") << "" << 100 << 0 << 0 << 0 << "0+0@10+0:0/12";
    QTest::newRow("blank at the edge stays on its line") << "aa bb cc dd ee ff gg" << 50 << 0 << 0 << 0 << "0+3@10+0:30/12|3+3@10+0:30/12|6+3@10+0:30/12|9+3@10+0:30/12|12+3@10+0:30/12|15+3@10+0:30/12|18+2@10+0:20/12";
  }
  void lines() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, align);
    QFETCH(int, firstIndent);
    QFETCH(int, lineHeight);
    QFETCH(QString, expected);
    Fixture f(width);
    auto p = f.Para(text.toStdString());
    p->Format().SetAlignment(uint8_t(align));
    p->Format().SetFirstIndent(firstIndent);
    p->Format().SetLineHeight(lineHeight > 0 ? lineHeight : -32000);
    p->Layout(0);
    QCOMPARE(Describe(*p), expected);
    // Line tops follow each other.
    int top = 0;
    for (const TKDXline& l : p->Lines()) {
      QCOMPARE(l.top, top);
      top += l.height;
    }
  }

  void justificationSpread() {
    Fixture f(103);
    auto p = f.Para("a b c dddddd");
    p->Format().SetAlignment(alJustify);
    p->Layout(0);
    // 23 pixels over two inner blanks: 12 and 11; the line's own last blank is not widened.
    QCOMPARE(p->Records()[1].width, 22);
    QCOMPARE(p->Records()[3].width, 21);
    QCOMPARE(p->Records()[5].width, 10);
    QCOMPARE(p->Records()[1].layoutWidth, 10);
    QCOMPARE(p->PositionOf(2).x, 42);
    QCOMPARE(p->PositionOf(4).x, 73);
    // A later layout without justification paints blanks at their own width again.
    p->Format().SetAlignment(alLeft);
    p->Layout(0);
    QCOMPARE(p->Records()[1].width, 10);
    QCOMPARE(p->PositionOf(4).x, 50);
  }

  void overflowWidensText() {
    Fixture f(100);
    auto p = f.Para("abcdefghijkl");
    p->Layout(0);
    QCOMPARE(f.box.widestText, 140);
  }

  // Edits at many places of a paragraph, each laid out by the lines it touches: after every edit the
  // lines, the painted widths (justification shares) and what the box was told equal a whole layout of
  // the same text. Characters of random widths (some wider than a line) and blanks come and go at line
  // starts, line ends and inside lines, one or several at a time.
  void layoutAfterAnEditIsAWholeLayout_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("firstIndent");
    QTest::addColumn<int>("length");
    QTest::newRow("left") << int(alLeft) << 0 << 400;
    QTest::newRow("justified") << int(alJustify) << 0 << 400;
    QTest::newRow("centred, first line indented") << int(alCenter) << 25 << 400;
    QTest::newRow("right, hanging indent") << int(alRight) << -20 << 400;
    QTest::newRow("justified, a long paragraph") << int(alJustify) << 0 << int(TKDXparag::kLongText) + 5000;
  }
  void layoutAfterAnEditIsAWholeLayout() {
    QFETCH(int, align);
    QFETCH(int, firstIndent);
    QFETCH(int, length);
    Fixture f(200);
    f.box.height = 50;
    std::string text;
    for (int i = 0; i < length; ++i) text += (i * 7 + i / 5) % 6 == 0 ? ' ' : char('a' + i % 26);
    auto p = f.Para(text);
    p->Format().SetAlignment(uint8_t(align));
    p->Format().SetFirstIndent(firstIndent);
    p->Layout(30);
    QRandomGenerator random(uint32_t(align * 100 + length));
    auto sameAsWhole = [&](const QString& step) {
      const ParagraphBox told = f.box;
      f.box.widestText = f.box.scrollRange = 0;
      TKDXparag whole = *p;
      whole.Layout(30);
      // Word for word the same lines, widths and box: the edit's layout told the box at least as much.
      const QStringList got = Describe(*p).split('|'), want = Describe(whole).split('|');
      for (qsizetype k = 0; k < std::max(got.size(), want.size()); ++k)
        QVERIFY2(got.value(k) == want.value(k),
                 qPrintable(step + QString(": line %1 is %2, a whole layout's %3").arg(k).arg(got.value(k), want.value(k))));
      for (size_t k = 0; k < p->Lines().size(); ++k)
        QVERIFY2(p->Lines()[k].top == whole.Lines()[k].top && p->Lines()[k].maxAscent == whole.Lines()[k].maxAscent &&
                     p->Lines()[k].available == whole.Lines()[k].available,
                 qPrintable(step + QString(": line %1").arg(k)));
      for (int32_t k = 0; k < int32_t(p->Text().size()); ++k)
        QVERIFY2(p->Records().Width(k) == whole.Records().Width(k), qPrintable(step + QString(": width of %1").arg(k)));
      QCOMPARE(told.scrollRange, f.box.scrollRange);
      QVERIFY(told.widestText >= f.box.widestText);
      QCOMPARE(p->Bottom(), whole.Bottom());
      f.box = told;
    };
    for (int step = 0; step < (length > 1000 ? 8 : 120); ++step) {
      const auto n = int32_t(p->Text().size());
      const std::vector<TKDXline>& lines = p->Lines();
      const TKDXline& l = lines[size_t(random.bounded(int(lines.size())))];
      // At a line's start, just before or after it, at its end, or anywhere in it.
      const int32_t places[] = {l.first, l.first - 1, l.first + 1, l.first + l.count - 1, l.first + l.count,
                                l.first + int32_t(random.bounded(std::max(l.count, 1)))};
      const int32_t at = std::clamp(places[random.bounded(6)], 0, n);
      int32_t removed = 0, inserted = 0;
      if (random.bounded(2) == 0 && at < n) {
        removed = std::min<int32_t>(n - at, 1 + int32_t(random.bounded(random.bounded(4) == 0 ? 30 : 2)));
        p->EraseChars(at, at + removed);
      } else {
        inserted = 1 + int32_t(random.bounded(random.bounded(4) == 0 ? 20 : 1));
        for (int32_t k = 0; k < inserted; ++k) {
          TKDXcharRec rec = p->Records()[size_t(std::max(at - 1, 0))];
          rec.format = -1;
          const bool blank = random.bounded(4) == 0;
          rec.layoutWidth = rec.width = blank ? 10 : int32_t(random.bounded(step % 10 == 0 ? 220 : 30)) + 1;
          p->InsertChar(at + k, blank ? ' ' : 'x', rec);
        }
      }
      p->LayoutAfterEdit(30, at, removed, inserted);
      sameAsWhole(QString("edit %1 (%2 at %3, -%4 +%5)").arg(step).arg(n).arg(at).arg(removed).arg(inserted));
      if (QTest::currentTestFailed()) return;
    }
  }

  // Named edits of a paragraph of many lines, each laid out by the lines it touches, against a fresh
  // whole layout of the same text: every line (start, length, place, measures) and every painted width.
  // Each row also shows that its edit did what it is named for: its line had room for it, a word moved
  // back to the line before, or line breaks after the edited line moved.
  void namedEditsLayOutAsAFreshLayout_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("word");  // the edit is at this word's start, moved by offset
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("insertedWidth");  // each inserted letter's width (a blank is 10)
    QTest::addColumn<QString>("shows");      // "room", "back" or "moves"
    // The style's margins leave room for 17 characters of 10 pixels. The lines: "aaaaaaaaaaaaaa " |
    // "bbbbbbbbbbbbbbbb " | "cc dddddd " | "eeeeeeeeeeeee " | "ffff gg hhhhhh " | "iii jjjj kkkk ll " | "mmmmm nn " |
    // "oooooooooo pp " | "qqqq rr ssss tt " | "uuuuuu vv wwww " | "xx yyyyyyy zz".
    QTest::newRow("a letter in the middle of a line") << int(alLeft) << "dddddd" << 2 << 0 << "x" << 10 << "room";
    QTest::newRow("a letter at a full line's start") << int(alLeft) << "iii" << 0 << 0 << "x" << 10 << "moves";
    QTest::newRow("letters at a line end pushing words down") << int(alLeft) << "hhhhhh" << 6 << 0 << "xxxxx" << 10 << "moves";
    QTest::newRow("a blank that moves a word back") << int(alLeft) << "eeeeeeeeeeeee" << 3 << 0 << " " << 10 << "back";
    QTest::newRow("a delete that joins two lines' words") << int(alLeft) << "hhhhhh" << 6 << 1 << "" << 10 << "moves";
    QTest::newRow("a delete across a line break") << int(alLeft) << "gg" << 0 << 25 << "" << 10 << "moves";
    QTest::newRow("a character wider than a line") << int(alLeft) << "kkkk" << 2 << 0 << "W" << 330 << "moves";
    QTest::newRow("a format change: a word measured wider") << int(alLeft) << "ffff" << 0 << 4 << "ffff" << 30 << "moves";
    QTest::newRow("letters into a justified paragraph") << int(alJustify) << "jjjj" << 2 << 0 << "xx" << 10 << "moves";
    QTest::newRow("a blank into a centred paragraph") << int(alCenter) << "eeeeeeeeeeeee" << 3 << 0 << " " << 10 << "back";
    QTest::newRow("a letter in the last line") << int(alLeft) << "zz" << 1 << 0 << "x" << 10 << "room";
  }
  void namedEditsLayOutAsAFreshLayout() {
    QFETCH(int, align);
    QFETCH(QString, word);
    QFETCH(int, offset);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, insertedWidth);
    QFETCH(QString, shows);
    Fixture f(200);
    f.box.height = 50;
    const std::string text =
        "aaaaaaaaaaaaaa bbbbbbbbbbbbbbbb cc dddddd eeeeeeeeeeeee ffff gg hhhhhh iii jjjj kkkk ll mmmmm nn "
        "oooooooooo pp qqqq rr ssss tt uuuuuu vv wwww xx yyyyyyy zz";
    auto p = f.Para(text);
    p->Format().SetAlignment(uint8_t(align));
    p->Layout(30);
    QCOMPARE(p->Lines().size(), size_t(11));
    const size_t found = text.find(word.toStdString());
    QVERIFY(found != std::string::npos);
    const auto at = int32_t(found) + offset;
    const std::vector<TKDXline> old = p->Lines();
    size_t edited = 0;
    while (edited + 1 < old.size() && old[edited + 1].first <= int32_t(found)) ++edited;
    const auto change = int32_t(inserted.size()) - removed;

    if (removed > 0) p->EraseChars(at, at + removed);
    for (qsizetype k = 0; k < inserted.size(); ++k) {
      TKDXcharRec rec = p->Records()[size_t(std::max(at - 1, 0))];
      rec.format = -1;
      rec.layoutWidth = rec.width = inserted[k] == ' ' ? 10 : insertedWidth;
      p->InsertChar(at + int32_t(k), static_cast<unsigned char>(inserted[k].toLatin1()), rec);
    }
    p->LayoutAfterEdit(30, at, removed, int32_t(inserted.size()));

    const ParagraphBox told = f.box;
    f.box.widestText = f.box.scrollRange = 0;
    TKDXparag fresh(&f.box);
    fresh.Format() = p->Format();
    fresh.SetTextHeight(p->TextHeight());
    fresh.AssignContent(p->Text(), p->Records());
    fresh.Layout(30);
    auto describe = [](const TKDXparag& q) {
      QStringList out;
      for (const TKDXline& l : q.Lines())
        out << QString("%1+%2 top %3 h %4 asc %5 at %6+%7 used %8/%9")
                   .arg(l.first).arg(l.count).arg(l.top).arg(l.height).arg(l.maxAscent)
                   .arg(l.indent).arg(l.alignOffset).arg(l.usedWidth).arg(l.available);
      return out;
    };
    QCOMPARE(describe(*p), describe(fresh));
    for (int32_t k = 0; k < int32_t(p->Text().size()); ++k)
      QVERIFY2(p->Records().Width(k) == fresh.Records().Width(k), qPrintable(QString("painted width of %1").arg(k)));
    QCOMPARE(p->Bottom(), fresh.Bottom());
    QCOMPARE(told.scrollRange, f.box.scrollRange);

    // What the edit did to the breaks, so that each row tries the case it is named for.
    const std::vector<TKDXline>& now = p->Lines();
    bool breaksMoved = now.size() != old.size();
    for (size_t k = edited + 1; k < std::min(old.size(), now.size()); ++k)
      breaksMoved = breaksMoved || now[k].first != old[k].first + change;
    if (shows == "room") {
      QVERIFY(!breaksMoved);
      QCOMPARE(now[edited].count, old[edited].count + change);
    } else if (shows == "back") {
      QVERIFY(edited > 0);
      QVERIFY(now[edited - 1].count > old[edited - 1].count);
    } else {
      QVERIFY(breaksMoved);
    }
  }

  void numberPositions_data() {
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("numberX");
    QTest::addColumn<int>("textX");
    QTest::newRow("number, hanging") << 6 << 30 << -20 << 10 << 30;
    QTest::newRow("number, indent below its width") << 6 << 50 << 0 << 20 << 50;  // "1. " is 30 wide
    QTest::newRow("number, indent wide enough") << 6 << 50 << 40 << 50 << 90;
    QTest::newRow("bullet, hanging") << 10 << 30 << -5 << 25 << 30;
    QTest::newRow("bullet, indent above 9") << 10 << 30 << 10 << 30 << 40;
    QTest::newRow("bullet, small indent") << 10 << 30 << 5 << 20 << 35;
  }
  void numberPositions() {
    QFETCH(int, numbering);
    QFETCH(int, left);
    QFETCH(int, indent);
    QFETCH(int, numberX);
    QFETCH(int, textX);
    Fixture f(200);
    auto p = f.Para("abc");
    p->Format().SetNumbering(uint8_t(numbering));
    p->Format().SetLeftMargin(left);
    p->Format().SetFirstIndent(indent);
    p->Layout(8);
    const NumberPlacement np = p->NumberPosition();
    QVERIFY(np.shown);
    QCOMPARE(np.x, numberX);
    QCOMPARE(np.top, 8);  // baseline 18 less the first character's ascent
    QCOMPARE(p->PositionOf(0).x, textX);
    if (numbering == nbNumbered) QCOMPARE(np.text, std::string("1. "));
  }

  // A bulleted or numbered paragraph that starts with an inline object (an anchor's icon, a picture;
  // on the baseline, centred, or hanging below it): the number still stands on the baseline of the
  // line's text, not at the height of the object's top.
  void numberBesideALeadingObject_data() {
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("valign");
    for (int numbering : {int(nbBullet), int(nbNumbered)})
      for (int valign : {5, 4, 3}) QTest::addRow("numbering %d, object alignment %d", numbering, valign) << numbering << valign;
  }
  void numberBesideALeadingObject() {
    QFETCH(int, numbering);
    QFETCH(int, valign);
    Fixture f(200);
    FixedHost host;
    host.size = InlineSize{18, 24, valign};
    f.box.inlines = &host;
    auto p = f.Para("");
    p->AppendInline(0x2A, InlineSize{18, 24, valign});
    for (char c : std::string("abc")) p->AppendChar(static_cast<unsigned char>(c), 10, 12, 10);
    p->Format().SetNumbering(uint8_t(numbering));
    p->Format().SetLeftMargin(30);
    p->Layout(8);
    const NumberPlacement np = p->NumberPosition();
    QVERIFY(np.shown);
    const TKDXline& first = p->Lines().front();
    const int baseline = 8 + first.top + first.maxAscent;
    QCOMPARE(np.top, baseline - 10);  // the text's ascent above the text's baseline
  }

  void lineHeights_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maxAscent");
    QTest::addColumn<int>("height");
    QTest::newRow("same") << 10 << 0 << 10 << 12;
    QTest::newRow("bigger") << 20 << 0 << 20 << 25;
    QTest::newRow("raised") << 10 << 2 << 16 << 18;
    QTest::newRow("lowered") << 10 << 1 << 10 << 18;
  }
  void lineHeights() {
    QFETCH(int, size);
    QFETCH(int, position);
    QFETCH(int, maxAscent);
    QFETCH(int, height);
    Fixture f(200);
    auto p = f.Para("ab");
    TMyFont other = p->Format().AsMyFont();
    other.Size = size;
    other.Position = uint8_t(position);
    const TextMetrics m = RunningFontMetrics(f.measurer, other);
    p->AppendChar('c', 10, m.height, m.ascent);
    p->Layout(0);
    QCOMPARE(p->Lines()[0].maxAscent, maxAscent);
    QCOMPARE(p->Lines()[0].height, height);
  }

  void emptyParagraphWithoutFont() {
    ParagraphBox box;
    box.width = 100;
    TKDXparag p(&box);
    TestStyles st;
    p.Format().SetBaseStyle(st.Base(0));
    QCOMPARE(p.Records().size(), size_t(1));
    p.Layout(0);
    QCOMPARE(p.Lines().size(), size_t(1));
    QCOMPARE(p.Lines()[0].height, 20);
  }

  void spacingAndPositions() {
    Fixture f(100);
    auto p = f.Para("aaa bbb ccc");
    p->Format().SetSpaceAbove(5);
    p->Format().SetSpaceBelow(7);
    QCOMPARE(p->Layout(8), 8 + 5 + 24 + 7);
    QCOMPARE(p->Bottom(), 8 + 5 + 24 + 7 - 1);
    const TKDXtextPos a = p->PositionOf(5, 3);
    QCOMPARE(a.lineIndex, 1);
    QCOMPARE(a.y, 8 + 5 + 12);
    QCOMPARE(a.x, 20);
    QCOMPARE(a.lineHeight, 12);
    QCOMPARE(a.paragraphIndex, 3);
    QCOMPARE(p->PositionOf(99).charIndex, 11);
    p->MoveBy(10);
    QCOMPARE(p->Top(), 18);
    QCOMPARE(p->PositionOf(0).y, 23);
  }

  void scrollRangeAndCap() {
    Fixture f(100);
    f.box.height = 50;
    auto p = f.Para("aaa bbb ccc");
    p->Format().SetSpaceBelow(4);
    p->Layout(40);  // lines end at 52 and 64
    QCOMPARE(f.box.scrollRange, 64 - 4);
    QVERIFY(!f.box.scrollCapReached);
    p->Layout(32590);
    QCOMPARE(f.box.scrollRange, kMaxScrollRange);
    QVERIFY(f.box.scrollCapReached);
  }

  void tableCell() {
    Fixture f(100);
    f.box.tableCell = true;
    f.box.cellPadding = 3;
    f.box.height = 10;
    auto p = f.Para("aaa bbb");
    p->Format().SetSpaceAbove(2);
    p->Layout(TextStartTop(*p));
    QCOMPARE(p->Top(), 5);
    QCOMPARE(p->Lines()[0].indent, 13);
    QCOMPARE(p->Lines()[0].available, 100 - 26);
    QCOMPARE(f.box.height, 5 + 2 + 12);  // the cell grows; the page's range stays
    QCOMPARE(f.box.scrollRange, 0);
    f.box.tableCell = false;
    QCOMPARE(TextStartTop(*p), 0);
    p->Format().SetSpaceAbove(0);
    QCOMPARE(TextStartTop(*p), 8);
  }

  void inlineObjects_data() {
    QTest::addColumn<int>("valign");
    QTest::addColumn<int>("objectY");
    QTest::addColumn<int>("lineHeight");
    QTest::newRow("on baseline") << 5 << 0 << 22;
    QTest::newRow("middle") << 4 << 0 << 20;
    QTest::newRow("hangs below") << 3 << 10 << 30;
  }
  void inlineObjects() {
    QFETCH(int, valign);
    QFETCH(int, objectY);
    QFETCH(int, lineHeight);
    Fixture f(200);
    FixedHost host;
    host.size = InlineSize{30, 20, valign};
    f.box.inlines = &host;
    auto p = f.Para("ab");
    p->AppendInline(0x2A, InlineSize{1, 1, 5});  // stale size: layout asks again
    p->AppendChar('c', 10, 12, 10);
    p->Layout(0);
    QVERIFY(p->HasInlineObjectAt(2));
    QVERIFY(!p->HasInlineObjectAt(3));
    QCOMPARE(p->Text(), std::string("ab c"));
    QCOMPARE(host.lastAvailable, 180);
    const auto placed = p->InlinePlacements();
    QCOMPARE(placed.size(), size_t(1));
    QCOMPARE(placed[0].reference, 0x2A);
    QCOMPARE(placed[0].x, 30);
    QCOMPARE(placed[0].y, objectY);
    QCOMPARE(p->Lines()[0].height, lineHeight);
    QCOMPARE(p->PositionOf(3).x, 60);
  }

  void paintSelectionHatchAndMarks() {
    Fixture f(200);
    auto p = f.Para("abcdef ghi");
    p->Layout(10);
    p->Marks = "..!!......";
    f.box.hasSelection = true;
    f.box.selStartParagraph = 0;
    f.box.selStartChar = 5;
    f.box.selEndParagraph = 2;
    f.box.selEndChar = 0;
    f.box.highlight = QColor(0, 0, 200);
    p->Origin = poLeadingShared;
    f.box.buttonShadow = QColor(0, 160, 0);
    QImage img(200, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter painter(&img);
      p->Paint(painter, 0);
    }
    const int baseline = 10 + 10;
    auto count = [&](int x0, int x1, int y0, int y1, QRgb c) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == c;
      return n;
    };
    // Selection from character 5 to the paragraph end: x 60 to 110 over the line.
    QVERIFY(count(61, 109, 10, 22, qRgb(0, 0, 200)) > 100);
    QCOMPARE(count(10, 59, 10, 22, qRgb(0, 0, 200)), 0);
    // Spelling marks under characters 2 and 3 only (x 30 to 50).
    QVERIFY(count(30, 50, baseline + 1, baseline + 3, qRgb(255, 0, 0)) > 5);
    QCOMPARE(count(10, 30, baseline + 1, baseline + 3, qRgb(255, 0, 0)), 0);
    QCOMPARE(count(51, 200, baseline + 1, baseline + 3, qRgb(255, 0, 0)), 0);
    // Shared text is hatched over the band, outside the selection too.
    QVERIFY(count(150, 199, 8, 22, qRgb(0, 160, 0)) > 20);

    // A read-only box shows no hatching.
    f.box.readOnly = true;
    img.fill(Qt::white);
    {
      QPainter painter(&img);
      p->Paint(painter, 0);
    }
    QCOMPARE(count(150, 199, 8, 22, qRgb(0, 160, 0)), 0);
  }

  // A paint of part of a long paragraph (the lines a page shows, or a printed band) draws those lines as
  // a paint of the whole paragraph draws them, in the formats and links that began on lines above them.
  void partOfAParagraphPaintsAsTheWholeDoes_data() {
    QTest::addColumn<bool>("printBand");
    QTest::newRow("the lines a page shows") << false;
    QTest::newRow("a printed band") << true;
  }
  void partOfAParagraphPaintsAsTheWholeDoes() {
    QFETCH(bool, printBand);
    TestStyles styles;
    stylerec::SetFontName(styles.Rec(0), "Arial");
    stylerec::SetFontSize(styles.Rec(0), 12);
    QtTextMeasurer measurer;
    ParagraphBox box;
    box.measurer = &measurer;
    box.width = 300;
    box.height = 1000;
    TKDXparag p(&box);
    p.Format().SetBaseStyle(styles.Base(0));
    std::string text;
    for (int i = 0; text.size() < 900; ++i) text += std::string("word") + char('a' + i % 26) + ' ';
    p.SetPlainText(text);
    // Red from the second line on and underlined from the third, still running on the lines painted; a
    // link over the fourth and fifth lines ends above them.
    auto give = [&](int32_t at, auto change) {
      TMyFont f = p.Format().AsMyFont();
      change(f);
      TKDXFontStyle style;
      style.SetBaseStyle(p.Format().Base());
      style.Assign(f);
      p.Records().SetFormat(at, p.AddFormat(style));
    };
    p.Layout(0);
    QVERIFY(p.Lines().size() > 12);
    give(p.Lines()[1].first + 2, [](TMyFont& f) { f.Color = 0x0000FF; });
    give(p.Lines()[2].first + 3, [](TMyFont& f) {
      f.Color = 0x0000FF;
      f.Style = fsUnderline;
    });
    p.Records().SetLinks(p.Lines()[3].first, p.Lines()[5].first + 3, 7);
    p.Layout(0);
    const TKDXline &from = p.Lines()[8], &to = p.Lines()[9];
    const QRect lines(0, from.top, 300, to.top + to.height - from.top);
    auto paint = [&](bool part) {
      QImage img(300, p.Bottom() + 1, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter painter(&img);
      if (!part) p.Paint(painter, 0);
      else if (printBand) p.Paint(painter, 0, from.top, to.top + 1);
      else p.Paint(painter, 0, INT64_MIN, INT64_MAX, &lines);
      return img.copy(lines);
    };
    const QImage whole = paint(false), part = paint(true);
    QCOMPARE(part, whole);
    // The lines drawn are red text: the formats from above reached them.
    int red = 0;
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) red += qRed(part.pixel(x, y)) > 200 && qGreen(part.pixel(x, y)) < 60;
    QVERIFY(red > 50);
  }

  void qtMeasurerFonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("serif") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("sans") << "Arial" << "Liberation Sans";
    QTest::newRow("mono") << "Courier New" << "Liberation Mono";
  }
  void qtMeasurerFonts() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QtTextMeasurer m;
    TMyFont font;
    font.Name = name.toStdString();
    font.Size = 12;
    QCOMPARE(QFontInfo(m.PaintFont(font)).family(), family);
    QCOMPARE(m.PaintFont(font).pixelSize(), 16);
    m.SetFont(font);
    const TextMetrics t = m.Metrics();
    QVERIFY(t.ascent > 10 && t.ascent < 18);
    QCOMPARE(t.height, t.ascent + t.descent);
    // A run's extent is its characters' widths with pair kerning, whole pixels, never negative widths.
    const std::string s = "AVATAR Wave";
    int32_t sum = 0;
    unsigned char prev = 0;
    for (char c : s) {
      const int32_t w = m.CharWidth(prev, static_cast<unsigned char>(c));
      QVERIFY(w >= 0);
      sum += w;
      prev = static_cast<unsigned char>(c);
    }
    QCOMPARE(m.Extent(s), sum);
    // Within a few pixels of what Qt draws.
    QVERIFY(std::abs(QFontMetricsF(m.PaintFont(font)).horizontalAdvance(QString::fromStdString(s)) - sum) <= 4);
  }

  // Widths are measured as characters are first asked for: whatever the order (glyph tables first, pairs
  // first, every character once), each is Qt's advance of its character rounded to whole pixels, and
  // the glyph table's advances are the widths layout used.
  void qtMeasurerWidthsInAnyOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("order");
    for (const char* name : {"Times New Roman", "Courier New", "No Such Font"}) {
      QTest::newRow(qPrintable(QString(name) + " ascending")) << name << 0;
      QTest::newRow(qPrintable(QString(name) + " glyphs first")) << name << 1;
      QTest::newRow(qPrintable(QString(name) + " pairs first")) << name << 2;
    }
  }
  void qtMeasurerWidthsInAnyOrder() {
    struct GlyphMeasurer : QtTextMeasurer {
      GlyphMeasurer() { glyphRuns_ = true; }
    };
    QFETCH(QString, name);
    QFETCH(int, order);
    GlyphMeasurer m;
    TMyFont font;
    font.Name = name.toStdString();
    font.Size = 11;
    font.Style = fsBold;
    const QFontMetricsF qt(m.PaintFont(font));
    m.SetFont(font);
    const PaintGlyphs* glyphs = order == 1 ? m.Glyphs(font) : nullptr;
    if (order == 2)
      for (int c = 255; c > 0; --c) m.CharWidth(static_cast<unsigned char>(c - 1), static_cast<unsigned char>(c));
    for (int c = 0; c < 256; ++c) {
      const auto ch = static_cast<unsigned char>(c);
      const auto expected = static_cast<int32_t>(std::lround(qt.horizontalAdvance(QChar(CharToUnicode(ch)))));
      QCOMPARE(m.CharWidth(0, ch), expected);
    }
    if (!glyphs) glyphs = m.Glyphs(font);
    QVERIFY(glyphs);
    int withGlyph = 0;
    for (int c = 32; c < 256; ++c) {
      if (!glyphs->glyph[static_cast<size_t>(c)]) continue;
      ++withGlyph;
      QCOMPARE(glyphs->advance[static_cast<size_t>(c)], m.CharWidth(0, static_cast<unsigned char>(c)));
    }
    QVERIFY(withGlyph > 150);
  }

  // On the screen a run shaped at one paint is drawn again from its glyphs at the next: the pixels are
  // those of QPainter::drawText drawing each blank-delimited word where layout put it, at the first
  // paint and at the later ones, on a painter moved as a page view moves it (underlines included).
  void screenRunsAreDrawnAsDrawTextDrawsThem_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    QTest::newRow("serif, kerning pairs") << "Times New Roman" << 0 << "AVATAR Wave To Tokyo, lorem ipsum";
    QTest::newRow("bold italic underlined") << "Arial" << int(fsBold | fsItalic | fsUnderline) << "Wave AVATAR fine";
    QTest::newRow("struck through") << "Courier New" << int(fsStrikeOut) << "dolor sit amet";
    QTest::newRow("the same word twice") << "Times New Roman" << 0 << "Wave Wave Wave";
  }
  void screenRunsAreDrawnAsDrawTextDrawsThem() {
    QFETCH(QString, font);
    QFETCH(int, style);
    QFETCH(QString, text);
    TestStyles styles;
    stylerec::SetFontName(styles.Rec(0), font.toStdString());
    stylerec::SetFontSize(styles.Rec(0), 14);
    stylerec::SetFontStyle(styles.Rec(0), uint8_t(style));
    QtTextMeasurer measurer;
    ParagraphBox box;
    box.measurer = &measurer;
    box.width = 600;
    box.height = 1000;
    auto p = std::make_unique<TKDXparag>(&box);
    p->Format().SetBaseStyle(styles.Base(0));
    const std::string bytes = text.toStdString();
    p->SetPlainText(bytes);
    p->Layout(4);
    QCOMPARE(int(p->Lines().size()), 1);
    auto paint = [&] {
      QImage img(640, 240, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter painter(&img);
      painter.translate(17, 130);
      p->Paint(painter, 0);
      return img;
    };
    QImage expected(640, 240, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.translate(17, 130);
      const QFont q = measurer.PaintFont(p->Format().AsMyFont());
      painter.setFont(q);
      painter.setPen(Qt::black);
      const qreal ascent = QFontMetricsF(q).ascent();
      for (size_t a = 0; a < bytes.size();) {
        size_t b = a + 1;
        if (bytes[a] != ' ')
          while (b < bytes.size() && bytes[b] != ' ') ++b;
        const TKDXtextPos at = p->PositionOf(int32_t(a));
        painter.drawText(QPointF(at.x, at.y + ascent), QString::fromStdString(bytes.substr(a, b - a)));
        a = b;
      }
    }
    const QImage first = paint(), again = paint();
    QVERIFY(first != QImage());
    int inked = 0;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x) inked += expected.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked > 50);
    QVERIFY(first == expected);
    QVERIFY(again == expected);
  }

  // The screen's measurers share their fonts' widths, and drop them when the installed fonts change: a
  // family name that fell back to a proportional font measures as the monospaced font installed under
  // that name once it is there, in the measurers made after it.
  void screenMeasurersMeasureFontsInstalledLater() {
    const QString family = "Vellum Test Mono";
    TMyFont font;
    font.Name = family.toStdString();
    font.Size = 12;
    QtTextMeasurer before;
    before.SetFont(font);
    const int32_t i = before.CharWidth(0, 'i'), w = before.CharWidth(0, 'W');
    QVERIFY(i < w);
    QtTextMeasurer shared;
    shared.SetFont(font);
    QCOMPARE(shared.CharWidth(0, 'i'), i);
    QCOMPARE(shared.CharWidth('i', 'W'), before.CharWidth('i', 'W'));

    // An installed monospaced font under that family name (same length, so its tables stay whole).
    QFile file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    const QString installed = "DejaVu Sans Mono";
    QCOMPARE(installed.size(), family.size());
    data.replace(installed.toLatin1(), family.toLatin1());
    auto utf16be = [](const QString& s) {
      QByteArray b;
      for (QChar c : s) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
      return b;
    };
    data.replace(utf16be(installed), utf16be(family));
    const int id = QFontDatabase::addApplicationFontFromData(data);
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(family));
    QtTextMeasurer after;
    after.SetFont(font);
    QCOMPARE(after.CharWidth(0, 'i'), after.CharWidth(0, 'W'));
    QVERIFY(after.CharWidth(0, 'W') != w || after.CharWidth(0, 'i') != i);
    QVERIFY(QFontDatabase::removeApplicationFont(id));
  }

  void qtMeasurerKerns() {
    QtTextMeasurer m;
    TMyFont font;
    font.Name = "Times New Roman";
    font.Size = 72;
    m.SetFont(font);
    QVERIFY(m.CharWidth('A', 'V') < m.CharWidth(0, 'V'));
    QCOMPARE(m.CharWidth('x', 'x'), m.CharWidth(0, 'x'));
  }
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
