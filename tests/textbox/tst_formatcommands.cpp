// Character and paragraph formatting of a page's box: what each command writes into the paragraphs,
// its one undo step and caption, undo byte for byte, the getters, and paragraph styles applied and made.
#include <QtTest>
#include <functional>
#include <memory>

#include "common/ColorDisplayName.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/PageScene.h"
#include "textbox/TextBoxLayer.h"
#include "text/StyleRecord.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"

using namespace vellum;
using kdxtest::Scene;

namespace {

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;

// A document with the styles "Normal" (index 0) and "Heading" (index 1, 20 points), one page of
// paragraphs in "Normal" shown in a page view.
struct Formatting {
  std::unique_ptr<Scene> scene;
  TKDXoggetto* heading = nullptr;
  explicit Formatting(const QStringList& paragraphs) {
    scene = std::make_unique<Scene>([&](TKDXset& doc) {
      TKDXoggetto* normal = doc.ObjectCount(stileParagrafo) ? doc.GetObject(stileParagrafo, 0) : kdxtest::AddObject(doc, stileParagrafo);
      normal->SetName("Normal");
      heading = kdxtest::AddObject(doc, stileParagrafo);
      heading->SetName("Heading");
      stylerec::SetFontSize(heading->Record().Data(), 20);
      std::string t;
      for (const QString& p : paragraphs) t += "<Z S" + std::to_string(normal->Index()) + " >" + p.toStdString();
      return t + std::string(1, '\0');
    });
  }
  TKDXbox& Box() { return scene->Box(); }
  TKDXset& Doc() { return scene->doc; }
  TKDXTextAttributes& Chars() { return Box().TextAttributes(); }
  TKDXParaAttributes& Paras() { return Box().ParaAttributes(); }
  void Select(ParaChar a, ParaChar b) { Box().SelectRange(a, b); }
  void Caret(int32_t p, int32_t c) {
    Box().ClearSelection();
    Box().SetCaret(Box().MeasurePos(ParaChar{p, c}));
    Box().Anchor = Box().End = Box().CaretPos();
  }
  QStringList Captions() {
    QStringList l;
    for (const auto& s : Doc().UndoHistory().UndoSteps()) l << QString::fromStdString(s.caption);
    return l;
  }
  void UndoAll() {
    while (!Doc().UndoHistory().UndoSteps().empty()) Doc().UndoHistory().PopUndo();
  }
  // The format character c of paragraph p shows.
  TMyFont FontAt(int32_t p, int32_t c) {
    const TKDXparag& para = *Box().Paragraph(p);
    for (int32_t k = c; k >= 0; --k) {
      const int32_t f = para.Records()[size_t(k)].format;
      if (f >= 0 && f < int32_t(para.Formats().size())) return para.Formats()[size_t(f)].AsMyFont();
    }
    return para.Format().AsMyFont();
  }
  QList<int32_t> Colours(int32_t p) {
    QList<int32_t> l;
    for (int32_t c = 0; c < int32_t(Box().Paragraph(p)->Text().size()); ++c) l << FontAt(p, c).Color;
    return l;
  }
};

}  // namespace

class TstFormatCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterTextBoxLayer(); }
  void init() { kdxtest::FindFrameSetsAmongParents(); }

  // Each value command on "bcd" of "abcdefg": its caption, the new value on the selection only, one step
  // that undo takes back byte for byte.
  void valueCommands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("caption");
    QTest::newRow("colour") << 0 << QString::fromStdString("Apply color " + ColorDisplayName(kBlue));
    QTest::newRow("font name") << 1 << "Apply font Arial";
    QTest::newRow("size") << 2 << "Apply font size 17";
    QTest::newRow("style bits") << 3 << "Apply font style: Italic Bold ";
    QTest::newRow("bits set and cleared") << 4 << "Apply font style: ";
    QTest::newRow("superscript") << 5 << "Apply font Superscript";
    QTest::newRow("subscript") << 6 << "Apply font Subscript";
  }
  void valueCommands() {
    QFETCH(int, command);
    QFETCH(QString, caption);
    Formatting f({"abcdefg", "next"});
    const std::string before = f.scene->OwnMarkup();
    const TMyFont plain = f.FontAt(0, 0);
    f.Select({0, 1}, {0, 4});
    TMyFont expected = plain;
    switch (command) {
      case 0: f.Chars().ApplyColor(kBlue); expected.Color = kBlue; break;
      case 1: f.Chars().ApplyFontName("Arial"); expected.Name = "Arial"; break;
      case 2: f.Chars().ApplyFontSize(17); expected.Size = 17; break;
      case 3: f.Chars().ApplyStyleBits(fsBold | fsItalic); expected.Style = fsBold | fsItalic; break;
      case 4: f.Chars().ApplyFontStyle(fsBold | fsUnderline, fsUnderline); expected.Style = plain.Style | fsBold; break;
      case 5: f.Chars().ApplyPosition(vpRaised); expected.Position = vpRaised; break;
      case 6: f.Chars().ApplyPosition(vpLowered); expected.Position = vpLowered; break;
    }
    QCOMPARE(f.Captions(), QStringList{caption});
    for (int32_t c : {1, 2, 3}) QCOMPARE(f.FontAt(0, c), expected);
    for (int32_t c : {0, 4, 6}) QCOMPARE(f.FontAt(0, c), plain);
    QCOMPARE(f.FontAt(1, 0), plain);
    QVERIFY(f.scene->OwnMarkup() != before);
    f.UndoAll();
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // The middle of a red word made blue: red, blue, red; a start already blue gets no new format; two
  // steps undone give the first text back.
  void redBlueRed() {
    Formatting f({"abcdefg"});
    const std::string before = f.scene->OwnMarkup();
    f.Select({0, 0}, {0, 7});
    f.Chars().ApplyColor(kRed);
    f.Select({0, 2}, {0, 5});
    f.Chars().ApplyColor(kBlue);
    QCOMPARE(f.Colours(0), (QList<int32_t>{kRed, kRed, kBlue, kBlue, kBlue, kRed, kRed}));
    const size_t formats = f.Box().Paragraph(0)->Formats().size();
    f.Select({0, 2}, {0, 4});
    f.Chars().ApplyColor(kBlue);
    QCOMPARE(f.Box().Paragraph(0)->Formats().size(), formats);
    QCOMPARE(f.Captions().size(), 3);
    f.UndoAll();
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // Bold without a selection changes no text and records nothing; the getter answers bold at once and
  // the next typed character is bold, the ones beside it not.
  void boldWithoutSelection() {
    Formatting f({"abcd"});
    f.Box().setFocus();
    const std::string before = f.scene->OwnMarkup();
    f.Caret(0, 2);
    QVERIFY(!(f.Chars().GetStyleBits() & fsBold));
    f.Chars().ApplyFontStyle(fsBold, 0);
    QCOMPARE(f.scene->OwnMarkup(), before);
    QVERIFY(f.Captions().isEmpty());
    QVERIFY(f.Chars().GetStyleBits() & fsBold);
    QTest::keyClicks(&f.Box(), "x");
    QCOMPARE(f.Box().Paragraph(0)->Text(), std::string("abxcd"));
    QVERIFY(f.FontAt(0, 2).Style & fsBold);
    QVERIFY(!(f.FontAt(0, 1).Style & fsBold));
    QVERIFY(!(f.FontAt(0, 3).Style & fsBold));
  }

  // From the middle of one paragraph to the middle of the third: the second paragraph's format and its
  // characters change, the third paragraph's format changes and its text after the selection keeps its
  // colour.
  void threeParagraphsAtOnce() {
    Formatting f({"aaaa", "bbbb", "cccc"});
    const std::string before = f.scene->OwnMarkup();
    const int32_t old = f.FontAt(0, 0).Color;
    f.Select({0, 2}, {2, 2});
    f.Chars().ApplyColor(kBlue);
    QCOMPARE(f.Colours(0), (QList<int32_t>{old, old, kBlue, kBlue}));
    QCOMPARE(f.Box().Paragraph(1)->Format().Color(), kBlue);
    QCOMPARE(f.Colours(1), (QList<int32_t>{kBlue, kBlue, kBlue, kBlue}));
    QCOMPARE(f.Box().Paragraph(2)->Format().Color(), kBlue);
    QCOMPARE(f.Colours(2), (QList<int32_t>{kBlue, kBlue, old, old}));
    QCOMPARE(f.Captions().size(), 1);
    f.UndoAll();
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // A link over the selection, the getter finding its object, and nullptr taking every link away,
  // paragraph ends included; without a selection only the warning.
  void linksOverTheSelection() {
    ScriptedPrompts prompts;
    Formatting f({"abcd", "efgh"});
    TKDXoggetto* target = kdxtest::AddObject(f.Doc(), testoHtml);
    f.Select({0, 1}, {0, 3});
    f.Chars().InsertLink(target);
    QCOMPARE(f.Captions(), QStringList{"Insert link "});
    f.Caret(0, 2);
    QCOMPARE(f.Chars().GetLink(), target);
    f.Caret(0, 4);
    QCOMPARE(f.Chars().GetLink(), nullptr);
    f.Select({0, 0}, {1, 4});
    f.Chars().InsertLink(target);
    for (int32_t p : {0, 1})
      for (int32_t c = 0; c < 4; ++c) QVERIFY(f.Box().Paragraph(p)->Records()[size_t(c)].link >= 0);
    f.Chars().InsertLink(nullptr);
    for (int32_t p : {0, 1}) {
      const CharRecords& recs = f.Box().Paragraph(p)->Records();
      // The end record of the last paragraph keeps its link.
      const int32_t checked = static_cast<int32_t>(recs.size()) - (p == 1 ? 1 : 0);
      for (int32_t c = 0; c < checked; ++c) QCOMPARE(recs.Link(c), -1);
    }
    f.Caret(0, 1);
    f.Chars().InsertLink(target);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Selection must exists!"});
    QCOMPARE(f.Captions().size(), 3);
  }

  // The paragraph setters over the selected paragraphs: captions, the values they leave, undo.
  void paragraphSetters_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("caption");
    QTest::newRow("centre") << 0 << "Center";
    QTest::newRow("justify") << 1 << "Justify";
    QTest::newRow("left margin") << 2 << "Left margin 5";
    QTest::newRow("first indent") << 3 << "First line indent -2.5";
    QTest::newRow("line height") << 4 << "Line height 0.1";
    // A length the float cannot hold exactly is captioned to two decimals.
    QTest::newRow("left margin with a long fraction") << 10 << "Left margin 12.75";
    QTest::newRow("right margin rounding to nothing") << 11 << "Right margin 0";
    QTest::newRow("space above") << 5 << "Top margin 3";
    QTest::newRow("link colour") << 6 << QString::fromStdString("Link color " + ColorDisplayName(kRed));
    QTest::newRow("link size") << 7 << "Link size 14";
    QTest::newRow("link style bold") << 8 << "Link styleBold ";
    QTest::newRow("numbering") << 9 << "Numbering 6";
  }
  void paragraphSetters() {
    QFETCH(int, command);
    QFETCH(QString, caption);
    Formatting f({"one", "two", "three"});
    f.Select({0, 1}, {1, 1});
    f.Paras().SetUnit(umMillimetres);
    QVERIFY(f.Captions().isEmpty());
    const std::string before = f.scene->OwnMarkup();
    TKDXParaAttributes& a = f.Paras();
    switch (command) {
      case 0: a.SetAlignment(alCenter); break;
      case 1: a.SetAlignment(alJustify); break;
      case 2: a.SetLeftMargin(5); break;
      case 3: a.SetFirstIndent(-2.5f); break;
      case 4: a.SetLineHeight(0.1f); break;
      case 5: a.SetTopMargin(3); break;
      case 6: a.SetLinkColor(kRed); break;
      case 7: a.SetLinkSize(14); break;
      case 8: a.SetLinkStyle(fsBold); break;
      case 9: a.SetNumbering(nbNumbered); break;
      case 10: a.SetLeftMargin(12.7541656494141f); break;
      case 11: a.SetRightMargin(-0.004f); break;
    }
    QCOMPARE(f.Captions(), QStringList{caption});
    f.Caret(1, 0);
    switch (command) {
      case 0: QCOMPARE(a.GetAlignment(), alCenter); break;
      case 1: QCOMPARE(a.GetAlignment(), alJustify); break;
      case 2: QCOMPARE(f.Box().Paragraph(1)->Format().LeftMargin(), 19); break;  // 5 mm at 96 dpi
      case 3: QCOMPARE(f.Box().Paragraph(1)->Format().FirstIndent(), -9); break;
      case 4: QCOMPARE(f.Box().Paragraph(1)->Format().LineHeight(), 0); break;
      case 5: QCOMPARE(f.Box().Paragraph(1)->Format().SpaceAbove(), 11); break;
      case 6: QCOMPARE(a.GetLinkColor(), kRed); break;
      case 7: QCOMPARE(a.GetLinkSize(), 14); break;
      case 8: QCOMPARE(a.GetLinkStyle(), fsBold); break;
      case 9: QCOMPARE(a.GetNumbering(), nbNumbered); break;
      case 10: QCOMPARE(f.Box().Paragraph(1)->Format().LeftMargin(), 48); break;
      case 11: QCOMPARE(f.Box().Paragraph(1)->Format().RightMargin(), 0); break;
    }
    // The third paragraph was not selected.
    QCOMPARE(f.Box().Paragraph(2)->Format().Values().alignment.set, false);
    QCOMPARE(f.Box().Paragraph(2)->Format().Values().left.set, false);
    f.UndoAll();
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // An alignment outside 0..3 and an unknown style record nothing and change nothing.
  void refusedValuesChangeNothing() {
    Formatting f({"one"});
    const std::string before = f.scene->OwnMarkup();
    f.Paras().SetAlignment(7);
    f.Paras().SetStyle("No such style");
    f.Chars().ApplyPosition(3);
    QVERIFY(f.Captions().isEmpty());
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // Numbering gives a plain paragraph a hanging indent of 10 mm once; taking it away gives the indent
  // back to the left margin, also for a paragraph that was never numbered.
  void numberingIndents() {
    Formatting f({"one", "two"});
    f.Select({0, 0}, {1, 0});
    f.Paras().SetUnit(umMillimetres);
    f.Paras().SetLeftMargin(0);
    f.Paras().SetFirstIndent(0);
    const TKDXParaStyle& p = f.Box().Paragraph(0)->Format();
    f.Paras().SetNumbering(nbNumbered);
    QCOMPARE(p.FirstIndent(), -38);
    QCOMPARE(p.LeftMargin(), 38);
    f.Paras().SetNumbering(nbBullet);
    QCOMPARE(p.FirstIndent(), -38);
    QCOMPARE(p.LeftMargin(), 38);
    f.Paras().SetNumbering(nbNone);
    QCOMPARE(p.FirstIndent(), 0);
    QCOMPARE(p.LeftMargin(), 0);
    f.Paras().SetFirstIndent(5);
    f.Paras().SetLeftMargin(20);
    const int32_t sum = p.LeftMargin() + p.FirstIndent();  // 76 + 19 pixels
    f.Paras().SetNumbering(nbNone);
    QCOMPARE(p.FirstIndent(), 0);
    QCOMPARE(p.LeftMargin(), sum);
    // The unit changes no pixels and no step; the getter answers in the new unit.
    const int32_t px = p.LeftMargin();
    const int steps = f.Captions().size();
    f.Paras().SetUnit(umPixels);
    QCOMPARE(p.LeftMargin(), px);
    QCOMPARE(f.Captions().size(), steps);
    f.Caret(0, 0);
    QCOMPARE(f.Paras().GetLeftMargin(), float(px));
  }

  // Applying a style: the selected paragraphs take it as their base; applying it again to a paragraph
  // that has it takes its own character formats away; the name is read back.
  void stylesApplied() {
    Formatting f({"abcd", "efgh", "ijkl"});
    const std::string before = f.scene->OwnMarkup();
    f.Select({0, 1}, {1, 1});
    f.Paras().SetStyle("heading");  // without regard to case
    QCOMPARE(f.Captions(), QStringList{"Style heading"});
    QCOMPARE(f.Box().Paragraph(0)->Format().Base().index, f.heading->Index());
    QCOMPARE(f.Box().Paragraph(1)->Format().Base().index, f.heading->Index());
    QVERIFY(f.Box().Paragraph(2)->Format().Base().index != f.heading->Index());
    QCOMPARE(f.FontAt(0, 0).Size, 20);
    f.Caret(1, 0);
    QCOMPARE(f.Paras().GetStyleName(), std::string("Heading"));
    QVERIFY(!f.Chars().DiffersFromStyle("Heading"));
    QVERIFY(f.Chars().DiffersFromStyle("Normal"));
    QVERIFY(f.Chars().DiffersFromStyle("No such style"));
    f.Select({1, 1}, {1, 3});
    f.Chars().ApplyStyleBits(fsBold);
    f.Caret(1, 2);
    QVERIFY(f.Chars().DiffersFromStyle("Heading"));
    QVERIFY(!f.Box().Paragraph(1)->Formats().empty());
    f.Paras().SetStyle("Heading");
    QVERIFY(f.Box().Paragraph(1)->Formats().empty());
    QVERIFY(!(f.FontAt(1, 2).Style & fsBold));
    f.UndoAll();
    QCOMPARE(f.scene->OwnMarkup(), before);
  }

  // A new style made from a paragraph carries its values and the current font; entered in the document
  // it can be applied by its name.
  void styleCreatedFromParagraph() {
    Formatting f({"abcd", "efgh"});
    f.Caret(0, 0);
    f.Paras().SetAlignment(alRight);
    f.Paras().SetUnit(umPixels);
    f.Paras().SetLeftMargin(33);
    f.Select({0, 0}, {0, 2});
    f.Chars().ApplyFontSize(15);
    f.Chars().ApplyColor(kRed);
    f.Caret(0, 1);
    std::unique_ptr<TKDXoggetto> style = f.Paras().CreateStyleFromParagraph();
    QVERIFY(style);
    QCOMPARE(style->Kind(), stileParagrafo);
    QVERIFY(!style->Registered());
    f.Chars().CopyFontToStyle(*style);
    const uint8_t* r = style->Record().Data();
    QCOMPARE(stylerec::Alignment(r), alRight);
    QCOMPARE(stylerec::LeftMargin(r), int16_t(33));
    QCOMPARE(stylerec::Unit(r), uint8_t(umPixels));
    QCOMPARE(stylerec::FontSize(r), int16_t(15));
    QCOMPARE(stylerec::Color(r), kRed);
    style->SetName("Made here");
    TKDXoggetto* entered = style.release();
    entered->Register(-1);
    QCOMPARE(f.Doc().StyleByName("Made here"), entered);
    f.Caret(1, 0);
    f.Paras().SetStyle("Made here");
    QCOMPARE(f.Box().Paragraph(1)->Format().Alignment(), alRight);
    QCOMPARE(f.FontAt(1, 0).Size, 15);
  }

  // Assign carries one box's format over to another's selection, one step per value.
  void assignBetweenBoxes() {
    Formatting from({"abcd"});
    Formatting to({"wxyz"});
    from.Select({0, 0}, {0, 4});
    from.Chars().ApplyStyleBits(fsItalic);
    from.Paras().SetAlignment(alCenter);
    from.Caret(0, 1);
    to.Select({0, 0}, {0, 4});
    to.Chars().Assign(from.Chars());
    QCOMPARE(to.FontAt(0, 1).Style, fsItalic);
    QCOMPARE(to.Captions().size(), 6);  // colour, name, style, size, position, link
    to.Paras().Assign(from.Paras());
    QCOMPARE(to.Box().Paragraph(0)->Format().Alignment(), alCenter);
  }
};

QTEST_MAIN(TstFormatCommands)
#include "tst_formatcommands.moc"
