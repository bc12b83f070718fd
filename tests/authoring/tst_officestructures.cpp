// Structures of LibreOffice's documents that word processors write in their own ways, brought in as a
// user brings them (File > Open, File > Import pages...), saved and opened again, then exported through
// the export dialog and read by the real peers (xmllint, LibreOffice, pdftotext): a table nested in a
// cell with a row below it and a paragraph after the table, lines drawn around the cells, text both
// struck through and underlined, and a small table whose columns are narrower than its words. The
// fixtures and the commands that made them are in tests/data/office/README.md.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "authoring/exchange/ExportRun.h"
#include "authoring/exchange/ImportRun.h"
#include "common/OptionStore.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/exchange/TFimp.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/HtmlCheck.h"
#include "support/MainWindowProbes.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

std::string Data(const QString& name) { return std::string(VELLUM_TEST_DATA) + "/office/" + name.toStdString(); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program to its end; its standard output (and error), or false.
bool Run(const QString& program, const QStringList& arguments, QByteArray& out, QByteArray* err = nullptr) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) return false;
  out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return p.exitCode() == 0 || err;
}

// The tables of a web page as a line: "[" and "]" around a table, "/" before a row, "|" before a cell,
// the text in between with its blanks made single.
QString TableShape(const QString& html) {
  QString shape;
  static const QRegularExpression tag("<(/?)(table|tr|td|th)\\b[^>]*>|<[^>]*>", QRegularExpression::CaseInsensitiveOption);
  qsizetype at = 0;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    shape += html.mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    const QString name = m.captured(2).toLower();
    const bool end = !m.captured(1).isEmpty();
    if (name == "table") shape += end ? " ] " : " [ ";
    else if (name == "tr" && !end) shape += " / ";
    else if ((name == "td" || name == "th") && !end) shape += " | ";
    else shape += ' ';
  }
  shape += html.mid(at);
  return shape.replace("&nbsp;", " ").replace(QChar(0xA0), ' ').simplified();
}

}  // namespace

class TstOfficeStructures : public QObject {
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

