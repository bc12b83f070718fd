// The plain-text converter: markup to text, page export through a safe write, text files and pasted
// text to pages and text clips.
#include <QTemporaryDir>
#include <QtTest>

#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {

std::string Z(const std::string& text) { return "<Z S0 >" + text; }

TKDXoggetto* AddPage(TKDXset& doc, const std::string& markup) {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetFirstStreamText(markup + std::string(1, '\0'));
  return p;
}

std::string PageMarkup(const TKDXoggetto& p) {
  const TMemoryStream* m = p.FirstMemoryStream();
  return m ? m->AsString() : std::string();
}

struct Clip {
  int32_t version = 0, styles = -1, pictures = -1;
  std::vector<std::unique_ptr<TKDXoggetto>> objects;
  int32_t paragraphs = 0;
  std::string markup;
};

Clip ReadClip(TMemoryStream& s) {
  s.SetPosition(0);
  Clip c;
  c.version = s.ReadI32();
  c.styles = s.ReadI32();
  c.pictures = s.ReadI32();
  const int32_t n = s.ReadI32();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t kind = s.ReadI32();
    if (kind != shortObj || s.ReadI32() != i) throw std::runtime_error("object header");
    auto o = std::make_unique<TKDXoggetto>();
    o->SetKind(kind);
    o->LoadFromStream(s);
    c.objects.push_back(std::move(o));
  }
  c.paragraphs = s.ReadI32();
  c.markup = s.ReadBytes(static_cast<size_t>(s.Size() - s.Position()));
  return c;
}

}  // namespace

class TstToTxt : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const std::string& name) { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

