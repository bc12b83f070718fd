// DOC through LibreOffice: the probe with a stand-in "soffice" that converts, hangs or fails, the stored
// result, the conversions' argument lists, private folders and distinct names; then the real LibreOffice
// writing a DOC through File > Export... and the import dialog reading it back with its table.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <zlib.h>

#include "authoring/commands/DialogServices.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "authoring/CommandTable.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/ExchangeCommands.h"
#include "authoring/word/OfficeLink.h"
#include "common/OptionStore.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/exchange/TFimp.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

// A stand-in office program: logs its arguments; by FAKE_OFFICE_MODE converts (writing the input after a
// first line naming the format), hangs or fails.
const char* kFakeOffice = R"SH(#!/bin/sh
printf '%s\n' "$*" >> "$FAKE_OFFICE_LOG"
case "$FAKE_OFFICE_MODE" in
  hang) exec sleep 30 ;;
  spawn) sleep 300 & echo $! > "$FAKE_OFFICE_CHILD"; sleep 300; exit 0 ;;
  fail) exit 1 ;;
  limits) ulimit -v > "$FAKE_OFFICE_LIMITS" ;;
  asis) plain=1 ;;
esac
fmt=""; out=""; files=""
while [ $# -gt 0 ]; do
  case "$1" in
    --convert-to) fmt="$2"; shift ;;
    --outdir) out="$2"; shift ;;
    -*) ;;
    *) files="$files
$1" ;;
  esac
  shift
done
mkdir -p "$out"
# Every file named is converted, as the office program does.
printf '%s\n' "$files" | while IFS= read -r f; do
  [ -n "$f" ] || continue
  base=$(basename "$f"); base="${base%.*}"
  if [ -n "$plain" ]; then cat "$f" > "$out/$base.$fmt"; else { echo "converted to $fmt"; cat "$f"; } > "$out/$base.$fmt"; fi
done
)SH";

struct FakeWindow : WindowServices {
  void SetCaption(const std::string&) override {}
  void RecentFilesChanged() override {}
  void DocumentReplaced() override {}
  void ShowSaveErrors(const std::vector<std::string>&) override {}
  void OpenWithDesktop(const std::string&) override {}
  void RestartSaveTimer() override {}
  void CloseWindow() override {}
};

