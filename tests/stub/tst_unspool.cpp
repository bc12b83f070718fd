// The stub's archive core: the walk, the licence line, extraction, passwords, damage, overwrite modes
// and the command, driven without widgets; and the round trip from the packer through the stub core.
#include <QtTest>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <memory>

#include "authoring/SelfExtractingEbook.h"
#include "stub/StubDoubles.h"
#include "stub/StubSize.h"
#include "stub/StubText.h"
#include "stub/Unspool.h"
#include "support/TestFiles.h"
#include "support/ZipFixture.h"

using namespace vellum::stub;
namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;
using Entries = std::vector<fixture::Entry>;

namespace {

const std::string kLicence = "a=Lectel.exe /INIT Book.kdx\r\nYou may read this book.\r\n";

// One packed file in a temporary folder and a stub core over it.
struct Fixture {
  QTemporaryDir dir;
  std::string path;
  RecordingQuestions questions;
  RecordingLauncher launcher;
  std::unique_ptr<FileArchiveSource> source;
  std::unique_ptr<TUnspool> core;

  explicit Fixture(const std::string& packed, int64_t offset) {
    path = Root() + "/book.bin";
    WriteFile(path, packed);
    source = std::make_unique<FileArchiveSource>(path);
    core = std::make_unique<TUnspool>(*source, offset, questions, launcher);
  }
  static std::unique_ptr<Fixture> Of(const Entries& entries, const std::string& stub = std::string(700, 'S')) {
    return std::make_unique<Fixture>(fixture::Packed(stub, fixture::Archive(entries)),
                                     static_cast<int64_t>(stub.size()) + 8);
  }
  std::string Root() const { return dir.path().toStdString(); }
  std::string Dest() const { return Root() + "/dest"; }
  std::string Install() {
    core->ExtractArchive(TUnspool::Pass::List);
    return core->Install(Dest());
  }
  // The texts of the closing report: the one message that tells what was extracted and why the
  // e-book was not opened.
  std::vector<std::string> Reports() const {
    std::vector<std::string> texts;
    for (const auto& m : questions.messages)
      if (m.first == "E-book Setup") texts.push_back(m.second);
    return texts;
  }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

class TstUnspool : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void licenceLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hasCommand");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a, CR LF") << QByteArray("a=Lectel.exe /INIT My Book.kdx\r\nLine 2\r\n") << true
                              << QByteArray("Lectel.exe /INIT My Book.kdx") << QByteArray("Line 2\r\n");
    QTest::newRow("e") << QByteArray("e=run.exe\r\nText") << true << QByteArray("run.exe") << QByteArray("Text");
    QTest::newRow("LF only") << QByteArray("a=Lectel.exe /INIT B.kdx\nText") << true
                             << QByteArray("Lectel.exe /INIT B.kdx") << QByteArray("Text");
    QTest::newRow("no line end") << QByteArray("a=Lectel.exe") << true << QByteArray("Lectel.exe") << QByteArray("");
    QTest::newRow("d") << QByteArray("d=whatever\r\nOnly text") << false << QByteArray("") << QByteArray("Only text");
    QTest::newRow("other letter") << QByteArray("Licence\r\nmore") << false << QByteArray("")
                                  << QByteArray("Licence\r\nmore");
    QTest::newRow("capital A") << QByteArray("A=x.exe\r\nT") << false << QByteArray("") << QByteArray("A=x.exe\r\nT");
    QTest::newRow("short line") << QByteArray("a\r\nText") << false << QByteArray("") << QByteArray("Text");
    QTest::newRow("a= alone") << QByteArray("a=\r\nText") << false << QByteArray("") << QByteArray("Text");
    QTest::newRow("NUL ends line") << QByteArray("a=x.exe\0tail", 12) << true << QByteArray("x.exe")
                                   << QByteArray("");
    QTest::newRow("empty") << QByteArray("") << false << QByteArray("") << QByteArray("");
  }
  void licenceLine() {
    QFETCH(QByteArray, text);
    QFETCH(bool, hasCommand);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, shown);
    const LicenceLine l = ParseLicenceText(text.toStdString());
    QCOMPARE(l.hasCommand, hasCommand);
    QCOMPARE(QByteArray::fromStdString(l.command), command);
    QCOMPARE(QByteArray::fromStdString(l.text), shown);
  }

  void commandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("document with blanks") << "Lectel.exe /INIT My  Book.kdx" << "Lectel.exe"
                                          << QStringList{"/INIT", "My  Book.kdx"};
    QTest::newRow("switch only") << "Lectel.exe /INIT " << "Lectel.exe" << QStringList{"/INIT"};
    QTest::newRow("program only") << "run.exe" << "run.exe" << QStringList{};
    QTest::newRow("no switch") << "run.exe some file" << "run.exe" << QStringList{"some file"};
  }
  void commandLine() {
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    const StubCommand c = ParseCommandLine(line.toStdString());
    QCOMPARE(QString::fromStdString(c.program), program);
    QStringList got;
    for (const auto& a : c.args) got << QString::fromStdString(a);
    QCOMPARE(got, args);
  }

  void listAndExtractEntries() {
    const std::string big(200000, 'x');
    auto f = Fixture::Of({{"Lectel.exe", "#!/bin/sh\n", true},
                          {"!!licenseE.txt", kLicence},
                          {"Book.kdx", big + "end", true},
                          {"pics\\one.gif", "GIF89a", false},
                          {"pics/two/deep.txt", "deep", true}});
    f->core->ExtractArchive(TUnspool::Pass::List);
    QCOMPARE(f->core->EntryNames().size(), size_t(5));
    QCOMPARE(f->questions.licence, std::string("You may read this book.\r\n"));
    QCOMPARE(f->core->Command().program, std::string("Lectel.exe"));
    QVERIFY(!fs::exists(f->Dest()));  // the list pass writes nothing there

    QCOMPARE(f->core->Install(f->Dest() + "/"), f->Dest());
    QVERIFY2(f->questions.messages.empty(), f->questions.messages.empty() ? "" : f->questions.messages[0].second.c_str());
    QVERIFY(f->core->LastPassSucceeded());
    QCOMPARE(ReadFile(f->Dest() + "/Book.kdx"), big + "end");
    QCOMPARE(ReadFile(f->Dest() + "/pics/one.gif"), std::string("GIF89a"));
    QCOMPARE(ReadFile(f->Dest() + "/pics/two/deep.txt"), std::string("deep"));
    QVERIFY(std::count(f->questions.statuses.begin(), f->questions.statuses.end(),
                       "Extracting: " + f->Dest() + "/Lectel.exe") == 1);
    QVERIFY(fs::is_regular_file(f->Dest() + "/" + kInstallMarker));

    QCOMPARE(f->launcher.calls.size(), size_t(1));
    const auto& call = f->launcher.calls[0];
    const std::string dest = fs::canonical(f->Dest()).string();
    QCOMPARE(call.program, dest + "/Lectel.exe");
    QCOMPARE(call.args, (std::vector<std::string>{"/INIT", "Book.kdx"}));
    QCOMPARE(call.folder, dest);
    QVERIFY(::access(call.program.c_str(), X_OK) == 0);
  }

  // A name that would leave the install folder is refused and named in the report as it is stored:
  // a NUL and the part after it shown, control characters written as \xNN so the name cannot end
  // early, break the report's lines or send escape sequences.
  void hostileNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("parent") << QByteArray("../evil.txt") << "../evil.txt";
    QTest::newRow("parent inside") << QByteArray("a/../../evil.txt") << "a/../../evil.txt";
    QTest::newRow("parent backslash") << QByteArray("a\\..\\..\\evil.txt") << "a\\..\\..\\evil.txt";
    QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << "/tmp/evil.txt";
    QTest::newRow("backslash root") << QByteArray("\\evil.txt") << "\\evil.txt";
    QTest::newRow("drive") << QByteArray("C:evil.txt") << "C:evil.txt";
    QTest::newRow("drive root") << QByteArray("c:\\evil.txt") << "c:\\evil.txt";
    QTest::newRow("NUL") << QByteArray("ok.txt\0/../../evil.txt", 23) << "ok.txt\\x00/../../evil.txt\\x00";
    QTest::newRow("dot") << QByteArray("./evil.txt") << "./evil.txt";
    QTest::newRow("line breaks and escapes") << QByteArray("../\x1b[2Jgood\r\nAll files were extracted.\x7f.txt")
                                             << "../\\x1B[2Jgood\\x0D\\x0AAll files were extracted.\\x7F.txt";
    QTest::newRow("C1 control in UTF-8") << QByteArray("../a\xc2\x9b" "31mb.txt") << "../a\\x9B31mb.txt";
  }
  void hostileNames() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    auto f = Fixture::Of({{"Lectel.exe", "prog"}, {"!!licenseE.txt", kLicence}, {name.toStdString(), "bad"},
                          {"Book.kdx", "book"}});
    f->Install();
    QCOMPARE(f->questions.messages.size(), size_t(1));
    QVERIFY2(Has(f->questions.messages[0].second,
                 "the name points outside the install folder: \"" + shown.toStdString() + "\"."),
             f->questions.messages[0].second.c_str());
    QVERIFY(!fs::exists(f->Root() + "/evil.txt"));
    QVERIFY(!fs::exists(f->Dest() + "/evil.txt"));
    QCOMPARE(ReadFile(f->Dest() + "/Book.kdx"), std::string("book"));  // the others are extracted
    QVERIFY(!f->core->LastPassSucceeded());
    QVERIFY(f->launcher.calls.empty());
  }

  void folderLinkIsNotFollowed() {
    auto f = Fixture::Of({{"link/evil.txt", "bad"}, {"Book.kdx", "book"}});
    fs::create_directories(f->Dest());
    fs::create_directories(f->Root() + "/outside");
    fs::create_directory_symlink(f->Root() + "/outside", f->Dest() + "/link");
    f->Install();
    QVERIFY(!fs::exists(f->Root() + "/outside/evil.txt"));
    QCOMPARE(f->questions.messages.at(0).first, std::string("Error Changing Dir"));
    QVERIFY(!f->core->LastPassSucceeded());
  }

  void passwords_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("descriptorFlag");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("extracted");
    QTest::newRow("right") << QStringList{"s3cret"} << false << 1 << true;
    QTest::newRow("check byte from time") << QStringList{"s3cret"} << true << 1 << true;
    QTest::newRow("wrong, then right") << QStringList{"x", "s3cret"} << false << 2 << true;
    QTest::newRow("wrong three times") << QStringList{"a", "b", ""} << false << 3 << false;
  }
  void passwords() {
    QFETCH(QStringList, typed);
    QFETCH(bool, descriptorFlag);
    QFETCH(int, questions);
    QFETCH(bool, extracted);
    fixture::Entry one{"one.txt", "first secret text", true, "s3cret", descriptorFlag};
    fixture::Entry two{"two.txt", "second secret", false, "s3cret", descriptorFlag};
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "p"}, one, two});
    for (const auto& t : typed) f->questions.passwords.push_back(t.toStdString());
    f->Install();
    // The remembered password opens the second entry without a question.
    QCOMPARE(f->questions.passwordQuestions, questions);
    QCOMPARE(fs::exists(f->Dest() + "/one.txt"), extracted);
    if (extracted) {
      QCOMPARE(ReadFile(f->Dest() + "/one.txt"), one.data);
      QCOMPARE(ReadFile(f->Dest() + "/two.txt"), two.data);
      QVERIFY(f->questions.messages.empty());
    } else {
      // No CRC error after refused passwords; the report says why the e-book was not opened.
      QCOMPARE(f->questions.messages.size(), size_t(1));
      QVERIFY(Has(f->questions.messages[0].second, "no right password was given for \"one.txt\""));
      QVERIFY(!fs::exists(f->Dest() + "/two.txt"));
    }
    QCOMPARE(fs::exists(f->Dest() + "/Lectel.exe"), true);  // written before the refusal stays
    QCOMPARE(f->launcher.calls.size(), size_t(extracted ? 1 : 0));
  }

  void archiveFromZipTool() {
    // An archive encrypted by an outside tool checks our cipher against another implementation.
    QTemporaryDir dir;
    const QString src = dir.filePath("note.txt");
    WriteFile(src.toStdString(), std::string(5000, 'n') + "tail");
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start("zip", {"-q", "-X", "-P", "pw9", "a.zip", "note.txt"});
    if (!zip.waitForFinished() || zip.exitCode() != 0) QSKIP("zip is not installed");
    const std::string stub(300, 'S');
    Fixture f(fixture::Packed(stub, ReadFile(dir.filePath("a.zip").toStdString())), 308);
    f.questions.passwords = {"pw9"};
    f.Install();
    QCOMPARE(ReadFile(f.Dest() + "/note.txt"), std::string(5000, 'n') + "tail");
    QVERIFY(f.questions.messages.empty());
  }

  void damage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("stored entry, wrong CRC") << 0 << "CRC error";
    QTest::newRow("deflated data damaged") << 1 << "CRC error";
    QTest::newRow("entry cut by the end of the file") << 2 << "CRC error";
    QTest::newRow("file shorter than its length field") << 3 << "Error in the archive size. Please repeat the download.";
    QTest::newRow("length field off by one") << 4 << "Error in the archive size. Please repeat the download.";
    QTest::newRow("encrypted, shorter than its header") << 5 << "CRC error";
    QTest::newRow("unknown method") << 6 << "Unsupported compression method";
    QTest::newRow("empty name") << 7 << "Error retreiving filename from archive.";
  }
  void damage() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    const std::string stub(500, 'S');
    fixture::Entry doc{"Book.kdx", std::string(3000, 'k') + "end", true};
    Entries entries{{"Lectel.exe", "prog"}, {"!!licenseE.txt", kLicence}, doc};
    if (kind == 0) {
      entries[2] = {"Book.kdx", "plain"};
      entries[2].wrongCrc = true;
    }
    if (kind == 6) entries[2].method = 12;
    if (kind == 7) entries[2].name = "";
    std::string archive = fixture::Archive(entries);
    const size_t docData = archive.size() - 46 - fixture::RawDeflate(doc.data).size();
    if (kind == 1) archive[docData + 5] ^= 0x55;
    if (kind == 2) archive.resize(docData + 10);
    if (kind == 5) {  // an encrypted entry whose compressed size is 4
      std::string e;
      fixture::Put32(e, 0x04034B50u);
      fixture::Put16(e, 20), fixture::Put16(e, 1), fixture::Put16(e, 0), fixture::Put16(e, 0), fixture::Put16(e, 0);
      fixture::Put32(e, 0), fixture::Put32(e, 4), fixture::Put32(e, 4), fixture::Put16(e, 5), fixture::Put16(e, 0);
      archive = fixture::Archive({{"Lectel.exe", "prog"}}).substr(0, 30 + 10 + 4) + e + "x.txt" + "abcd";
    }
    std::string packed = fixture::Packed(stub, archive);
    if (kind == 3) packed.resize(packed.size() - 1);
    if (kind == 4) packed[500] = static_cast<char>(packed[500] + 1);
    Fixture f(packed, 508);
    f.Install();
    QVERIFY(f.questions.HasMessage(message.toStdString()));
    QVERIFY(!f.core->LastPassSucceeded());
    QVERIFY(f.launcher.calls.empty());
    if (message == "CRC error") QCOMPARE(f.questions.statuses.back(), std::string("CRC error"));
    if (kind >= 3 && kind <= 4) QVERIFY(f.core->EntryNames().empty());
  }

  // An entry whose bytes are not the size its header declares is damaged, even when the checksum of
  // the bytes that are there matches: it is neither counted as extracted nor opened.
  void declaredSizeMustMatch_data() {
    QTest::addColumn<bool>("deflated");
    QTest::addColumn<qint64>("declared");
    QTest::newRow("stored, 4 GB declared, 3 bytes there") << false << qint64(0xFFFFFFFF);
    QTest::newRow("stored, one byte more declared") << false << qint64(4);
    QTest::newRow("deflated, one byte more declared") << true << qint64(4);
  }
  void declaredSizeMustMatch() {
    QFETCH(bool, deflated);
    QFETCH(qint64, declared);
    fixture::Entry book{"Book.kdx", "abc", deflated};
    book.declaredSize = declared;
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, book});
    f->Install();
    QVERIFY(f->launcher.calls.empty());
    QVERIFY(!f->core->LastPassSucceeded());
    QCOMPARE(f->core->Report().wrongSize, std::vector<std::string>{"Book.kdx"});
    QVERIFY(f->core->Report().extracted == (std::vector<std::string>{"!!licenseE.txt", "Lectel.exe"}));
    QVERIFY(f->questions.HasMessage("CRC error"));
    QCOMPARE(f->Reports().size(), size_t(1));
    QVERIFY2(Has(f->Reports()[0], "damaged in the archive (the data are not the size the archive declares): "
                                  "\"Book.kdx\"."),
             f->Reports()[0].c_str());
    // Refused whole: nothing of it stays; a first install from a damaged download takes the rest away too.
    QVERIFY(!fs::exists(fs::symlink_status(f->Dest())));
  }

  void walkIgnoresExtraLength() {
    // The stub reads the data right after the name: an extra field breaks the walk, so the packer
    // must never write one.
    std::string archive = fixture::Archive({{"a.txt", "AAAA"}, {"b.txt", "BBBB"}});
    archive[28] = 4;  // claims an extra field that is not there
    Fixture f(fixture::Packed("S", archive), 9);
    f.Install();
    QCOMPARE(ReadFile(f.Dest() + "/a.txt"), std::string("AAAA"));
    QCOMPARE(ReadFile(f.Dest() + "/b.txt"), std::string("BBBB"));
  }

  void overwriteModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("answers");  // 0 no, 1 yes, 2 no + don't ask, 3 yes + don't ask
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("result");  // per file: N new, O old
    QTest::newRow("overwrite all") << 0 << QList<int>{} << 0 << "NNN";
    QTest::newRow("skip existing") << 1 << QList<int>{} << 0 << "OOO";
    QTest::newRow("ask: yes, no, yes") << 2 << QList<int>{1, 0, 1} << 3 << "NON";
    QTest::newRow("ask: yes, don't ask again") << 2 << QList<int>{3} << 1 << "NNN";
    QTest::newRow("ask: no, don't ask again") << 2 << QList<int>{2} << 1 << "OOO";
  }
  void overwriteModes() {
    QFETCH(int, mode);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(QString, result);
    auto f = Fixture::Of({{"f1.txt", "new"}, {"f2.txt", "new", true}, {"sub/f3.txt", "new"}});
    fs::create_directories(f->Dest() + "/sub");
    for (const char* n : {"/f1.txt", "/f2.txt", "/sub/f3.txt"}) WriteFile(f->Dest() + n, "old");
    f->core->overwriteMode = static_cast<TUnspool::OverwriteMode>(mode);
    for (int a : answers) f->questions.overwriteAnswers.push_back({a & 1, a >= 2});
    f->Install();
    QCOMPARE(int(f->questions.overwriteQuestions.size()), questions);
    if (questions) QCOMPARE(f->questions.overwriteQuestions[0], std::string("f1.txt"));
    QString got;
    for (const char* n : {"/f1.txt", "/f2.txt", "/sub/f3.txt"}) got += ReadFile(f->Dest() + n) == "new" ? 'N' : 'O';
    QCOMPARE(got, result);
    QVERIFY(f->questions.messages.empty());  // skipped entries are no CRC errors
    // Only the files written are listed; the ones kept stay the user's.
    std::string listed;
    const char* names[] = {"f1.txt", "f2.txt", "sub/f3.txt"};
    for (int i = 0; i < 3; ++i)
      if (result[i] == 'N') listed += std::string(names[i]) + "\n";
    QCOMPARE(fs::exists(f->Dest() + "/" + kInstallMarker), !listed.empty());
    if (!listed.empty()) QCOMPARE(ReadFile(f->Dest() + "/" + kInstallMarker), kInstallMarkerHeading + std::string("\n") + listed);
  }

  void fallbackCommand() {
    auto f = Fixture::Of({{"Licence.txt", "no licence entry"}, {"zettar3r.exe", "no"}, {"Zettar32.EXE", "yes"}});
    f->Install();
    QVERIFY(f->questions.licence.empty());
    QCOMPARE(f->launcher.calls.size(), size_t(1));
    QCOMPARE(f->launcher.calls[0].program, fs::canonical(f->Dest()).string() + "/Zettar32.EXE");
    QCOMPARE(f->launcher.calls[0].args, std::vector<std::string>{"/INIT"});
  }

  void commandOutsideDestinationIsNotRun() {
    auto f = Fixture::Of({{"!!licenseE.txt", "a=../../bin/sh -c boom\r\n"}, {"x.txt", "x"}});
    f->Install();
    QVERIFY(f->core->LastPassSucceeded());
    QVERIFY(f->launcher.calls.empty());
    QCOMPARE(f->Reports().size(), size_t(1));
    QVERIFY(Has(f->Reports()[0], "the program \"../../bin/sh\" lies outside the install folder"));
  }

  // Whenever the e-book is not opened after Install, one closing message says what was extracted
  // and why; the extractor's own boxes (CRC error) still come before it.
  void reportWhenNotOpened_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("extracted");
    const QString two = "2 files extracted to %1: \"!!licenseE.txt\" and \"Lectel.exe\".";
    const QString three = "3 files extracted to %1: \"!!licenseE.txt\", \"Lectel.exe\" and \"Book.kdx\".";
    QTest::newRow("damaged entry") << 0 << "damaged in the archive (CRC error): \"Book.kdx\"." << two;
    QTest::newRow("wrong password") << 1 << "no right password was given for \"Book.kdx\"; the entries after it"
                                    << two;
    QTest::newRow("refused name") << 2 << "the name points outside the install folder: \"../up.txt\"." << three;
    QTest::newRow("command outside") << 3 << "the program \"/bin/sh\" lies outside the install folder" << three;
    QTest::newRow("command never extracted") << 4 << "the program \"Lectel.exe\" is not in the install folder."
                                             << "2 files extracted to %1: \"!!licenseE.txt\" and \"Book.kdx\".";
  }
  void reportWhenNotOpened() {
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(QString, extracted);
    fixture::Entry book{"Book.kdx", std::string(2000, 'b'), true};
    if (kind == 0) book.wrongCrc = true;
    if (kind == 1) book.password = "right";
    Entries entries{{"!!licenseE.txt", kind == 3 ? "a=/bin/sh -c boom\r\n" : kLicence}, {"Lectel.exe", "prog"}, book};
    if (kind == 2) entries.push_back({"../up.txt", "up"});
    if (kind == 4) entries.erase(entries.begin() + 1);
    auto f = Fixture::Of(entries);
    f->questions.passwords = {"wrong", "wrong", "wrong"};
    f->Install();
    QVERIFY(f->launcher.calls.empty());
    const auto reports = f->Reports();
    QCOMPARE(reports.size(), size_t(1));
    const std::string& text = reports[0];
    QVERIFY2(Has(text, "\n\nThe e-book was not opened:\n- " ), text.c_str());
    QVERIFY2(Has(text, reason.toStdString()), text.c_str());
    // What was extracted, by name, and where.
    QVERIFY2(Has(text, extracted.arg(QString::fromStdString(f->Dest())).toStdString()), text.c_str());
    QCOMPARE(f->questions.HasMessage("CRC error"), kind == 0);
  }

  // The checksum box comes only for data the archive holds damaged: a folder that cannot be made, a
  // name too long for the disk or an entry given twice is told by the closing report alone.
  void noChecksumBoxForOtherCauses_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("folder that cannot be made") << 0;
    QTest::newRow("name too long") << 1;
    QTest::newRow("entry given twice") << 2;
  }
  void noChecksumBoxForOtherCauses() {
    QFETCH(int, kind);
    Entries entries{{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "book"}};
    if (kind == 0) {
      entries.push_back({"sub", "a file where a folder is wanted"});
      entries.push_back({"sub/x.txt", "x"});
    }
    if (kind == 1) entries.push_back({std::string(300, 'n') + ".txt", "long"});
    if (kind == 2) entries.push_back({"Book.kdx", "again"});
    auto f = Fixture::Of(entries);
    f->Install();
    QVERIFY(!f->questions.HasMessage("CRC error"));
    const auto reports = f->Reports();
    if (!reports.empty()) QVERIFY2(!Has(reports[0], "CRC"), reports[0].c_str());
  }

  // An installation that extracted nothing takes away the folders it made (and its marker); a folder
  // that was there before stays.
  void nothingExtractedLeavesNoFolder_data() {
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("existed");
    QTest::newRow("new folder") << "" << false;
    QTest::newRow("new folders two deep") << "/shelf/book" << false;
    QTest::newRow("empty folder of the user's") << "" << true;
  }
  void nothingExtractedLeavesNoFolder() {
    QFETCH(QString, below);
    QFETCH(bool, existed);
    fixture::Entry book{"Book.kdx", "locked", true, "right"};
    auto f = Fixture::Of({book, {"Lectel.exe", "prog"}});
    f->questions.passwords = {"wrong", "wrong", "wrong"};
    const std::string dest = f->Dest() + below.toStdString();
    if (existed) fs::create_directories(dest);
    f->core->ExtractArchive(TUnspool::Pass::List);
    f->core->Install(dest);
    QVERIFY(!fs::exists(dest + "/Book.kdx"));
    QCOMPARE(fs::exists(dest), existed);
    QVERIFY(!fs::exists(f->Dest()) || existed);
    QVERIFY(!fs::exists(dest + "/" + kInstallMarker) || existed);
    QCOMPARE(f->Reports().size(), size_t(1));  // the report still says why
    QVERIFY(fs::exists(f->Root()));
  }

  void noReportWhenOpenedOrNothingToOpen() {
    auto opened = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "b"}});
    opened->Install();
    QCOMPARE(opened->launcher.calls.size(), size_t(1));
    QVERIFY(opened->questions.messages.empty());
    auto plain = Fixture::Of({{"a.txt", "a"}});  // no command at all, everything extracted
    plain->Install();
    QVERIFY(plain->questions.messages.empty());
  }

  // The marker makes a folder deletable by the uninstaller; only Install writes it, never the archive.
  void archiveCannotPlaceTheMarker_data() {
    QTest::addColumn<bool>("folderHeldFiles");
    QTest::newRow("folder with the user's files") << true;
    QTest::newRow("new folder") << false;
  }
  void archiveCannotPlaceTheMarker() {
    QFETCH(bool, folderHeldFiles);
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence},
                          {"Lectel.exe", "prog"},
                          {kInstallMarker, "from the archive"},
                          {std::string("docs/") + kInstallMarker, "from the archive"},
                          {"Book.kdx", "book"}});
    if (folderHeldFiles) {
      fs::create_directories(f->Dest());
      WriteFile(f->Dest() + "/mine.txt", "mine");
    }
    f->Install();
    QCOMPARE(ReadFile(f->Dest() + "/Book.kdx"), std::string("book"));
    QVERIFY(!fs::exists(f->Dest() + "/docs/" + kInstallMarker));
    if (folderHeldFiles) {
      // Marked as a folder of the user's: only what was written here is listed.
      QCOMPARE(ReadFile(f->Dest() + "/" + kInstallMarker),
               std::string(kInstallMarkerSharedHeading) + "\n!!licenseE.txt\nBook.kdx\nLectel.exe\n");
      QCOMPARE(ReadFile(f->Dest() + "/mine.txt"), std::string("mine"));
    } else {
      QVERIFY(fs::is_regular_file(f->Dest() + "/" + kInstallMarker));
      // The stub's own: what it wrote, never what the archive said.
      QCOMPARE(ReadFile(f->Dest() + "/" + kInstallMarker),
               std::string(kInstallMarkerHeading) + "\n!!licenseE.txt\nBook.kdx\nLectel.exe\n");
    }
    QVERIFY(f->launcher.calls.empty());
    QCOMPARE(f->Reports().size(), size_t(1));
    const std::string reserved = std::string("reserved for the installation's own marker: \"") + kInstallMarker +
                                 "\" and \"docs/" + kInstallMarker + "\".";
    QVERIFY2(Has(f->Reports()[0], reserved), f->Reports()[0].c_str());
  }

  // On a case-folding file system any spelling of the marker's name is the marker.
  // The marker lists what each installation wrote into the folder, so that the uninstall can tell the
  // reader's own files from them: a second installation adds its files; a file the reader put there,
  // or one kept at the overwrite question, is never listed; a marker of an earlier build (empty) stays
  // empty, as its folder's files cannot be told apart.
  void markerListsWhatWasWritten() {
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "book"},
                          {"pics\\line\nbreak.gif", "GIF"}});
    f->Install();
    const std::string marker = f->Dest() + "/" + kInstallMarker;
    const std::string first = std::string(kInstallMarkerHeading) +
                              "\n!!licenseE.txt\nBook.kdx\nLectel.exe\npics/line\\nbreak.gif\n";
    QCOMPARE(ReadFile(marker), first);
    WriteFile(f->Dest() + "/notes.txt", "mine");

    auto second = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog2"}, {"Other.kdx", "other"},
                               {"notes.txt", "from the archive"}});
    second->core->overwriteMode = TUnspool::SkipExisting;  // the reader's notes are kept
    second->core->ExtractArchive(TUnspool::Pass::List);
    second->core->Install(f->Dest());
    QCOMPARE(ReadFile(f->Dest() + "/notes.txt"), std::string("mine"));
    QCOMPARE(ReadFile(marker), first + "Other.kdx\n");  // the files it kept are not its own
    second->core->overwriteMode = TUnspool::OverwriteAll;
    fs::remove(f->Dest() + "/Other.kdx");
    WriteFile(marker, "");  // an earlier build's marker
    second->core->Install(f->Dest());
    QCOMPARE(ReadFile(marker), std::string());
  }

  // The folder is marked before anything is written into it, and each file is named in the marker
  // before its data are written, so that an install broken off (killed, a full disk) can be taken away
  // and run again. A folder that holds only what this archive writes (broken off before it was marked)
  // is the installation's own; a folder of the user's is marked as such, and only what was written is
  // listed.
  void markedBeforeWriting_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("own");
    QTest::newRow("new folder") << "" << true;
    QTest::newRow("broken off before it was marked") << "half" << true;
    QTest::newRow("broken off after it was marked") << "marked half" << true;
    QTest::newRow("re-install broken off after replacing a file") << "marked again" << true;
    QTest::newRow("folder of the user's") << "mine" << false;
  }
  void markedBeforeWriting() {
    QFETCH(QString, before);
    QFETCH(bool, own);
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", std::string(70000, 'p')},
                          {"pics/map.gif", "GIF", true}, {"Book.kdx", "book"}});
    const std::string d = f->Dest(), marker = d + "/" + kInstallMarker;
    const std::string part = std::string(kPartFilePrefix) + "999-0";
    if (!before.isEmpty()) fs::create_directories(d);
    if (before.contains("half")) {
      WriteFile(d + "/!!licenseE.txt", kLicence);
      WriteFile(d + "/Lectel.exe", std::string(4096, 'p'));  // cut off where the run stopped
    }
    if (before == "marked half") {
      WriteFile(d + "/" + part, "pp");
      WriteFile(marker, std::string(kInstallMarkerHeading) + "\n!!licenseE.txt\n" + part + "\nLectel.exe\n");
    }
    if (before == "marked again") {  // a whole install, then a second one stopped after its program
      WriteFile(d + "/Book.kdx", "book");
      WriteFile(marker, std::string(kInstallMarkerHeading) + "\n!!licenseE.txt\nLectel.exe\nBook.kdx\npics/map.gif\n" +
                            part + "\n!!licenseE.txt\n" + part + "\nLectel.exe\n");
    }
    if (before == "mine") WriteFile(d + "/mine.txt", "mine");
    // While each entry is written, the marker names it already.
    std::vector<std::string> unnamed;
    f->questions.onStatus = [&](const std::string& status) {
      if (status.rfind("Extracting: ", 0) != 0) return;
      const std::string target = status.substr(std::string("Extracting: ").size());
      const std::string line = "\n" + target.substr(d.size() + 1) + "\n";
      if (ReadFile(marker).find(line) == std::string::npos) unnamed.push_back(target);
    };
    f->core->overwriteMode = TUnspool::OverwriteAll;
    f->Install();
    QCOMPARE(unnamed, std::vector<std::string>());
    QCOMPARE(f->launcher.calls.size(), size_t(1));
    QCOMPARE(ReadFile(d + "/Lectel.exe"), std::string(70000, 'p'));
    const std::string heading = own ? kInstallMarkerHeading : kInstallMarkerSharedHeading;
    // An earlier run's lines first (its part file left out), then this run's.
    const std::string lines = before.startsWith("marked") ? "\n!!licenseE.txt\nLectel.exe\nBook.kdx\npics/map.gif\n"
                                                      : "\n!!licenseE.txt\nBook.kdx\nLectel.exe\npics/map.gif\n";
    QCOMPARE(ReadFile(marker), heading + lines);
    // No part file is left, neither this run's nor one an earlier run left.
    for (const auto& e : fs::recursive_directory_iterator(d))
      QVERIFY2(e.path().filename().string().rfind(kPartFilePrefix, 0) != 0, e.path().c_str());
    if (before == "mine") QCOMPARE(ReadFile(d + "/mine.txt"), std::string("mine"));
  }

  // A setup of many entries over a folder whose marker already lists many files: every step grows with
  // the entries (finishing the marker took the square of them), and the window is told something at
  // least every two seconds until the setup is done, so that it keeps answering. The marker holds every
  // earlier line and each file written once, a file listed before not again.
  void manyEntriesStayLinear() {
    constexpr int kEarlier = 400000, kEntries = 3000;
    Entries entries;
    for (int i = 0; i < kEntries; ++i) entries.push_back({"f/" + std::to_string(i), "x"});
    auto f = Fixture::Of(entries);
    const std::string d = f->Dest(), marker = d + "/" + kInstallMarker;
    fs::create_directories(d);
    std::string earlier = std::string(kInstallMarkerHeading) + "\nf/0\n";  // written again: listed once
    for (int i = 0; i < kEarlier; ++i) earlier += "old/" + std::to_string(i) + ".txt\n";
    WriteFile(marker, earlier);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double longestSilence = 0;
    f->questions.onStatus = [&](const std::string&) {
      const Clock::time_point now = Clock::now();
      longestSilence = std::max(longestSilence, std::chrono::duration<double>(now - last).count());
      last = now;
    };
    f->core->overwriteMode = TUnspool::OverwriteAll;
    f->core->Install(d);
    longestSilence = std::max(longestSilence, std::chrono::duration<double>(Clock::now() - last).count());
    QVERIFY2(longestSilence < 2.0, std::to_string(longestSilence).c_str());
    // Written in the order of their paths, as the marker always lists them.
    std::vector<std::string> added;
    for (int i = 1; i < kEntries; ++i) added.push_back("f/" + std::to_string(i));
    std::sort(added.begin(), added.end());
    std::string expected = earlier;
    for (const auto& a : added) expected += a + "\n";
    QCOMPARE(ReadFile(marker), expected);
  }

  // A pipe or a socket where an entry goes is never replaced by a file, even with every overwrite allowed:
  // it is told before any question, stays what it was, and the report names it with the cause.
  void entryOntoWhatIsNoFile_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("overwrite all") << int(TUnspool::OverwriteAll);
    QTest::newRow("ask each, yes") << int(TUnspool::AskEach);
  }
  void entryOntoWhatIsNoFile() {
    QFETCH(int, mode);
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "book"}});
    const std::string d = f->Dest();
    fs::create_directories(d);
    QCOMPARE(::mkfifo((d + "/Book.kdx").c_str(), 0600), 0);
    f->core->overwriteMode = static_cast<TUnspool::OverwriteMode>(mode);
    f->questions.overwriteAnswers = {{true, false}, {true, false}, {true, false}};
    f->Install();
    QVERIFY(fs::is_fifo(d + "/Book.kdx"));
    QCOMPARE(f->questions.overwriteQuestions, std::vector<std::string>());
    QVERIFY(f->questions.HasMessage(d + "/Book.kdx\n\nA device, a pipe or a socket has that name, not a file: it stays as it is."));
    QCOMPARE(f->Reports().size(), size_t(1));
    QVERIFY2(Has(f->Reports()[0], "could not be written: \"Book.kdx\". A device, a pipe or a socket has that name"),
             f->Reports()[0].c_str());
    QCOMPARE(ReadFile(d + "/Lectel.exe"), std::string("prog"));
  }

  // A file that cannot be written says why, and leaves the file of that name as it was: a program that
  // runs from the folder (it cannot be replaced under it), the file-size limit.
  // An entry whose path is refused part way (a name longer than the file system takes, a file or one of
  // its folders) leaves none of the folders made for it; the entries before it are extracted.
  void tooLongPathLeavesNoFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("file name too long") << "made1/made2/" + QString(300, 'x') + ".txt";
    QTest::newRow("folder name too long") << "made1/made2/" + QString(300, 'y') + "/file.txt";
  }
  void tooLongPathLeavesNoFolder() {
    QFETCH(QString, name);
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Book.kdx", "book"}, {name.toStdString(), "lost"}});
    f->Install();
    QVERIFY(!fs::exists(f->Dest() + "/made1"));
    QCOMPARE(ReadFile(f->Dest() + "/Book.kdx"), std::string("book"));
  }

  void writeFailureNamesTheCause_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("words");
    QTest::newRow("the program is running") << "running" << "The program is running from this folder: close every reading window opened from it and install again.";
    QTest::newRow("file-size limit") << "limit" << "The file is larger than the file-size limit allows.";
  }
  void writeFailureNamesTheCause() {
    QFETCH(QString, cause);
    QFETCH(QString, words);
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", std::string(200000, 'n')}, {"Book.kdx", "book"}});
    const std::string d = f->Dest(), program = d + "/Lectel.exe";
    fs::create_directories(d);
    fs::copy_file("/bin/sleep", program);
    const std::string before = ReadFile(program);
    WriteFile(d + "/" + kInstallMarker, std::string(kInstallMarkerHeading) + "\nLectel.exe\n");
    f->core->overwriteMode = TUnspool::OverwriteAll;
    pid_t running = 0;
    rlimit oldLimit{};
    if (cause == "running") {
      running = fork();
      if (running == 0) {
        execl(program.c_str(), "Lectel.exe", "30", static_cast<char*>(nullptr));
        _exit(127);
      }
      QTest::qWait(300);  // until it runs
    }
    if (cause == "limit") {
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &oldLimit);
      rlimit small = oldLimit;
      small.rlim_cur = 100000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    f->Install();
    if (cause == "limit") setrlimit(RLIMIT_FSIZE, &oldLimit);
    if (running > 0) {
      kill(running, SIGKILL);
      waitpid(running, nullptr, 0);
    }
    QCOMPARE(ReadFile(program), before);  // no half program, the old one as it was
    // A running program is told before anything is written: the e-book is not written under its window.
    QCOMPARE(fs::exists(d + "/Book.kdx"), cause != "running");
    for (const auto& e : fs::directory_iterator(d))
      QVERIFY2(e.path().filename().string().rfind(kPartFilePrefix, 0) != 0, e.path().c_str());
    QVERIFY(f->launcher.calls.empty());
    if (cause == "running") {
      QVERIFY(f->Reports().empty());
      QCOMPARE(f->questions.messages.size(), size_t(1));
      QCOMPARE(f->questions.messages[0].first, std::string("Couldn't open..."));
      QVERIFY2(Has(f->questions.messages[0].second, words.toStdString()), f->questions.messages[0].second.c_str());
      return;
    }
    QCOMPARE(ReadFile(d + "/Book.kdx"), std::string("book"));
    QCOMPARE(f->Reports().size(), size_t(1));
    const std::string report = f->Reports()[0];
    QVERIFY2(Has(report, "could not be written: \"Lectel.exe\". " + words.toStdString()), report.c_str());
  }

  // Installs that end anywhere leave a working e-book or none: a damaged entry never takes the place of
  // a file (a good earlier copy stays, the report says to download again), the program is executable
  // as soon as it has its name (a setup killed at its next question leaves a program that runs), and a
  // first install whose pass failed takes away what it wrote.
  void installsThatEndAnywhere_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("damaged program over a good install") << "damaged over good";
    QTest::newRow("damaged e-book in a first install") << "damaged first";
    QTest::newRow("program executable before the next entry") << "mode";
  }
  void installsThatEndAnywhere() {
    QFETCH(QString, row);
    const std::string program(5000, 'p');
    auto good = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", program, true}, {"Book.kdx", "book", true}});
    const std::string d = good->Dest();
    if (row != "damaged first") {
      good->Install();
      QVERIFY(good->core->LastPassSucceeded());
    }
    fixture::Entry newProgram{"Lectel.exe", std::string(5000, 'q'), true}, book{"Book.kdx", "book 2", true};
    if (row == "damaged over good") newProgram.wrongCrc = true;
    if (row == "damaged first") book.wrongCrc = true;
    auto again = Fixture::Of({{"!!licenseE.txt", kLicence}, newProgram, book});
    again->core->overwriteMode = TUnspool::OverwriteAll;
    // When the entry after the program is written, the program is already whole and executable.
    struct stat atNext {};
    again->questions.onStatus = [&](const std::string& status) {
      if (status == "Extracting: " + d + "/Book.kdx") ::stat((d + "/Lectel.exe").c_str(), &atNext);
    };
    again->core->ExtractArchive(TUnspool::Pass::List);
    again->core->Install(d);
    if (row == "damaged first") {
      QVERIFY(!again->core->LastPassSucceeded());
      QVERIFY(!fs::exists(d));  // made by the setup, and nothing of it is left
      const auto reports = again->Reports();
      QCOMPARE(reports.size(), size_t(1));
      QVERIFY2(Has(reports[0], "taken away again") && Has(reports[0], "download the e-book again"), reports[0].c_str());
      return;
    }
    struct stat st {};
    QCOMPARE(::stat((d + "/Lectel.exe").c_str(), &st), 0);
    QVERIFY(st.st_mode & S_IXUSR);
    if (row == "damaged over good") {
      QCOMPARE(ReadFile(d + "/Lectel.exe"), program);  // the working program stays
      QCOMPARE(ReadFile(d + "/Book.kdx"), std::string("book 2"));
      const auto reports = again->Reports();
      QCOMPARE(reports.size(), size_t(1));
      QVERIFY2(Has(reports[0], "CRC error") && Has(reports[0], "download the e-book again"), reports[0].c_str());
      for (const auto& e : fs::recursive_directory_iterator(d))
        QVERIFY2(e.path().filename().string().rfind(kPartFilePrefix, 0) != 0, e.path().c_str());
    } else {
      QVERIFY(again->core->LastPassSucceeded());
      QVERIFY(atNext.st_mode & S_IXUSR);
      QCOMPARE(ReadFile(d + "/Lectel.exe"), std::string(5000, 'q'));
    }
  }

  // The part files an earlier run left are removed through no symbolic link: a marker line below a
  // link to another folder removes nothing there.
  void partFileCleanUpFollowsNoLink() {
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "book"}});
    const std::string d = f->Dest(), elsewhere = f->Root() + "/elsewhere";
    const std::string part = std::string(kPartFilePrefix) + "9";
    fs::create_directories(d);
    fs::create_directories(elsewhere);
    WriteFile(elsewhere + "/" + part, "the reader's");
    fs::create_directory_symlink(elsewhere, d + "/sub");
    WriteFile(d + "/" + part, "left by a run");
    WriteFile(d + "/" + kInstallMarker, std::string(kInstallMarkerHeading) + "\nsub/" + part + "\n" + part + "\n");
    f->core->overwriteMode = TUnspool::OverwriteAll;
    f->Install();
    QCOMPARE(ReadFile(elsewhere + "/" + part), std::string("the reader's"));
    QVERIFY(!fs::exists(d + "/" + part));  // its own part file went
    QVERIFY(f->core->LastPassSucceeded());
  }

  // The e-book's program running from the folder (its reading window open) is told before any question,
  // and nothing is written under the open window.
  void runningProgramIsToldBeforeAsking() {
    if (!fs::exists("/bin/sleep")) QSKIP("no /bin/sleep to run");
    auto f = Fixture::Of({{"!!licenseE.txt", kLicence}, {"Lectel.exe", "prog"}, {"Book.kdx", "book 2"}});
    const std::string d = f->Dest();
    fs::create_directories(d);
    fs::copy_file("/bin/sleep", d + "/Lectel.exe");
    WriteFile(d + "/Book.kdx", "book 1");
    WriteFile(d + "/" + kInstallMarker, std::string(kInstallMarkerHeading) + "\nLectel.exe\nBook.kdx\n");
    const std::string markerBefore = ReadFile(d + "/" + kInstallMarker);
    const pid_t running = ::fork();
    if (running == 0) {
      ::execl((d + "/Lectel.exe").c_str(), "Lectel.exe", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    QVERIFY(running > 0);
    // The program runs once its file cannot be opened for writing; a loaded machine may take a while.
    bool started = false;
    for (int i = 0; i < 2000 && !started; ++i) {
      const int probe = ::open((d + "/Lectel.exe").c_str(), O_WRONLY);
      if (probe < 0) {
        started = errno == ETXTBSY;
        break;
      }
      ::close(probe);
      QTest::qWait(10);
    }
    QVERIFY2(started, "the stand-in program did not start");
    f->questions.overwriteAnswers = {{true, false}, {true, false}, {true, false}};
    f->Install();
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    QCOMPARE(f->questions.overwriteQuestions, std::vector<std::string>());
    QCOMPARE(f->questions.messages.size(), size_t(1));
    QVERIFY2(Has(f->questions.messages[0].second, "running from this folder") &&
                 Has(f->questions.messages[0].second, "Nothing was installed"),
             f->questions.messages[0].second.c_str());
    QCOMPARE(ReadFile(d + "/Book.kdx"), std::string("book 1"));
    QCOMPARE(ReadFile(d + "/" + kInstallMarker), markerBefore);
    QVERIFY(f->launcher.calls.empty());
  }

  void markerInAnyCaseIsReserved() {
    auto f = Fixture::Of({{".VELLUM-INSTALL", "forged"}, {"docs/.Vellum-Install", "forged"}, {"Book.kdx", "book"}});
    fs::create_directories(f->Dest());
    WriteFile(f->Dest() + "/mine.txt", "mine");
    f->Install();
    QCOMPARE(ReadFile(f->Dest() + "/Book.kdx"), std::string("book"));
    QVERIFY(!fs::exists(f->Dest() + "/.VELLUM-INSTALL"));
    QVERIFY(!fs::exists(f->Dest() + "/docs/.Vellum-Install"));
    // The marker is the stub's own: the folder held the user's file, and only Book.kdx was written.
    QCOMPARE(ReadFile(f->Dest() + "/" + kInstallMarker), kInstallMarkerSharedHeading + std::string("\nBook.kdx\n"));
    QCOMPARE(f->core->Report().reserved, (std::vector<std::string>{".VELLUM-INSTALL", "docs/.Vellum-Install"}));
  }

  // The licence command starts only a program this installation wrote: a file of that name that the
  // user already had is neither made executable nor run.
  void onlyExtractedProgramsRun_data() {
    QTest::addColumn<bool>("inArchive");
    QTest::addColumn<QString>("reason");
    QTest::newRow("program not in the archive")
        << false << "the program \"notes.sh\" in the install folder was not extracted from the archive, so it was not started.";
    QTest::newRow("program in the archive, existing copy kept")
        << true << "the program \"notes.sh\" was already in the install folder and was kept; this installation did "
                   "not write it, so it was not started.";
  }
  void onlyExtractedProgramsRun() {
    QFETCH(bool, inArchive);
    QFETCH(QString, reason);
    Entries entries{{"!!licenseE.txt", "a=notes.sh\r\nRead me.\r\n"}, {"Book.kdx", "book"}};
    if (inArchive) entries.push_back({"notes.sh", "#!/bin/sh\necho packed\n"});
    auto f = Fixture::Of(entries);
    fs::create_directories(f->Dest());
    const std::string mine = f->Dest() + "/notes.sh";
    WriteFile(mine, "#!/bin/sh\necho mine\n");
    fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write);
    f->core->overwriteMode = TUnspool::SkipExisting;
    f->Install();
    QVERIFY(f->launcher.calls.empty());
    QCOMPARE(fs::status(mine).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    QCOMPARE(ReadFile(mine), std::string("#!/bin/sh\necho mine\n"));
    QCOMPARE(f->core->LastCommandOutcome(), inArchive ? TUnspool::CommandOutcome::KeptExisting
                                                      : TUnspool::CommandOutcome::NotFromArchive);
    QCOMPARE(f->Reports().size(), size_t(1));
    QVERIFY2(Has(f->Reports()[0], reason.toStdString()), f->Reports()[0].c_str());
    QVERIFY(!Has(f->Reports()[0], "is not in the install folder"));
  }

  // The list pass reads only the shown part of the licence, straight from the archive: a licence
  // that inflates to megabytes writes nothing to the temporary folder.
  void licenceIsReadOnlyAsFarAsShown() {
    const std::string text = "a=Lectel.exe /INIT Book.kdx\r\n" + std::string(3000000, 'L');
    auto f = Fixture::Of({{"!!licenseE.txt", text, true}, {"Lectel.exe", "prog"}});
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    f->core->ExtractArchive(TUnspool::Pass::List);
    const bool tmpEmpty = fs::is_empty(tmp.path().toStdString());
    qputenv("TMPDIR", oldTmp);
    QVERIFY(tmpEmpty);
    QCOMPARE(f->core->Command().program, std::string("Lectel.exe"));
    QVERIFY(!f->questions.licence.empty());
    QVERIFY(f->questions.licence.size() < 20000);
    QCOMPARE(f->questions.licence, std::string(f->questions.licence.size(), 'L'));
  }

  void textConversion() {
    QCOMPARE(Win1252ToUtf8("B\xfc" "ch \x80"), std::string("B\xc3\xbc" "ch \xe2\x82\xac"));
    QCOMPARE(Utf8ToWin1252("B\xc3\xbc" "ch \xe2\x82\xac \xe4\xb8\xad"), std::string("B\xfc" "ch \x80 ?"));
    QCOMPARE(ArchiveTextToUtf8("B\xc3\xbc"), std::string("B\xc3\xbc"));
    QCOMPARE(ArchiveTextToUtf8("B\xfc"), std::string("B\xc3\xbc"));
  }

  void packThenExtract() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string utils = root + "/EbookUtils";
    fs::create_directories(utils);
    const std::string stub(34304, '\x7f');
    WriteFile(utils + "/Unspool.exe", stub);
    const std::string reader = "#!/bin/sh\necho reader\n" + std::string(50000, '#');
    WriteFile(utils + "/Lectel.exe", reader);
    fs::create_directories(root + "/my books");
    const std::string docName = "Mein B\xc3\xbc" "ch.kdx";
    const std::string document(120000, 'd');
    WriteFile(root + "/my books/" + docName, document);
    const std::string out = root + "/out/Mein B\xc3\xbc" "ch.exe";
    fs::create_directories(root + "/out");
    const auto r = vellum::WriteSelfExtractingEbook(utils, root + "/my books/" + docName, "Read it.\r\n", out);
    QVERIFY2(r.ok, r.error.c_str());

    RecordingQuestions q;
    RecordingLauncher l;
    FileArchiveSource source(out);
    TUnspool core(source, 34304 + 8, q, l);
    core.ExtractArchive(TUnspool::Pass::List);
    QCOMPARE(core.EntryNames(), (std::vector<std::string>{"Lectel.exe", "!!licenseE.txt", docName}));
    QCOMPARE(q.licence, std::string("Read it.\r\n"));
    const std::string dest = root + "/installed";
    core.Install(dest);
    QVERIFY(q.messages.empty());
    QVERIFY(core.LastPassSucceeded());  // every entry matched its CRC
    QCOMPARE(ReadFile(dest + "/Lectel.exe"), reader);
    QCOMPARE(ReadFile(dest + "/" + docName), document);
    QCOMPARE(ReadFile(dest + "/!!licenseE.txt"), std::string("a=Lectel.exe /INIT Mein B\xc3\xbc" "ch.kdx\r\nRead it.\r\n"));
    QCOMPARE(l.calls.size(), size_t(1));
    QCOMPARE(l.calls[0].program, fs::canonical(dest).string() + "/Lectel.exe");
    QCOMPARE(l.calls[0].args, (std::vector<std::string>{"/INIT", docName}));
    QCOMPARE(l.calls[0].folder, fs::canonical(dest).string());
  }

  void builtStubFindsItsArchive() {
    // The packer copies EbookUtils/Unspool.exe whole; the stub looks for the archive right after
    // its compiled-in size, so the two must agree.
    const std::string built = std::string(VELLUM_BIN_DIR) + "/EbookUtils/Unspool.exe";
    QVERIFY2(fs::exists(built), built.c_str());
    QCOMPARE(static_cast<int64_t>(fs::file_size(built)), kStubSize);
    QVERIFY(::access(built.c_str(), X_OK) == 0);

    QTemporaryDir dir;
    const std::string utils = dir.path().toStdString() + "/EbookUtils";
    fs::create_directories(utils);
    fs::copy_file(built, utils + "/Unspool.exe");
    WriteFile(utils + "/Lectel.exe", "reader");
    WriteFile(dir.path().toStdString() + "/B.kdx", "book");
    const std::string out = dir.path().toStdString() + "/B.exe";
    QVERIFY(vellum::WriteSelfExtractingEbook(utils, dir.path().toStdString() + "/B.kdx", "", out).ok);
    FileArchiveSource source(out);
    RecordingQuestions q;
    RecordingLauncher l;
    TUnspool core(source, kArchiveOffset, q, l);
    core.ExtractArchive(TUnspool::Pass::List);
    QVERIFY(q.messages.empty());
    QCOMPARE(core.EntryNames().size(), size_t(3));
    QCOMPARE(core.Command().args, (std::vector<std::string>{"/INIT", "B.kdx"}));
  }
};

QTEST_GUILESS_MAIN(TstUnspool)
#include "tst_unspool.moc"
