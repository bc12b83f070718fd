// Pages that LibreOffice and pandoc made, as a user brings them in: opened in the authoring program
// (File > Open), saved as an e-book and opened again, then exported as a web site, as RTF and as text,
// and the exports read by the real peers (xmllint, LibreOffice, pdftotext). The fixtures and the
// commands that made them are in tests/data/office/README.md.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "authoring/TMainForm.h"
#include "authoring/exchange/ExportRun.h"
#include "authoring/exchange/ImportRun.h"
#include "authoring/word/OfficeLink.h"
#include "common/OptionStore.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/HtmlCheck.h"
#include "support/MainWindowProbes.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"

using namespace vellum;

namespace {

std::string Data(const char* name) { return std::string(VELLUM_TEST_DATA) + "/office/" + name; }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program to its end; its standard output and error, or false.
bool Run(const QString& program, const QStringList& arguments, QByteArray& out, QByteArray* err = nullptr) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) return false;
  out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return p.exitCode() == 0 || err;
}

// The live pages of the document in their order.
std::vector<int32_t> LivePages(TKDXset& doc) {
  std::vector<int32_t> pages;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) pages.push_back(i);
  return pages;
}

// What stands before a text on its line of pdftotext's layout, from the occurrence n on.
QString Before(const QString& all, const QString& word, int from = 0) {
  const int at = all.indexOf(word, from);
  if (at < 0) return "(missing)";
  const int lineStart = all.lastIndexOf('\n', at) + 1;
  return all.mid(lineStart, at - lineStart).trimmed();
}

}  // namespace

