// The RTF converter: reading primitives, the header, the body with its tables, pictures and page splitting,
// the writer's exact forms, the round trip of pages through RTF, and damaged input.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cstdio>

#include "convert/help/HelpProjectText.h"
#include "convert/rtf/RtfHeader.h"
#include "convert/rtf/RtfTokens.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/rtf/WmfPicture.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/RtfBook.h"
#include "support/TestFiles.h"

using namespace vellum;
using namespace kdxtest;

namespace {

// Starts the reader with a counter of 1 and returns just the text it appended. Where the reader
// stopped is lost, because the input is passed by value.
std::string Text(RtfInput in) {
  int32_t counter = 1;
  std::string out;
  ReadText(in, counter, out);
  return out;
}

// Borrows the string's bytes without copying them. The string must outlive the RtfInput, so
// callers keep it in a named variable.
RtfInput Input(const std::string& s) { return RtfInput{reinterpret_cast<const uint8_t*>(s.data()), s.size(), 0}; }

// A clip taken apart for checking: the objects that travel with the text, the stored paragraph
// count, and the markup with whatever ends it.
struct Clip {
  std::vector<std::unique_ptr<TKDXoggetto>> objects;
  int32_t paragraphs = 0;
  std::string markup;
};

// Reads in the stored order: the numbers 1, 0, 0, the object count, then kind, position and data
// for each object, the paragraph count, and the markup up to the stream's end. A mismatch throws,
// since everything after it would be read from the wrong place.
Clip ReadClip(TMemoryStream& s) {
  s.SetPosition(0);
  Clip c;
  // The three reads rely on || working from left to right. Each moves the position by one number,
  // so they cannot be reordered.
  if (s.ReadI32() != 1 || s.ReadI32() != 0 || s.ReadI32() != 0) throw std::runtime_error("clip header");
  const int32_t n = s.ReadI32();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t kind = s.ReadI32();
    if (s.ReadI32() != i) throw std::runtime_error("object position");
    auto o = std::make_unique<TKDXoggetto>();
    // The kind is stored in front of the object's own data and has to be set before loading.
    o->SetKind(kind);
    o->LoadFromStream(s);
    c.objects.push_back(std::move(o));
  }
  c.paragraphs = s.ReadI32();
  // The markup has no length in front of it: it is whatever remains, including its closing zero
  // byte.
  c.markup = s.ReadBytes(static_cast<size_t>(s.Size() - s.Position()));
  return c;
}

// Counts occurrences that do not overlap, going on behind each match. `part` must not be empty,
// because the search would then stay at the same place without end.
int CountOf(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

// The slots share one temporary folder, so file names used by different tests must differ or be
// overwritten on purpose. Documents and converters are made anew inside the tests and keep nothing
// between them.
class TstRtf : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const std::string& name) { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // Imports rtf as one file; answers the page shown afterwards.
  TKDXoggetto* Import(TKDXset& doc, TKDXtortf& conv, const std::string& rtf, uint8_t split = 0) {
    // Every import through this helper overwrites the same in.rtf, so a test that needs its source
    // afterwards must hold it in memory.
    const std::string file = Path("in.rtf");
    testfiles::WriteFile(file, rtf);
    conv.LinkedKDXset = &doc;
    // The converter answers an index among the pages, which is turned into the object here. The
    // object belongs to `doc`, and the converter keeps pointing at `doc` too.
    const int32_t shown = conv.ImportFiles({file}, split);
    return doc.GetObject(testoHtml, shown);
  }
  // Wraps the body in the smallest valid file, without font, colour or style tables, so the
  // expected markup rests on the converter's defaults. The converter is gone on return; an import
  // without a page gives an empty string.
  std::string ImportMarkup(TKDXset& doc, const std::string& body) {
    TKDXtortf conv;
    TKDXoggetto* p = Import(doc, conv, "{\\rtf1\\ansi " + body + "}");
    return p ? PageText(*p) : std::string();
  }

 private Q_SLOTS:
  void textRuns_data() {
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QByteArray>("markup");
    QTest::newRow("escaped less-than") << "a\\'3cb" << QByteArray("a&lt;b");
    QTest::newRow("entities") << "x & y > z" << QByteArray("x &amp; y &gt; z");
    // The expected literal is split because b is a hexadecimal digit: written together, \x97b
    // would be read as one escape.
    QTest::newRow("em dash") << "a\\emdash b" << QByteArray("a\x97" "b");
    QTest::newRow("tab") << "a\\tab b" << QByteArray("a      b");
    QTest::newRow("quotes") << "\\ldblquote q\\rdblquote " << QByteArray("\x93q\x94");
    QTest::newRow("escaped braces") << "\\{x\\}\\\\" << QByteArray("{x}\\");
    QTest::newRow("unicode with stand-in") << "caf\\u233\\'e9!" << QByteArray("caf\xe9!");
    // The word has to be read to its end before it is compared. Taking its first three letters for
    // \tab would put spaces and the b into the result.
    QTest::newRow("word that only begins like one") << "a\\tabsnoovrlp b" << QByteArray("a");
    QTest::newRow("line breaks dropped") << "a\r\nb" << QByteArray("ab");
  }
  void textRuns() {
    QFETCH(QString, rtf);
    QFETCH(QByteArray, markup);
    const std::string s = rtf.toLatin1().toStdString();
    QCOMPARE(QByteArray::fromStdString(Text(Input(s))), markup);
  }

  void controlWordsAreBounded() {
    // A word beyond any real length is cut, a number beyond any real value saturates; both are consumed.
    std::string s = "\\" + std::string(5000, 'x') + "123456789012345678 text";
    RtfInput in = Input(s);
    RtfWords words;
    ReadControlWords(in, words);
    QCOMPARE(words.size(), size_t(1));
    // The name keeps kRtfMaxWordLength of the 5000 letters, but the reader must still go past the
    // others. If it stopped at the cut, the remaining letters would come out as text.
    QCOMPARE(words[0].name.size(), kRtfMaxWordLength);
    QCOMPARE(words[0].param, kRtfMaxParam);
    // The single space after the number ends the control word and belongs to it, so the input now
    // stands directly on the text.
    QCOMPARE(std::string(reinterpret_cast<const char*>(in.d + in.pos)), std::string("text"));
    const std::string binary = "{\\bin999999999 ab}cd";
    RtfInput bin = Input(binary);
    // The count claims 999999999 bytes where a few are left. Adding it to the position unchecked
    // would point far outside the data.
    SkipGroup(bin, 0);
    QCOMPARE(bin.pos, bin.n);  // the binary data reaches no further than the data
  }

