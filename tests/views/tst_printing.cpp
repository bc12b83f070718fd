// Printing: page set-up and profiles, unit conversions, pagination, pictures and tables printed to PDF
// and read back with the poppler tools, and the frame set's print command.
#include <QPrinter>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QtTest>

#include "common/OptionStore.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/FramePagesBook.h"
#include "views/print/PageSetup.h"
#include "views/PrintFixture.h"
#include "views/print/PrinterTextMeasurer.h"
#include "views/print/TKDXboxP.h"
#include "views/print/TKDXpageP.h"
#include "views/print/TKDXstyleView.h"
#include "views/ViewsLayer.h"

using namespace vellum;
using namespace printtest;

namespace {
// A page set-up printing to a PDF in dir at dpi, with margins of 25 mm.
struct PdfSetup {
  TPageSetupDialog setup;
  QString pdf;
  PdfSetup(const QTemporaryDir& dir, int dpi = 300, const char* name = "out.pdf") {
    pdf = dir.filePath(name);
    setup.PrintToPdf(pdf.toStdString());
    setup.Printer().setPageSize(QPageSize(QPageSize::A4));
    setup.Printer().setResolution(dpi);
    for (auto set : {&TPageSetupDialog::SetMarginLeft, &TPageSetupDialog::SetMarginTop,
                     &TPageSetupDialog::SetMarginRight, &TPageSetupDialog::SetMarginBottom})
      (setup.*set)(2500);
    setup.UpdatePageMetrics();
  }
};

// The x positions, in printer pixels from the first glyph, of the glyphs of the first text run of a
// PDF that Qt wrote (each glyph placed with its own text move).
std::vector<double> PrintedGlyphXs(const QString& pdf) {
  QFile f(pdf);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray d = f.readAll();
  static const QRegularExpression glyph(QStringLiteral("(-?[\\d.]+) (-?[\\d.]+) Td <[0-9A-Fa-f]+> Tj"));
  for (qsizetype at = d.indexOf("stream"); at >= 0; at = d.indexOf("stream", at)) {
    qsizetype start = at + 6;
    if (d.at(start) == '\r') ++start;
    if (d.at(start) == '\n') ++start;
    const qsizetype end = d.indexOf("endstream", start);
    if (end < 0) break;
    at = end + 9;
    // A zlib stream; qUncompress wants the expected size first (a hint: it grows its buffer).
    const QByteArray text = qUncompress(QByteArray("\x00\x00\x10\x00", 4) + d.mid(start, end - start));
    const qsizetype bt = text.indexOf("BT\n");
    if (bt < 0) continue;
    const QString run = QString::fromLatin1(text.mid(bt, text.indexOf("ET", bt) - bt));
    std::vector<double> xs;
    double x = 0;
    for (const QRegularExpressionMatch& m : glyph.globalMatch(run)) xs.push_back(x += m.captured(1).toDouble());
    for (double& v : xs) v -= xs.empty() ? 0 : xs.front();
    return xs;
  }
  return {};
}

std::string Numbered(const char* stem, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%03d", stem, i);
  return b;
}
}  // namespace

