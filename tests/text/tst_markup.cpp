// Paragraph markup: round trips in every mode, character tags, links, inline objects, tables, remapping,
// measuring while reading, and damaged streams.
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <array>
#include <map>

#include "TestStyles.h"
#include "platform/UserPrompts.h"
#include "text/ListNumbering.h"
#include "text/ParagraphMarkup.h"
#include "text/ParagraphObjects.h"

using namespace vellum;
using vellum::test::TestStyles;

namespace {
using Paras = std::vector<std::unique_ptr<TKDXparag>>;

// Registered inline objects: kind 11 pictures 30 x 20, and tables with their cells.
struct Objects : MarkupObjects {
  struct Entry {
    int32_t kind = 11;
    std::vector<Paras> cells;
  };
  std::map<int32_t, Entry> entries;
  ParagraphBox* cellBox = nullptr;
  bool FindInline(int32_t ref, int32_t& kind) override {
    auto it = entries.find(ref);
    if (it == entries.end()) return false;
    kind = it->second.kind;
    return true;
  }
  InlineSize InlineObjectSize(int32_t ref, int32_t available) override {
    if (entries.count(ref) && entries[ref].kind == kTableObjectKind) return {available, 40, 5};
    return {30, 20, 5};
  }
  int32_t TableCellCount(int32_t ref) override { return static_cast<int32_t>(entries[ref].cells.size()); }
  Paras* TableCell(int32_t ref, int32_t cell, ParagraphBox*& box) override {
    box = cellBox;
    auto& cells = entries[ref].cells;
    return cell >= 0 && cell < static_cast<int32_t>(cells.size()) ? &cells[static_cast<size_t>(cell)] : nullptr;
  }
};

struct Fixture {
  TestStyles styles{4};
  BoxTextMeasurer measurer;
  Objects objects;
  ParagraphBox box, cellBox;
  Fixture() {
    for (auto& s : styles.styles) stylerec::SetFontSize(s.data(), 10);
    for (ParagraphBox* b : {&box, &cellBox}) {
      b->measurer = &measurer;
      b->styles = &styles;
      b->objects = &objects;
      b->inlines = &objects;
      b->width = 400;
    }
    cellBox.tableCell = true;
    objects.cellBox = &cellBox;
    objects.entries[7] = {};
    objects.entries[9].kind = kTableObjectKind;
    objects.entries[9].cells.resize(2);  // one row, two columns
    objects.entries[10].kind = kTableObjectKind;  // no rows
  }
  Paras Read(const QByteArray& bytes, int mode = mmSave, const MarkupRemap& remap = {}) {
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return ReadMarkupStream(&box, s, mode, remap);
  }
  static QByteArray Write(const Paras& paras, int mode) {
    TMemoryStream out;
    WriteMarkupStream(paras, out, mode);
    return QByteArray(reinterpret_cast<const char*>(out.Memory()), static_cast<int>(out.Size()));
  }
};

QByteArray Z(const char* s) { return QByteArray(s) + '\0'; }

// Text as markup writes it: &, < and > escaped.
QByteArray Esc(const QByteArray& text) {
  QByteArray out;
  for (const char ch : text) out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : QByteArray(1, ch);
  return out;
}

// Four stretches of a paragraph, thousands of characters each but the last, the characters markup escapes
// at their ends and on both sides of 4096.
std::array<QByteArray, 4> LongStretches() {
  const auto stretch = [](int n, int seed) {
    QByteArray t;
    for (int i = 0; i < n; ++i) t += char('a' + (i * 7 + seed) % 26);
    for (const int at : {0, 4095, 4096, n - 1})
      if (at < n) t[at] = "&<>"[(at + seed) % 3];
    return t;
  };
  return {stretch(5000, 0), stretch(4500, 1), stretch(6000, 2), stretch(10, 3)};
}
// The paragraph of the stretches: the second in a link, a plain x, the third in a format of its own, then
// an object and the last.
QByteArray LongStretchesMarkup() {
  const auto [a, b, c, d] = LongStretches();
  return "<Z S0 >" + Esc(a) + "<$00000003>" + Esc(b) + "<%>x<Y s20 >" + Esc(c) + "<$FF000007>" + Esc(d);
}
QByteArray Z(const QByteArray& s) { return s + '\0'; }
}  // namespace