// A ZIP package (an .odt or a .docx) whose one part is made of a repeated piece, deflated as it is
// written: a few megabytes on the disk that unpack to unpacked bytes.
void WriteZipBomb(const std::string& path, const std::string& part, const std::string& piece, int64_t unpacked) {
  std::string data;
  z_stream z {};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += piece;
  chunk.resize(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  std::vector<unsigned char> out(1 << 20);
  for (int64_t done = 0; done < unpacked;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(chunk.size(), unpacked - done));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
    z.next_in = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_in = static_cast<uInt>(n);
    done += static_cast<int64_t>(n);
    const int flush = done == unpacked ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const auto put = [](std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto header = [&](bool central) {
    std::string h;
    put(h, central ? 0x02014B50u : 0x04034B50u, 4);
    if (central) put(h, 20, 2);
    put(h, 20, 2);
    put(h, 0, 2);
    put(h, 8, 2);
    put(h, 0, 4);
    put(h, crc, 4);
    put(h, data.size(), 4);
    put(h, static_cast<uint64_t>(unpacked), 4);
    put(h, part.size(), 2);
    put(h, 0, 2);
    if (central) {
      put(h, 0, 2);
      put(h, 0, 2);
      put(h, 0, 2);
      put(h, 0, 4);
      put(h, 0, 4);  // its local header at the start
    }
    return h + part;
  };
  const std::string local = header(false), central = header(true);
  std::string end;
  put(end, 0x06054B50u, 4);
  put(end, 0, 4);
  put(end, 1, 2);
  put(end, 1, 2);
  put(end, central.size(), 4);
  put(end, local.size() + data.size(), 4);
  put(end, 0, 2);
  std::ofstream(path, std::ios::binary) << local << data << central << end;
}

// The peak resident memory of this process, in MB.
long PeakMegabytes() {
  rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

class TstOfficeLink : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  QByteArray realPath_;
  QString log_;

  void UseFake(const char* mode) {
    qputenv("FAKE_OFFICE_MODE", mode);
    qputenv("PATH", QFile::encodeName(home_.filePath("fakebin")) + ":" + realPath_);
  }
  QStringList Calls() {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!book_.empty());
    realPath_ = qgetenv("PATH");
    std::filesystem::create_directories(home_.filePath("fakebin").toStdString());
    const std::string fake = home_.filePath("fakebin/soffice").toStdString();
    std::ofstream(fake) << kFakeOffice;
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    log_ = home_.filePath("office.log");
    qputenv("FAKE_OFFICE_LOG", QFile::encodeName(log_));
  }
  void init() {
    QFile::remove(log_);
    ForgetOfficeProbe();
  }
  void cleanupTestCase() { qputenv("PATH", realPath_); }

  // The probe finds a converting office program, and not one that fails; the result is stored and read
  // back without a second probe; a hanging one is stopped at the time-out while the events go on.
  void probeWithAStandIn() {
    UseFake("ok");
    QCOMPARE(ProbeOffice(20000), kOfficePresent);
    const QStringList calls = Calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY2(calls[0].contains("--headless") && calls[0].contains("--convert-to rtf"), qPrintable(calls[0]));
    // Its profile and files are in the program's private temporary folder.
    QVERIFY2(calls[0].contains("-env:UserInstallation=file://" + QString::fromStdString(PrivateTempFolder())),
             qPrintable(calls[0]));

    QVERIFY(DetectOffice(false, 20000));
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));
    QVERIFY(DetectOffice(false, 20000));
    QCOMPARE(Calls().size(), 2);  // the stored answer: no third run

    UseFake("fail");
    ForgetOfficeProbe();
    QVERIFY(!DetectOffice(false, 20000));
    QCOMPARE(ReadOption("LastDetWordN"), std::string("0"));
    QVERIFY(!DetectOffice(false, 20000));
    QCOMPARE(Calls().size(), 3);

    UseFake("hang");
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ProbeOffice(1500), kOfficeAbsent);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));  // the window's events went on meanwhile

    // No office program at all.
    qputenv("PATH", home_.filePath("nobin").toUtf8());
    QCOMPARE(ProbeOffice(1500), kOfficeAbsent);
    qputenv("PATH", realPath_);
  }

  // An import whose conversion outlasts its time: the office program and every process it started are
  // ended (the stand-in's launcher starts a converting child, as the real one does), and the import
  // says the conversion took too long, not that LibreOffice is missing; the probe's answer stays.
  void conversionPastItsTimeEndsEveryProcessItStarted() {
    UseFake("spawn");
    const QString childFile = home_.filePath("office-child.pid");
    QFile::remove(childFile);
    qputenv("FAKE_OFFICE_CHILD", QFile::encodeName(childFile));
    WriteOption("LastDetWordN", std::to_string(kOfficePresent));
    const std::string doc = home_.filePath("Slow.doc").toStdString();
    std::ofstream(doc) << "a word-processor file";
    TKDXset into;
    into.NewDocument();
    ImportDialogValues values;
    values.docAvailable = true;
    values.docToRtf = [](const std::vector<std::string>& files, const std::vector<std::string>& targets, std::string& m) {
      return ConvertWithOffice(files, targets, "rtf", m, 1500);
    };
    ScriptedPrompts prompts;
    TFimp imp(into, values);
    imp.AddFile(doc);
    QCOMPARE(int(imp.ImportFormat()), int(kImportDocPages));
    QElapsedTimer clock;
    clock.start();
    const ImportOutcome in = imp.DoImport();
    QVERIFY(!in.ok);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{in.message});  // the user is told
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(in.message.find("took too long") != std::string::npos, in.message.c_str());
    QVERIFY2(in.message.find("not installed") == std::string::npos, in.message.c_str());
    QCOMPARE(ReadOption("LastDetWordN"), std::to_string(kOfficePresent));
    // The child the launcher started is gone too (a process left to no parent may stay a zombie a moment).
    QFile pidFile(childFile);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromUtf8(pidFile.readAll()).trimmed();
    QVERIFY(!pid.isEmpty());
    const auto running = [&] {
      QFile stat("/proc/" + pid + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) return false;
      const QString fields = QString::fromUtf8(stat.readAll());
      return !fields.section(") ", 1).startsWith('Z');
    };
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    qunsetenv("FAKE_OFFICE_CHILD");
  }

  // Packages that unpack to far more than a document holds (an .odt whose content.xml unpacks to 1 GB of
  // paragraphs, a .docx of one 512 MB run: the office program took 9,967 and 3,130 MB on them), imported
  // through the import dialog as "DOC (Word): more pages": refused before the office program starts,
  // with a message naming the file and its sizes; a small package still converts; and the office program
  // always runs with an address-space bound, which it reports itself.
  void packagesBeyondTheBoundAreNotConverted_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<qint64>("unpacked");
    QTest::addColumn<bool>("converted");
    QTest::newRow("odt bomb") << "Bomb.odt" << "content.xml" << "<text:p>aaaaaaaaaaaa</text:p>" << (qint64(1) << 30) << false;
    QTest::newRow("docx bomb") << "Run.docx" << "word/document.xml" << "a" << (qint64(512) << 20) << false;
    QTest::newRow("small odt") << "Small.odt" << "content.xml" << "<text:p>a</text:p>" << (qint64(1) << 20) << true;
  }
  void packagesBeyondTheBoundAreNotConverted() {
    QFETCH(QString, name);
    QFETCH(QString, part);
    QFETCH(QString, piece);
    QFETCH(qint64, unpacked);
    QFETCH(bool, converted);
    UseFake("limits");
    const QString limits = home_.filePath("office-limits");
    QFile::remove(limits);
    qputenv("FAKE_OFFICE_LIMITS", QFile::encodeName(limits));
    WriteOption("LastDetWordN", std::to_string(kOfficePresent));
    const std::string file = home_.filePath(name).toStdString();
    WriteZipBomb(file, part.toStdString(), piece.toStdString(), unpacked);
    const long before = PeakMegabytes();
    TKDXset into;
    into.NewDocument();
    ImportDialogValues values;
    values.docAvailable = true;
    values.docToRtf = [](const std::vector<std::string>& files, const std::vector<std::string>& targets, std::string& m) {
      return ConvertWithOffice(files, targets, "rtf", m, 20000);
    };
    ScriptedPrompts prompts;
    TFimp imp(into, values);
    imp.AddFile(file);
    QCOMPARE(int(imp.ImportFormat()), int(kImportDocPages));
    const ImportOutcome in = imp.DoImport();
    qInfo("%s: %lld bytes on the disk, program peak %ld MB (was %ld MB before the import)", qPrintable(name),
          static_cast<long long>(std::filesystem::file_size(file)), PeakMegabytes(), before);
    if (converted) {
      // Given to the office program (the stand-in's output is no real RTF: what the import makes of
      // it is not this test's matter).
      QVERIFY2(in.message.find("was not converted") == std::string::npos, in.message.c_str());
      QCOMPARE(Calls().size(), 1);
      (void)prompts.Texts();
      QFile bound(limits);
      QVERIFY(bound.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(bound.readAll()).trimmed(), QString::number(kOfficeMemoryLimit / 1024));
    } else {
      QVERIFY(!in.ok);
      QCOMPARE(Calls().size(), 0);  // the office program never started
      QCOMPARE(prompts.Texts(), std::vector<std::string>{in.message});
      const std::string expected = name.toStdString() + " was not converted: its " +
                                   std::to_string((std::filesystem::file_size(file) + (1 << 20) - 1) >> 20) +
                                   " MB unpack to " + std::to_string(unpacked >> 20) + " MB, more than the 256 MB";
      QVERIFY2(in.message.find(expected) != std::string::npos, in.message.c_str());
      QVERIFY2(in.message.find("(" + file + ")") != std::string::npos, in.message.c_str());
      QVERIFY2(in.message.find("not installed") == std::string::npos, in.message.c_str());
      QCOMPARE(ReadOption("LastDetWordN"), std::to_string(kOfficePresent));
    }
    std::filesystem::remove(file);
    qunsetenv("FAKE_OFFICE_LIMITS");
  }

  // What the import of a converted DOC finds wrong (here a picture cut short) is told of the author's
  // file, not of the converted copy in the program's temporary folder (".../rtftmpI/Pictures.rtf").
  void importProblemsNameTheAuthorsFile() {
    UseFake("asis");
    WriteOption("LastDetWordN", std::to_string(kOfficePresent));
    const std::string doc = home_.filePath("Pictures.doc").toStdString();
    std::ofstream(doc) << "{\\rtf1\\ansi Before {\\pict\\pngblip\\picw10\\pich10\\bin400 abc}}";
    TKDXset into;
    into.NewDocument();
    ImportDialogValues values;
    values.docAvailable = true;
    values.docToRtf = [](const std::vector<std::string>& files, const std::vector<std::string>& targets, std::string& m) {
      return ConvertWithOffice(files, targets, "rtf", m, 20000);
    };
    ScriptedPrompts prompts;
    TFimp imp(into, values);
    imp.AddFile(doc);
    const ImportOutcome in = imp.DoImport();
    (void)prompts.Texts();
    QVERIFY(!in.problems.empty());
    for (const std::string& p : in.problems) {
      QVERIFY2(p.rfind(doc + ": ", 0) == 0 || p.rfind("Pictures.doc: ", 0) == 0, p.c_str());
      QVERIFY2(p.find("rtftmp") == std::string::npos, p.c_str());
    }
  }

  // Two DOC files of one name convert into distinct files; a failure says so and forgets the probe.
  void conversionsKeepNamesApart() {
    UseFake("ok");
    const std::string a = home_.filePath("a/Report.doc").toStdString(), b = home_.filePath("b/Report.doc").toStdString();
    std::filesystem::create_directories(home_.filePath("a").toStdString());
    std::filesystem::create_directories(home_.filePath("b").toStdString());
    std::ofstream(a) << "first";
    std::ofstream(b) << "second";
    const std::vector<std::string> targets = TemporaryRtfNames(home_.filePath("tmp").toStdString(), {a, b});
    std::filesystem::create_directories(home_.filePath("tmp").toStdString());
    std::string message;
    QVERIFY2(ConvertWithOffice({a, b}, targets, "rtf", message), message.c_str());
    QVERIFY(targets[0] != targets[1]);
    QCOMPARE(ReadAll(targets[0]), std::string("converted to rtf\nfirst"));
    QCOMPARE(ReadAll(targets[1]), std::string("converted to rtf\nsecond"));

    WriteOption("LastDetWordN", "2");
    UseFake("fail");
    QVERIFY(!ConvertWithOffice({a}, {home_.filePath("tmp/x.rtf").toStdString()}, "rtf", message));
    // It is installed and ran: the message names the author's file and how the run ended.
    QCOMPARE(message, "Report.doc could not be converted: LibreOffice ended with code 1 (it may run with at most 3072 MB "
                      "of memory; a file that needs more cannot be converted). (" + a + ")");
    QCOMPARE(ReadOption("LastDetWordN"), std::string("-10"));
    QVERIFY(!std::filesystem::exists(home_.filePath("tmp/x.rtf").toStdString()));
  }

  // The real LibreOffice: found by the probe; File > Export... writes a DOC that it reads, and the
  // import dialog brings the DOC back as pages with the table.
  void realOfficeWritesAndReadsDoc() {
    qputenv("PATH", realPath_);
    if (OfficeProgram().empty()) QSKIP("LibreOffice is not installed");
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book_));
    WindowState state;
    state.documentFileName = book_;
    RecentFiles recent;
    FakeWindow window;
    for (const char* f : {"/prog/es_kdx", "/prog/HypTemplates", "/prog/Templates", "/user"})
      std::filesystem::create_directories(home_.path().toStdString() + f);
    const ProgramFolders folders =
        ProgramFolders::For(home_.path().toStdString() + "/prog", home_.path().toStdString() + "/user");
    CommandContext c{doc, state, recent, Prompts(), window, folders};
    DialogServices services;
    InstallExchangeDialogs(services);
    c.services = &services;

    ExportOutcome got;
    bool listed = false;
    WhenShown<TFexp>([&](TFexp& d) {
      listed = d.SelectFormat(kExportDocOneFile);
      d.SetFolder(home_.filePath("doc").toStdString());
      got = d.DoExport();
    });
    QVERIFY(ExportDocument(c, home_.filePath("sample.doc").toStdString()));
    QVERIFY(listed);
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));
    QVERIFY2(got.ok, got.message.c_str());
    const QString docFile = home_.filePath("doc/sample.doc");
    QVERIFY(QFile::exists(docFile));
    QProcess soffice;
    soffice.start("soffice", {"-env:UserInstallation=file://" + home_.filePath("lo"), "--headless", "--convert-to",
                              "txt:Text (encoded):UTF8", "--outdir", home_.filePath("doc-back"), docFile});
    QVERIFY(soffice.waitForFinished(120000));
    QFile text(home_.filePath("doc-back/sample.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString back = QString::fromUtf8(text.readAll());
    QVERIFY2(back.contains("This ebook was written with Vellumark."), qPrintable(back));
    QVERIFY2(back.contains("stored inside the ebook"), qPrintable(back));  // a cell of the table

    // A DOC that LibreOffice made from a pandoc document with a table comes back as a page with the table.
    const QString md = home_.filePath("t.md"), odt = home_.filePath("t.odt");
    std::ofstream(md.toStdString()) << "Intro\n\n| Name | Value |\n|------|-------|\n| one | 1 |\n| two | 2 |\n\nAfter.\n";
    if (QStandardPaths::findExecutable("pandoc").isEmpty()) QSKIP("pandoc is not installed");
    QProcess pandoc;
    pandoc.start("pandoc", {"-o", odt, md});
    QVERIFY(pandoc.waitForFinished(60000));
    std::string message;
    const std::string madeDoc = home_.filePath("Table.doc").toStdString();
    QVERIFY2(ConvertWithOffice({odt.toStdString()}, {madeDoc}, "doc", message), message.c_str());

    TKDXset into;
    into.NewDocument();
    const int tablesBefore = into.ObjectCount(tabellaHtml);
    ImportDialogValues values;
    values.docAvailable = true;
    values.docToRtf = [](const std::vector<std::string>& files, const std::vector<std::string>& targets, std::string& m) {
      return ConvertWithOffice(files, targets, "rtf", m);
    };
    TFimp imp(into, values);
    imp.AddFile(madeDoc);
    QCOMPARE(int(imp.ImportFormat()), int(kImportDocPages));
    const ImportOutcome in = imp.DoImport();
    QVERIFY2(in.ok, in.message.c_str());
    QCOMPARE(into.ObjectCount(tabellaHtml), tablesBefore + 1);
    TMemoryStream page;
    into.GetObject(testoHtml, in.page)->CopyFirstStreamTo(page);
    QVERIFY2(page.AsString().find("Intro") != std::string::npos, page.AsString().c_str());
    // The temporary RTF files are gone from the work folder.
    QVERIFY(std::filesystem::is_empty(into.GetWorkFolder() + "/rtftmpI"));
  }
};

QTEST_MAIN(TstOfficeLink)
#include "tst_officelink.moc"