class TstOfficePages : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

  // LibreOffice converting file into format in folder, with a profile of its own.
  bool Office(const QString& file, const QString& format, const QString& folder) {
    QByteArray out;
    return Run("soffice", {"-env:UserInstallation=file://" + home_.filePath("lo-profile"), "--headless", "--convert-to", format,
                           "--outdir", folder, file},
               out);
  }

 private Q_SLOTS:
  void initTestCase() {
    for (const char* tool : {"soffice", "xmllint", "pdftotext", "python3"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) QFAIL(qPrintable(QString(tool) + " is needed (scripts/setup installs it)"));
    sample_ = StartAuthoringHomeWithSample(home_, "office.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() { WriteOption("LastFile", ""); }

  // A document opened (File > Open), saved as an e-book and opened again; then its pages exported as a
  // site, as RTF and as text. numbered: the file's lists are real lists (pandoc writes RTF lists as
  // text); underline: the file holds an underlined run; title: the title the document carries; lined:
  // its table's cells are drawn with lines.
  void openedSavedReopenedAndExported_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("lists");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("lined");
    QTest::newRow("LibreOffice RTF") << "guide.rtf" << true << true << "Harbour Guide" << true;
    QTest::newRow("LibreOffice docx") << "guide.docx" << true << true << "Harbour Guide" << true;
    QTest::newRow("pandoc docx") << "guide-pandoc.docx" << true << false << "Pandoc Harbour Notes" << false;
    QTest::newRow("pandoc RTF") << "guide-pandoc.rtf" << false << false << "" << false;
  }
  void openedSavedReopenedAndExported() {
    QFETCH(QString, file);
    QFETCH(bool, lists);
    QFETCH(bool, underline);
    QFETCH(QString, title);
    QFETCH(bool, lined);
    QTemporaryDir out;
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    WriteOption("LastDetWordN", "2");  // LibreOffice was found before
    prompts.QueueFile(true, Data(file.toUtf8().constData()));
    w->Action(CommandId::FileOpen)->trigger();
    // The same file imported again (File > Import...) as a page of its own: lists on two pages.
    ImportSettings again;
    again.format = file.endsWith(".rtf") ? kImportRtfPerFile : kImportDocPerFile;
    again.files = {Data(file.toUtf8().constData())};
    const ImportOutcome imported =
        RunImport(w->Document(), again, {}, [](const std::vector<std::string>& files, const std::vector<std::string>& targets,
                                               std::string& message) { return ConvertWithOffice(files, targets, "rtf", message); });
    QVERIFY2(imported.ok, imported.message.c_str());
    const std::string book = out.filePath("book.kdx").toStdString();
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileSaveAs)->trigger();
    QVERIFY2(QFile::exists(QString::fromStdString(book)), "saved");
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileOpen)->trigger();
    QCOMPARE(w->State().documentFileName, book);
    TKDXset& doc = w->Document();
    const std::vector<int32_t> pages = LivePages(doc);
    QVERIFY(!pages.empty());
    // The editor shows the outer list going on after the items inside it, those with a hollow bullet.
    if (lists) {
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      box->grab();  // painted: the numbers are counted as they are drawn
      std::map<std::string, std::pair<int32_t, int>> shown;
      for (const auto& para : box->Paragraphs()) shown[para->Text()] = {para->Number, para->ListLevel};
      QCOMPARE(shown["Third step"], (std::pair<int32_t, int>{3, 0}));
      QCOMPARE(shown["Inner pear"].second, 1);
      QCOMPARE(shown["Nested bullet"].second, 1);
      QCOMPARE(shown["Last bullet"].second, 0);
    }
    // The paragraph that holds a table is no list item; a table LibreOffice drew with lines keeps them.
    int tables = 0;
    for (int32_t p : pages) {
      const std::string markup = TKDXtoHtml::ReadObjectText(*doc.GetObject(testoHtml, p));
      for (size_t at = markup.find("><$"); at != std::string::npos; at = markup.find("><$", at + 1)) {
        TKDXoggetto* o = doc.ObjectByNumber(static_cast<ObjectNumber>(std::stoul(markup.substr(at + 3, 8), nullptr, 16)));
        if (!o || o->Kind() != tabellaHtml) continue;
        ++tables;
        const std::string tag = markup.substr(markup.rfind("<Z", at), at + 1 - markup.rfind("<Z", at));
        QVERIFY2(tag.find(" N6 ") == std::string::npos && tag.find(" N10 ") == std::string::npos, tag.c_str());
        QCOMPARE(o->Record().U8(92) > 0, lined);
      }
    }
    QVERIFY(tables > 0);
    if (!title.isEmpty()) QCOMPARE(QString::fromStdString(doc.GetObject(testoHtml, pages.front())->GetName()), title);

    // The web site: every page well formed for xmllint (not a line from it), every local link to a file of the export.
    TKDXtoHtml html;
    ExportSettings site;
    site.format = kExportSite;
    site.folder = out.filePath("site").toStdString();
    site.pages = pages;
    const ExportOutcome written = RunExport(doc, html, site, {});
    QVERIFY2(written.ok, written.message.c_str());
    const QStringList files = QDir(out.filePath("site")).entryList({"*.html", "*.htm"});
    QVERIFY(!files.isEmpty());
    for (const QString& f : files) {
      QByteArray stdoutText, errors;
      QVERIFY(Run("xmllint", {"--html", "--noout", out.filePath("site/" + f)}, stdoutText, &errors));
      QVERIFY2(errors.trimmed().isEmpty(), qPrintable(f + ": " + QString::fromUtf8(errors)));
    }
    const QJsonObject parse = htmltest::ParseExport(out.filePath("site"));
    QVERIFY(!parse.isEmpty());
    QCOMPARE(parse["dead"].toArray(), QJsonArray());
    QString siteText;
    for (const QString& f : files) siteText += ReadAll(out.filePath("site/" + f));
    QVERIFY(siteText.contains("web link</A>"));
    if (underline) QVERIFY2(siteText.contains("text-decoration:underline;'>underlined"), qPrintable(siteText));

    // RTF, read by LibreOffice: each list numbered from 1 on each page, the outer list going on after the
    // items inside it, a nested bullet hollow, and no format running past its run.
    ExportSettings rtf;
    rtf.format = kExportRtfOneFile;
    rtf.folder = out.filePath("rtf").toStdString();
    rtf.mainFile = "book.rtf";
    rtf.pages = pages;
    const ExportOutcome rtfWritten = RunExport(doc, html, rtf, {});
    QVERIFY2(rtfWritten.ok, rtfWritten.message.c_str());
    const QString rtfFile = out.filePath("rtf/book.rtf");
    QVERIFY(Office(rtfFile, "pdf", out.filePath("rtf")));
    QByteArray pdfText;
    QVERIFY(Run("pdftotext", {"-layout", out.filePath("rtf/book.pdf"), "-"}, pdfText));
    const QString all = QString::fromUtf8(pdfText);
    if (const QByteArray shots = qgetenv("VELLUM_RTF_SHOTS"); !shots.isEmpty()) {
      QByteArray ignored;
      Run("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", out.filePath("rtf/book.pdf"),
                       QString::fromUtf8(shots) + "/" + QString(file).replace('.', '-') + "-rtf"},
          ignored);
    }
    int from = 0;
    for (int copy = 0; copy < 2 && lists; ++copy) {
      QCOMPARE(Before(all, "First step", from), QString("1."));
      QCOMPARE(Before(all, "Second step", from), QString("2."));
      QVERIFY2(!Before(all, "Inner apple", from).isEmpty() && !Before(all, "Inner apple", from).at(0).isDigit(), qPrintable(all));
      QCOMPARE(Before(all, "Third step", from), QString("3."));
      QCOMPARE(Before(all, "Outer bullet", from), QString("•"));
      QCOMPARE(Before(all, "Nested bullet", from), QString("◦"));
      // The items inside a list stand further right than the list's own.
      const auto column = [&](const QString& word) {
        const int at = all.indexOf(word, from);
        return at - all.lastIndexOf('\n', at);
      };
      QVERIFY2(column("Inner apple") > column("Second step") && column("Nested bullet") > column("Outer bullet"), qPrintable(all));
      from = all.indexOf("Third step", from) + 1;
      if (all.indexOf("First step", from) < 0) break;  // one page
    }
    QVERIFY2(all.contains("Lighthouse opening hours"), qPrintable(all));
    QVERIFY2(!all.contains(QRegularExpression("Lighthouse\\s*\\n\\s*opening")), qPrintable(all));  // the table is wide enough
    // LibreOffice's HTML of the RTF: the tags open before "then plain again" are closed before it.
    QVERIFY(Office(rtfFile, "html", out.filePath("rtf")));
    const QString lo = QString::fromUtf8(ReadAll(out.filePath("rtf/book.html")));
    const int plainAt = lo.indexOf(QRegularExpression("then\\s+plain"));
    QVERIFY2(plainAt > 0, qPrintable(lo));
    const QString run = lo.mid(lo.lastIndexOf("<p", plainAt), plainAt - lo.lastIndexOf("<p", plainAt));
    // The underline and colour tags still open there: none but the paragraph's own black.
    QStringList open;
    for (auto m = QRegularExpression("<(/?)(u|font)\\b([^>]*)>").globalMatch(run); m.hasNext();) {
      const QRegularExpressionMatch t = m.next();
      if (t.captured(1).isEmpty()) {
        open << t.captured(2) + t.captured(3);
      } else {
        for (int k = open.size() - 1; k >= 0; --k)
          if (open[k].startsWith(t.captured(2))) {
            open.removeAt(k);
            break;
          }
      }
    }
    for (const QString& tag : open)
      QVERIFY2(tag != "u" && (!tag.contains("color") || tag.contains("#000000")), qPrintable(tag + " in " + run));

    // Text: the numbers as the editor draws them.
    ExportSettings text;
    text.format = kExportText;
    text.folder = out.filePath("text").toStdString();
    text.mainFile = "book.txt";
    text.pages = pages;
    QVERIFY(RunExport(doc, html, text, {}).ok);
    const QString plain = QString::fromLatin1(ReadAll(out.filePath("text/book.txt")));
    if (lists) {
      QVERIFY2(plain.contains("3. Third step"), qPrintable(plain));
      QVERIFY2(!plain.contains("1. Third step"), qPrintable(plain));
    }
    QCOMPARE(prompts.Records().size(), size_t(3));  // the three file questions
    w->State().modified = false;
  }

  // Documents richer in structure (runs that overlap, underline with strike-through, a link changing colour
  // inside, a table nested in a cell, a link and a list in a cell, a small three-column table, restarted,
  // continued and lettered lists), opened (File > Open) and imported again as a page (File > Import
  // pages...), saved and reopened, then exported: every page of the site well formed for xmllint with no
  // line let through and every local link resolved; the RTF read by LibreOffice with the words of each
  // cell in their cell and the list numbers, as LibreOffice's own PDF of the source has them.
  void richerStructuresSurviveTheRoundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<int>("importFormat");
    QTest::addColumn<QString>("source");  // what the fixture was made from, for LibreOffice's own PDF
    QTest::addColumn<bool>("nested");     // the nested table reaches the document (the HTML import)
    QTest::newRow("LibreOffice RTF, its HTML imported") << "mix.rtf" << "mix.html" << int(kImportHtml) << "mix.fodt" << true;
    QTest::newRow("LibreOffice docx") << "mix.docx" << "mix.docx" << int(kImportDocPerFile) << "mix.fodt" << false;
    QTest::newRow("pandoc docx") << "mix-pandoc.docx" << "mix-pandoc.docx" << int(kImportDocPerFile) << "mix-pandoc.docx" << false;
    QTest::newRow("pandoc RTF") << "mix-pandoc.rtf" << "mix-pandoc.rtf" << int(kImportRtfPerFile) << "mix-pandoc.docx" << false;
  }
  void richerStructuresSurviveTheRoundTrip() {
    QFETCH(QString, file);
    QFETCH(QString, imported);
    QFETCH(int, importFormat);
    QFETCH(QString, source);
    QFETCH(bool, nested);
    QTemporaryDir out;
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    WriteOption("LastDetWordN", "2");
    prompts.QueueFile(true, Data(file.toUtf8().constData()));
    w->Action(CommandId::FileOpen)->trigger();
    ImportSettings again;
    again.format = importFormat;
    again.files = {Data(imported.toUtf8().constData())};
    const ImportOutcome done =
        RunImport(w->Document(), again, {}, [](const std::vector<std::string>& files, const std::vector<std::string>& targets,
                                               std::string& message) { return ConvertWithOffice(files, targets, "rtf", message); });
    QVERIFY2(done.ok, done.message.c_str());
    const std::string book = out.filePath("book.kdx").toStdString();
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileSaveAs)->trigger();
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileOpen)->trigger();
    QCOMPARE(w->State().documentFileName, book);
    TKDXset& doc = w->Document();
    const std::vector<int32_t> pages = LivePages(doc);
    QVERIFY(pages.size() >= 2);

    TKDXtoHtml html;
    ExportSettings site;
    site.format = kExportSite;
    site.folder = out.filePath("site").toStdString();
    site.pages = pages;
    const ExportOutcome written = RunExport(doc, html, site, {});
    QVERIFY2(written.ok, written.message.c_str());
    const QStringList files = QDir(out.filePath("site")).entryList({"*.html", "*.htm"});
    QVERIFY(files.size() >= 2);
    QString siteText;
    for (const QString& f : files) {
      QByteArray stdoutText, errors;
      QVERIFY(Run("xmllint", {"--html", "--noout", out.filePath("site/" + f)}, stdoutText, &errors));
      QVERIFY2(errors.trimmed().isEmpty(), qPrintable(f + ": " + QString::fromUtf8(errors)));
      siteText += ReadAll(out.filePath("site/" + f));
    }
    const QJsonObject parse = htmltest::ParseExport(out.filePath("site"));
    QVERIFY(!parse.isEmpty());
    QCOMPARE(parse["dead"].toArray(), QJsonArray());
    for (const char* words : {"bold italic", "italic tail", "struck under", "Mon-Fri", "10-14", "Tuesday", "Flower", "Cell bullet two"})
      QVERIFY2(siteText.contains(words), words);

    ExportSettings rtf;
    rtf.format = kExportRtfOneFile;
    rtf.folder = out.filePath("rtf").toStdString();
    rtf.mainFile = "book.rtf";
    rtf.pages = pages;
    QVERIFY(RunExport(doc, html, rtf, {}).ok);
    QVERIFY(Office(out.filePath("rtf/book.rtf"), "pdf", out.filePath("rtf")));
    QByteArray pdfText;
    QVERIFY(Run("pdftotext", {"-layout", out.filePath("rtf/book.pdf"), "-"}, pdfText));
    const QString all = QString::fromUtf8(pdfText);
    // LibreOffice's own PDF of the source, for the same words in the same cells.
    QVERIFY(Office(QString::fromStdString(Data(source.toUtf8().constData())), "pdf", out.filePath("source")));
    QByteArray sourceText;
    QVERIFY(Run("pdftotext", {"-layout", out.filePath("source/" + QFileInfo(source).completeBaseName() + ".pdf"), "-"}, sourceText));
    const QString original = QString::fromUtf8(sourceText);
    if (const QByteArray shots = qgetenv("VELLUM_RTF_SHOTS"); !shots.isEmpty()) {
      QFile dump(QString::fromUtf8(shots) + "/" + QString(file).replace('.', '-') + "-rtf.txt");
      if (dump.open(QIODevice::WriteOnly)) dump.write(pdfText + "\n----\n" + sourceText);
    }
    for (const char* cellWords : {"Mon-Fri", "9-17", "Sat", "10-14", "Cell bullet one", "harbour office"}) {
      QVERIFY2(original.contains(cellWords), qPrintable(original));
      QVERIFY2(all.contains(cellWords), qPrintable(QString(cellWords) + " in\n" + all));
    }
    // The small table's cells apart; the nested table's too, where it came in nested.
    for (const char* run : {"MondayTuesday", "TuesdayFlower"}) QVERIFY2(!all.contains(run), qPrintable(QString(run) + " in\n" + all));
    QVERIFY2(QRegularExpression("Mon-Fri +9-17").match(original).hasMatch(), qPrintable(original));
    if (nested) {
      QVERIFY2(QRegularExpression("Mon-Fri +9-17").match(all).hasMatch(), qPrintable(all));
      QVERIFY2(QRegularExpression("Sat +10-14").match(all).hasMatch(), qPrintable(all));
    }
    // The list numbers and letters LibreOffice shows, page by page: the file opened, then the one imported,
    // each against LibreOffice's own PDF of that file (lists begun again, going on after a paragraph, and
    // lettered items standing further right than the items around them, whose count goes on after them).
    QVERIFY(Office(QString::fromStdString(Data(imported.toUtf8().constData())), "pdf", out.filePath("imported")));
    QByteArray importedText;
    QVERIFY(Run("pdftotext", {"-layout", out.filePath("imported/" + QFileInfo(imported).completeBaseName() + ".pdf"), "-"}, importedText));
    const QString importedOriginal = QString::fromUtf8(importedText);
    const QStringList items = {"Ebb one",   "Ebb two",    "Flood one",  "Flood two", "Flood three", "Flood four",
                               "Tide high", "Tide falls", "Spring low", "Neap low",  "Tide table"};
    int from = 0;
    for (const QString* shown : {&original, &importedOriginal}) {
      const int begin = all.indexOf("Ebb one", from);
      QVERIFY2(begin >= 0, qPrintable(all));
      for (const QString& item : items) {
        if (!shown->contains(item)) continue;
        QCOMPARE(Before(all, item, begin) + " " + item, Before(*shown, item) + " " + item);
      }
      // Where the line of an item begins: its number or letter.
      const auto indent = [&](const QString& word) {
        const int at = all.indexOf(word, begin);
        const int line = all.lastIndexOf('\n', at) + 1;
        int k = line;
        while (k < at && all.at(k) == ' ') ++k;
        return k - line;
      };
      QVERIFY2(indent("Spring low") > indent("Tide falls") && indent("Neap low") > indent("Tide table"), qPrintable(all));
      from = all.indexOf("Tide table", begin) + 1;
    }
    QCOMPARE(prompts.Records().size(), size_t(3));  // the three file questions
    w->State().modified = false;
  }
};

QTEST_MAIN(TstOfficePages)
#include "tst_officepages.moc"
