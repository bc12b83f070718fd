// RTF against real peers: written RTF read by pandoc and LibreOffice (text in order, the picture rendered),
// and RTF that LibreOffice wrote read into pages with their formats, table, picture and contents page.
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "convert/rtf/TKDXtortf.h"
#include "text/TKDXparag.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "support/RtfBook.h"
#include "support/TestFiles.h"

using namespace vellum;
using namespace kdxtest;

namespace {

// Runs a program to its end (at most ten minutes: LibreOffice starts slowly on a busy machine); its
// standard output, or a failure.
bool Run(const QString& program, const QStringList& arguments, QByteArray& out) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning() << program << arguments << p.readAllStandardError();
    return false;
  }
  out = p.readAllStandardOutput();
  return true;
}

// Each expected text found after the one before it.
bool InOrder(const std::string& text, const std::vector<std::string>& expected, std::string& missing) {
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = text.find(e, at);
    if (found == std::string::npos) {
      missing = e;
      return false;
    }
    at = found + e.size();
  }
  return true;
}

std::vector<std::string> BookTexts(int chapters) {
  std::vector<std::string> out;
  for (int c = 1; c <= chapters; ++c) {
    const std::string n = std::to_string(c);
    for (const std::string& t : std::vector<std::string>{"Chapter " + n, "bold words", "italic words", "of page " + n + ".", "cell a" + n,
                                 "cell b" + n, "cell c" + n, "cell d" + n, "ends page " + n + "."})
      out.push_back(t);
  }
  return out;
}

std::string Png(int w, int h) { return PictureBytes(w, h); }

std::string Fixture(const char* name) { return std::string(VELLUM_TEST_DATA) + "/office/" + name; }

// The text of page markup: tags and link ends left out, entities kept as they stand.
std::string PlainText(const std::string& markup) {
  std::string out;
  for (size_t i = 0; i < markup.size() && markup[i] != '\0';) {
    if (markup[i] == '<') {
      const size_t end = markup.find('>', i);
      if (end == std::string::npos) break;
      if (markup.compare(i, 2, "<Z") == 0 && !out.empty()) out += '\n';
      i = end + 1;
    } else {
      out += markup[i++];
    }
  }
  return out;
}

// The numbering kind of each paragraph of the markup whose text holds one of the words, by word.
std::map<std::string, int> NumberingOf(TKDXset& doc, const std::string& markup, const std::vector<std::string>& words) {
  std::map<std::string, int> found;
  kdxtest::ForEachParagraph(doc, markup, [&](const TKDXparag& p) {
    for (const std::string& w : words)
      if (p.Text().find(w) != std::string::npos) found[w] = p.Format().Numbering();
  });
  return found;
}

// A flat OpenDocument text with two level-1 headings, bold and italic runs, a 2 x 2 table and a picture.
std::string FlatOdt() {
  const QByteArray picture = QByteArray::fromStdString(Png(40, 30)).toBase64();
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">First chapter</text:h>
<text:p>Plain and <text:span text:style-name="B">bold words</text:span> and <text:span text:style-name="I">italic words</text:span>.</text:p>
<table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>a1</text:p></table:table-cell><table:table-cell><text:p>b1</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>a2</text:p></table:table-cell><table:table-cell><text:p>b2</text:p></table:table-cell></table:table-row>
</table:table>
<text:h text:outline-level="1">Second chapter</text:h>
<text:p>Picture: <draw:frame draw:name="p1" text:anchor-type="as-char" svg:width="2cm" svg:height="1.5cm"><draw:image><office:binary-data>)") +
         picture.toStdString() + R"(</office:binary-data></draw:image></draw:frame> after it.</text:p>
</office:text></office:body></office:document>
)";
}

// A flat OpenDocument text with a web link and a mail link.
std::string LinksOdt() {
  // Plain literals: the meta-object compiler reads "//" inside a raw string as a comment.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
         "<office:body><office:text>\n"
         "<text:p>See <text:a xlink:type=\"simple\" xlink:href=\"https://example.org/x\">the site</text:a> or "
         "<text:a xlink:type=\"simple\" xlink:href=\"mailto:me@example.org\">write</text:a>.</text:p>\n"
         "</office:text></office:body></office:document>\n";
}

}  // namespace