  // The fixture brought in by File > Open (format < 0) or by File > Import pages... in that format, the
  // document saved as an e-book and opened again.
  std::unique_ptr<TMainForm> BringIn(const QString& file, int format, const QString& folder, ScriptedPrompts& prompts) {
    auto w = OpenWindowOnFile(sample_);
    if (!w) return nullptr;
    InstallExchangeDialogs(w->Services());
    WriteOption("LastDetWordN", "2");  // LibreOffice converts the office formats
    if (format < 0) {
      prompts.QueueFile(true, Data(file));
      w->Action(CommandId::FileOpen)->trigger();
    } else {
      ImportOutcome got;
      WhenShown<TFimp>([&](TFimp& d) {
        d.SelectFormat(static_cast<uint8_t>(format));
        d.AddFile(Data(file));
        got = d.DoImport();
      });
      w->Action(CommandId::Import)->trigger();
      if (!got.ok) {
        qWarning("import failed: %s", got.message.c_str());
        return nullptr;
      }
    }
    const std::string book = QDir(folder).filePath("book.kdx").toStdString();
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileSaveAs)->trigger();
    prompts.QueueFile(true, book);
    w->Action(CommandId::FileOpen)->trigger();
    if (w->State().documentFileName != book) return nullptr;
    return w;
  }

  // Every page exported through the export dialog in the format into folder; the outcome.
  ExportOutcome Export(TMainForm& w, int format, const QString& folder) {
    ExportOutcome got;
    WhenShown<TFexp>([&](TFexp& d) {
      if (format != kExportSite) d.SelectFormat(static_cast<uint8_t>(format));
      if (d.CheckedPages().size() != d.ListedPages().size()) d.ToggleAll();
      d.SetFolder(folder.toStdString());
      if (d.MainFileShown()) d.SetMainFile("book.rtf");
      got = d.DoExport();
    });
    w.Action(format == kExportSite ? CommandId::ExportHtml : CommandId::Export)->trigger();
    return got;
  }

  // The text of the RTF export as LibreOffice lays it out (pdftotext -layout of its PDF).
  QString RtfAsLaidOut(TMainForm& w, const QString& folder) {
    const ExportOutcome rtf = Export(w, kExportRtfOneFile, folder);
    if (!rtf.ok) return "(export failed: " + QString::fromStdString(rtf.message) + ")";
    if (!Office(folder + "/book.rtf", "pdf", folder)) return "(LibreOffice did not convert the RTF)";
    QByteArray text;
    if (!Run("pdftotext", {"-layout", folder + "/book.pdf", "-"}, text)) return "(pdftotext failed)";
    return QString::fromUtf8(text);
  }

 private Q_SLOTS:
  void initTestCase() {
    for (const char* tool : {"soffice", "xmllint", "pdftotext", "python3"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) QFAIL(qPrintable(QString(tool) + " is needed (scripts/setup installs it)"));
    sample_ = StartAuthoringHomeWithSample(home_, "office.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() { WriteOption("LastFile", ""); }

  // A table with a table nested in a cell of its first row, a second row, lines around every cell and a
  // paragraph after it, and a run struck through and underlined: the nested table stays in its cell,
  // every cell's words stay in their table, the paragraph after it stays, the cells keep their lines and
  // the run both lines, in the web site (every page well formed for xmllint, every local link resolved)
  // and in the RTF as LibreOffice lays it out. LibreOffice's own RTF leaves the first row without its
  // end: its last cell then holds what follows the nested table, as LibreOffice itself reads it.
  void nestedTableAndLinesComeIn_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");  // -1: File > Open
    QTest::newRow("LibreOffice RTF, File > Open") << "ledger.rtf" << -1;
    QTest::newRow("LibreOffice RTF, Import pages") << "ledger.rtf" << int(kImportRtfPerFile);
    QTest::newRow("LibreOffice docx, File > Open") << "ledger.docx" << -1;
    QTest::newRow("LibreOffice HTML, Import pages") << "ledger.html" << int(kImportHtml);
  }
  void nestedTableAndLinesComeIn() {
    QFETCH(QString, file);
    QFETCH(int, format);
    QTemporaryDir out;
    ScriptedPrompts prompts;
    auto w = BringIn(file, format, out.path(), prompts);
    QVERIFY(w);

    const QString site = out.filePath("site");
    const ExportOutcome written = Export(*w, kExportSite, site);
    QVERIFY2(written.ok, written.message.c_str());
    QString ledger;
    for (const QString& f : QDir(site).entryList({"*.html", "*.htm"})) {
      QByteArray stdoutText, errors;
      QVERIFY(Run("xmllint", {"--html", "--noout", site + "/" + f}, stdoutText, &errors));
      QVERIFY2(errors.trimmed().isEmpty(), qPrintable(f + ": " + QString::fromUtf8(errors)));
      const QString page = QString::fromLatin1(ReadAll(site + "/" + f));
      if (page.contains("Harbour dues")) ledger = page;
    }
    QVERIFY2(!ledger.isEmpty(), "no page holds the table");
    const QJsonObject parse = htmltest::ParseExport(site);
    QVERIFY(!parse.isEmpty());
    QCOMPARE(parse["dead"].toArray(), QJsonArray());

    const QString shape = TableShape(ledger);
    const auto has = [&](const char* pattern) {
      return QRegularExpression(pattern).match(shape).hasMatch();
    };
    // The nested table in the second cell of the first row, after the cell's own paragraph.
    QVERIFY2(has("\\[ / \\| Harbour dues \\| Hours \\[ / \\| Weekdays \\| 7-19 / \\| Holidays \\| shut \\]"), qPrintable(shape));
    // Both words of the second row in the outer table, the paragraph after the table outside it.
    QVERIFY2(has("shut \\][^\\[\\]]*Crane hire[^\\[\\]]*Berth fees[ |]*\\] End of quay ledger\\."), qPrintable(shape));
    QCOMPARE(ledger.count(QRegularExpression("<TABLE\\b", QRegularExpression::CaseInsensitiveOption)), 2);
    // Lines around the cells: the outer table is written with a border.
    const QRegularExpressionMatch border =
        QRegularExpression("<TABLE\\b[^>]*BORDER=\"(\\d+)\"", QRegularExpression::CaseInsensitiveOption).match(ledger);
    QVERIFY2(border.hasMatch() && border.captured(1).toInt() >= 1, qPrintable(ledger.left(4000)));
    // The run struck through and underlined keeps both lines.
    QVERIFY2(QRegularExpression("text-decoration: *underline line-through;?['\"]>struck and underlined").match(ledger).hasMatch(),
             qPrintable(ledger.mid(ledger.indexOf("struck and") - 400, 500)));

    // The RTF export as LibreOffice lays it out: the nested table's cells side by side, the paragraph
    // after the table.
    const QString laid = RtfAsLaidOut(*w, out.filePath("rtf"));
    for (const char* pattern : {"Weekdays +7-19", "Holidays +shut", "Crane hire", "Berth fees", "\\n *End of quay ledger\\."})
      QVERIFY2(QRegularExpression(pattern).match(laid).hasMatch(), qPrintable(QString(pattern) + " in\n" + laid));
    QCOMPARE(prompts.Records().size(), size_t(format < 0 ? 3 : 2));  // the file questions: open, save, reopen
    w->State().modified = false;
  }

  // A small three-column table whose fixed columns are narrower than its words: the editor widens each
  // column to its widest word, and the RTF export gives LibreOffice those widths, so that no word is
  // broken across lines.
  void smallTableWordsStayWhole_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::newRow("LibreOffice docx, File > Open") << "mix.docx" << -1;
  }
  void smallTableWordsStayWhole() {
    QFETCH(QString, file);
    QFETCH(int, format);
    QTemporaryDir out;
    ScriptedPrompts prompts;
    auto w = BringIn(file, format, out.path(), prompts);
    QVERIFY(w);
    const QString laid = RtfAsLaidOut(*w, out.filePath("rtf"));
    for (const char* word : {"Monday", "Tuesday", "Flower"})
      QVERIFY2(QRegularExpression(QString("\\b%1\\b").arg(word)).match(laid).hasMatch(), qPrintable(QString(word) + " in\n" + laid));
    QCOMPARE(prompts.Records().size(), size_t(format < 0 ? 3 : 2));
    w->State().modified = false;
  }
};

QTEST_MAIN(TstOfficeStructures)
#include "tst_officestructures.moc"