  void headerTables() {
    TKDXset doc;
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    // The reader and the header stand directly on the converter here, without an import, so the
    // tables can be asked for what they took from the text.
    TRtfImp imp(conv);
    TRtfHeader header(imp, &doc);
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fnil Liberation "
        "Serif{\\*\\falt Times};}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\fs28\\b heading 1;}{\\s2\\li0\\sb-20\\ri0 Indented;}}"
        "\\pard text}";
    RtfInput in = Input(rtf);
    QVERIFY(header.ReadHeader(in));
    QCOMPARE(header.FontNameFor(0), std::string("Times New Roman"));
    QCOMPARE(header.FontNameFor(1), std::string("Arial"));
    // The \falt group inside the font's entry names a substitute. Its text must not run into the
    // font's own name.
    QCOMPARE(header.FontNameFor(2), std::string("Liberation Serif"));
    // Font 9 is not in the table. The answer is font 0, which \deff0 also names as the default.
    QCOMPARE(header.FontNameFor(9), std::string("Times New Roman"));
    // The lone semicolon at the start of the colour table is entry 0, the automatic colour, so the
    // red entry is number 1 and not 0.
    QCOMPARE(header.ColorAt(0), 0u);
    QCOMPARE(header.ColorAt(1), 255u);
    // Colours keep red in the lowest byte: pure red is 255 and pure blue 0xFF0000, the reverse of
    // the usual web order. A number past the table gives 0.
    QCOMPARE(header.ColorAt(2), 0xFF0000u);
    QCOMPARE(header.ColorAt(7), 0u);
    // StyleIndexFor turns the RTF style number into the index of the style in the document. The
    // two need not be equal, so \s1 cannot be used as an index.
    const TKDXoggetto* h1 = doc.GetObject(stileParagrafo, header.StyleIndexFor(1));
    QVERIFY(h1);
    QCOMPARE(h1->GetName(), std::string("heading 1"));
    // RTF counts font sizes in half points: \fs28 is 14 points.
    QCOMPARE(int(stylerec::FontSize(h1->Record().Data())), 14);
    QCOMPARE(int(stylerec::FontStyle(h1->Record().Data()) & fsBold), int(fsBold));
    const TKDXoggetto* s2 = doc.GetObject(stileParagrafo, header.StyleIndexFor(2));
    // A margin of 0 is raised to MinMargin, and the negative space above, \sb-20, becomes 0 below.
    QCOMPARE(int(stylerec::LeftMargin(s2->Record().Data())), MinMargin());
    QCOMPARE(int(stylerec::RightMargin(s2->Record().Data())), MinMargin());
    QCOMPARE(int(stylerec::SpaceAbove(s2->Record().Data())), 0);
    // The header must leave the input exactly at the first body word. Reading further would lose
    // the first paragraph's reset.
    QVERIFY(std::string(reinterpret_cast<const char*>(in.d + in.pos)).rfind("\\pard", 0) == 0);
    // A second reading of the same header is refused.
    ScriptedPrompts prompts;
    RtfInput again = Input(rtf);  // rtf lives to the end of the test
    QVERIFY(!header.ReadHeader(again));
    // The refusal is shown to the user once; ScriptedPrompts takes the message in place of a
    // dialog.
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  void headerWithoutTablesMakesNormal() {
    // No style sheet: the "Normal" style stands for RTF style 0; an equal style of the document serves.
    TKDXset doc;
    const int styles = doc.ObjectCount(stileParagrafo);
    std::string markup = ImportMarkup(doc, "\\pard plain text\\par");
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles);
    QCOMPARE(markup, std::string("<Z S0 >plain text"));
    TKDXset other;
    const int red = AddStyle(other, "Red", "Arial", 12, 0, alLeft, 0xFF);
    Q_UNUSED(red);
    for (int i = 0; i < other.ObjectCount(stileParagrafo); ++i) other.GetObject(stileParagrafo, i)->SetStatus(0);
    markup = ImportMarkup(other, "\\pard plain text\\par");
    QVERIFY(other.StyleNameExists("Normal"));
    // The index is looked up by name, because in this document the style need not stand at index
    // 0.
    QCOMPARE(markup, "<Z S" + std::to_string(other.StyleIndexByName("Normal")) + " >plain text");
  }

  void bodyFormats() {
    TKDXset doc;
    std::string m = ImportMarkup(doc, "\\pard\\plain\\fs20 text\\par\\pard\\qc centred\\par a{\\dn6 low}{\\up6 high}\\par");
    QVERIFY2(m.find("<Z S0 s10 >text") != std::string::npos, m.c_str());
    QVERIFY2(m.find("A2 >centred") != std::string::npos, m.c_str());
    QVERIFY2(m.find("<Y p1 >low") != std::string::npos, m.c_str());
    QVERIFY2(m.find("<Y p2 >high") != std::string::npos, m.c_str());
  }

  void tableOfOneRow() {
    TKDXset doc;
    const std::string m = ImportMarkup(doc, "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par");
    QCOMPARE(doc.ObjectCount(tabellaHtml), 1);
    TKDXoggetto* t = doc.GetObject(tabellaHtml, 0);
    // Bytes 93 and 94 of a table's record are its rows and columns, byte 5 is the first column's
    // width mode, with 1 for fixed pixels, and the widths follow as 16-bit numbers from 97.
    QCOMPARE(int(t->Record().U8(93)), 1);
    QCOMPARE(int(t->Record().U8(94)), 2);
    QCOMPARE(int(t->Record().U8(5)), 1);
    QCOMPARE(int(t->Record().I16(97)), 133);
    // \cellx gives right edges in twips, 15 to a pixel: 2000 is 133.3 and 4000 is 266.7. The
    // widths 133 and 134 add up to 267, so the second takes up what rounding took from the first.
    QCOMPARE(int(t->Record().I16(99)), 134);
    const std::string marker = "<$" + Hex8(t->Number()) + ">";
    // The page holds a marker with the table's number, followed by the cells in reading order,
    // each closed by <T>. Text after the last <T> is ordinary text again.
    QVERIFY2(m.find(marker + "<Z S0 >a<T><Z S0 >b<T>") != std::string::npos, m.c_str());
    QVERIFY(m.find("<T><Z S0 >after") != std::string::npos);
  }

  void rowsOfOneTableStayOneTable() {
    // Each row restates its columns: the rows after the first belong to the table already open.
    TKDXset doc;
    const std::string row = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl ";
    const std::string m = ImportMarkup(doc, row + "a\\cell b\\cell\\row" + row + "c\\cell d\\cell\\row\\pard\\par");
    QCOMPARE(doc.ObjectCount(tabellaHtml), 1);
    QCOMPARE(int(doc.GetObject(tabellaHtml, 0)->Record().U8(93)), 2);
    // Two rows of two cells. A second table begun at the second \trowd would give the same four
    // cells, which is why the object count and the row count are checked as well.
    QCOMPARE(CountOf(m, "<T>"), 4);
  }

  void cutTableIsCompleted() {
    // A file that stops inside a row: the row is completed, so the page's markup holds rows x columns cells.
    TKDXset doc;
    const std::string m = ImportMarkup(doc, "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b");
    TKDXoggetto* t = doc.GetObject(tabellaHtml, 0);
    QVERIFY(t);
    // Three columns are defined and one \cell is read, so the unfinished b has to be closed and a
    // third, empty cell added. With fewer than 3 the text after the table would be taken for
    // cells.
    QCOMPARE(CountOf(m, "<T>"), t->Record().U8(93) * t->Record().U8(94));
    QCOMPARE(int(t->Record().U8(93)), 1);
  }

  void splitByParagraphCount() {
    TKDXset doc;
    TKDXtortf conv;
    // Split mode 0 cuts by this number instead of at headings.
    conv.ParagraphsPerPage = 6;
    std::string body;
    for (int i = 1; i <= 14; ++i) body += "\\pard p" + std::to_string(i) + "\\par ";
    TKDXoggetto* first = Import(doc, conv, "{\\rtf1 " + body + "}", 0);
    QVERIFY(first);
    QCOMPARE(doc.ObjectCount(testoHtml), 3);
    const std::string a = PageText(*doc.GetObject(testoHtml, 0)), b = PageText(*doc.GetObject(testoHtml, 1)),
                      c = PageText(*doc.GetObject(testoHtml, 2));
    // The paragraphs fall as 6 + 7 + 1 = 14: p1 to p6, p7 to p13, and p14 alone on the last page.
    // Every paragraph starts with p directly after its tag, so ">p" counts them without counting
    // the "continue" lines.
    QCOMPARE(CountOf(a, ">p"), 6);
    QCOMPARE(CountOf(b, ">p"), 7);
    QVERIFY(a.find("continue...") != std::string::npos && b.find("...continue") != std::string::npos);
    QVERIFY(c.find("p14") != std::string::npos);
    QVERIFY(c.find("continue") == std::string::npos);
  }