class TstRtfPeers : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const std::string& name) { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // LibreOffice converting file into format in the test's folder, with a profile of its own there.
  bool Office(const std::string& file, const QString& format) {
    QByteArray out;
    return Run("soffice", {"-env:UserInstallation=file://" + dir_.filePath("profile"), "--headless", "--convert-to", format,
                           "--outdir", dir_.path(), QString::fromStdString(file)},
               out);
  }
  // The first page of a PDF of the test's folder drawn by pdftoppm at 72 pixels per inch; null on failure.
  QImage FirstPage(const std::string& pdf, const QString& stem) {
    QByteArray out;
    if (!Run("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", QString::fromStdString(Path(pdf)), dir_.filePath(stem)}, out))
      return {};
    const QStringList pngs = QDir(dir_.path()).entryList({stem + "*.png"});
    return pngs.isEmpty() ? QImage() : QImage(dir_.filePath(pngs.first()));
  }
  std::string ExportBook(int chapters) {
    TKDXset doc;
    auto pages = BuildRtfBook(doc, chapters);
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("book.rtf");
    std::vector<int32_t> list;
    for (TKDXtesto* p : pages) list.push_back(p->Index());
    conv.ExportPages(list);
    return conv.ExportFileName;
  }

 private Q_SLOTS:
  void initTestCase() {
    if (QStandardPaths::findExecutable("pandoc").isEmpty() || QStandardPaths::findExecutable("soffice").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
      QFAIL("pandoc, soffice and pdftoppm are needed (scripts/setup installs them)");
  }

  void pandocReadsEveryPageInOrder() {
    const std::string file = ExportBook(3);
    QByteArray text;
    QVERIFY(Run("pandoc", {"-f", "rtf", "-t", "plain", QString::fromStdString(file)}, text));
    std::string missing;
    QVERIFY2(InOrder(text.toStdString(), BookTexts(3), missing), (missing + " in:\n" + text.toStdString()).c_str());
  }

  void libreOfficeReadsEveryPageInOrder() {
    const std::string file = ExportBook(3);
    QVERIFY(Office(file, "txt:Text"));
    const std::string text = testfiles::ReadFile(Path("book.txt"));
    std::string missing;
    QVERIFY2(InOrder(text, BookTexts(3), missing), (missing + " in:\n" + text).c_str());
  }

  void libreOfficeShowsThePicture() {
    const std::string file = ExportBook(1);
    QVERIFY(Office(file, "pdf"));
    const QImage page = FirstPage("book.pdf", "rendered");
    QVERIFY(!page.isNull());
    // The picture is a red block of 48 x 32 pixels at 96 per inch: about 36 x 24 at 72.
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        if (c.red() > 170 && c.green() < 70 && c.blue() < 70) ++red;
      }
    QVERIFY2(red > 400, QByteArray::number(red));
  }

  void libreOfficeKeepsColumnWidths() {
    // A full-width table of a fixed 120-pixel column and two proportional ones of shares 1 and 3: the
    // 9071 twips the page leaves minus 1800 divide as 1817 and 5453.
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    // The table's paragraph has no margins of its own: the table may take the page's whole width.
    uint8_t* body = doc.GetObject(stileParagrafo, s.body)->Record().Data();
    stylerec::SetLeftMargin(body, 0);
    stylerec::SetRightMargin(body, 0);
    TKDXoggetto* table = AddTable(doc, 1, 3);
    TKDXrecord& r = table->Record();
    r.SetU8(55, 1);
    r.SetU8(89, 100);
    r.SetU8(5, 1);
    r.SetI16(97, 120);
    r.SetU8(6, 0);
    r.SetI16(99, 1);
    r.SetU8(7, 0);
    r.SetI16(101, 3);
    const std::string z = "<Z S" + std::to_string(s.body) + " >";
    TKDXtesto* page = AddPage(doc, "Widths", z + "before" + z + "<$" + Hex8(table->Number()) + ">" + z + "fixed<T>" + z +
                                                  "narrow<T>" + z + "wide<T>" + z + "after");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("widths.rtf");
    conv.ExportPages({page->Index()});
    QVERIFY(Office(conv.ExportFileName, "fodt"));
    const std::string flat = testfiles::ReadFile(Path("widths.fodt"));
    // The widths of the table's column styles, in twips, in the order the columns name them.
    std::vector<int> widths;
    for (size_t at = flat.find("<table:table-column "); at != std::string::npos; at = flat.find("<table:table-column ", at + 1)) {
      const size_t name = flat.find("table:style-name=\"", at) + 18;
      const std::string style = flat.substr(name, flat.find('"', name) - name);
      const size_t def = flat.find("style:name=\"" + style + "\"");
      QVERIFY2(def != std::string::npos, style.c_str());
      const size_t w = flat.find("style:column-width=\"", def) + 20;
      const std::string value = flat.substr(w, flat.find('"', w) - w);
      const double n = std::atof(value.c_str());
      const double twips = value.ends_with("in") ? n * 1440 : value.ends_with("cm") ? n * 1440 / 2.54 : value.ends_with("mm") ? n * 144 / 2.54 : -1;
      QVERIFY2(twips > 0, value.c_str());
      // A table-column element may stand for several equal columns.
      int repeated = 1;
      const size_t tagEnd = flat.find('>', at);
      const size_t rep = flat.find("table:number-columns-repeated=\"", at);
      if (rep != std::string::npos && rep < tagEnd) repeated = std::atoi(flat.c_str() + rep + 31);
      for (int k = 0; k < repeated; ++k) widths.push_back(static_cast<int>(std::lround(twips)));
    }
    QCOMPARE(widths.size(), size_t(3));
    const int want[3] = {1800, 1817, 5453};
    for (int i = 0; i < 3; ++i)
      QVERIFY2(std::abs(widths[size_t(i)] - want[i]) <= 30, (std::to_string(i) + ": " + std::to_string(widths[size_t(i)])).c_str());
  }

  void libreOfficeFollowsTheLinks() {
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    const std::string z = "<Z S" + std::to_string(s.body) + " >";
    TKDXtesto* second = AddPage(doc, "Second", z + "the target");
    TKDXoggetto* web = AddObject(doc, internetLink);
    web->SetName("https://example.org/x");
    TKDXtesto* first = AddPage(doc, "First", z + "go <$" + Hex8(second->Number()) + ">there<%> or to <$" + Hex8(web->Number()) +
                                                  ">the site<%>.");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("links.rtf");
    conv.ExportPages({first->Index(), second->Index()});
    QVERIFY(Office(conv.ExportFileName, "fodt"));
    const std::string flat = testfiles::ReadFile(Path("links.fodt"));
    const std::string mark = "page_" + std::to_string(second->Index());
    // The page link leads to the bookmark, which stands before the target page's text.
    const size_t local = flat.find("xlink:href=\"#" + mark + "\"");
    QVERIFY2(local != std::string::npos, flat.c_str());
    QVERIFY(flat.find(">there<", local) != std::string::npos);
    const size_t bookmark = flat.find("text:name=\"" + mark + "\"");
    QVERIFY(bookmark != std::string::npos && bookmark < flat.find("the target"));
    const size_t site = flat.find("xlink:href=\"https://example.org/x\"");
    QVERIFY(site != std::string::npos && flat.find(">the site<", site) != std::string::npos);
  }

  void peersLinksComeBackAsLinks_data() {
    QTest::addColumn<QString>("peer");
    QTest::newRow("pandoc") << "pandoc";
    QTest::newRow("LibreOffice") << "soffice";
  }
  void peersLinksComeBackAsLinks() {
    QFETCH(QString, peer);
    QByteArray out;
    std::string rtf;
    if (peer == "pandoc") {
      testfiles::WriteFile(Path("links.md"), "See [the site](https://example.org/x) or [write](mailto:me@example.org).\n");
      QVERIFY(Run("pandoc", {"-s", "-f", "markdown", "-t", "rtf", QString::fromStdString(Path("links.md")), "-o",
                             QString::fromStdString(Path("links-pandoc.rtf"))},
                  out));
      rtf = Path("links-pandoc.rtf");
    } else {
      testfiles::WriteFile(Path("links-office.fodt"), LinksOdt());
      QVERIFY(Office(Path("links-office.fodt"), "rtf"));
      rtf = Path("links-office.rtf");
    }
    TKDXset doc;
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const int32_t shown = conv.ImportFiles({rtf}, 0);
    TKDXoggetto* page = doc.GetObject(testoHtml, shown);
    QVERIFY(page);
    const std::string m = PageText(*page);
    for (const auto& [address, text] : std::vector<std::pair<std::string, std::string>>{
             {"https://example.org/x", "the site"}, {"mailto:me@example.org", "write"}}) {
      TKDXoggetto* link = nullptr;
      for (int i = 0; i < doc.ObjectCount(internetLink); ++i)
        if (doc.GetObject(internetLink, i)->GetName() == address) link = doc.GetObject(internetLink, i);
      QVERIFY2(link, address.c_str());
      const size_t start = m.find("<$" + Hex8(link->Number()) + ">");
      const size_t at = m.find(text, start), end = m.find("<%>", start);
      QVERIFY2(start != std::string::npos && at != std::string::npos && end != std::string::npos && at < end, m.c_str());
    }
  }

  // RTF that LibreOffice wrote puts each run on a line of its own after its control words: the blank
  // that starts the next line is text, and the run of italic, link, bold, underline, colour, size,
  // superscript and subscript keeps every space between them.
  void libreOfficeRunsKeepTheirSpaces() {
    TKDXset doc;
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const int32_t shown = conv.ImportFiles({Fixture("runs.rtf")}, 0);
    TKDXoggetto* page = doc.GetObject(testoHtml, shown);
    QVERIFY(page);
    const std::string markup = PageText(*page);
    const std::string text = PlainText(markup);
    QVERIFY2(text.find("Plain start with italic words and a web link in one line, bold and underlined and red and big "
                       "text, x2 and H2O end.") != std::string::npos,
             text.c_str());
    std::string all;
    for (const std::string& l : Flatten(doc, markup)) all += l + "\n";
    QVERIFY2(all.find(" 2 000000 p0]italic words") != std::string::npos, all.c_str());
    QVERIFY2(all.find(" 1 000000 p0]bold") != std::string::npos, all.c_str());
  }

  // LibreOffice's numbered and bulleted items (their shown number in a list-text group) come in as the
  // e-book's numbered and bulleted paragraphs; the paragraphs around them stay plain.
  void libreOfficeListsComeInAsLists() {
    TKDXset doc;
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    const int32_t shown = conv.ImportFiles({Fixture("lists.rtf")}, 0);
    TKDXoggetto* page = doc.GetObject(testoHtml, shown);
    QVERIFY(page);
    const std::string markup = PageText(*page);
    const std::vector<std::string> words{"Before", "First numbered", "Third numbered", "Apple bullet", "Pear bullet", "After"};
    const std::map<std::string, int> got = NumberingOf(doc, markup, words);
    const std::map<std::string, int> want{{"Before", nbNone},           {"First numbered", nbNumbered},
                                          {"Third numbered", nbNumbered}, {"Apple bullet", nbBullet},
                                          {"Pear bullet", nbBullet},      {"After", nbNone}};
    QVERIFY2(got == want, markup.c_str());
    // The numbers are drawn by the list, not kept as text before the item.
    QVERIFY2(PlainText(markup).find("1.") == std::string::npos, markup.c_str());
  }

  // A page with a shaded table and a bulleted list, then a page that opens with a heading, written as RTF
  // and laid out by LibreOffice: the cells show their colour with the text on it, and the heading of the
  // next page carries no bullet.
  void libreOfficeDrawsShadedCellsAndEndsLists() {
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    TKDXoggetto* table = AddTable(doc, 2, 2, 200);
    std::string colours;
    for (int k = 0; k < 4; ++k) {
      const int32_t yellow = 0x00FFFF;  // 0x00BBGGRR
      for (int b = 0; b < 4; ++b) colours += static_cast<char>((yellow >> (8 * b)) & 0xFF);
    }
    table->SetFirstStreamText(colours);
    table->Record().SetI32(81, 1);
    table->Record().SetI16(85, static_cast<int16_t>(colours.size()));
    const std::string z = "<Z S" + std::to_string(s.body) + " >";
    const std::string bullet = "<Z S" + std::to_string(s.body) + " N10 >";
    const std::string heading = "<Z S" + std::to_string(s.heading) + " >";
    TKDXtesto* first = AddPage(doc, "Shaded", heading + "Shaded table" + z + "<$" + Hex8(table->Number()) + ">" + z +
                                                  "Northcell<T>" + z + "Eastcell<T>" + z + "Southcell<T>" + z + "Westcell<T>" +
                                                  bullet + "Apples" + bullet + "Pears");
    TKDXtesto* second = AddPage(doc, "Next", heading + "Harbour walk" + z + "The harbour path.");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("shaded.rtf");
    conv.ExportPages({first->Index(), second->Index()});
    QVERIFY(Office(conv.ExportFileName, "pdf"));
    QByteArray text;
    QVERIFY(Run("pdftotext", {"-layout", QString::fromStdString(Path("shaded.pdf")), "-"}, text));
    const QString all = QString::fromUtf8(text);
    for (const char* word : {"Northcell", "Westcell", "Apples", "Pears", "Harbour walk"}) QVERIFY2(all.contains(word), qPrintable(all));
    // What stands before a text on its line.
    const auto before = [&all](const char* word) {
      const int at = all.indexOf(word);
      const int lineStart = all.lastIndexOf('\n', at) + 1;
      return all.mid(lineStart, at - lineStart).trimmed();
    };
    QVERIFY2(!before("Apples").isEmpty() && !before("Pears").isEmpty(), qPrintable(all));  // the items' bullets
    QVERIFY2(before("Harbour walk").isEmpty(), qPrintable(all));
    const QImage image = FirstPage("shaded.pdf", "shaded");
    QVERIFY(!image.isNull());
    // Set, the rendered first page is saved there to be looked at.
    if (const QByteArray shots = qgetenv("VELLUM_RTF_SHOTS"); !shots.isEmpty())
      image.save(QString::fromUtf8(shots) + "/rtf-shaded-table-and-list.png");
    int yellow = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 220 && c.green() > 220 && c.blue() < 60) ++yellow;
        if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++black;
      }
    // Four cells of 200 x about 20 pixels at 96 per inch; the page's text stays a small part of it.
    QVERIFY2(yellow > 2000, QByteArray::number(yellow));
    QVERIFY2(black < yellow, QByteArray::number(black));
  }

  // A table in a cell of a table, two and three deep: LibreOffice draws each nested cell apart, in the
  // outer cell that holds it, and the outer table goes on after it (its next row, the text after it).
  void libreOfficeReadsNestedTables_data() {
    QTest::addColumn<int>("depth");
    QTest::newRow("two deep") << 2;
    QTest::newRow("three deep") << 3;
  }
  void libreOfficeReadsNestedTables() {
    QFETCH(int, depth);
    TKDXset doc;
    const BookStyles s = AddBookStyles(doc);
    const std::string z = "<Z S" + std::to_string(s.body) + " >";
    const auto marker = [](TKDXoggetto* t) { return "<$" + Hex8(t->Number()) + ">"; };
    // The innermost: 2 x 2 of opening hours; each table around it: 2 x 2, the nested one in its second cell.
    TKDXoggetto* hours = AddTable(doc, 2, 2, 90);
    std::string markup = z + "Hours" + marker(hours) + z + "Mon-Fri<T>" + z + "9-17<T>" + z + "Sat<T>" + z + "10-14<T>" + z + "Closed Sundays";
    for (int level = depth - 1; level >= 1; --level) {
      TKDXoggetto* outer = AddTable(doc, 2, 2, 80);
      outer->Record().SetI16(99, static_cast<int16_t>(level == 1 ? 500 : 400));  // room for the table inside
      const std::string n = std::to_string(level);
      markup = marker(outer) + z + "Office" + n + "<T>" + markup + "<T>" + z + "Dock" + n + "<T>" + z + "Quay" + n + "<T>";
    }
    TKDXtesto* page = AddPage(doc, "Nested", z + "Before the tables" + z + markup + z + "After the tables");
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.ExportFileName = Path("nested.rtf");
    conv.ExportPages({page->Index()});
    const std::string rtf = testfiles::ReadFile(conv.ExportFileName);
    QVERIFY2(rtf.find("\\itap" + std::to_string(depth)) != std::string::npos, rtf.c_str());
    QVERIFY(Office(conv.ExportFileName, "pdf"));
    QByteArray text;
    QVERIFY(Run("pdftotext", {"-layout", QString::fromStdString(Path("nested.pdf")), "-"}, text));
    const QString all = QString::fromUtf8(text);
    // Each nested cell's words stand apart, the row's cells on one line.
    const QString row1 = all.mid(all.lastIndexOf('\n', all.indexOf("Mon-Fri")) + 1);
    QVERIFY2(QRegularExpression("^.*Mon-Fri +9-17\\s*\n").match(row1).hasMatch(), qPrintable(all));
    QVERIFY2(QRegularExpression("Sat +10-14").match(all).hasMatch(), qPrintable(all));
    for (const char* run : {"Mon-Fri9-17", "Sat10-14", "9-17Sat"}) QVERIFY2(!all.contains(run), qPrintable(all));
    // The outer tables' cells: the nested one stands right of its row's first cell, then the next row.
    for (int level = 1; level < depth; ++level) {
      const QString n = QString::number(level);
      QVERIFY2(all.indexOf("Office" + n) >= 0 && all.indexOf("Dock" + n) > all.indexOf("10-14"), qPrintable(all));
      QVERIFY2(QRegularExpression("Dock" + n + " +Quay" + n).match(all).hasMatch(), qPrintable(all));
    }
    QVERIFY2(all.indexOf("Closed Sundays") > all.indexOf("10-14") && all.indexOf("After the tables") > all.indexOf("Quay1"), qPrintable(all));
  }

  void libreOfficeRtfImportsIntoPages() {
    testfiles::WriteFile(Path("peer.fodt"), FlatOdt());
    QVERIFY(Office(Path("peer.fodt"), "rtf"));
    TKDXset doc;
    TKDXtortf conv;
    conv.LinkedKDXset = &doc;
    conv.SplitByHeadings = 1;
    conv.HeadingLevel = 2;
    const int32_t shown = conv.ImportFiles({Path("peer.rtf")}, 1);
    QVERIFY(conv.ImportProblems.empty());
    TKDXoggetto* contents = doc.GetObject(testoHtml, shown);
    QVERIFY(contents);
    const std::string index = PageText(*contents);
    QVERIFY2(index.rfind("<Z S0 >INDICE<Z S0 >", 0) == 0, index.c_str());
    // The first chapter is closed by the second heading: one entry, pointing at the page that holds it.
    QCOMPARE(index.find("<$00", index.find("<$00") + 1), std::string::npos);
    const int32_t firstPage = static_cast<int32_t>(ParseHex8(index.substr(index.find("<$00") + 2, 8)));
    const std::string first = PageText(*doc.GetObject(testoHtml, firstPage));
    QVERIFY(first.find("First chapter") != std::string::npos);
    QVERIFY(first.find("Second chapter") == std::string::npos);
    QCOMPARE(doc.ObjectCount(tabellaHtml), 1);
    TKDXoggetto* table = doc.GetObject(tabellaHtml, 0);
    QCOMPARE(int(table->Record().U8(93)), 2);
    QCOMPARE(int(table->Record().U8(94)), 2);
    const std::vector<std::string> flat = Flatten(doc, first);
    std::string all;
    for (const std::string& l : flat) all += l + "\n";
    QVERIFY2(all.find(" 1 000000 p0]bold words") != std::string::npos, all.c_str());
    QVERIFY2(all.find(" 2 000000 p0]italic words") != std::string::npos, all.c_str());
    std::string missing;
    QVERIFY2(InOrder(all, {"{table 2x2}", "a1", "<T>", "b1", "<T>", "a2", "<T>", "b2", "<T>"}, missing), all.c_str());
    // The second chapter, on the last page, holds the picture as LibreOffice stored it.
    int pictures = 0;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
      const std::string t = PageText(*doc.GetObject(testoHtml, i));
      if (t.find("Second chapter") == std::string::npos) continue;
      QVERIFY(t.find("Picture: <$10") != std::string::npos);
      ++pictures;
    }
    QCOMPARE(pictures, 1);
    QCOMPARE(doc.ObjectCount(immagine), 1);
    PictureRef picture = doc.GetObject(immagine, 0)->GetPicture();
    QVERIFY(picture);
    QCOMPARE(picture->Image().size(), QSize(40, 30));
    QCOMPARE(picture->Image().pixelColor(20, 15).red(), 200);
  }
};

QTEST_MAIN(TstRtfPeers)
#include "tst_rtfpeers.moc"