 private Q_SLOTS:
  void markupToText_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs") << QString::fromStdString(Z("one") + "<Z S3 c00FF00 s12 >two") << "one\r\ntwo";
    QTest::newRow("entities") << QString::fromStdString(Z("a&amp;b&lt;c&gt;d &eacute;")) << "a&b<c>d \u00e9";
    QTest::newRow("skipped blocks") << QString::fromStdString(Z("a<D x>hidden<d>b<F 1>gone<f>c<R>r<r>d<%>e<Y s9 >f"))
                                    << "abcdef";
    QTest::newRow("unclosed block") << QString::fromStdString(Z("a<Dhidden")) << "a";
    QTest::newRow("text before the first tag") << QString::fromStdString("junk" + Z("x")) << "x";
    QTest::newRow("ends at 0 byte") << QString::fromStdString(Z("x") + std::string(1, '\0') + Z("y")) << "x";
    QTest::newRow("no tag") << "plain" << "";
    // A 2 x 2 table: tab between cells of a row, a line end after each row, nothing before its first
    // cell, and the paragraph after it follows directly.
    QTest::newRow("table") << QString::fromStdString(Z("before") + Z("<$08000000>") + Z("a") + "<T>" + Z("b") + "<T>" +
                                                      Z("c") + "<T>" + Z("d") + "<T>" + Z("after"))
                           << "before\r\na\tb\r\nc\td\r\nafter";
    // A table without cells keeps nothing that follows inside it.
    QTest::newRow("empty table") << QString::fromStdString(Z("<$08000001><@>") + Z("next")) << "\r\nnext";
    QTest::newRow("nested table") << QString::fromStdString(Z("<$08000002>") + Z("<$08000000>") + Z("a") + "<T>" + Z("b") +
                                                             "<T>" + Z("c") + "<T>" + Z("d") + "<T>" + "<T>" + Z("e") +
                                                             "<T>" + Z("z"))
                                  << "a\tb\r\nc\td\r\n\te\r\nz";
    QTest::newRow("markers") << QString::fromStdString(Z("<$0B000000>|<$0B000001>|<$0B000002>|<$01000000>")) << "!RefI:0000002a|!ReCP:v1!||";
    // Runs longer than the scanner's steps, stops at every place in them, an entity and a tag at the end.
    QTest::newRow("long runs") << QString::fromStdString(Z("0123456789abcdef&amp;0123456789abcde<%>x0123456789abcdef01234&lt;") +
                                                        Z("y0123456789abcdef0123456789abcdef<$01000000>"))
                               << "0123456789abcdef&0123456789abcdex0123456789abcdef01234<\r\ny0123456789abcdef0123456789abcdef";
    QTest::newRow("stray cell end") << QString::fromStdString(Z("a<T>") + Z("b")) << "ab";
    // Bulleted and numbered paragraphs start with their bullet or number, as the editor draws them; a
    // paragraph without numbering starts the count again.
    QTest::newRow("lists") << QString::fromStdString("<Z S0 N10 >apple<Z S0 N10 >pear<Z S0 N6 >one<Z S0 c00FF00 N6 >two<Z S0 >plain"
                                                     "<Z S0 N6 >again<Z S0 F\"Arial N6\" >font")
                           << QString("%1 apple\r\n%1 pear\r\n1. one\r\n2. two\r\nplain\r\n1. again\r\nfont").arg(QChar(0x95));
    // An item more indented than the one before is in a list inside it: indented by its level, with a
    // hollow bullet; the outer list counts on after it.
    QTest::newRow("nested lists") << QString::fromStdString("<Z S0 N6 l48 >one<Z S0 N10 l72 >inner<Z S0 N10 l72 >x<Z S0 N6 l48 >two")
                                  << QString("1. one\r\n    o inner\r\n    o x\r\n2. two");
  }
  void markupToText() {
    QFETCH(QString, markup);
    QFETCH(QString, text);
    TKDXset doc;
    TKDXoggetto* t22 = AddObject(doc, tabellaHtml);
    t22->Record().SetU8(93, 2);
    t22->Record().SetU8(94, 2);
    AddObject(doc, tabellaHtml)->Record().SetU8(93, 0);
    TKDXoggetto* t12 = AddObject(doc, tabellaHtml);
    t12->Record().SetU8(93, 1);
    t12->Record().SetU8(94, 2);
    TKDXoggetto* refI = AddObject(doc, shortObj);
    refI->Record().SetU8(4, 21);
    refI->Record().SetI32(5, 0x2A);
    TKDXoggetto* param = AddObject(doc, shortObj);
    param->Record().SetU8(4, 27);
    param->SetFirstStreamText("v1");
    AddObject(doc, shortObj)->Record().SetU8(4, 13);  // a link marker has no text
    AddObject(doc, internetLink);
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    const std::string m = markup.toStdString();
    const std::string got = conv.MarkupToText(std::string_view(m.data(), m.size()));
    QCOMPARE(QByteArray::fromStdString(got), text.toLatin1());
  }

  void clipboardTextEndsWithZero() {
    TKDXtoTxt conv;
    TMemoryStream src(std::vector<uint8_t>{'a', 'b'}), dest;
    conv.ExportTextToStream(src, dest);
    QCOMPARE(dest.AsString(), std::string(1, '\0'));
    QCOMPARE(int(conv.ClipboardMode), 1);
    const std::string m = Z("x") + std::string(1, '\0');
    TMemoryStream src2(std::vector<uint8_t>(m.begin(), m.end())), dest2;
    conv.ExportTextToStream(src2, dest2);
    QCOMPARE(dest2.AsString(), std::string("x") + '\0');
  }

  // Pages follow one another without separator; the target is replaced whole and progress is reported
  // once per page.
  void exportPagesReplacesTheTarget() {
    TKDXset doc;
    AddPage(doc, Z("first") + Z("line"));
    AddPage(doc, Z("second"));
    AddPage(doc, Z("th\xefrd"));
    AddPage(doc, Z("plain words and more plain words") + Z("then one at the end:  \xe9"));
    const std::string target = Path("out.txt");
    testfiles::WriteFile(target, "old content that is longer than the export");
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = target;
    std::vector<std::array<int, 3>> progress;
    conv.OnExpProgress = [&](QObject* sender, int pag, int tot, int phase) {
      QCOMPARE(sender, &conv);
      progress.push_back({pag, tot, phase});
    };
    conv.ExportPages({2, 0});
    QCOMPARE(testfiles::ReadFile(target), std::string("th\xc3\xafrd\r\n\r\nfirst\r\nline"));  // UTF-8, pages apart
    QCOMPARE(progress.size(), size_t(2));
    QCOMPARE(progress[1], (std::array<int, 3>{1, 2, 1}));
    conv.ExportPage(1);
    QCOMPARE(testfiles::ReadFile(target), std::string("second"));
    conv.ExportPage(3);  // a letter past the first eight bytes is still made UTF-8
    QCOMPARE(testfiles::ReadFile(target), std::string("plain words and more plain words\r\nthen one at the end:  \xc3\xa9"));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(1));  // no temporary left
  }

  // A long export goes out in chunks written beside the making of the next pages: the file is exactly
  // the pages' texts made one by one, a blank line between two pages that have text, all in UTF-8.
  void longExportIsEveryPageInUtf8() {
    TKDXset doc;
    std::vector<int32_t> list;
    std::string plain;
    TKDXtoTxt one;
    for (int i = 0; i < 4000; ++i) {
      std::string m;
      if (i % 7 == 0) m = "no markup, no text";  // also the first page: no blank line before the first text
      else if (i % 5 == 0) m = Z("caf\xe9 &lt;\x80&gt; &amp; &eacute;\xff") + Z(std::string(300, 'x'));
      else m = Z("page " + std::to_string(i)) + Z(std::string(static_cast<size_t>(i % 700), 'w'));
      AddPage(doc, m);
      list.push_back(i);
      const std::string text = one.MarkupToText(m);
      if (!text.empty() && !plain.empty()) plain += "\r\n\r\n";
      plain += text;
    }
    QVERIFY(plain.size() > 1000000);  // several chunks
    const std::string target = Path("long.txt");
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = target;
    conv.ExportPages(list);
    QCOMPARE(testfiles::ReadFile(target), ToUnicode(plain).toUtf8().toStdString());
  }

  // Page text goes to UTF-8 by a table of the character set: every code as the character set reads it.
  void utf8OfEveryCode() {
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    for (const std::string& text : {every, std::string("only plain text"), std::string("\x80"), std::string("a\xe9z\x81\x8d\x9d "),
                                    std::string()}) {
      std::string out = "kept ";
      AppendUtf8Of1252(text, out);
      QCOMPARE(out, "kept " + ToUnicode(text).toUtf8().toStdString());
    }
  }

  // An export that fails half way leaves the file it was to replace as it was, and no temporary file.
  // The texts of a loaded book are read where they lie: exporting them copies none into its page.
  void exportReadsLoadedTextsInPlace() {
    const std::string book = Path("shared.kdx");
    {
      TKDXset doc;
      AddPage(doc, Z("first"));
      AddPage(doc, Z("second"));
      QVERIFY(doc.SaveToFile(book));
    }
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book));
    const TMemoryStream* text = doc.GetObject(testoHtml, 1)->FirstMemoryStream();
    QVERIFY(text && text->Shared());
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("shared.txt");
    conv.ExportPages({0, 1});
    QCOMPARE(testfiles::ReadFile(conv.ExportFileName), std::string("first\r\n\r\nsecond"));
    QVERIFY(text->Shared());
  }

  void failedExportKeepsTheTarget() {
    TKDXset doc;
    AddPage(doc, Z("one"));
    AddPage(doc, Z("two"));
    const std::string target = Path("keep.txt");
    testfiles::WriteFile(target, "previous export");
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = target;
    conv.OnExpProgress = [](QObject*, int pag, int, int) {
      if (pag == 1) throw std::runtime_error("cancelled");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, conv.ExportPages({0, 1}));
    QCOMPARE(testfiles::ReadFile(target), std::string("previous export"));
    QCOMPARE(QDir(dir_.path()).entryList({".keep.txt.*"}, QDir::Files | QDir::Hidden).size(), qsizetype(0));
  }

  void exportToAnUnwritableTargetThrows() {
    TKDXset doc;
    AddPage(doc, Z("x"));
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("missing-folder/out.txt");
    QVERIFY_THROWS_EXCEPTION(EStreamError, conv.ExportPage(0));
  }

  // Each line a paragraph, escaped; tabs become eight blanks; the pages get the import's background.
  void importFilesMakesPages() {
    TKDXset doc;
    AddPage(doc, Z("existing"));
    const std::string a = Path("a.txt"), b = Path("b.txt");
    testfiles::WriteFile(a, "a&b\r\nc<d\r\n");
    testfiles::WriteFile(b, "x\ty");
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ImportBackgroundColor = 0x123456;
    int files = 0;
    conv.OnExpProgress = [&](QObject*, int pag, int tot, int phase) {
      QCOMPARE(pag, files++);
      QCOMPARE(tot, 3);
      QCOMPARE(phase, 1);
    };
    QCOMPARE(conv.ImportFiles({a, Path("missing.txt"), b}, 0), 1);
    QCOMPARE(files, 3);
    QCOMPARE(doc.ObjectCount(testoHtml), 3);
    const TKDXoggetto* p1 = doc.GetObject(testoHtml, 1);
    QCOMPARE(PageMarkup(*p1), Z("a&amp;b") + Z("c&lt;d") + std::string(1, '\0'));
    QCOMPARE(PageMarkup(*doc.GetObject(testoHtml, 2)), Z("x        y") + std::string(1, '\0'));
    QCOMPARE(uint32_t(p1->Record().I32(101)), 0x123456u);
    QCOMPARE(p1->Record().I32(85), -1);
  }

  // Files are outside bytes: line ends of every kind, no final line end, 0 bytes, very long lines and
  // empty files all give pages.
  void importReadsAnyBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("markup");
    QTest::newRow("empty") << QByteArray() << QByteArray("<Z S0 >");
    QTest::newRow("CR and LF alone") << QByteArray("a\rb\nc") << QByteArray("<Z S0 >a<Z S0 >b<Z S0 >c");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nx") << QByteArray("<Z S0 ><Z S0 ><Z S0 >x");
    QTest::newRow("zero bytes") << QByteArray("a\0b\0", 4) << QByteArray("<Z S0 >ab");
    QTest::newRow("bytes that are not UTF-8 are Windows-1252") << QByteArray("\xff\xfe<") << QByteArray("<Z S0 >\xff\xfe&lt;");
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9\r\nna\xefve") << QByteArray("<Z S0 >Caf\xe9<Z S0 >na\xefve");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9") << QByteArray("<Z S0 >Caf\xe9");
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbf" "Caf\xc3\xa9") << QByteArray("<Z S0 >Caf\xe9");
    QTest::newRow("a byte-order mark before plain letters") << QByteArray("\xef\xbb\xbf" "ab") << QByteArray("<Z S0 >ab");
    QTest::newRow("UTF-8 beyond Windows-1252") << QByteArray("\xe2\x82\xac \xe2\x86\x92") << QByteArray("<Z S0 >\x80 ?");
    QTest::newRow("UTF-8 cut in a character") << QByteArray("Caf\xc3") << QByteArray("<Z S0 >Caf\xc3");
    // A line longer than the limit is broken into paragraphs of the limit: a page never holds one
    // paragraph of millions of characters.
    const int limit = int(kImportLineLimit);
    const QByteArray z("<Z S0 >");
    QTest::newRow("long line") << QByteArray(2 * limit + 5, 'w')
                               << z + QByteArray(limit, 'w') + z + QByteArray(limit, 'w') + z + QByteArray(5, 'w');
    QTest::newRow("line of the limit, then another") << QByteArray(limit, 'w') + "\r\nx"
                                                     << z + QByteArray(limit, 'w') + z + "x";
    QTest::newRow("escaped characters count once") << QByteArray(limit - 1, 'w') + "&<"
                                                   << z + QByteArray(limit - 1, 'w') + "&amp;" + z + "&lt;";
    QTest::newRow("zero bytes count for nothing") << QByteArray(limit, 'w') + QByteArray(3, '\0')
                                                  << z + QByteArray(limit, 'w');
    // More than a megabyte of two-byte characters, one byte off, so that the text is decoded in
    // pieces whose ends fall inside characters.
    QByteArray utf8("a");
    for (int i = 0; i < 600000; ++i) utf8 += "\xc3\xa9";
    QByteArray broken = z + "a" + QByteArray(limit - 1, '\xe9');
    for (int left = 600000 - (limit - 1); left > 0; left -= limit) broken += z + QByteArray(std::min(left, limit), '\xe9');
    QTest::newRow("long UTF-8 line") << utf8 << broken;
    // A zero-width no-break space (the byte-order mark's character) inside the text is a character like
    // any other, also where a piece of the decoding starts with it.
    QByteArray wide = QByteArray("\xc3\xa9") + QByteArray((1 << 20) - 2, 'w') + "\xef\xbb\xbf" + "x";
    const QByteArray read = QByteArray("\xe9") + QByteArray((1 << 20) - 2, 'w') + "?x";
    QByteArray paragraphs;
    for (qsizetype at = 0; at < read.size(); at += limit) paragraphs += z + read.mid(at, limit);
    QTest::newRow("no-break space where a piece starts") << wide << paragraphs;
  }
  void importReadsAnyBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, markup);
    const std::string f = Path("in.txt");
    testfiles::WriteFile(f, bytes.toStdString());
    TKDXset doc;
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    QCOMPARE(conv.ImportFiles({f}, 0), 0);
    QCOMPARE(PageMarkup(*doc.GetObject(testoHtml, 0)), markup.toStdString() + std::string(1, '\0'));
  }

  void nothingImportedGivesPageZero() {
    TKDXset doc;
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    QCOMPARE(conv.ImportFiles({Path("none.txt")}, 0), 0);
    QCOMPARE(doc.ObjectCount(testoHtml), 0);
  }

  // Text written by the export and read back by the import gives the same paragraphs.
  void exportImportRoundTrip() {
    TKDXset doc;
    const std::string markup = Z("Caf&eacute; &amp; bar") + Z("") + Z("x&lt;y&gt;z") + Z("last");
    AddPage(doc, markup);
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("round.txt");
    conv.ExportPage(0);
    QCOMPARE(testfiles::ReadFile(conv.ExportFileName), std::string("Caf\xc3\xa9 & bar\r\n\r\nx<y>z\r\nlast"));
    QCOMPARE(conv.ImportFiles({conv.ExportFileName}, 0), 1);
    QCOMPARE(PageMarkup(*doc.GetObject(testoHtml, 1)), Z("Caf\xe9 &amp; bar") + Z("") + Z("x&lt;y&gt;z") + Z("last") + '\0');
  }

  void pastedTextBecomesAClip() {
    TKDXset doc;
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    TMemoryStream src(std::vector<uint8_t>{'a', '<', '\r', '\n', 'b'}), dest;
    conv.ImportStream(src, dest, 4, 0);
    Clip c = ReadClip(dest);
    QCOMPARE(c.version, 1);
    QCOMPARE(c.styles, 0);
    QCOMPARE(c.pictures, 0);
    QCOMPARE(c.objects.size(), size_t(0));
    QCOMPARE(c.paragraphs, 2);
    QCOMPARE(c.markup, std::string("<Z S4 >a&lt;<Z S4 >b") + '\0');
    TMemoryStream empty, dest2;
    conv.ImportStream(empty, dest2, 0, 0);
    Clip e = ReadClip(dest2);
    QCOMPARE(e.paragraphs, 1);
    QCOMPARE(e.markup, std::string("<Z S0 >") + '\0');
  }

  // In wrapper mode "!Ref..." texts become reference markers in the "Code" style, made once.
  void wrapperPasteMakesMarkers() {
    TKDXset doc;
    doc.CreateNoStyleObjects();
    const int styles = doc.ObjectCount(stileParagrafo);
    TKDXtoTxt conv;
    conv.LinkedKDXset = &doc;
    const std::string text = "x!RefI:0000002ay!ReCP:name!z!Nope:!RefL:00";
    TMemoryStream src(std::vector<uint8_t>(text.begin(), text.end())), dest;
    conv.ImportStream(src, dest, 0, 1);
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
    TKDXoggetto* code = doc.StyleByName("Code");
    QVERIFY(code);
    QCOMPARE(stylerec::FontName(code->Record().Data()), std::string("Courier New"));
    QCOMPARE(stylerec::FontSize(code->Record().Data()), int16_t(10));
    Clip c = ReadClip(dest);
    QCOMPARE(c.markup, "<Z S" + std::to_string(code->Index()) + " >x<$FF000000>y<$FF000001>z!Nope:<$FF000002>" + '\0');
    QCOMPARE(c.objects.size(), size_t(3));
    QCOMPARE(int(c.objects[0]->Record().U8(4)), 21);
    QCOMPARE(c.objects[0]->Record().I32(5), 0x2A);
    QCOMPARE(int(c.objects[1]->Record().U8(4)), 27);
    QCOMPARE(c.objects[1]->Record().I32(5), 0);
    QCOMPARE(c.objects[1]->FirstMemoryStream()->AsString(), std::string("name"));
    QCOMPARE(int(c.objects[2]->Record().U8(4)), 22);  // cut short at the end of the line: digits read as 0
    // A key at the very end of the text carries no digits at all.
    const std::string bare = "!RefX:";
    TMemoryStream bareSrc(std::vector<uint8_t>(bare.begin(), bare.end())), bareDest;
    conv.ImportStream(bareSrc, bareDest, 0, 1);
    Clip bareClip = ReadClip(bareDest);
    QCOMPARE(bareClip.objects.size(), size_t(1));
    QCOMPARE(bareClip.objects[0]->Record().I32(5), 0);
    TMemoryStream again(std::vector<uint8_t>{'q'}), dest2;
    conv.ImportStream(again, dest2, 0, 1);
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
  }
};

QTEST_MAIN(TstToTxt)
#include "tst_totxt.moc"