  void splitByHeadings() {
    TKDXset doc;
    TKDXtortf conv;
    conv.SplitByHeadings = 1;
    // Headings of levels 1 and 2 begin a new page; a level 3 heading stays on the page it stands
    // in.
    conv.HeadingLevel = 2;
    const std::string styles = "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\b\\fs28 heading 2;}{\\s3\\b\\fs24 heading 3;}}";
    const std::string body = "\\pard\\s1 One\\par\\pard text one\\par\\pard\\s2 Two\\par\\pard\\s3 Three\\par\\pard text\\par"
                             "\\pard\\s1 Four\\par\\pard end\\par";
    TKDXoggetto* shown = Import(doc, conv, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;}" + styles + body + "}", 1);
    QVERIFY(shown);
    const std::string contents = PageText(*shown);
    // In this mode the page shown after the import is the list of contents, which opens with its
    // title paragraph.
    QVERIFY2(contents.rfind("<Z S0 >INDICE<Z S0 >", 0) == 0, contents.c_str());
    // Sections closed by "Two" (level 2) and "Four" (level 1); "Three" (level 3) stays inside.
    QCOMPARE(CountOf(contents, "<$00"), 2);
    QVERIFY(contents.find("<Z S0 >. <$00") != std::string::npos);
    int withThree = 0;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
      const std::string t = PageText(*doc.GetObject(testoHtml, i));
      if (t.find("Three") != std::string::npos) {
        ++withThree;
        // A page with "Three" must also hold "Two", since the level 3 section belongs to the level
        // 2 section above it.
        QVERIFY(t.find("Two") != std::string::npos);
      }
    }
    QCOMPARE(withThree, 1);
  }

  void helpTopicsWithKeywordsAndHotSpots() {
    TKDXset doc;
    TKDXtortf conv;
    conv.HelpMode = 1;
    // In help sources the footnote's mark says what it holds: # the topic's name, $ its title, K
    // its keywords separated by semicolons. \page ends a topic.
    const std::string rtf =
        "{\\rtf1 #{\\footnote # first_topic}${\\footnote $ First title}K{\\footnote K alpha;beta}"
        "\\pard Go {\\uldb Next}{\\v second_topic} now\\par\\page #{\\footnote # second_topic}\\pard Second\\par}";
    QVERIFY(Import(doc, conv, rtf, 1));
    QCOMPARE(doc.ObjectCount(testoHtml), 2);
    TKDXoggetto* first = nullptr;
    TKDXoggetto* second = nullptr;
    // The pages are told apart by the topic name in their records, so the test does not depend on
    // the order in which they were made.
    for (int i = 0; i < 2; ++i) {
      TKDXoggetto* p = doc.GetObject(testoHtml, i);
      if (p->Record().Str(200, 20) == "first_topic") first = p;
      if (p->Record().Str(200, 20) == "second_topic") second = p;
    }
    QVERIFY(first && second);
    QCOMPARE(first->GetName(), std::string("First title"));
    // The double-underlined word jumps to the topic its hidden text names.
    const std::string m = PageText(*first);
    // The link points forward to a topic that had not been read when the word was met, so its
    // number can be filled in only once the second page exists. The hidden name itself must not
    // show in the text.
    QVERIFY2(m.find("Go <$" + Hex8(second->Number()) + ">Next<%> now") != std::string::npos, m.c_str());
    QVERIFY(PageText(*second).find("Second") != std::string::npos);
    QCOMPARE(doc.ObjectCount(keyword), 2);
    // The record holds indexes of keyword objects from offset 105 on, four bytes apart, in the
    // order of the footnote.
    QCOMPARE(doc.GetObject(keyword, first->Record().I32(105))->GetName(), std::string("alpha"));
    QCOMPARE(doc.GetObject(keyword, first->Record().I32(109))->GetName(), std::string("beta"));
    QCOMPARE(int(std::count_if(conv.ImportReportList.begin(), conv.ImportReportList.end(), [](const auto& l) { return l.second == 1; })), 2);
  }

  void picturesInTheirForms_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("readable");
    QTest::newRow("png") << "png" << true;
    QTest::newRow("metafile with a bitmap") << "wmf" << true;
    QTest::newRow("binary png") << "bin" << true;
    QTest::newRow("damaged data") << "broken" << false;
  }
  // The same 30 x 20 picture goes in as PNG digits, as a metafile and as raw bytes. \picwgoal450
  // and \pichgoal300 are its size in twips: 30 x 15 and 20 x 15.
  void picturesInTheirForms() {
    QFETCH(QString, form);
    QFETCH(bool, readable);
    const std::string png = PictureBytes(30, 20);
    auto hex = [](const std::string& b) {
      std::string h;
      // The byte is taken as unsigned, since a plain char from 0x80 up could turn negative and
      // give wrong digits.
      for (unsigned char c : b) h += IntToHexDigits(c, 2);
      return h;
    };
    std::string pict;
    if (form == "png") pict = "{\\pict\\pngblip\\picw30\\pich20\\picwgoal450\\pichgoal300 " + hex(png) + "}";
    // \bin is followed by exactly one space and then the raw bytes. The count is the picture's
    // true size, as those bytes may hold braces or backslashes that must not be read as RTF.
    if (form == "bin") pict = "{\\pict\\pngblip\\picwgoal450\\pichgoal300\\bin" + std::to_string(png.size()) + " " + png + "}";
    if (form == "broken") pict = "{\\pict\\pngblip\\picwgoal450\\pichgoal300 0102030405}";
    if (form == "wmf") {
      QImage image;
      image.loadFromData(QByteArray::fromStdString(png));
      const std::string wmf = MakeBitmapMetafile(image, 30, 20);
      // A metafile in RTF goes without the 22-byte placeable header, so that is cut off. The
      // digits added at the end are the closing record: a length of 3 words and function 0.
      pict = "{\\pict\\wmetafile8\\picw794\\pich529\\picwgoal450\\pichgoal300 " + hex(wmf.substr(22)) + "030000000000}";
    }
    TKDXset doc;
    TKDXtortf conv;
    ScriptedPrompts prompts;
    TKDXoggetto* page = Import(doc, conv, "{\\rtf1 \\pard before " + pict + " after\\par}");
    QCOMPARE(prompts.Texts().size(), size_t(readable ? 0 : 1));
    QVERIFY(page);
    // One picture makes two objects: immagine holds the picture itself and immagineNew its placing
    // on the page. The marker in the text carries the number of the placing.
    QCOMPARE(doc.ObjectCount(immagine), 1);
    QCOMPARE(doc.ObjectCount(immagineNew), 1);
    TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
    const std::string m = PageText(*page);
    QVERIFY(m.find("before <$" + Hex8(placed->Number()) + "> after") != std::string::npos);
    PictureRef picture = doc.GetObject(immagine, 0)->GetPicture();
    QVERIFY(picture);
    if (readable) {
      QCOMPARE(picture->Image().size(), QSize(30, 20));
      QCOMPARE(picture->Image().pixelColor(10, 10).red(), 200);
      QCOMPARE(int(placed->Record().I16(19)), 30);
      QVERIFY(conv.ImportProblems.empty());
    } else {
      // Unreadable data still leaves a picture of 100 x 100 in its place, so the text around it
      // and its marker stay intact. The problem is listed in ImportProblems and shown in one
      // message.
      QCOMPARE(picture->Image().size(), QSize(100, 100));
      QCOMPARE(conv.ImportProblems.size(), size_t(1));
    }
  }

  void commentsAndLinksOfTheWriter() {
    TKDXset doc;
    const int style = AddStyle(doc, "Body", "Arial", 11, 0);
    TKDXoggetto* link = AddObject(doc, internetLink);
    // The braces in the address would open and close groups if they were written as they are, so
    // the writer has to put a backslash before them.
    link->SetName("https://example.org/a{b}");
    TKDXoggetto* note = AddObject(doc, shortObj);
    note->Record().SetU8(4, 10);
    // The first line is the author and the rest is the comment. The text is stored as markup with
    // entities, while the RTF must hold the plain characters < and >.
    note->SetFirstStreamText("Ann\r\nmind &lt;this&gt;");
    TKDXtesto* page = AddPage(doc, "P", "<Z S" + std::to_string(style) + " >see <$" + Hex8(link->Number()) + ">here<%>.<$" +
                                             Hex8(note->Number()) + ">");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.CurrentPageText = page;
    const std::string rtf = conv.WriteText(PageText(*page), 0);
    QVERIFY2(rtf.find("{\\field{\\*\\fldinst { HYPERLINK \"https://example.org/a\\{b\\}\"}}{\\fldrslt here}}") != std::string::npos, rtf.c_str());
    QVERIFY(rtf.find("{\\*\\atnauthor Ann}") != std::string::npos);
    QVERIFY(rtf.find("mind <this>}\\v0 ") != std::string::npos);
    // Read back: the comment returns as a comment object with its author.
    TKDXset back;
    TKDXtortf reader;
    // WriteHeader is called after WriteText, because writing the body fills the font, colour and
    // style tables that the header lists.
    TKDXoggetto* shown = Import(back, reader, conv.WriteHeader() + rtf + "}");
    QVERIFY(shown);
    QCOMPARE(back.ObjectCount(shortObj), 1);
    QCOMPARE(back.GetObject(shortObj, 0)->FirstMemoryStream()->AsString(), std::string("Ann\r\nmind &lt;this&gt;"));
    // The web link returns as a link around its text.
    QCOMPARE(back.ObjectCount(internetLink), 1);
    QCOMPARE(back.GetObject(internetLink, 0)->GetName(), std::string("https://example.org/a{b}"));
    // The object's number is taken from the new document: numbers are not carried through RTF, so
    // the original link's number would not match.
    QVERIFY2(PageText(*shown).find("see <$" + Hex8(back.GetObject(internetLink, 0)->Number()) + ">here<%>.") != std::string::npos,
             PageText(*shown).c_str());
  }

  void clipboardCopyHasNoDocumentInformation() {
    TKDXset doc;
    const int style = AddStyle(doc, "Body", "Arial", 11, 0);
    TKDXoggetto* link = AddObject(doc, internetLink);
    link->SetName("https://example.org/");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    TMemoryStream src, out;
    src.WriteBytes("<Z S" + std::to_string(style) + " >a <$" + Hex8(link->Number()) + ">link<%>");
    // The text in the stream is ended by a zero byte, which WriteBytes does not add.
    src.WriteU8(0);
    conv.ExportTextToStream(src, out);
    const std::string rtf = out.AsString();
    // The comparison covers the whole beginning, so the font table must hold exactly the one font
    // this text uses.
    QVERIFY(rtf.rfind("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fprq2 Arial;}}", 0) == 0);
    QVERIFY(rtf.find("{\\info") == std::string::npos);
    QVERIFY(rtf.find("\\widowctrl") == std::string::npos);
    // The link's text goes to the clipboard as plain text, without a field around it.
    QVERIFY(rtf.find("HYPERLINK") == std::string::npos);
    // The clipboard text ends with a zero byte after the last brace. The literal needs its length
    // of 2, or it would stop before that zero.
    QCOMPARE(rtf.substr(rtf.size() - 2), std::string("}\0", 2));
  }

  // The font table names each font's family and pitch as the font the name resolves to here has them,
  // also for names that say nothing of their kind.
  void fontTableTakesTheFamilyFromTheFont_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("entry");
    QTest::newRow("serif") << "Times New Roman" << "\\froman\\fprq2 Times New Roman;";
    QTest::newRow("sans serif") << "Arial" << "\\fswiss\\fprq2 Arial;";
    QTest::newRow("monospaced") << "Courier New" << "\\fmodern\\fprq1 Courier New;";
    QTest::newRow("sans serif by another name") << "Arimo" << "\\fswiss\\fprq2 Arimo;";
    QTest::newRow("monospaced by another name") << "Cousine" << "\\fmodern\\fprq1 Cousine;";
  }
  void fontTableTakesTheFamilyFromTheFont() {
    QFETCH(QString, font);
    QFETCH(QString, entry);
    TKDXset doc;
    const int style = AddStyle(doc, "Body", font.toStdString(), 11, 0);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    TMemoryStream src, out;
    src.WriteBytes("<Z S" + std::to_string(style) + " >some text");
    src.WriteU8(0);
    conv.ExportTextToStream(src, out);
    const std::string rtf = out.AsString();
    // The braces on both sides make this the complete table: a second font, or an entry without
    // family or pitch, would not match.
    QVERIFY2(rtf.find("{\\fonttbl{\\f0" + entry.toStdString() + "}}") != std::string::npos, rtf.c_str());
  }

  // Long plain runs go out in one piece up to each character that is escaped, wherever it falls.
  void escapesInLongRuns() {
    TKDXset doc;
    const int plain = AddStyle(doc, "Body", "Arial", 11, 0);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string run = "0123456789abcdefghij";  // longer than one step of the scan
    std::string text, expected;
    const std::pair<std::string, std::string> escapes[] = {{"\\", "\\\\"}, {"{", "\\{"}, {"}", "\\}"},
                                                           {"~", "\\'7e"},  {"\xe9", "\\'e9"}, {"\x01", "\\'01"},
                                                           {"&amp;", "&"}};
    for (size_t k = 0; k < std::size(escapes); ++k) {
      // The plain piece before each escape takes 3, 8, 13 and 18 characters and then 20 for the
      // last three, as substr cannot give more than the run has. The escapes thus fall at
      // different places within the scan's steps.
      text += run.substr(0, 3 + 5 * k) + escapes[k].first;
      expected += run.substr(0, 3 + 5 * k) + escapes[k].second;
    }
    // Forty plain characters at the end check that what remains after the last escape is written
    // too.
    text += run + run;
    expected += run + run;
    const std::string rtf = conv.WriteText("<Z S" + std::to_string(plain) + " >" + text, 0);
    // The space in front ends the control words before the text, and \par closes the paragraph, so
    // a character lost or added at either end is noticed.
    QVERIFY2(rtf.find(" " + expected + "\\par") != std::string::npos, rtf.c_str());
  }

  // A run tag used again in a paragraph of another style takes that paragraph's font.
  void runTagsFollowTheirParagraph() {
    TKDXset doc;
    const int arial = AddStyle(doc, "Body", "Arial", 11, 0), courier = AddStyle(doc, "Code", "Courier New", 10, 0);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string a = "<Z S" + std::to_string(arial) + " >", c = "<Z S" + std::to_string(courier) + " >";
    // The tag y1 appears under Arial, under Courier New and under Arial again. Bold codes kept
    // from its first use would bring Arial into the second paragraph.
    const std::string rtf = conv.WriteText(a + "a<Y y1 >one<Y y0 >" + c + "c<Y y1 >two<Y y0 >" + a + "<Y y1 >three", 0);
    const auto runBefore = [&](const std::string& word) {
      const size_t at = rtf.find(word);
      // Cuts out the control words directly before the text. The character at `at - 1` is the
      // space that ends them, so the search for the space before them begins at `at - 2`.
      return rtf.substr(rtf.rfind(' ', at - 2), at - rtf.rfind(' ', at - 2));
    };
    QVERIFY2(runBefore("one").find("\\f0\\fs22") != std::string::npos, rtf.c_str());
    // \f1 is the second font met in this text, and \fs20 stands for its 10 points.
    QVERIFY2(runBefore("two").find("\\f1\\fs20") != std::string::npos, rtf.c_str());
    QVERIFY2(runBefore("three").find("\\f0\\fs22") != std::string::npos, rtf.c_str());
  }

  void numberedParagraphsCount() {
    TKDXset doc;
    const int plain = AddStyle(doc, "Body", "Arial", 11, 0);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string p = "<Z S" + std::to_string(plain) + " >", n = "<Z S" + std::to_string(plain) + " N6 >";
    const std::string rtf = conv.WriteText(p + "intro" + n + "one" + n + "two" + n + "three" + p + "break" + n + "again", 0);
    QVERIFY(rtf.find("{\\listtext\\pard\\plain 3.\\tab}") != std::string::npos);
    // The plain paragraph "break" ends the first list, so "again" is numbered 1 and not 4.
    QCOMPARE(CountOf(rtf, "{\\listtext\\pard\\plain 1.\\tab}"), 2);
    QCOMPARE(CountOf(rtf, "{\\listtext\\pard\\plain 4."), 0);
    // Each list is one of its own, so that a word processor numbers it from 1 too.
    QVERIFY(rtf.find("\\ls1 ") < rtf.find("three") && rtf.find("\\ls2 ") > rtf.find("break"));
  }

  void tableRowDefinitionsGiveColumnWidthsInTwips_data() {
    // Columns as "mode:size" (0 proportional share, 1 fixed pixels, 2 fit to content); the table as its
    // percentage of the 9071 twips the page leaves (11905 - 2 x 1417), or "px" + its fixed width.
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("edges");
    QTest::newRow("fixed pixels are 15 twips each") << "1:120 1:80" << "100" << "1800 3000";
    // The fixed column takes 1800 of 9071 twips and leaves 7271. A quarter is 1817.75, cut to
    // 1817, and three quarters are 5453, so the edges are 1800, 3617 and 9070. The twip lost by
    // cutting is not given to any column.
    QTest::newRow("shares divide what fixed columns leave") << "1:120 0:1 0:3" << "100" << "1800 3617 9070";
    QTest::newRow("unset shares divide equally") << "0:0 0:0" << "100" << "4535 9070";
    // The first column keeps 40 x 15 = 600 and the fixed one adds 1800. The last ends at 9071
    // exactly, because it receives the remainder rather than a share that is cut.
    QTest::newRow("the last fit column takes the rest") << "2:40 1:120 2:40" << "100" << "600 2400 9071";
    QTest::newRow("fit columns beside shares keep their width") << "2:40 0:1" << "100" << "600 9071";
    // Half of 9071 is cut to 4535, and half of that to 2267, so the second edge is 4534.
    QTest::newRow("percent of the width") << "0:1 0:1" << "50" << "2267 4534";
    QTest::newRow("fixed table width") << "0:1 0:1" << "px300" << "2250 4500";
    // The table has 100 x 15 = 1500 twips, less than the first column's 1800. The other two still
    // get 450 each, which is 30 pixels: edges in RTF must grow from left to right, and a column
    // without width would disappear.
    QTest::newRow("no room left still keeps every column") << "1:120 0:1 1:0" << "px100" << "1800 2250 2700";
  }
  void tableRowDefinitionsGiveColumnWidthsInTwips() {
    QFETCH(QString, columns);
    QFETCH(QString, table);
    QFETCH(QString, edges);
    TKDXset doc;
    const QStringList cols = columns.split(' ');
    TKDXoggetto* t = AddTable(doc, 1, static_cast<int>(cols.size()));
    for (int i = 0; i < cols.size(); ++i) {
      // Modes are single bytes from offset 5 and sizes 16-bit numbers from offset 97, so the
      // second size stands at 99.
      t->Record().SetU8(5 + i, static_cast<uint8_t>(cols[i].section(':', 0, 0).toInt()));
      t->Record().SetI16(97 + 2 * i, static_cast<int16_t>(cols[i].section(':', 1, 1).toInt()));
    }
    if (table.startsWith("px")) {
      // Byte 55 chooses how the table's width is meant: 0 takes the pixels at offset 56, 1 takes
      // the percentage at offset 89.
      t->Record().SetU8(55, 0);
      t->Record().SetI16(56, static_cast<int16_t>(table.mid(2).toInt()));
    } else {
      t->Record().SetU8(55, 1);
      t->Record().SetU8(89, static_cast<uint8_t>(table.toInt()));
    }
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string row = conv.TableRowDefinition(*t, 0, 0, 0);
    QStringList got;
    for (size_t at = row.find("\\cellx"); at != std::string::npos; at = row.find("\\cellx", at + 1))
      got << QString::number(std::atoi(row.c_str() + at + 6));
    QCOMPARE(got.join(' '), edges);
  }

  void tableBordersAreSingleOrThick() {
    TKDXset doc;
    TKDXoggetto* t = AddTable(doc, 1, 3);
    t->Record().SetU8(91, 0);
    t->Record().SetU8(92, 4);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string row = conv.TableRowDefinition(*t, 0, 0, 0);
    // A border of 4 pixels is 4 x 15 = 60 twips and can be written as a single line.
    QVERIFY(row.find("\\trbrdrt\\brdrs\\brdrw60") != std::string::npos);
    t->Record().SetU8(92, 6);
    // Six pixels would be 90 twips. \brdrth draws a line of double thickness, so half of that, 45,
    // is written.
    QVERIFY(conv.TableRowDefinition(*t, 0, 0, 0).find("\\brdrth\\brdrw45") != std::string::npos);
  }

  void colourNumbersLastTheConverterLife() {
    TKDXtortf conv;
    // Numbering starts at 1, because entry 0 of an RTF colour table is the automatic colour.
    // Asking again must give the old number, as text already written refers to it.
    QCOMPARE(conv.ColorNumber(0), 1);
    QCOMPARE(conv.ColorNumber(0xE0F0FF), 2);
    QCOMPARE(conv.ColorNumber(0), 1);
    QCOMPARE(conv.ColorNumber(0xE0F0FF), 2);
  }

  void pictureDataEndsWithTheClosingRecord() {
    TKDXset doc;
    TKDXoggetto* placed = AddPicture(doc, 8, 6);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const std::string rtf = conv.WritePicture(*placed);
    // The size is given twice: 8 pixels are 211 hundredths of a millimetre (8 x 2540 / 96, cut)
    // and 120 twips; 6 pixels are 158 and 90.
    QVERIFY2(rtf.rfind("{{\\pict\\wmetafile8\\picw211\\pich158\\picwgoal120\\pichgoal90 \\picbmp\r\n", 0) == 0, rtf.substr(0, 80).c_str());
    std::string hex;
    // The digits start after the first line break. Line breaks between them and the closing braces
    // are filtered out.
    for (char c : rtf.substr(rtf.find("\r\n") + 2))
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    // A metafile is made of 16-bit words, so its digits come in groups of four.
    QVERIFY(hex.size() % 4 == 0);
    QCOMPARE(hex.substr(hex.size() - 12), std::string("030000000000"));
    // What was written reads back as the same picture.
    std::string bytes;
    // Two digits give one byte; the step of 2 keeps the pairs from overlapping.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const QImage back = MetafileBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    QCOMPARE(back.size(), QSize(8, 6));
    QCOMPARE(back.pixelColor(3, 3).red(), 200);
  }

  void roundTripKeepsParagraphsFormatsAndObjects_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::newRow("runs") << QByteArray("<Z {B} >plain <Y y1 >bold<Y y0 > <Y y2 >italic<Y y0 > <Y y4 >under<Y y0 > <Y s20 >big<Y s12 > end");
    QTest::newRow("colour and font") << QByteArray("<Z {B} >a <Y c00FF00 >green<Y c000000 > <Y F\"Courier New\" >mono");
    QTest::newRow("paragraph overrides") << QByteArray("<Z {B} y1 A2 >centred bold<Z {N} >note");
    QTest::newRow("positions") << QByteArray("<Z {B} >H<Y p1 >2<Y p0 >O x<Y p2 >2");
    QTest::newRow("escapes") << QByteArray("<Z {B} >a &amp; b &lt; c {d} \\e \xe9\x80");
    QTest::newRow("table") << QByteArray("<Z {B} >before<Z {B} >{TABLE}<Z {B} >x<T><Z {B} >y<T><Z {B} >z<T><Z {B} >w<T><Z {B} >after");
    QTest::newRow("picture") << QByteArray("<Z {N} >see {PICTURE} here");
    QTest::newRow("empty paragraphs") << QByteArray("<Z {B} >a<Z {B} ><Z {B} >b");
  }
  // Writes the page to a file, imports that into an empty document and compares the two. The
  // placeholders {B}, {N}, {TABLE} and {PICTURE} stand for numbers that are known only once the
  // document exists.
  void roundTripKeepsParagraphsFormatsAndObjects() {
    QFETCH(QByteArray, markup);
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    std::string m = markup.toStdString();
    // The search starts over after each replacement. It comes to an end because the inserted text
    // does not contain the placeholder.
    for (size_t at; (at = m.find("{B}")) != std::string::npos;) m.replace(at, 3, "S" + std::to_string(s.body));
    for (size_t at; (at = m.find("{N}")) != std::string::npos;) m.replace(at, 3, "S" + std::to_string(s.note));
    if (auto at = m.find("{TABLE}"); at != std::string::npos) m.replace(at, 7, "<$" + Hex8(AddTable(doc, 2, 2)->Number()) + ">");
    if (auto at = m.find("{PICTURE}"); at != std::string::npos) m.replace(at, 9, "<$" + Hex8(AddPicture(doc)->Number()) + ">");
    TKDXtesto* page = AddPage(doc, "Page", m);
    TKDXtortf out;
    out.LinkedKDXset = &doc;
    out.ExportFileName = Path("trip.rtf");
    out.ExportPages({page->Index()});
    TKDXset back;
    TKDXtortf in;
    TKDXoggetto* shown = Import(back, in, testfiles::ReadFile(out.ExportFileName));
    QVERIFY(shown);
    // Style indexes and object numbers may differ between the two documents, so the markup cannot
    // be compared as it stands; Flatten brings both pages to a form that can.
    const auto got = Flatten(back, PageText(*shown), true), want = Flatten(doc, PageText(*page), true);
    if (got != want)
      for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
        qWarning() << (i < got.size() ? got[i].c_str() : "-") << "|||" << (i < want.size() ? want[i].c_str() : "-");
    QCOMPARE(got, want);
  }

  // A pipe where a one-file RTF export or a help project file goes stays a pipe, and the message says what stands
  // there instead of a bare write error.
  void writesOntoAPipeSaySo_data() {
    QTest::addColumn<bool>("rtf");
    QTest::newRow("RTF file") << true;
    QTest::newRow("help project file") << false;
  }
  void writesOntoAPipeSaySo() {
    QFETCH(bool, rtf);
    const std::string target = Path(rtf ? "pipe.rtf" : "pipe.hpj");
    // Nothing reads from this pipe, so a writer that opened it in the usual way would wait for a
    // reader and the test would hang. The kind of target has to be checked before opening.
    QCOMPARE(::mkfifo(target.c_str(), 0600), 0);
    ScriptedPrompts prompts;
    if (rtf) {
      TKDXset doc;
      const BookStyles s = AddBookStyles(doc);
      TKDXtesto* page = AddPage(doc, "Body", "<Z S" + std::to_string(s.body) + " >in the body");
      TKDXtortf conv;
      conv.LinkedKDXset = &doc;
      conv.ExportFileName = target;
      conv.ExportPages({page->Index()});
    } else {
      QVERIFY(!WriteProjectFile(target, "[OPTIONS]\r\n"));
    }
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find("a device, a pipe or a socket") != std::string::npos, prompts.Texts()[0].c_str());
    QVERIFY(prompts.Texts()[0].find(target) != std::string::npos);
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link, so a replacement by a link or a
    // regular file would show.
    QCOMPARE(::lstat(target.c_str(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    std::remove(target.c_str());
  }

  // One converter writes both files in turn. Its font and style tables must be emptied between
  // them, or the second file would list the fonts and styles of the first.
  void eachPageFileHasTablesOfItsOwn() {
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    TKDXtesto* note = AddPage(doc, "Note", "<Z S" + std::to_string(s.note) + " >in a note");
    TKDXtesto* body = AddPage(doc, "Body", "<Z S" + std::to_string(s.body) + " >in the body");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("note.rtf");
    conv.ExportPage(note->Index());
    conv.ExportFileName = Path("body.rtf");
    conv.ExportPage(body->Index());
    const std::string first = testfiles::ReadFile(Path("note.rtf")), second = testfiles::ReadFile(Path("body.rtf"));
    QVERIFY(first.find("Courier New;") != std::string::npos && first.find(" Note;}") != std::string::npos);
    // The second file's tables hold what it uses, numbered from the start.
    QVERIFY2(second.find("Courier New") == std::string::npos && second.find("Note;") == std::string::npos, second.c_str());
    QVERIFY(second.find("{\\f0\\froman\\fprq2 Times New Roman;}") != std::string::npos);
    QVERIFY(second.find("{\\s1 ") != std::string::npos && second.find("Body;}") != std::string::npos);
  }

  // Links and paragraph styles used again write the same; the next export, of other pages, numbers its
  // styles and judges its links afresh.
  void repeatedLinksAndStylesAndTheNextExport() {
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    const std::string body = "<Z S" + std::to_string(s.body) + " >", heading = "<Z S" + std::to_string(s.heading) + " >";
    TKDXtesto* second = AddPage(doc, "Second", heading + "second" + body + "text");
    TKDXoggetto* web = AddObject(doc, internetLink);
    web->SetName("https://example.org/");
    const std::string toSecond = "<$" + Hex8(second->Number()) + ">", toWeb = "<$" + Hex8(web->Number()) + ">";
    TKDXtesto* first = AddPage(doc, "First", body + "a " + toSecond + "one<%> b " + toWeb + "two<%>" + body + "c " +
                                                 toSecond + "three<%> d " + toWeb + "four<%>");
    TKDXtortf out;
    out.LinkedKDXset = &doc;
    out.ExportFileName = Path("again.rtf");
    // The second page is in the list although the first links to it before it is written: whether
    // a page link is possible depends on the list, not on what has been written so far.
    out.ExportPages({first->Index(), second->Index()});
    std::string rtf = testfiles::ReadFile(out.ExportFileName);
    // The file holds two backslashes before the l, since a backslash inside the field's text is
    // itself escaped. The C++ literal doubles them once more.
    QCOMPARE(CountOf(rtf, "HYPERLINK \\\\l"), 2);
    QCOMPARE(CountOf(rtf, "HYPERLINK \"https://example.org/\"}}{\\fldrslt "), 2);
    // Two body paragraphs on the first page and one on the second make 3. The backslash after the
    // number keeps \s1 from matching \s10.
    QCOMPARE(CountOf(rtf, "\\pard\\plain \\s1\\"), 3);  // body: the first style of this export
    QCOMPARE(CountOf(rtf, "\\pard\\plain \\s2\\"), 1);
    out.ExportPages({second->Index()});
    rtf = testfiles::ReadFile(out.ExportFileName);
    // Now the heading comes first: style 1 before "second", style 2 before "text".
    const size_t s1 = rtf.find("\\pard\\plain \\s1\\"), s2 = rtf.find("\\pard\\plain \\s2\\");
    QVERIFY2(s1 != std::string::npos && s2 != std::string::npos, rtf.c_str());
    QVERIFY(s1 < rtf.find("second") && rtf.find("second") < s2 && s2 < rtf.find("text", s2));
    out.ExportPages({first->Index()});
    rtf = testfiles::ReadFile(out.ExportFileName);
    QCOMPARE(CountOf(rtf, "HYPERLINK \\\\l"), 0);  // the page is not in this file: plain text
    // The two fields that remain are the web links. The links to the second page lose their field
    // but keep their text.
    QCOMPARE(CountOf(rtf, "HYPERLINK"), 2);
    QVERIFY(rtf.find("one") != std::string::npos && rtf.find("three") != std::string::npos);
  }

  void linksToPagesGoToBookmarksAndWebLinksStayFields() {
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    const std::string z = "<Z S" + std::to_string(s.body) + " >";
    TKDXtesto* second = AddPage(doc, "Second", z + "target text");
    TKDXtesto* outside = AddPage(doc, "Outside", z + "not exported");
    TKDXoggetto* web = AddObject(doc, internetLink);
    web->SetName("https://example.org/a?b=1");
    TKDXoggetto* other = AddObject(doc, internetLink);
    // This address names a page of another document and the next one a program. Neither is a
    // target that an RTF reader could follow.
    other->SetName("zettar://other.kdx|3");
    TKDXoggetto* run = AddObject(doc, internetLink);
    run->SetName("run:xterm");
    TKDXtesto* first = AddPage(doc, "First", z + "go <$" + Hex8(second->Number()) + ">there<%> or <$" + Hex8(outside->Number()) +
                                                  ">away<%>, see <$" + Hex8(web->Number()) + ">the site<%>, <$" +
                                                  Hex8(other->Number()) + ">another book<%> and <$" + Hex8(run->Number()) +
                                                  ">a program<%>.");
    TKDXtortf out;
    out.LinkedKDXset = &doc;
    out.ExportFileName = Path("links.rtf");
    out.ExportPages({first->Index(), second->Index()});
    const std::string rtf = testfiles::ReadFile(out.ExportFileName);
    const std::string mark = "page_" + std::to_string(second->Index());
    QVERIFY2(rtf.find("{\\*\\bkmkstart " + mark + "}") != std::string::npos, rtf.c_str());
    QVERIFY(rtf.find("HYPERLINK \\\\l \"" + mark + "\"}}{\\fldrslt there}}") != std::string::npos);
    QVERIFY(rtf.find("HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt the site}}") != std::string::npos);
    // Pages outside the file, other e-books and programs give plain text.
    QCOMPARE(CountOf(rtf, "HYPERLINK"), 2);
    QVERIFY(rtf.find("zettar") == std::string::npos && rtf.find("xterm") == std::string::npos);
    QVERIFY(rtf.find("away") != std::string::npos && rtf.find("another book") != std::string::npos);

    // Read back, the web link is a link object around its text; the page link's text stays.
    TKDXset back;
    TKDXtortf in;
    TKDXoggetto* shown = Import(back, in, rtf);
    QVERIFY(shown);
    const std::string m = PageText(*shown);
    const size_t at = m.find("the site<%>");
    // A marker is 11 characters long: "<$", eight digits and ">". It starts 11 before the text and
    // its digits start 9 before it. The length is checked first so that the subtraction cannot run
    // below zero.
    QVERIFY2(at != std::string::npos && at >= 11 && m.compare(at - 11, 2, "<$") == 0, m.c_str());
    TKDXoggetto* link = back.ObjectByNumber(static_cast<ObjectNumber>(ParseHex8(m.substr(at - 9, 8))));
    QVERIFY(link && link->Kind() == internetLink);
    QCOMPARE(link->GetName(), std::string("https://example.org/a?b=1"));
    QVERIFY(m.find("there") != std::string::npos);
  }

  void hyperlinkFieldsBecomeLinks_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("address");  // empty: the text stays plain
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("pandoc") << QByteArray("{\\field{\\*\\fldinst{HYPERLINK \"https://pandoc.org/\"}}{\\fldrslt{\\ul\nthe site\n}}}")
                            << "https://pandoc.org/" << QByteArray("the site");
    // The text in quotes after \o is a tip shown by the reader. The address is the quoted text
    // that belongs to no switch.
    QTest::newRow("a tip before the address")
        << QByteArray("{\\field{\\*\\fldinst HYPERLINK \\\\o \"a tip\" \"mailto:me@example.org\"}{\\fldrslt write}}")
        << "mailto:me@example.org" << QByteArray("write");
    // A switch \l names a place inside the file rather than an address, so the words stay plain
    // text. The file address and the page number field in the next rows end the same way.
    QTest::newRow("a bookmark of the file") << QByteArray("{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt up}}") << ""
                                            << QByteArray("up");
    QTest::newRow("a file") << QByteArray("{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt f}}") << ""
                            << QByteArray("f");
    QTest::newRow("another field") << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}") << "" << QByteArray("7");
  }
  void hyperlinkFieldsBecomeLinks() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, address);
    QFETCH(QByteArray, text);
    TKDXset doc;
    // The paragraph after the field matters: a link end that slipped past the paragraph's end
    // would land there and fail the checks below.
    const std::string m = ImportMarkup(doc, "\\pard before " + rtf.toStdString() + " after\\par\\pard next\\par");
    const std::string t = text.toStdString();
    const size_t at = m.find(t);
    QVERIFY2(at != std::string::npos, m.c_str());
    if (address.isEmpty()) {
      QCOMPARE(doc.ObjectCount(internetLink), 0);
      QVERIFY2(m.find("<%>") == std::string::npos, m.c_str());
      return;
    }
    QCOMPARE(doc.ObjectCount(internetLink), 1);
    const TKDXoggetto* link = doc.GetObject(internetLink, 0);
    QCOMPARE(QString::fromStdString(link->GetName()), address);
    const std::string marker = "<$" + Hex8(link->Number()) + ">";
    // The marker stands before the text and the link ends after it, in the same paragraph.
    const size_t start = m.find(marker), end = m.find("<%>", at);
    QVERIFY2(start != std::string::npos && start < at && end != std::string::npos, m.c_str());
    // The first <Z after the marker must lie behind the link's end, so the link does not cross
    // into another paragraph. "after" must lie outside it too.
    QVERIFY2(m.find("<Z", start) > end && m.find("after") > end, m.c_str());
  }

  void damagedInputImportsWhatItCan_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("cut in the middle") << QByteArray("{\\rtf1 \\pard first\\par \\pard sec") << QByteArray("sec");
    // A reader that called itself for every brace would run out of stack at 100000 levels. The
    // paragraph before them has to survive.
    QTest::newRow("deep groups") << QByteArray("{\\rtf1 \\pard keep\\par ") + QByteArray(100000, '{') + "x" << QByteArray("keep");
    QTest::newRow("huge binary count") << QByteArray("{\\rtf1 \\pard keep {\\pict\\bin2000000000 abc}}") << QByteArray("keep");
    // The row count in a table's record is one byte, so 600 rows do not fit into one table.
    QTest::newRow("huge table") << QByteArray("{\\rtf1 ") + QByteArray("\\trowd\\cellx100\\pard\\intbl c\\cell\\row").repeated(600) + "\\pard end\\par}" << QByteArray("end");
    // The column edges are beyond 32 bits, and 80 columns are more than the 50 that the check
    // below allows.
    QTest::newRow("many columns") << QByteArray("{\\rtf1 \\trowd") + QByteArray("\\cellx99999999999").repeated(80) + "\\pard\\intbl c\\cell\\row\\pard tail\\par}" << QByteArray("tail");
    QTest::newRow("broken header") << QByteArray("{\\rtf1{\\fonttbl{\\f0 A") << QByteArray("");
    QTest::newRow("stray closing braces") << QByteArray("{\\rtf1 a}}}} b") << QByteArray("a");
    // The length is passed because the text contains a zero byte, where a plain literal would end.
    // Both the raw zero and the one written as \'00 are dropped, leaving "abc".
    QTest::newRow("zero bytes in text") << QByteArray("{\\rtf1 a\0b\\'00c}", 17) << QByteArray("abc");
  }
  void damagedInputImportsWhatItCan() {
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, kept);
    TKDXset doc;
    TKDXtortf conv;
    ScriptedPrompts prompts;
    TKDXoggetto* page = Import(doc, conv, rtf.toStdString());
    // Damage that was met is reported in one warning, after everything readable was imported.
    QCOMPARE(prompts.Texts().size(), size_t(conv.ImportProblems.empty() ? 0 : 1));
    QVERIFY(page);
    const std::string m = PageText(*page);
    QVERIFY2(m.find(kept.toStdString()) != std::string::npos, m.c_str());
    QVERIFY(m.find('\0') == std::string::npos);
    // Every table's cells are all there: rows x columns "<T>" after each table marker in all pages.
    int cells = 0, expected = 0;
    // The cells are summed over every page, since a long text may be divided and a table's cells
    // need not stand on the first page.
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) cells += CountOf(PageText(*doc.GetObject(testoHtml, i)), "<T>");
    for (int i = 0; i < doc.ObjectCount(tabellaHtml); ++i) {
      const TKDXoggetto* t = doc.GetObject(tabellaHtml, i);
      QVERIFY(t->Record().U8(94) <= 50);
      expected += t->Record().U8(93) * t->Record().U8(94);
    }
    QCOMPARE(cells, expected);
  }

  void notRtfImportsNothing() {
    TKDXset doc;
    TKDXtortf conv;
    testfiles::WriteFile(Path("plain.rtf"), "just text");
    conv.LinkedKDXset = &doc;
    // Not RTF ends the import with nothing made: a negative answer.
    QCOMPARE(conv.ImportFiles({Path("plain.rtf")}, 0), -1);
    QCOMPARE(doc.ObjectCount(testoHtml), 0);
  }

  void pastedRtfBecomesAClip() {
    TKDXset doc;
    AddStyle(doc, "Normal", "Times New Roman", 12, 0);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    TMemoryStream src, dest;
    src.WriteBytes("{\\rtf1 \\pard one\\par \\trowd\\cellx1000\\pard\\intbl c\\cell\\row\\pard two {\\b bold}\\par}");
    // Writing leaves the position at the end, where an import would find nothing to read.
    src.SetPosition(0);
    conv.ImportStream(src, dest, 0, 0);
    const Clip clip = ReadClip(dest);
    // The table travels in the clip: nothing is registered but styles and pictures.
    QCOMPARE(clip.objects.size(), size_t(1));
    QCOMPARE(int(clip.objects[0]->Kind()), int(tabellaHtml));
    QCOMPARE(doc.ObjectCount(tabellaHtml), 0);
    // The table has no number in the document, so its marker carries FF000000 instead. The object
    // itself stands at position 0 of the clip.
    QVERIFY2(clip.markup.find("<$FF000000><Z S") != std::string::npos && clip.markup.find(">c<T>") != std::string::npos,
             clip.markup.c_str());
    QVERIFY(clip.markup.find("<Y y1 >bold") != std::string::npos);
    QCOMPARE(clip.paragraphs, 3);  // one, the table's own paragraph, two: cells are not counted
    QCOMPARE(clip.markup.back(), '\0');
    // Not RTF: one empty paragraph.
    TMemoryStream bad, empty;
    bad.WriteBytes("nothing");
    bad.SetPosition(0);
    conv.ImportStream(bad, empty, 0, 0);
    const Clip e = ReadClip(empty);
    // The length 8 covers the seven visible characters and the closing zero byte.
    QCOMPARE(e.markup, std::string("<Z S0 >\0", 8));
  }

  // The header lists what the pages use, yet comes first: it is foreseen from the pages' tags and the
  // pages follow it as they are made. Whether or not the foreseen header is right (cell colours are not
  // foreseen), the file is exactly the header made after the pages, each page's section as the walk over
  // its markup makes it (the walks following one another) and the end; a second export is the same.
  void longExportHoldsEveryPageWhole_data() {
    QTest::addColumn<bool>("cellColours");
    QTest::newRow("header foreseen") << false;
    QTest::newRow("header made again") << true;
  }
  // Compares a converter that writes to a file with a second one that builds the same text in
  // memory. The picture-heavy book makes the text large enough to be written in several pieces.
  void longExportHoldsEveryPageWhole() {
    QFETCH(bool, cellColours);
    TKDXset doc;
    BuildRtfBook(doc, 80);  // about 10 KB a page, mostly a picture's digits
    std::string odd = "<Z S0 >caf\xe9 {braces} back\\slash &lt;&amp;&gt; &eacute;<Y y1 >bold";
    if (cellColours) {
      TKDXoggetto* table = kdxtest::AddTable(doc, 1, 2);
      std::string colours;
      for (const uint32_t c : {0x00123456u, 0x00ABCDEFu})
        for (int k = 0; k < 4; ++k) colours += static_cast<char>((c >> (8 * k)) & 0xFF);
      table->SetFirstStreamText(colours);
      table->Record().SetI32(81, 1);
      odd += "<Z S0 ><$" + Hex8(table->Number()) + "><Z S0 >left<T><Z S0 >right<T><Z S0 >after";
    }
    kdxtest::AddPage(doc, "Odd", odd);
    std::vector<int32_t> list;
    // The pages are listed from last to first, so the output has to follow the list and not the
    // order in the document.
    for (int i = doc.ObjectCount(testoHtml) - 1; i >= 0; --i) list.push_back(i);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("long.rtf");
    conv.ExportPages(list);
    const std::string rtf = testfiles::ReadFile(conv.ExportFileName);

    TKDXtortf walk;
    walk.LinkedKDXset = &doc;
    std::string body;
    for (size_t k = 0; k < list.size(); ++k) {
      TKDXoggetto* page = doc.GetObject(testoHtml, list[k]);
      // A section break stands between pages and not before the first. The empty header and footer
      // groups come once, because nothing changes on later pages.
      if (k > 0) body += "\\sect\\sectd ";
      if (k == 0) body += "{\\header }{\\footer }";  // the document has no header or footer page
      const std::string bookmark = "page_" + std::to_string(list[k]);
      body += "{\\*\\bkmkstart " + bookmark + "}{\\*\\bkmkend " + bookmark + "}";
      walk.CurrentPageText = static_cast<TKDXtesto*>(page);
      // One converter makes all the pages, as font, colour and style numbers run on from page to
      // page. A fresh converter for each would number them from the start again.
      body += walk.WriteText(page->FirstMemoryStream()->AsString(), 0);
    }
    QVERIFY2(body.size() > 600000, std::to_string(body.size()).c_str());  // more than one piece
    // The header can be made only now that the walk has filled the tables; made earlier, it would
    // lack what the pages use.
    const std::string expected = walk.WriteHeader() + body + "}";
    // Makes sure the row tests what it says: cell shading is in the expected file exactly when the
    // coloured table was added.
    QCOMPARE(expected.find("\\clcbpat") != std::string::npos, cellColours);
    // The header's revision time is the minute of writing.
    const auto timeless = [](std::string t) {
      const size_t at = t.find("{\\revtim");
      // Removes the whole {\revtim...} group, so a minute that passes between two writings does
      // not make the comparison fail.
      if (at != std::string::npos) t.erase(at, t.find('}', at) + 1 - at);
      return t;
    };
    QCOMPARE(timeless(rtf), timeless(expected));
    conv.ExportPages(list);
    QCOMPARE(timeless(testfiles::ReadFile(conv.ExportFileName)), timeless(rtf));
    // No temporary file is left beside the target.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter("long").size(), 1);
  }

  // A page's header and footer go before its text where they change from the page before: the page
  // shown in full, an empty group where there is none to show (no page, or the page itself).
  void headersAndFootersWhereTheyChange() {
    TKDXset doc;
    TKDXoggetto* top = kdxtest::AddPage(doc, "Top", "<Z S0 >Top line");
    TKDXoggetto* a = kdxtest::AddPage(doc, "A", "<Z S0 >first");
    TKDXoggetto* b = kdxtest::AddPage(doc, "B", "<Z S0 >second");
    TKDXoggetto* c = kdxtest::AddPage(doc, "C", "<Z S0 >third");
    HeaderFooter{top->Index(), HeaderFooter::None}.WriteTo(a->Record());
    HeaderFooter{top->Index(), HeaderFooter::None}.WriteTo(b->Record());
    // Page C names itself as its header, which would repeat its text inside itself.
    HeaderFooter{c->Index(), HeaderFooter::None}.WriteTo(c->Record());
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("parts.rtf");
    conv.ExportPages({a->Index(), b->Index(), c->Index()});
    const std::string rtf = testfiles::ReadFile(conv.ExportFileName);
    const size_t atA = rtf.find("{\\*\\bkmkstart page_" + std::to_string(a->Index()));
    // The first page has no section break in front of it, so the first break found belongs to B
    // and the next one to C.
    const size_t atB = rtf.find("\\sect\\sectd ");
    const size_t atC = rtf.find("\\sect\\sectd ", atB + 1);
    QVERIFY2(atA != std::string::npos && atB != std::string::npos && atC != std::string::npos, rtf.c_str());
    const std::string beforeA = rtf.substr(0, atA), onB = rtf.substr(atB, atC - atB), onC = rtf.substr(atC);
    QCOMPARE(CountOf(beforeA, "{\\header "), 1);
    QVERIFY2(beforeA.find("Top line") > beforeA.find("{\\header "), beforeA.c_str());
    QCOMPARE(CountOf(beforeA, "{\\footer }"), 1);
    // An RTF section without a header group keeps that of the section before, so writing it again
    // is needless.
    QCOMPARE(CountOf(onB, "{\\header"), 0);  // the same as the page before
    QCOMPARE(CountOf(onB, "{\\footer"), 0);
    // The empty group cannot be left out here, or "Top line" would carry on from B.
    QCOMPARE(CountOf(onC, "{\\header }"), 1);  // its own header: not written into itself
    QCOMPARE(CountOf(onC, "{\\footer"), 0);
    QCOMPARE(CountOf(rtf, "Top line"), 1);
  }

  // The texts of a loaded book are read where they lie: exporting them copies none into its page.
  void exportReadsLoadedTextsInPlace() {
    const std::string book = Path("shared.kdx");
    {
      // This document exists only to make the file. The texts must come from loading, because a
      // text set by hand has no file content to share.
      TKDXset doc;
      kdxtest::AddPage(doc, "One", "<Z S0 >first");
      QVERIFY(doc.SaveToFile(book));
    }
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book));
    const TMemoryStream* text = doc.GetObject(testoHtml, 0)->FirstMemoryStream();
    QVERIFY(text && text->Shared());
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("shared.rtf");
    conv.ExportPages({0});
    QVERIFY(testfiles::ReadFile(conv.ExportFileName).find("first") != std::string::npos);
    // The check before the export shows that the text was shared to begin with; this one shows
    // that the export did not turn it into a copy of its own.
    QVERIFY(text->Shared());
  }

  void failedExportKeepsTheTarget() {
    TKDXset doc;
    BuildRtfBook(doc, 1);
    testfiles::WriteFile(Path("kept.rtf"), "old");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    // The folder does not exist, so the file cannot be created. One message naming the full path
    // is expected, and no file.
    conv.ExportFileName = Path("missing-folder/kept.rtf");
    {
      ScriptedPrompts prompts;
      conv.ExportPages({0});
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error writing file " + conv.ExportFileName});
    }
    QVERIFY(!QFile::exists(QString::fromStdString(conv.ExportFileName)));
    conv.ExportFileName = Path("kept.rtf");
    // The same converter is used again: a failed export must not leave it in a state that spoils
    // the next one. This time the old content is replaced as a whole.
    conv.ExportPages({0});
    const std::string rtf = testfiles::ReadFile(Path("kept.rtf"));
    QVERIFY(rtf.rfind("{\\rtf1", 0) == 0 && rtf.back() == '}');
    QVERIFY(rtf.find("{\\info{\\title") != std::string::npos);
    // No temporary files are left beside the target.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).filter("kept").size(), 1);
  }

  void pageFileNames() {
    TKDXset doc;
    auto pages = BuildRtfBook(doc, 2);
    doc.Header().SetCoverPage(pages[0]->Index());
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportPrefixText = "bk";
    // The cover page gets "index" in place of a number. Other pages get six digits after the
    // prefix, and an object that is not a page gets an empty name.
    QCOMPARE(conv.PageFileName(pages[0]), std::string("bkindex.rtf"));
    QCOMPARE(conv.PageFileName(pages[1]), std::string("bk000001.rtf"));
    QCOMPARE(conv.PageFileName(doc.GetObject(tabellaHtml, 0)), std::string());
  }
};

QTEST_MAIN(TstRtf)
#include "tst_rtf.moc"
