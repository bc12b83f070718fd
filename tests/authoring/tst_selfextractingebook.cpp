// The packed e-book's layout: stub, length field, then an archive whose local headers the stub can walk.
#include <QtTest>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "authoring/SelfExtractingEbook.h"
#include "platform/Folders.h"
#include "support/LoadedLibraries.h"
#include "support/TestFiles.h"

using namespace vellum;
namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// Packs made-up files into an e-book inside a temporary folder and checks the bytes that come out.
// Each packing test builds its own Folders, runs WriteSelfExtractingEbook on it and looks at the
// result, the output file and what is left beside it. The layout test reads header fields with
// Le16 and Le32, stepping from one entry to the next by the sizes found there. The licence test
// needs no files, as it compares only strings.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// The members initialise in declaration order, each path built from those above it, so dir must
// stay first and root second. The folder on disk is removed when dir is destroyed.
struct Folders {
  QTemporaryDir dir;
  std::string root = dir.path().toStdString();
  std::string utils = root + "/EbookUtils";
  std::string docFolder = root + "/my books";
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the c of
  // "ch" would join \xbc.
  std::string doc = docFolder + "/Mein B\xc3\xbc" "ch.kdx";
  std::string out = root + "/Mein B\xc3\xbc" "ch.exe";
  std::string stub = std::string(34304, '\x01');
  Folders() {
    fs::create_directories(utils);
    fs::create_directories(docFolder);
    WriteFile(utils + "/Unspool.exe", stub);
    WriteFile(utils + "/Lectel.exe", std::string(40000, 'L'));
    WriteFile(doc, std::string(30000, 'D') + "document");
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // Looks in root alone, not below it. The finished "….exe" does not match, since a dot must
    // follow the extension.
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename().string().find(".exe.") != std::string::npos) names.push_back(e.path().string());
    return names;
  }
};

}  // namespace