class TstPrinting : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    RegisterViewsLayer();
    if (!HavePoppler()) QFAIL("pdftotext, pdfinfo and pdftoppm are needed: run scripts/setup");
  }

  // ---------- page set-up ----------

  void optionsAndMarginSetters() {
    TPageSetupDialog d;
    QCOMPARE(d.Options(), TPageSetupFlags(poDefaultMinMargins | poMargins | poHundredthsOfMillimeters));
    QCOMPARE(d.DialogFlags(), uint32_t(0x2 | 0x8));
    d.SetOptions(poMinMargins);  // the default minimum goes when the own minimum comes
    QCOMPARE(d.Options(), TPageSetupFlags(poMinMargins));
    d.SetOptions(poMinMargins | poThousandthsOfInches | poHundredthsOfMillimeters);
    QCOMPARE(d.Options() & (poThousandthsOfInches | poHundredthsOfMillimeters), TPageSetupFlags(poHundredthsOfMillimeters));
    d.SetMarginLeft(500);
    d.SetMarginTop(500);
    d.SetMinMarginLeft(300);
    d.SetMinMarginTop(300);
    d.SetMinMarginRight(300);  // above its margin (0): refused
    QCOMPARE(d.MinMarginRight(), 0);
    // At its minimum a margin is taken; below it, raised to it: every side alike.
    d.SetMarginLeft(300);
    d.SetMarginTop(300);
    QCOMPARE(d.MarginLeft(), 300);
    QCOMPARE(d.MarginTop(), 300);
    d.SetMarginLeft(0);
    d.SetMarginTop(-5);
    d.SetMarginRight(0);
    QCOMPARE(d.MarginLeft(), 300);
    QCOMPARE(d.MarginTop(), 300);
    QCOMPARE(d.MarginRight(), 0);
  }

  // The page set-up's answer: margins of 0 are taken on a printer whose minimum is 0 (a PDF file); with
  // a minimum of 5 mm each side below it is raised to it and a box says so once.
  void pageSetupRaisesMarginsBelowTheMinimum_data() {
    QTest::addColumn<int>("minimum");  // hundredths of a millimetre; -1: the printer's own (0 for PDF)
    QTest::addColumn<QMarginsF>("answer");
    QTest::addColumn<QMarginsF>("taken");  // hundredths of a millimetre
    QTest::addColumn<bool>("told");
    QTest::newRow("zero on a PDF printer") << -1 << QMarginsF(0, 0, 0, 0) << QMarginsF(0, 0, 0, 0) << false;
    QTest::newRow("all below the minimum") << 500 << QMarginsF(0, 0, 0, 0) << QMarginsF(500, 500, 500, 500) << true;
    QTest::newRow("left and bottom below") << 500 << QMarginsF(1, 10, 20, 4.99) << QMarginsF(500, 1000, 2000, 500) << true;
    QTest::newRow("at the minimum") << 500 << QMarginsF(5, 5, 5, 5) << QMarginsF(500, 500, 500, 500) << false;
  }
  void pageSetupRaisesMarginsBelowTheMinimum() {
    QFETCH(int, minimum);
    QFETCH(QMarginsF, answer);
    QFETCH(QMarginsF, taken);
    QFETCH(bool, told);
    ScriptedPrompts prompts;
    AnsweringPrintDialogs dialogs;
    QTemporaryDir dir;
    PdfSetup p(dir);
    if (minimum >= 0) {
      p.setup.SetOptions(poMinMargins | poMargins | poHundredthsOfMillimeters);
      p.setup.SetMinMarginLeft(minimum);
      p.setup.SetMinMarginTop(minimum);
      p.setup.SetMinMarginRight(minimum);
      p.setup.SetMinMarginBottom(minimum);
    }
    dialogs.margins = answer;
    QVERIFY(p.setup.Execute());
    QCOMPARE(dialogs.pageSetups, 1);
    QCOMPARE(QMarginsF(p.setup.MarginLeft(), p.setup.MarginTop(), p.setup.MarginRight(), p.setup.MarginBottom()), taken);
    QCOMPARE(prompts.Texts(), told ? std::vector<std::string>{kMarginsRaisedMessage} : std::vector<std::string>{});
  }

  void conversionsAtPrinterResolutions_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("inch");      // 96 screen pixels
    QTest::addColumn<int>("margin");    // 25 mm
    QTest::addColumn<int>("picture");   // 100 picture pixels at 0.25 mm each
    QTest::addColumn<int>("halfInch");  // 48 screen pixels
    QTest::newRow("300 dpi") << 300 << 300 << 295 << 295 << 150;
    QTest::newRow("600 dpi") << 600 << 600 << 591 << 591 << 300;
  }
  void conversionsAtPrinterResolutions() {
    QFETCH(int, dpi);
    QFETCH(int, inch);
    QFETCH(int, margin);
    QFETCH(int, picture);
    QFETCH(int, halfInch);
    QTemporaryDir dir;
    PdfSetup p(dir, dpi);
    const PrintScale s{p.setup.ScaleX(), p.setup.ScaleY()};
    QCOMPARE(s.ScreenToPrinterX(96), inch);
    QCOMPARE(s.ScreenToPrinterY(96), inch);
    QCOMPARE(s.ScreenToPrinterX(48), halfInch);
    QCOMPARE(s.HmmToPrinterX(2500), margin);
    QCOMPARE(s.HmmToPrinterY(2500), margin);
    QCOMPARE(s.PictureScaleX(), picture);
    QCOMPARE(s.PictureScaleY(), picture);
    // Nothing divides by a missing paper: a job without factors refuses to print.
    const PrintScale none{};
    QCOMPARE(none.ScreenToPrinterX(96), 0);
  }

  // ---------- profiles ----------

  void profilesRoundTripThroughTheOptionStore() {
    const std::string name = "RoundTrip" + std::to_string(QRandomGenerator::global()->generate());
    {
      TPageSetupDialog a;
      a.SetIniSettings(name);  // nothing saved yet: nothing changes
      a.SelectPrinter(kPdfDevice);
      a.Printer().setPageSize(QPageSize(QPageSize::A5));
      a.Printer().setPageOrientation(QPageLayout::Landscape);
      a.Printer().setCopyCount(2);
      a.SetMarginLeft(1000);
      a.SetMarginTop(1200);
      a.SetMarginRight(1300);
      a.SetMarginBottom(1400);
      a.SaveSettings();
    }
    TPageSetupDialog b;
    b.SetIniSettings(name);
    QCOMPARE(b.DeviceName(), std::string(kPdfDevice));
    QCOMPARE(b.Printer().pageLayout().pageSize().id(), QPageSize::A5);
    QCOMPARE(b.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(b.Printer().copyCount(), 2);
    QCOMPARE(b.MarginLeft(), 1000);
    QCOMPARE(b.MarginTop(), 1200);
    QCOMPARE(b.MarginRight(), 1300);
    QCOMPARE(b.MarginBottom(), 1400);
    QCOMPARE(b.PageWidth(), 21000);  // landscape A5: 210 x 148 mm
    QCOMPARE(b.PageHeight(), 14800);
  }

  // Margins and a profile given before the printer is made apply in the order given, as at once.
  void marginsAndProfileGivenBeforeThePrinterKeepTheirOrder() {
    const std::string name = "Order" + std::to_string(QRandomGenerator::global()->generate());
    {
      TPageSetupDialog a;
      a.SelectPrinter(kPdfDevice);
      a.Printer().setPageSize(QPageSize(QPageSize::A5));
      a.SetMarginLeft(1000);
      a.SetMarginTop(1200);
      a.SetMarginRight(1300);
      a.SetMarginBottom(1400);
      a.SetIniSettings(name);
      a.SaveSettings();
    }
    TPageSetupDialog b;
    b.SetMarginLeft(2500);
    b.SetMarginBottom(2600);
    b.SetIniSettings(name);
    b.SetMarginTop(3100);
    QCOMPARE(b.MarginLeft(), 1000);
    QCOMPARE(b.MarginTop(), 3100);
    QCOMPARE(b.MarginRight(), 1300);
    QCOMPARE(b.MarginBottom(), 1400);
    QCOMPARE(b.Printer().pageLayout().pageSize().id(), QPageSize::A5);
    // Nothing saved under a name: the margins given stay.
    TPageSetupDialog c;
    c.SetMarginRight(2700);
    c.SetIniSettings(name + "-none");
    QCOMPARE(c.MarginRight(), 2700);
    QCOMPARE(c.MarginLeft(), 0);
  }

  // A profile naming a printer the system does not have: the message, and PDF still prints.
  void missingPrinterGivesTheMessageAndPdfStillPrints() {
    const std::string name = "Gone" + std::to_string(QRandomGenerator::global()->generate());
    {
      TPageSetupDialog a;
      a.SetIniSettings(name);
      a.SaveSettings();
    }
    const std::string key = "\\Software\\BR\\printerProfiles\\PrnSettings_" + name;
    vellum::WriteRegistryValue(key, "device", "No Such Printer 42");
    ScriptedPrompts prompts;
    TPageSetupDialog b;
    b.SetIniSettings(name);
    // Told when the printer is first needed, not while a window starts.
    QCOMPARE(b.DeviceName(), std::string(kPdfDevice));
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].rfind(kNoPrintersMessage, 0) == 0);
    QVERIFY(prompts.Texts()[0].find("No Such Printer 42") != std::string::npos);
    QCOMPARE(b.DeviceName(), std::string(kPdfDevice));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("still.pdf");
    b.PrintToPdf(pdf.toStdString());
    TKDXset doc;
    TKDXoggetto* page = AddPage(doc, Para(0, "Printed all the same"));
    TKDXpageP job;
    const PrintOutcome out = job.Riempi(page, &b);
    QVERIFY(out.printed);
    QVERIFY(SheetText(pdf, 1).contains("Printed all the same"));
  }

  // ---------- pagination ----------

  void pagination_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("sheets");  // -1: more than one
    QTest::addColumn<QString>("message");  // what the outcome says; empty: nothing
    QTest::newRow("one sheet") << "short" << 1 << "";
    QTest::newRow("a paragraph taller than a sheet") << "tall" << -1 << "";
    QTest::newRow("a line taller than a sheet") << "tallLine" << 1 << "a line is taller than a sheet";
    QTest::newRow("space below the last paragraph") << "spaceBelow" << 1 << "";
    QTest::newRow("many paragraphs") << "many" << -1 << "";
    QTest::newRow("margins as large as the paper") << "hugeMargins" << 0 << "margins";
  }
  void pagination() {
    QFETCH(QString, kind);
    QFETCH(int, sheets);
    QFETCH(QString, message);
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    std::string text;
    std::vector<std::string> words;
    if (kind == "short") {
      for (int i = 0; i < 3; ++i) words.push_back(Numbered("short", i));
      for (const auto& w : words) text += Para(0, w);
    } else if (kind == "tall") {
      text = "<Z S0 >";
      for (int i = 0; i < 900; ++i) words.push_back(Numbered("w", i));
      for (const auto& w : words) text += w + " ";
    } else if (kind == "tallLine") {
      // 1,200 points: one line higher than the sheet's 247 mm between the margins.
      const int style = AddStyle(doc, "Giant", 1200, 0, 0, 0);
      text = Para(style, "G");
    } else if (kind == "spaceBelow") {
      const int style = AddStyle(doc, "Gap", 12, 0, 0, 30000);
      words = {"only", "sheet"};
      text = Para(0, "only") + Para(style, "sheet");
    } else if (kind == "many") {
      for (int i = 0; i < 150; ++i) words.push_back(Numbered("line", i));
      for (const auto& w : words) text += Para(0, w);
    } else {
      words = {"never"};
      text = Para(0, "never");
      p.setup.SetMarginLeft(10500);
      p.setup.SetMarginRight(10500);
    }
    TKDXoggetto* page = AddPage(doc, text);
    TKDXpageP job;
    const PrintOutcome out = job.Riempi(page, &p.setup);
    if (sheets == 0) {
      QVERIFY(!out.printed);
      QVERIFY(QString::fromStdString(out.message).contains(message));
      QVERIFY(!QFile::exists(p.pdf) || QFileInfo(p.pdf).size() == 0);
      return;
    }
    QVERIFY(out.printed);
    if (message.isEmpty()) QVERIFY2(out.message.empty(), out.message.c_str());
    else QVERIFY2(QString::fromStdString(out.message).contains(message), out.message.c_str());
    const int n = SheetCount(p.pdf);
    QCOMPARE(n, out.sheets);
    if (sheets > 0) QCOMPARE(n, sheets);
    else QVERIFY(n > 1);
    if (kind == "tallLine") return;  // the line's glyph lies below the paper's edge: nothing to read
    // Every word once, in order, over the sheets: a line is printed whole on one sheet only.
    QString all;
    for (int s = 1; s <= n; ++s) {
      const QString t = SheetText(p.pdf, s);
      QVERIFY2(!t.trimmed().isEmpty(), "an empty sheet");
      all += t;
    }
    qsizetype at = 0;
    for (const auto& w : words) {
      const QString word = QString::fromStdString(w);
      QCOMPARE(all.count(word), qsizetype(1));
      const qsizetype found = all.indexOf(word);
      QVERIFY2(found >= at, qPrintable(word));
      at = found;
    }
  }

  // ---------- a whole document ----------

  // Three pages with styles, a picture and a table into one PDF: each page's text in order on the
  // expected sheets, and the picture's pixels where the page puts them.
  void threePageDocumentToPdf() {
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    const int title = AddStyle(doc, "Title", 24, 1, 0, 12);
    const int body = AddStyle(doc, "Body", 12, 0, 0, 6);
    TKDXoggetto* red = AddPicture(doc, Solid(40, 40, QColor(220, 0, 0)));
    std::vector<TKDXoggetto*> pages;
    pages.push_back(AddPage(doc, Para(body, Marker(red) + " Alpha picture caption") + Para(title, "Alpha heading") +
                                     Para(body, "Alpha body text follows the heading.")));
    pages.push_back(AddPage(doc, Para(title, "Bravo heading") + Para(body, "Bravo before the table") + "<Z S0 >" +
                                     AddTable(doc, 2, 2, {"Cell one", "Cell two", "Cell three", "Cell four"}) +
                                     Para(body, "Bravo after the table")));
    std::string charlie = Para(title, "Charlie heading");
    for (int i = 0; i < 50; ++i) charlie += Para(body, Numbered("Charlie line ", i));
    pages.push_back(AddPage(doc, charlie));
    const size_t pagesBefore = doc.ObjectCount(testoHtml);

    TKDXpageP job;
    const PrintOutcome out = job.RiempiAll(pages, &p.setup);
    QVERIFY(out.printed);
    QCOMPARE(size_t(doc.ObjectCount(testoHtml)), pagesBefore);
    QCOMPARE(SheetCount(p.pdf), 4);
    auto inOrder = [](const QString& t, const QStringList& parts) {
      qsizetype at = 0;
      for (const QString& s : parts) {
        const qsizetype f = t.indexOf(s, at);
        if (f < 0) return false;
        at = f + s.size();
      }
      return true;
    };
    QVERIFY(inOrder(SheetText(p.pdf, 1), {"Alpha picture caption", "Alpha heading", "Alpha body text"}));
    const QString bravo = SheetText(p.pdf, 2);
    QVERIFY(inOrder(bravo, {"Bravo heading", "Bravo before", "Cell one", "Cell two", "Cell three", "Cell four",
                            "Bravo after"}));
    QVERIFY(!bravo.contains("Alpha") && !bravo.contains("Charlie"));
    const QString c1 = SheetText(p.pdf, 3), c2 = SheetText(p.pdf, 4);
    QVERIFY(inOrder(c1, {"Charlie heading", "Charlie line 000"}));
    QVERIFY(c2.contains("Charlie line 049"));
    QVERIFY(!c1.contains("Charlie line 049") && !c2.contains("Charlie line 000"));

    // The picture: 40 picture pixels at 0.25 mm are 10 mm, at the margins' corner (25 mm, 25 mm).
    const QImage sheet = Render(p.pdf, 1, 72, dir.path());
    QVERIFY(!sheet.isNull());
    const QRect r = Where(sheet, QColor(220, 0, 0));
    const double mm = 72 / 25.4;
    QVERIFY2(std::abs(r.left() - 25 * mm) <= 2 && std::abs(r.top() - 25 * mm) <= 2, qPrintable(QString("%1,%2").arg(r.left()).arg(r.top())));
    QVERIFY2(std::abs(r.width() - 10 * mm) <= 2 && std::abs(r.height() - 10 * mm) <= 2, qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
  }

  // ---------- refused and guarded ----------

  // Printed letters stand where the font's own shaping puts them: the letter after a kerned pair ("Ve")
  // is pulled towards the one before it, and the letters after it follow at their advances.
  void kernedGlyphPositions() {
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    const int big = AddStyle(doc, "Big", 48, 0, 0, 0);
    const QString word = "Vellumark";
    TKDXoggetto* page = AddPage(doc, Para(big, word.toStdString()));
    TKDXpageP job;
    QVERIFY(job.Riempi(page, &p.setup).printed);
    const std::vector<double> printed = PrintedGlyphXs(p.pdf);
    QCOMPARE(printed.size(), size_t(word.size()));

    TMyFont font;
    font.Name = "Times New Roman";
    font.Size = 48;
    QTextLayout layout(word, PrinterTextMeasurer(300).PaintFont(font));
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), qsizetype(1));
    const QList<QPointF> shaped = runs.front().positions();
    QCOMPARE(shaped.size(), qsizetype(word.size()));
    // The font kerns "Ve": the "e" stands nearer than the "V"'s advance.
    const double advanceV = QFontMetricsF(PrinterTextMeasurer(300).PaintFont(font)).horizontalAdvance('V');
    QVERIFY2(advanceV - (shaped[1].x() - shaped[0].x()) > 5, "the font has no kerning for \"Ve\"");
    // Each step between neighbours as shaped, within the rounding of whole printer pixels.
    for (qsizetype i = 1; i < shaped.size(); ++i) {
      const double want = shaped[i].x() - shaped[i - 1].x(), got = printed[size_t(i)] - printed[size_t(i - 1)];
      QVERIFY2(std::abs(want - got) <= 1.5, qPrintable(QString("%1 after %2: %3, shaped %4").arg(word[i]).arg(word[i - 1]).arg(got).arg(want)));
    }
  }

  // A picture whose shown size was never set (-1) prints at its natural size: 40 pixels are 10 mm.
  void pictureWithUnsetShownSizePrints() {
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    TKDXoggetto* placed = AddPicture(doc, Solid(40, 40, QColor(220, 0, 0)));
    placed->Record().SetI16(19, -1);
    placed->Record().SetI16(21, -1);
    TKDXoggetto* page = AddPage(doc, Para(0, Marker(placed) + " caption"));
    TKDXpageP job;
    QVERIFY(job.Riempi(page, &p.setup).printed);
    const QRect r = Where(Render(p.pdf, 1, 72, dir.path()), QColor(220, 0, 0));
    const double mm = 72 / 25.4;
    QVERIFY2(std::abs(r.width() - 10 * mm) <= 2 && std::abs(r.height() - 10 * mm) <= 2, qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
  }

  // A table's own background picture is tiled over the table when table backgrounds are printed, and
  // left out when they are not.
  void tableBackgroundPicturePrints_data() {
    QTest::addColumn<bool>("tableBackgrounds");
    QTest::newRow("table backgrounds") << true;
    QTest::newRow("none") << false;
  }
  void tableBackgroundPicturePrints() {
    QFETCH(bool, tableBackgrounds);
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    TKDXoggetto* blue = kdxtest::NewObject(doc, immagine);
    blue->SetFirstStreamText(PngOf(Solid(8, 8, QColor(0, 0, 220))));
    blue->Register(-1);
    const std::string table = AddTable(doc, 1, 2, {"Left", "Right"});
    doc.GetObject(tabellaHtml, 0)->Record().SetI32(207, 0x3000000 + blue->Index());
    TKDXoggetto* page = AddPage(doc, Para(0, "Above") + "<Z S0 >" + table + Para(0, "Below"));
    TKDXpageP job;
    job.PrintTableBackgrounds = tableBackgrounds;
    QVERIFY(job.Riempi(page, &p.setup).printed);
    const QImage sheet = Render(p.pdf, 1, 72, dir.path());
    const QRect r = Where(sheet, QColor(0, 0, 220));
    if (!tableBackgrounds) {
      QVERIFY(r.isEmpty());
      return;
    }
    const double mm = 72 / 25.4;
    const QString where = QString("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    // Most of the line between the margins, below the first line, as high as a line of cells.
    QVERIFY2(r.left() >= 25 * mm - 2 && sheet.width() - 1 - r.right() >= 25 * mm - 2 && r.width() > 140 * mm, qPrintable(where));
    QVERIFY2(r.top() > 25 * mm + 5 && r.height() > 10 && r.bottom() < 25 * mm + 60, qPrintable(where));
  }

  // Sixteen tables, each in the cell of the one before, print with a few layouts a cell (laying each
  // nested table out again at every width its container tried cost a power of the depth), and the
  // innermost text and the text after the tables are on the sheet.
  void nestedTablesPrintInTimeLinearInTheirCells_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fixedWidth");
    QTest::newRow("share column") << 0 << 100 << 0;
    QTest::newRow("fit to content") << 2 << 0 << 0;
    QTest::newRow("fixed column") << 1 << 300 << 0;
    QTest::newRow("fixed-width tables") << 2 << 0 << 400;
  }
  void nestedTablesPrintInTimeLinearInTheirCells() {
    QFETCH(int, mode);
    QFETCH(int, size);
    QFETCH(int, fixedWidth);
    constexpr int depth = 16;
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    const std::string tables = kdxtest::NestedTablesMarkup(doc, depth, uint8_t(mode), int16_t(size), int16_t(fixedWidth));
    TKDXoggetto* page = AddPage(doc, Para(0, "Before the tables") + tables);
    const int64_t before = PrintedCellLayoutCount();
    TKDXpageP job;
    QVERIFY(job.Riempi(page, &p.setup).printed);
    const int64_t layouts = PrintedCellLayoutCount() - before;
    QVERIFY2(layouts <= 6 * depth, qPrintable(QString("%1 cell layouts for %2 cells").arg(layouts).arg(depth)));
    const QString text = SheetText(p.pdf, 1);
    QVERIFY2(text.contains("Before the tables") && text.contains("deep") && text.contains("After the tables"),
             qPrintable(text));
  }

  void protectedPageIsReportedNotPrinted() {
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    TKDXoggetto* page = AddPage(doc, "");
    page->SetFirstStreamText(std::string("\x13\x57\x9b\xdf protected bytes", 20));
    page->Record().SetU8(194, 4);  // password 4, which the list does not hold
    TKDXpageP job;
    const PrintOutcome out = job.Riempi(page, &p.setup);
    QVERIFY(!out.printed);
    QCOMPARE(out.message, "The page \"" + page->GetName() + "\" (number " + std::to_string(page->Index()) +
                              ") was not printed: its password was not given or did not open it.");
    QVERIFY(!QFile::exists(p.pdf));
    // Printing several pages, two of them on a password not given: the others print, and the message
    // names every page left out.
    TKDXoggetto* plain = AddPage(doc, Para(0, "Plain words"));
    TKDXoggetto* second = AddPage(doc, "");
    second->SetFirstStreamText(std::string("\x13\x57\x9b\xdf more protected", 19));
    second->Record().SetU8(194, 4);
    TKDXpageP all;
    const PrintOutcome several = all.RiempiAll({page, plain, second}, &p.setup);
    QVERIFY(several.printed);
    const auto leftOut = [](const TKDXoggetto* o) {
      return "The page \"" + o->GetName() + "\" (number " + std::to_string(o->Index()) +
             ") was not printed: its password was not given or did not open it.";
    };
    QCOMPARE(several.message, leftOut(page) + "\r" + leftOut(second));
    QVERIFY(SheetText(p.pdf, 1).contains("Plain words"));
  }

  // The outside picture a placed picture names prints only from a regular readable file.
  void externalPictureOnlyFromARegularFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("printed");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("fifo") << "fifo" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a file outside the work folder") << "elsewhere" << false;
  }
  void externalPictureOnlyFromARegularFile() {
    QFETCH(QString, what);
    QFETCH(bool, printed);
    QTemporaryDir dir;
    PdfSetup p(dir);
    TKDXset doc;
    // The attribute names a bare file of the document's work folder.
    QString path = QString::fromStdString(doc.GetWorkFolder()) + "/outside";
    if (what == "file") {
      path += ".png";
      QVERIFY(Solid(40, 40, QColor(0, 0, 220)).save(path));
    } else if (what == "elsewhere") {
      path = dir.filePath("elsewhere.png");
      QVERIFY(Solid(40, 40, QColor(0, 0, 220)).save(path));
    } else if (what == "folder") {
      QVERIFY(QDir().mkdir(path));
    } else if (what == "fifo") {
      QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    }
    TKDXoggetto* placed = kdxtest::NewObject(doc, immagineNew);
    placed->Record().SetI32(0, -1);
    placed->SetAttribute("externalfile", "C:\\pictures\\" + QFileInfo(path).fileName().toStdString());
    placed->Register(-1);
    TKDXoggetto* page = AddPage(doc, Para(0, Marker(placed) + " caption"));
    TKDXpageP job;
    QVERIFY(job.Riempi(page, &p.setup).printed);
    const QRect r = Where(Render(p.pdf, 1, 72, dir.path()), QColor(0, 0, 220));
    QCOMPARE(!r.isEmpty(), printed);
  }

  // ---------- the style preview ----------

  void stylePreviewShowsTheSampleInTheStyle() {
    ScriptedPrompts prompts;
    TKDXset doc;
    const int big = AddStyle(doc, "Big", 20, 1, 0, 0);
    TKDXstyleView view;
    view.resize(500, 300);
    view.show();
    QCOMPARE(view.MainPageNumber() == 0, false);  // no page until a style is set
    int changes = 0;
    view.OnStyleChange = [&](TKDXstyleView*) { ++changes; };
    view.SetStyle(*doc.GetObject(stileParagrafo, big));
    QCOMPARE(changes, 1);
    QCOMPARE(view.MainPageNumber(), 0);
    TKDXbox* box = view.ActiveBox();
    QVERIFY(box && box->Count() == 3);
    QVERIFY(box->Paragraph(0)->Text().rfind("The quick brown fox", 0) == 0);
    QCOMPARE(box->Paragraph(0)->Format().Size(), 20);
    TKDXoggetto* back = kdxtest::NewObject(doc, stileParagrafo);
    view.GetStyle(*back);
    QCOMPARE(back->GetName(), std::string("Big"));
    delete back;
    view.NewStyle();
    QVERIFY(view.PreviewStyle()->GetName().rfind("New style ", 0) == 0);
    // The user's document is never touched by the preview.
    QCOMPARE(doc.GetObject(stileParagrafo, big)->GetName(), std::string("Big"));
  }

  // ---------- the frame set's print command ----------

  // A link whose onclick holds "print(1)" (in any case) prints the page it is on when it is clicked in
  // reading mode; the owner still learns of the link. A link without it prints nothing.
  void onclickPrintLinkPrintsThePage_data() {
    QTest::addColumn<QString>("onclick");
    QTest::addColumn<bool>("prints");
    QTest::newRow("print(1)") << "javascript:PRINT(1);" << true;
    QTest::newRow("another script") << "alert(1)" << false;
  }
  void onclickPrintLinkPrintsThePage() {
    QFETCH(QString, onclick);
    QFETCH(bool, prints);
    ScriptedPrompts prompts;
    AnsweringPrintDialogs dialogs;
    QTemporaryDir dir;
    dialogs.pdf = dir.filePath("clicked.pdf");
    kdxtest::Book book;
    TKDXoggetto* link = kdxtest::AddObject(book.doc, internetLink);
    link->SetAttribute("onclick", onclick.toStdString());
    book.doc.GetObject(testoHtml, 1)->SetFirstStreamText("<Z S0 >See " + Marker(link) + "there<%> now" + std::string(1, '\0'));
    kdxtest::Viewer v(book.doc);
    TPageSetupDialog setup;
    v.fs.PageSetupDialog = &setup;
    std::vector<TKDXoggetto*> told;
    v.fs.OnDoLink = [&](QObject*, QObject*, TKDXoggetto* l) { told.push_back(l); };
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(0);
    QVERIFY(box);
    QCOMPARE(kdxtest::TextOf(*box), std::string("See there now"));
    QTest::mouseClick(box, Qt::LeftButton, {}, kdxtest::PointOfChar(*box, 5));
    QCoreApplication::processEvents();
    // The owner is told of the link (the page copy's own copy of it).
    QCOMPARE(told.size(), size_t(1));
    QVERIFY(told[0] && told[0]->Kind() == internetLink);
    QCOMPARE(dialogs.printerSetups, prints ? 1 : 0);
    QCOMPARE(QFile::exists(dialogs.pdf), prints);
    if (prints) QVERIFY(SheetText(dialogs.pdf, 1).contains("See there now"));
  }

  void printPagePrintsTheBoxAsItStands() {
    ScriptedPrompts prompts;
    AnsweringPrintDialogs dialogs;
    QTemporaryDir dir;
    kdxtest::Book book;
    kdxtest::Viewer v(book.doc);
    TPageSetupDialog setup;
    v.fs.PageSetupDialog = &setup;
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(1);
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, kdxtest::PointOfChar(*box, 0));
    QTest::keyClicks(box, "Unsaved ");
    const int pages = book.doc.ObjectCount(testoHtml);
    const size_t steps = book.doc.UndoHistory().UndoSteps().size();

    dialogs.accept = false;
    dialogs.pdf = dir.filePath("cancelled.pdf");
    QVERIFY(!v.fs.PrintPage(box));
    QVERIFY(!QFile::exists(dialogs.pdf));

    dialogs.accept = true;
    dialogs.pdf = dir.filePath("page.pdf");
    QVERIFY(v.fs.PrintPage(box));
    QCOMPARE(dialogs.printerSetups, 2);
    QVERIFY(SheetText(dialogs.pdf, 1).contains("Unsaved Main text"));
    // The document has the same pages and undo steps as before; the box keeps its text.
    QCOMPARE(book.doc.ObjectCount(testoHtml), pages);
    QCOMPARE(book.doc.UndoHistory().UndoSteps().size(), steps);
    QCOMPARE(kdxtest::TextOf(*box), std::string("Unsaved Main text"));
  }
};

QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"