class TstMarkup : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void roundTrip_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("text");  // texts of the paragraphs, joined by |
    QTest::newRow("empty paragraph") << Z("<Z S0 >") << 0 << QByteArray("");
    QTest::newRow("centred red Arial") << Z("<Z S3 cFF0000 F\"Arial\" A2 >Hello") << 1 << QByteArray("Hello");
    QTest::newRow("every header letter")
        << Z("<Z S1 c00FF00 F\"Courier New\" s14 y3 p2 P5 A3 N6 M2 L15 I-12 l20 r30 t4 b6 C800080 S16 Y1 >x") << 0 << QByteArray("x");
    QTest::newRow("character tags") << Z("<Z S0 >ab<Y s20 y1 >cd<Y c0000FF >e") << 0 << QByteArray("abcde");
    QTest::newRow("tag at the start") << Z("<Z S0 ><Y F\"Arial\" p1 >ab") << 1 << QByteArray("ab");
    QTest::newRow("escapes") << Z("<Z S0 >a &amp; b &lt;c&gt;") << 0 << QByteArray("a & b <c>");
    QTest::newRow("links") << Z("<Z S0 >see <$6f000002>here<%> and <$00000005>page<%>.") << 1 << QByteArray("see here and page.");
    QTest::newRow("link to the end") << Z("<Z S0 >x<$01000003>tail<%><Z S2 >next") << 0 << QByteArray("xtail|next");
    QTest::newRow("inline object") << Z("<Z S0 >pic <$FF000007> end") << 0 << QByteArray("pic   end");
    QTest::newRow("object in a link") << Z("<Z S0 ><$6f000001>a<$FF000007>b<%>") << 0 << QByteArray("a b");
    QTest::newRow("table with cells") << Z("<Z S0 ><$FF000009><Z S0 >c1<T><Z S0 >c<Y y2 >2<Z S1 >more<T><Z S0 >after") << 0 << QByteArray(" |after");
    QTest::newRow("table without cells") << Z("<Z S0 ><$FF00000a><Z S0 >x") << 0 << QByteArray(" |x");
    QTest::newRow("table, tag only") << Z("<Z S0 ><$FF000009><Z S0 >after") << 1 << QByteArray(" |after");
    QTest::newRow("deleted range") << Z("<Z S0 >ab<Y s12 >c<Z S0 ><$FF000009><Z S0 >c1<T><Z S0 >c2<T>") << 3 << QByteArray("abc| ");
    QTest::newRow("high characters") << Z("<Z S0 >\xe9t\xe9 \x80") << 0 << QByteArray("\xe9t\xe9 \x80");
    QTest::newRow("list number after every other value")
        << Z("<Z S1 c00FF00 s14 N6 l20 Y1 n3 >x<Z S0 N6 n12 >y") << 1 << QByteArray("x|y");
  }
  void roundTrip() {
    QFETCH(QByteArray, markup);
    QFETCH(int, mode);
    QFETCH(QByteArray, text);
    Fixture f;
    const Paras paras = f.Read(markup, mode == mmDeleted ? mmSave : mode);
    QByteArrayList texts;
    for (const auto& p : paras) texts << QByteArray::fromStdString(p->Text());
    QCOMPARE(texts.join('|'), text);
    QCOMPARE(Fixture::Write(paras, mode), markup);
  }

  void cellsAreRead() {
    Fixture f;
    const Paras paras = f.Read(Z("<Z S0 ><$FF000009><Z S0 >c1<T><Z S0 >c2<Z S1 >more<T><Z S0 >after"));
    auto& cells = f.objects.entries[9].cells;
    QCOMPARE(cells[0].size(), size_t(1));
    QCOMPARE(cells[1].size(), size_t(2));
    QCOMPARE(cells[1][1]->Text(), std::string("more"));
    QCOMPARE(cells[1][1]->Box(), &f.cellBox);
    QCOMPARE(paras[0]->Records()[0].width, 400 - 20);  // the table takes the line's width

    // Read in mode 1 the tag alone leaves the cells as they are; "<@>" says the cells are elsewhere.
    f.Read(Z("<Z S0 ><$FF000009><Z S0 >after"), mmInPlace);
    f.Read(Z("<Z S0 ><$FF000009><@><Z S0 >after"), mmSave);
    QCOMPARE(cells[1].size(), size_t(2));
    // Written as a deleted range that leaves the table out: "<@>" in place of the cells.
    const Paras t = f.Read(Z("<Z S0 ><$FF000009><@>"));
    TMemoryStream out;
    WriteParagraphMarkup(*t[0], out, mmDeleted, 1, -1);
    QCOMPARE(QByteArray::fromStdString(out.AsString()), QByteArray("<Z S0 ><$FF000009><@>"));
  }

  void readValues() {
    Fixture f;
    const Paras p = f.Read(Z("<Z S1 c00FF00 F\"Courier New\" s14 y3 p2 P5 A3 N6 M2 L15 I-12 l20 r30 t4 b6 C800080 S16 Y1 >x"));
    const TKDXParaStyle& s = p[0]->Format();
    QCOMPARE(s.Base().index, 1);
    QCOMPARE(s.Color(), 0x00FF00);
    QCOMPARE(s.FontName(), std::string("Courier New"));
    QCOMPARE(s.Size(), 14);
    QCOMPARE(s.Style(), uint8_t(3));
    QCOMPARE(s.Position(), uint8_t(2));
    QCOMPARE(s.Reserved(), uint8_t(5));
    QCOMPARE(s.Alignment(), uint8_t(3));
    QCOMPARE(s.Numbering(), uint8_t(6));
    QCOMPARE(s.Unit(), uint8_t(2));
    QCOMPARE(s.LineHeight(), 15);
    QCOMPARE(s.FirstIndent(), -12);
    QCOMPARE(s.LeftMargin(), 20);
    QCOMPARE(s.RightMargin(), 30);
    QCOMPARE(s.SpaceAbove(), 4);
    QCOMPARE(s.SpaceBelow(), 6);
    QCOMPARE(s.LinkColor(), 0x800080);
    QCOMPARE(s.LinkSize(), 16);
    QCOMPARE(s.LinkStyle(), uint8_t(1));
    QCOMPARE(s.CharFormat().Size(), 14);
  }

  // Numbered items count on in their list unless they carry the number they show (a list begun again, or
  // going on after other paragraphs): what every view, print and export numbers them by. Markup without
  // the number counts on.
  void listItemsShowTheirStart_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<QString>("numbers");  // of the numbered paragraphs, "-" for the others
    QTest::newRow("counting on") << Z("<Z S0 N6 >a<Z S0 N6 >b<Z S0 N6 >c") << "1 2 3";
    QTest::newRow("begun again at 1") << Z("<Z S0 N6 >a<Z S0 N6 >b<Z S0 N6 n1 >c<Z S0 N6 >d") << "1 2 1 2";
    QTest::newRow("going on after a paragraph") << Z("<Z S0 N6 >a<Z S0 N6 >b<Z S0 >p<Z S0 N6 n3 >c<Z S0 N6 >d") << "1 2 - 3 4";
    QTest::newRow("outer list after lettered lines") << Z("<Z S0 N6 l40 >a<Z S0 N6 l40 >b<Z S0 l70 >a) x<Z S0 l70 >b) y<Z S0 N6 l40 n3 >c")
                                                   << "1 2 - - 3";
    QTest::newRow("inner list going on") << Z("<Z S0 N6 l40 >a<Z S0 N6 l70 >i<Z S0 N6 l70 >j<Z S0 N6 l40 >b<Z S0 N6 l70 n3 >k")
                                        << "1 1 2 2 3";
    QTest::newRow("a bullet shows no number") << Z("<Z S0 N10 n5 >a<Z S0 N6 >b") << "- 1";
  }
  void listItemsShowTheirStart() {
    QFETCH(QByteArray, markup);
    QFETCH(QString, numbers);
    Fixture f;
    Paras paras = f.Read(markup);
    NumberListParagraphs(paras);
    QStringList shown;
    for (const auto& p : paras) shown << (p->Format().Numbering() == nbNumbered ? QString::number(p->Number) : QString("-"));
    QCOMPARE(shown.join(' '), numbers);
    // Saved and read again, the numbers stay.
    Paras again = f.Read(Fixture::Write(paras, mmSave));
    NumberListParagraphs(again);
    QStringList back;
    for (const auto& p : again) back << (p->Format().Numbering() == nbNumbered ? QString::number(p->Number) : QString("-"));
    QCOMPARE(back.join(' '), numbers);
  }

  void headerEdgeCases_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("font");
    QTest::newRow("alignment before colour loses the colour") << Z("<Z S0 A2 c00FF00 >x") << 0 << 0 << 2 << "Times New Roman";
    QTest::newRow("unknown style is style 0") << Z("<Z S9 A1 >x") << 0 << 0 << 1 << "Times New Roman";
    QTest::newRow("lower-case colour") << Z("<Z S2 cff8000 >x") << 2 << 0x0080FF << 0 << "Times New Roman";
    QTest::newRow("header name cut to 20") << Z("<Z S0 F\"ABCDEFGHIJKLMNOPQRSTUVWXY\" >x") << 0 << 0 << 0 << "ABCDEFGHIJKLMNOPQRST";
  }
  void headerEdgeCases() {
    QFETCH(QByteArray, markup);
    QFETCH(int, style);
    QFETCH(int, color);
    QFETCH(int, align);
    QFETCH(QString, font);
    Fixture f;
    const Paras p = f.Read(markup);
    QCOMPARE(p.size(), size_t(1));
    QCOMPARE(p[0]->Format().Base().index, style);
    QCOMPARE(p[0]->Format().Color(), color);
    QCOMPARE(int(p[0]->Format().Alignment()), align);
    QCOMPARE(QString::fromStdString(p[0]->Format().FontName()), font);
  }

  void characterFormats() {
    Fixture f;
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const Paras p = f.Read(Z("<Z S0 c0000FF >a<Y s20 >b<Y i1 >c<Y g1 >d<Y F\"ABCDEFGHIJKLMNOPQRSTUVWXY\" >e<Y y2 ><Y c00FF00 >f"));
    const TKDXparag& q = *p[0];
    QCOMPARE(q.Text(), std::string("abcdef"));
    auto fmt = [&](int i) { return q.Formats()[static_cast<size_t>(q.Records()[static_cast<size_t>(i)].format)]; };
    // Missing values take the paragraph's, so the colour carries over and the size returns.
    QCOMPARE(fmt(1).Size(), 20);
    QCOMPARE(fmt(1).Color(), 0xFF0000);
    QCOMPARE(fmt(2).Size(), 10);
    QCOMPARE(fmt(2).Style(), uint8_t(fsItalic));
    // "g" without "y" changes one bit of the previous format's bits.
    QCOMPARE(fmt(3).Style(), uint8_t(fsItalic | fsBold));
    QCOMPARE(fmt(4).FontName(), longName);
    // Two tags without a character between update one format.
    QCOMPARE(q.Formats().size(), size_t(5));
    QCOMPARE(fmt(5).Style(), uint8_t(fsItalic));
    QCOMPARE(fmt(5).Color(), 0x00FF00);
    // Widths measured in the running font (box measurer: the size, one more when bold).
    QCOMPARE(q.Records()[0].width, 10);
    QCOMPARE(q.Records()[1].width, 20);
    QCOMPARE(q.Records()[3].width, 11);
    QCOMPARE(q.Records()[1].height, 25);
  }

  void linksChangeTheRunningFont() {
    Fixture f;
    // Link style bold toggles the bits; a link size replaces the size; "<%>" returns to the format.
    Paras p = f.Read(Z("<Z S0 Y1 >a<$00000001>b<Y s20 >c<%>d"));
    QCOMPARE(p[0]->Records()[1].width, 11);
    QCOMPARE(p[0]->Records()[2].width, 21);
    QCOMPARE(p[0]->Records()[3].width, 20);
    QCOMPARE(p[0]->Records()[1].link, 1);
    QCOMPARE(p[0]->Records()[3].link, -1);
    p = f.Read(Z("<Z S0 S16 >a<$00000001>b<Y s20 >c<%>d"));
    QCOMPARE(p[0]->Records()[1].width, 16);
    QCOMPARE(p[0]->Records()[2].width, 16);
    QCOMPARE(p[0]->Records()[3].width, 20);
    // Numbers that are neither links nor objects are ignored.
    p = f.Read(Z("<Z S0 >a<$05000001>b"));
    QCOMPARE(p[0]->Records()[1].link, -1);
  }

  void kerningWhileReading() {
    Fixture f;
    f.measurer.SetKerning('A', 'V', -3);
    const Paras p = f.Read(Z("<Z S0 >AVA<Y s10 >V"));
    QCOMPARE(p[0]->Records()[1].width, 7);
    QCOMPARE(p[0]->Records()[2].width, 10);
    QCOMPARE(p[0]->Records()[3].width, 10);  // a format tag forgets the previous character
  }

  // Plain text is taken a run at a time: kerning goes on across the runs' chunks and the control
  // characters dropped among them, every character keeps its link, height and ascent, and the end record
  // carries the link with nothing measured.
  void longRunsReadAsCharacters() {
    Fixture f;
    f.measurer.SetKerning('A', 'V', -3);
    const std::string head(1023, 'x');
    const Paras p = f.Read(Z(("<Z S0 Y0 S-1 ><$00000004>" + head + "AV\tA\x01V" + std::string(3000, 'y') + "AV<Y s20 >AV").c_str()));
    const TKDXparag& q = *p[0];
    const std::string text = head + "AVAV" + std::string(3000, 'y') + "AVAV";
    QCOMPARE(q.Text(), text);
    const auto n = static_cast<int32_t>(text.size());
    QCOMPARE(q.Records().size(), size_t(n + 1));
    for (const int32_t k : {0, 1022, 1023, 1024, 1025, 1026, 1027, 4026, 4027, 4028, 4029, 4030}) {
      int32_t width = 10;
      if (k < n - 2 && text[k] == 'V') width = 7;
      if (k >= n - 2) width = k == n - 1 ? 17 : 20;  // a format tag forgets the previous character
      QCOMPARE(q.Records().LayoutWidth(k), width);
      QCOMPARE(q.Records()[k].link, 4);
      QCOMPARE(q.Records()[k].height, k >= n - 2 ? 25 : 12);
      QCOMPARE(q.Records()[k].ascent, k >= n - 2 ? 20 : 10);
    }
    QCOMPARE(q.Records()[n - 2].format, 0);
    QCOMPARE(q.Records()[n - 1].format, -1);
    const TKDXcharRec end = q.Records().back();
    QCOMPARE(end.link, 4);
    QCOMPARE(end.layoutWidth, 0);
    QCOMPARE(end.height, 0);
    QCOMPARE(end.format, -1);
    QVERIFY(q.Records().RunsHeld() < 20);
  }

  // Lines scrolled out of view are stepped over, not drawn: the formats and links that begin in them
  // still reach the lines that are drawn, which look as they do when the whole paragraph is painted.
  void linesOutOfViewCarryFormatsAndLinks_data() {
    QTest::addColumn<QByteArray>("markup");
    const QByteArray words = QByteArray("word ").repeated(24);  // three lines of 400 pixels
    QTest::newRow("colour and size") << Z("<Z S0 >" + words + "<Y c0000FF s12 >" + words + words);
    QTest::newRow("link begins") << Z("<Z S0 C00FF00 Y1 >" + words + "<$00000003>" + words + words + "<%>");
    QTest::newRow("format inside a link") << Z("<Z S0 C00FF00 S-1 Y2 ><$00000003>" + words + "<Y c0000FF s14 >" + words + words + "<%>");
    QTest::newRow("link ends") << Z("<Z S0 C00FF00 ><$00000003>" + words + "<Y y1 >" + words + "<%>" + words);
    QTest::newRow("lowered") << Z("<Z S0 >" + words + "<Y p1 c800000 >" + words + words);
  }
  void linesOutOfViewCarryFormatsAndLinks() {
    QFETCH(QByteArray, markup);
    Fixture f;
    Paras p = f.Read(markup);
    TKDXparag& q = *p[0];
    q.Layout(0);
    QVERIFY(q.Lines().size() > 4);
    // The last two lines are shown.
    const int y = q.Top() + q.Format().SpaceAbove() + q.Lines()[q.Lines().size() - 2].top;
    const QRect shown(0, y, 400, q.Bottom() + 1 - y);
    auto paint = [&](const QRect* visible) {
      QImage img(400, q.Bottom() + 40, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter painter(&img);
      q.Paint(painter, 0, INT64_MIN, INT64_MAX, visible);
      painter.end();
      return img.copy(shown);
    };
    const QImage whole = paint(nullptr), part = paint(&shown);
    int inked = 0;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) inked += whole.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked > 100);
    QVERIFY(part == whole);
  }

  void partialRanges() {
    Fixture f;
    const Paras p = f.Read(Z("<Z S0 >ab<Y s20 >cdef"));
    TMemoryStream a, b;
    WriteParagraphMarkup(*p[0], a, mmInPlace, 3, 5);
    WriteParagraphMarkup(*p[0], b, mmInPlace, 2, -1);
    // Text taken from inside a run names the run's own values, as the run's start does.
    QCOMPARE(a.AsString(), std::string("<Z S0 ><Y s20 >de"));
    QCOMPARE(b.AsString(), std::string("<Z S0 ><Y s20 >cdef"));
    TMemoryStream c;
    WriteParagraphMarkup(*p[0], c, mmInPlace, 1, -1);
    QCOMPARE(c.AsString(), std::string("<Z S0 >b<Y s20 >cdef"));
  }

  // Long stretches of plain characters, escapes among them, around a link, a character format and an
  // object: written whole or from inside a stretch, the markup is the text's own.
  void longStretchesOfText_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("expected");
    const auto [a, b, c, d] = LongStretches();
    const int la = a.size(), lb = b.size(), lc = c.size();
    QTest::newRow("whole") << 0 << -1 << LongStretchesMarkup();
    QTest::newRow("from inside the first stretch into the link")
        << 100 << la + 200 << "<Z S0 >" + Esc(a.mid(100)) + "<$00000003>" + Esc(b.left(200)) + "<%>";
    QTest::newRow("from inside the link into the format")
        << la + 10 << la + lb + 1 + 50 << "<Z S0 ><$00000003>" + Esc(b.mid(10)) + "<%>x<Y s20 >" + Esc(c.left(50));
    QTest::newRow("from inside the format to the end")
        << la + lb + 1 + 100 << -1 << "<Z S0 ><Y s20 >" + Esc(c.mid(100)) + "<$FF000007>" + Esc(d);
    QTest::newRow("a few characters deep inside") << 4094 << 4098 << "<Z S0 >" + Esc(a.mid(4094, 4));
    QTest::newRow("up to the object") << la + lb + 1 << la + lb + 1 + lc << "<Z S0 ><Y s20 >" + Esc(c);
  }
  void longStretchesOfText() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QByteArray, expected);
    Fixture f;
    const Paras p = f.Read(Z(LongStretchesMarkup()));
    QCOMPARE(p.size(), size_t(1));
    const auto [a, b, c, d] = LongStretches();
    QCOMPARE(QByteArray::fromStdString(p[0]->Text()), a + b + "x" + c + " " + d);
    TMemoryStream out;
    WriteParagraphMarkup(*p[0], out, mmInPlace, start, end);
    QCOMPARE(QByteArray::fromStdString(out.AsString()), expected);
  }

  void joinedParagraphs() {
    Fixture f;
    const Paras p = f.Read(Z("<Z S0 >ab<Z S1 c0000FF s14 >c<Y y1 >d"));
    TMemoryStream s;
    WriteParagraph(*p[0], s, mmInPlace);
    WriteParagraph(*p[1], s, mmJoin);
    s.WriteU8(0);
    QCOMPARE(s.AsString(), std::string("<Z S0 >ab<Y J c0000FF F\"Times New Roman\" s14 y0 p0 c0000FF s14 >c<Y c0000FF s14 y1 >d") + '\0');
    s.SetPosition(0);
    const Paras j = ReadMarkupStream(&f.box, s, mmJoin);
    QCOMPARE(j.size(), size_t(1));
    QCOMPARE(j[0]->Text(), std::string("abcd"));
    const TKDXFontStyle& c = j[0]->Formats()[static_cast<size_t>(j[0]->Records()[2].format)];
    QCOMPARE(c.Color(), 0xFF0000);
    QCOMPARE(c.Size(), 14);
    QCOMPARE(c.Style(), uint8_t(0));
    const TKDXFontStyle& d = j[0]->Formats()[static_cast<size_t>(j[0]->Records()[3].format)];
    QCOMPARE(d.Color(), 0xFF0000);
    QCOMPARE(d.Size(), 14);
    QCOMPARE(d.Style(), uint8_t(fsBold));

    // Of the whole format a join names, what the second half had as its own stays its own, also where the
    // first half's style holds the same; what came from its style is its own only where it differs.
    const Paras q = f.Read(Z("<Z S0 >ab<Z S0 y0 >c<Y y1 >d"));
    TMemoryStream t;
    WriteParagraph(*q[0], t, mmInPlace);
    WriteParagraph(*q[1], t, mmJoin);
    t.WriteU8(0);
    t.SetPosition(0);
    const Paras k = ReadMarkupStream(&f.box, t, mmJoin);
    QCOMPARE(k.size(), size_t(1));
    const TKDXFontStyle& kc = k[0]->Formats()[static_cast<size_t>(k[0]->Records()[2].format)];
    QVERIFY(kc.StyleValue().set);
    QCOMPARE(kc.Style(), uint8_t(0));
    QVERIFY(!kc.ColorValue().set && !kc.FontNameValue().set && !kc.SizeValue().set && !kc.PositionValue().set);
    const TKDXFontStyle& kd = k[0]->Formats()[static_cast<size_t>(k[0]->Records()[3].format)];
    QVERIFY(kd.StyleValue().set && !kd.ColorValue().set && !kd.SizeValue().set);
    QCOMPARE(kd.Style(), uint8_t(fsBold));
  }

  // Every read keeps the values the markup names as the text's own, also those its style holds.
  void namedValuesStayOwn_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("saving") << int(mmSave);
    QTest::newRow("in place") << int(mmInPlace);
    QTest::newRow("deleted range") << int(mmDeleted);
  }
  void namedValuesStayOwn() {
    QFETCH(int, mode);
    Fixture f;
    const Paras p = f.Read(Z("<Z S0 c000000 A0 >a<Y y0 p0 >b"), mode);
    QCOMPARE(p.size(), size_t(1));
    QVERIFY(p[0]->Format().Values().alignment.set && p[0]->Format().Values().color.set);
    QVERIFY(!p[0]->Format().Values().size.set);
    const TKDXFontStyle& b = p[0]->Formats()[static_cast<size_t>(p[0]->Records()[1].format)];
    QVERIFY(b.StyleValue().set && b.PositionValue().set && !b.SizeValue().set);
    QCOMPARE(Fixture::Write(p, mmSave), Z("<Z S0 c000000 A0 >a<Y y0 p0 >b"));
  }

  void textEdgeCases() {
    Fixture f;
    Paras p = f.Read(Z("<Z S0 >a\r\nb\tc<Q whatever>d&#65;&notin;&bogus;&&;x"));
    QCOMPARE(p[0]->Text(), std::string("abcdA\xacin; bogus;&x"));
    p = f.Read(Z("<Z S0 >a<D junk>skip me<d>b<F x>y<f>c<R>z<r>d"));
    QCOMPARE(p[0]->Text(), std::string("abcd"));
    // An empty paragraph: one line of the text height, True at the 0 byte.
    const QByteArray bytes = Z("<Z S0 >");
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TKDXparag q(&f.box);
    QVERIFY(q.LoadFromStream(s, mmSave));
    QCOMPARE(q.Lines().size(), size_t(1));
    QCOMPARE(q.Lines()[0].height, 12);
    QCOMPARE(s.Position(), 7);
    QCOMPARE(q.Records().size(), size_t(1));
  }

  void remapping() {
    Fixture f;
    f.objects.entries[8] = {};
    const std::vector<int32_t> oldObj{7}, newObj{8};
    const std::vector<int32_t> oldNum{0x11000002, 0x6F000001}, newNum{0x11000003, 0x6F000005};
    const MarkupRemap remap{&oldObj, &newObj, &oldNum, &newNum};
    const Paras p = f.Read(Z("<Z S2 ><$6f000001>a<%><$FF000007><$6f000009>b<%><$01000003>c<%>"), mmSave, remap);
    QCOMPARE(p[0]->Format().Base().index, 3);
    QCOMPARE(p[0]->Records()[0].link, 0x6F000005);
    QCOMPARE(p[0]->Objects(), std::vector<int32_t>{8});
    QCOMPARE(p[0]->Records()[2].link, -1);  // not in the lists: no link
    QCOMPARE(p[0]->Records()[3].link, 0x01000003);
  }

  // A style number above the last object index names no style and is never looked up: 0x6F000000 would
  // reach the number 0x80000000, which does not fit and wrapped onto the listed INT32_MIN.
  void hugeStyleNumbersAreNotRemapped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("would wrap onto a listed number") << Z("<Z S1862270976 >x");
    QTest::newRow("largest int32") << Z("<Z S2147483647 >x");
    QTest::newRow("one past the last index") << Z("<Z S16777216 >x");
  }
  void hugeStyleNumbersAreNotRemapped() {
    QFETCH(QByteArray, text);
    Fixture f;
    // The number index 0x1000000 would give is kind 18's first object: no style either.
    const std::vector<int32_t> oldNum{INT32_MIN, 0x12000000}, newNum{0x11000003, 0x11000002};
    const MarkupRemap remap{nullptr, nullptr, &oldNum, &newNum};
    const Paras p = f.Read(text, mmSave, remap);
    QCOMPARE(p.size(), size_t(1));
    QCOMPARE(p[0]->Format().Base().index, 0);
    QCOMPARE(p[0]->Text(), std::string("x"));
  }

  void unregisteredObject() {
    Fixture f;
    const Paras p = f.Read(Z("<Z S0 >a<$FF000063>b"));
    QCOMPARE(p[0]->Text(), std::string("a b"));
    QVERIFY(!p[0]->HasInlineObjectAt(1));
    QCOMPARE(p[0]->Records()[1].width, 0);
  }

  void damagedStreams_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("boxes");
    QTest::newRow("truncated number") << Z("<Z S0 s1") << "" << "E:Truncated line!";
    QTest::newRow("one box per stream") << Z("<Z S0 F\"Arial >ab<Z S0 s1") << "ab|" << "I:Truncated line!";
    QTest::newRow("missing style") << Z("<Z >abc<Z S1 >x") << "x" << "";
    QTest::newRow("negative style") << Z("<Z S-4 >abc<Z S1 >x") << "x" << "";
    QTest::newRow("no zero byte") << QByteArray("<Z S0 >ab<D unclosed") << "ab" << "";
    QTest::newRow("cut link tag") << QByteArray("<Z S0 >ab<$6f00") << "ab" << "";
    QTest::newRow("cut entity") << QByteArray("<Z S0 >ab&#") << "abA" << "";
    QTest::newRow("entity cut by the end byte") << QByteArray("<Z S0 >ab&#66\0<Z S0 >x", 23) << "abB" << "";
    QTest::newRow("text before the header") << Z("junk<Z S0 >x") << "x" << "";
    QTest::newRow("overlong number") << Z("<Z S0 s123456789012345 A2 >x") << "x" << "";
    QTest::newRow("cells past the end") << QByteArray("<Z S0 ><$FF000009><Z S0 >c1") << " " << "";
  }
  void damagedStreams() {
    QFETCH(QByteArray, markup);
    QFETCH(QString, texts);
    QFETCH(QString, boxes);
    Fixture f;
    ScriptedPrompts prompts;
    TMemoryStream s(std::vector<uint8_t>(markup.begin(), markup.end()));
    const Paras p = ReadMarkupStream(&f.box, s, mmSave);
    QStringList got;
    for (const auto& q : p) got << QString::fromLatin1(q->Text().c_str());
    QCOMPARE(got.join('|'), texts);
    QStringList shown;
    for (const auto& r : prompts.Records())
      shown << QString(r.box.kind == PromptKind::Error ? "E:" : "I:") + QString::fromStdString(r.box.text);
    QCOMPARE(shown.join('|'), boxes);
    QVERIFY(s.Position() <= s.Size());
  }

  void collectObjectsAndStyles() {
    Fixture f;
    f.objects.entries[3] = {};
    f.objects.entries[5] = {};
    Paras p = f.Read(Z("<Z S2 >a<$FF000003>b<$FF000005><Z S1 ><$FF000009><Z S3 >x<$FF000007><T><Z S2 >y<T>"));
    std::vector<int32_t> ids;
    CollectInlineObjectIds(*p[0], ids, 2, -1);
    QCOMPARE(ids, std::vector<int32_t>{5});
    ids.clear();
    CollectInlineObjectIds(*p[1], ids, 0, -1);
    QCOMPARE(ids, (std::vector<int32_t>{9, 7}));
    ids = {1, 7, 9, 3, 4};
    RemoveInlineObjectIds(*p[1], ids);
    QCOMPARE(ids, (std::vector<int32_t>{1, 3, 4}));
    std::vector<int32_t> styles{2};
    CollectParagraphStyles(*p[0], styles);
    CollectParagraphStyles(*p[1], styles);
    QCOMPARE(styles, (std::vector<int32_t>{2, 1, 3}));
  }

  void extremeValues() {
    Fixture f;
    // Sizes and distances at the limits of their fields measure at 1638 points and lay out saturated.
    Paras p = f.Read(Z("<Z S0 s-2147483648 I-2147483648 l2147483647 r-2147483648 t2147483647 b2147483647 >ab cd"));
    QCOMPARE(p[0]->Records()[0].width, 1638);
    QCOMPARE(p[0]->Layout(100), INT32_MAX);
    QVERIFY(!p[0]->Lines().empty());
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter painter(&img);
    p[0]->Paint(painter, 0);
  }

  void tableInsideItself() {
    Fixture f;
    // Table 9's first cell names table 9 again: read once, written once, no endless descent.
    const QByteArray bytes = Z("<Z S0 ><$FF000009><Z S0 ><$FF000009><T><Z S0 >b<T>");
    const Paras p = f.Read(bytes);
    QCOMPARE(p.size(), size_t(1));
    QCOMPARE(f.objects.entries[9].cells[0].size(), size_t(1));
    QCOMPARE(f.objects.entries[9].cells[1][0]->Text(), std::string("b"));
    TMemoryStream out;
    WriteParagraph(*p[0], out, mmSave);
    QCOMPARE(out.AsString(), std::string("<Z S0 ><$FF000009><Z S0 ><$FF000009><T><Z S0 >b<T>"));
  }
};

QTEST_MAIN(TstMarkup)
#include "tst_markup.moc"