class TstSelfExtractingEbook : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // First here: the archive library is loaded by the first packing, not with the program.
  void layoutAsTheStubWalksIt() {
    QVERIFY(!kdxtest::LibraryLoaded("libzip"));
    Folders f;
    // With a file already at the output path, success also means replacing it.
    WriteFile(f.out, "an older file");
    const auto r = WriteSelfExtractingEbook(f.utils, f.doc, "Line one\nLine two\r\n", f.out);
    QVERIFY2(r.ok, r.error.c_str());
    QVERIFY(kdxtest::LibraryLoaded("libzip"));
    const std::string packed = ReadFile(f.out);
    const size_t s = f.stub.size();
    QCOMPARE(packed.substr(0, s), f.stub);
    // The length counts the whole file, stub included, not just the archive.
    QCOMPARE(size_t(Le32(packed, s)), packed.size());
    QCOMPARE(Le32(packed, s + 4), 0u);

    const std::vector<std::string> names{"Lectel.exe", "!!licenseE.txt", "Mein B\xc3\xbc" "ch.kdx"};
    // The archive starts 8 bytes after the stub: 34304 + 8 = 34312.
    size_t pos = s + 8;
    for (const auto& name : names) {
      QCOMPARE(Le32(packed, pos), 0x04034B50u);
      const uint16_t flags = Le16(packed, pos + 6);
      // With a data descriptor the sizes would come after the data, and a walk from header to
      // header could not find the next entry.
      QCOMPARE(flags & 0x0009, 0);  // neither encrypted nor with a data descriptor
      QCOMPARE(Le16(packed, pos + 28), uint16_t(0));  // no extra field
      const uint16_t n = Le16(packed, pos + 26);
      QCOMPARE(packed.substr(pos + 30, n), name);
      const uint32_t size = Le32(packed, pos + 18);
      if (name == "!!licenseE.txt") {
        QCOMPARE(Le16(packed, pos + 8), uint16_t(0));  // stored
        // The "\n" and the "\r\n" passed in both come out as one "\r\n", and the command line
        // names the document without its folder.
        QCOMPARE(packed.substr(pos + 30 + n, size),
                 std::string("a=Lectel.exe /INIT Mein B\xc3\xbc" "ch.kdx\r\nLine one\r\nLine two\r\n"));
      }
      // The fixed header is 30 bytes; the extra field needs no term because its length was checked
      // to be 0.
      pos += 30 + n + size;
    }
    QCOMPARE(Le32(packed, pos), 0x02014B50u);  // the central directory follows the three entries

    struct stat st {};
    QCOMPARE(::stat(f.out.c_str(), &st), 0);
    QVERIFY(st.st_mode & S_IXUSR);
    QVERIFY(f.Leftovers().empty());

    // Another reader agrees that the archive is whole.
    const QString zip = QString::fromStdString(f.root + "/check.zip");
    WriteFile(zip.toStdString(), packed.substr(s + 8));
    QProcess unzip;
    unzip.start("unzip", {"-tqq", zip});
    if (!unzip.waitForFinished() || unzip.error() == QProcess::FailedToStart) QSKIP("unzip is not installed");
    // Exit code 0 means that unzip's test of the entries gave neither an error nor a warning.
    QCOMPARE(unzip.exitCode(), 0);
  }

  // Each row names one input, relative to the root, that is removed before packing.
  void failuresLeaveTheOldOutput_data() {
    QTest::addColumn<QString>("missing");
    QTest::newRow("stub") << "EbookUtils/Unspool.exe";
    QTest::newRow("reading program") << "EbookUtils/Lectel.exe";
    QTest::newRow("document") << "my books/Mein B\xc3\xbc" "ch.kdx";
  }
  void failuresLeaveTheOldOutput() {
    QFETCH(QString, missing);
    Folders f;
    fs::remove(f.root + "/" + missing.toStdString());
    WriteFile(f.out, "an older file");
    const auto r = WriteSelfExtractingEbook(f.utils, f.doc, "x", f.out);
    QVERIFY(!r.ok);
    QVERIFY(r.error.find("Cannot open file") != std::string::npos);
    QCOMPARE(ReadFile(f.out), std::string("an older file"));
    QVERIFY(f.Leftovers().empty());
    // The private temporary folder lies outside Folders, so Leftovers cannot see an archive left
    // there.
    for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
      QVERIFY2(e.path().extension() != ".zip", e.path().c_str());
  }

  void stoppedByProgress() {
    Folders f;
    int calls = 0;
    // The first call makes calls 1, and 1 < 1 is false, so packing is told to stop at its first
    // report.
    const auto r = WriteSelfExtractingEbook(f.utils, f.doc, "x", f.out, [&](double) { return ++calls < 1; });
    QVERIFY(calls > 0);
    QVERIFY(!r.ok);
    QVERIFY(!fs::exists(f.out));
    QVERIFY(f.Leftovers().empty());
  }

  void licenceText() {
    // Packing again keeps one command line: the statement is what follows the first line.
    const std::string first = LicenceEntryText("/a b/My Book.kdx", "Free to read.\nShare it.");
    // The last line gets no line break of its own: the text ends at "Share it."
    QCOMPARE(first, std::string("a=Lectel.exe /INIT My Book.kdx\r\nFree to read.\r\nShare it."));
    QCOMPARE(LicenceEntryText("/x/Other.kdx", LicenceStatement(first)),
             std::string("a=Lectel.exe /INIT Other.kdx\r\nFree to read.\r\nShare it."));
    // The name and the statement stay UTF-8.
    QCOMPARE(LicenceEntryText("/x/Caff\xc3\xa8 \xe4\xb8\xad.kdx", "\xc2\xa9 me"),
             std::string("a=Lectel.exe /INIT Caff\xc3\xa8 \xe4\xb8\xad.kdx\r\n\xc2\xa9 me"));
  }
};

QTEST_GUILESS_MAIN(TstSelfExtractingEbook)
#include "tst_selfextractingebook.moc"
