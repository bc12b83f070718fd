// Installing, uninstalling and deleting e-books of the reading program, in a temporary user folder.
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "authoring/AuthoringMain.h"
#include "authoring/ObjectLibraryFile.h"
#include "authoring/ProgramFolders.h"
#include "authoring/install/AuthoringRegistration.h"
#include "authoring/install/DesktopEntry.h"
#include "authoring/install/KdxFileType.h"
#include "common/OptionStore.h"
#include "common/system/BackgroundWrites.h"
#include "common/system/RecentDocuments.h"
#include "common/system/ProgramProfile.h"
#include "document/TKDXset.h"
#include "document/storage/DocumentHeader.h"
#include "platform/Folders.h"
#include "platform/PromptDefault.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "install/InstallRecords.h"
#include "install/ReadingWindows.h"
#include "reader/InstanceServer.h"
#include "reader/ReadingStartup.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "uninstall/Purgel.h"

using namespace vellum;
using namespace vellum::reader;
namespace fs = std::filesystem;

// A reading program that runs: its window, and the socket of its own at which it answers the
// uninstalls until its window closes (the program then ends).
class ReadingProcess : public QObject {
 public:
  // programFolder: where the program that runs the window lies.
  explicit ReadingProcess(int id, const std::string& programFolder = "/nowhere")
      : form(ParseReadingCommandLine({}), programFolder), server(std::make_unique<InstanceServer>()) {
    server->ebookQuery = [this](const std::string& f, bool close) { return form.ShowsEbook(f, close); };
    server->programQuery = [this](const std::string& folder, bool close) { return form.RunsFrom(folder, close); };
    listening = server->ListenAlone(install::ReadingSocketFolder() + "/" + install::ReadingWindowSocketPrefix() +
                                    QString::number(id) + ".socket");
    form.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) QTimer::singleShot(0, this, [this] { server.reset(); });
    return false;
  }
  reader::TMainForm form;
  std::unique_ptr<InstanceServer> server;
  bool listening = false;
};

class TestReadingInstall : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string programFolder_, program_;

  std::string Apps() const { return home_.path().toStdString() + "/data/applications"; }
  std::string EntryText(const std::string& item) const {
    return testfiles::ReadFile(Apps() + "/" + install::ProgramItemFileId(program_, item));
  }
  StartupContext Context() const {
    StartupContext c;
    c.programPath = program_;
    c.deleteWait = std::chrono::milliseconds(0);
    c.checkDeleteFolder = [this](const std::string& f) {
      return purgel::PurgelFolderArgument(f, home_.path().toStdString() + "/home");
    };
    c.purgeFolder = purgel::PurgeFolderTree;
    c.filesNotInstalled = purgel::FilesNotInstalled;
    c.purgeInstalled = purgel::PurgeInstalledFiles;
    c.deleteRefusal = [this](const std::string& f) {
      return purgel::PurgelFolderRefusal(f, home_.path().toStdString() + "/home");
    };
    c.folderHeldOtherFiles = purgel::FolderHeldOtherFiles;
    c.filesLeft = purgel::FilesLeftIn;
    c.installedFiles = purgel::InstalledFiles;
    c.ebooksThatGo = purgel::EbooksThatGo;
    // No reading window runs unless a test says so; the lines sent to it are kept.
    c.askReadingWindow = [this](const std::string& line) {
      toWindow_.push_back(line);
      return windowShows_.empty() || line != "SHOWS " + windowShows_ ? std::string("NO") : std::string("YES");
    };
    return c;
  }
  mutable std::vector<std::string> toWindow_;
  std::string windowShows_;
  void Run(const std::vector<std::string>& args, StartupContext& c) {
    QVERIFY(ReadingStartup(ParseReadingCommandLine(args), c));
  }

  // What an installation registered: the menu entries with their text, the program that opens the
  // type, the installed list and its count, and every file of the folder with its bytes.
  struct Registration {
    std::map<std::string, std::string> entries, files;
    std::string handler, count;
    std::vector<std::string> installed;
    bool operator==(const Registration&) const = default;
  };
  Registration Registered() const {
    Registration r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Apps(), ec))
      r.entries[e.path().filename().string()] = testfiles::ReadFile(e.path().string());
    for (const auto& e : fs::recursive_directory_iterator(programFolder_))
      r.files[e.path().lexically_relative(programFolder_).string()] = e.is_regular_file() ? testfiles::ReadFile(e.path().string()) : "/";
    r.handler = install::RegisteredKdxHandler();
    r.count = ReadOption("inst");
    r.installed = InstalledEbooks();
    return r;
  }

 private Q_SLOTS:
  // The reading windows' sockets in a runtime folder of the test's own.
  void initTestCase() {
    const std::string run = home_.path().toStdString() + "/run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(run));
    QCOMPARE(install::ReadingSocketFolder(), QString::fromStdString(run));
  }

  void init() {
    toWindow_.clear();
    windowShows_.clear();
    const std::string h = home_.path().toStdString();
    testfiles::UseFreshDesktopFolders(h);
    RegistryStore::ResetAll();
    programFolder_ = h + "/home/Ebooks of \"Tom\"";
    // Each test starts from a folder holding only what the install wrote (an e-book saved over by an
    // earlier test leaves its backup copy, a file no install wrote).
    fs::remove_all(programFolder_);
    fs::create_directories(programFolder_ + "/sub");
    program_ = programFolder_ + "/Lectel.exe";
    testfiles::WriteFile(program_, "#!/bin/sh\n");
    testfiles::WriteFile(programFolder_ + "/" + purgel::kInstallMarker,
                         "# vellum install: files written here\nFirst_book.kdx\nLectel.exe\nSecond book.kdx\n");
    for (const char* doc : {"First_book.kdx", "Second book.kdx"}) testfiles::WriteFile(programFolder_ + "/" + doc, "x");
  }

  void installWritesItemsTypeAndCounter() {
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    QCOMPARE(CurrentProgramProfile(), ProgramProfile::Reading);
    const std::string open = EntryText("First book");
    const std::string uninstall = EntryText("Uninstall First book");
    // The folder's blanks and quotes stay inside one quoted argument.
    QVERIFY2(open.find("\nExec=\"" + programFolder_.substr(0, programFolder_.find('"')) +
                       "\\\\\"Tom\\\\\"/Lectel.exe\" First_book.kdx\n") != std::string::npos, open.c_str());
    QVERIFY2(uninstall.find("/Lectel.exe\" /DEINST First_book.kdx\n") != std::string::npos, uninstall.c_str());
    QVERIFY(uninstall.find("\nName=Uninstall First book\n") != std::string::npos);
    QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program_));
    QVERIFY(fs::exists(home_.path().toStdString() + "/data/mime/packages/vellum-kdx.xml"));
    QCOMPARE(ReadOption("inst"), std::string("1"));

    // A second e-book adds its items and counts; the type stays with its first handler.
    StartupContext c2 = Context();
    c2.programPath = programFolder_ + "/sub/Lectel.exe";
    Run({"/init", "Second book.kdx"}, c2);
    QVERIFY(testfiles::ReadFile(Apps() + "/" + install::ProgramItemFileId(c2.programPath, "Second book"))
                .find("\" \"Second book.kdx\"\n") != std::string::npos);
    QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program_));
    QCOMPARE(ReadOption("inst"), std::string("2"));
  }

  // The menu shows the e-book's title (the file name when it has none); uninstalling finds the items.
  void itemsShowTheEbooksTitle() {
    {
      TKDXset doc;
      doc.NewDocument();
      doc.Header().SetTitle("Caff\xe8: a guide");
      QVERIFY(doc.SaveToFile(programFolder_ + "/First_book.kdx"));
    }
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    QVERIFY(EntryText("First book").find("\nName=Caff\u00e8: a guide\n") != std::string::npos);
    QVERIFY(EntryText("Uninstall First book").find("\nName=Uninstall Caff\u00e8: a guide\n") != std::string::npos);
    StartupContext c2 = Context();
    Run({"/INIT", "Second book.kdx"}, c2);  // no document header: its file name
    QVERIFY(EntryText("Second book").find("\nName=Second book\n") != std::string::npos);

    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "First_book.kdx"}, c);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Are you sure you want to deinstall \"Caff\xe8: a guide\"?"});
    QVERIFY(!fs::exists(Apps() + "/" + install::ProgramItemFileId(program_, "First book")));
    QVERIFY(!fs::exists(Apps() + "/" + install::ProgramItemFileId(program_, "Uninstall First book")));
  }

  // An e-book whose item name is that of the type's handler entry ("open kdx documents") has entries of
  // its own: installing and uninstalling it leaves the handler of the program, which the other e-book of
  // the folder still needs.
  void itemNamedAsTheHandlerLeavesTheHandler() {
    testfiles::WriteFile(programFolder_ + "/open_kdx_documents.kdx", "x");
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    const std::string handler = Apps() + "/" + install::KdxHandlerFileId(program_), handlerText = testfiles::ReadFile(handler);
    Run({"/INIT", "open_kdx_documents.kdx"}, c);
    QCOMPARE(testfiles::ReadFile(handler), handlerText);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "open_kdx_documents.kdx"}, c);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{DeinstallQuestion("open kdx documents")});
    QVERIFY(EntryText("open kdx documents").empty() && EntryText("Uninstall open kdx documents").empty());
    QCOMPARE(testfiles::ReadFile(handler), handlerText);
    QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program_));
    QVERIFY(!EntryText("First book").empty());
  }

  // The type stays with another program while that program is installed; once it is gone (its entry
  // left behind, as after uninstalling the authoring program), the reading program takes the type.
  void typeOfAnotherProgramIsLeftAlone_data() {
    QTest::addColumn<bool>("otherInstalled");
    QTest::newRow("other program installed") << true;
    QTest::newRow("other program removed") << false;
  }
  void typeOfAnotherProgramIsLeftAlone() {
    QFETCH(bool, otherInstalled);
    const std::string h = home_.path().toStdString();
    fs::create_directories(h + "/config");
    testfiles::WriteFile(h + "/config/mimeapps.list",
                         "[Added Associations]\ntext/plain=ed.desktop;\n[Default Applications]\napplication/x-kdx=other.desktop;\n");
    fs::create_directories(h + "/data/applications");
    fs::create_directories(h + "/opt");
    fs::remove(h + "/opt/Scrivel");
    testfiles::WriteFile(h + "/data/applications/other.desktop",
                         "[Desktop Entry]\nType=Application\nName=Other\nExec=" + h + "/opt/Scrivel %f\n");
    if (otherInstalled) testfiles::WriteFile(h + "/opt/Scrivel", "#!/bin/sh\n");
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    if (otherInstalled) {
      QCOMPARE(install::RegisteredKdxHandler(), std::string("other.desktop"));
      QVERIFY(!fs::exists(Apps() + "/" + install::KdxHandlerFileId(program_)));
    } else {
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program_));
    }
    QVERIFY(!EntryText("First book").empty());
  }

  void uninstallCountsDownThenArmsTheDelete() {
    // The reading program's settings and the desktop's recent files name the first e-book.
    const std::string first = programFolder_ + "/First_book.kdx", other = home_.path().toStdString() + "/other.kdx";
    WriteOption("LastFile", first);
    WriteSectionValue("RecentFile", "0", first);
    WriteSectionValue("RecentFile", "1", other);
    QVERIFY(AddToRecentDocuments(first) && AddToRecentDocuments(other));
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    Run({"/INIT", "Second book.kdx"}, c);
    {
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::No);
      Run({"/DEINST", "First_book.kdx"}, c);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Are you sure you want to deinstall \"First book\"?"});
      QVERIFY(!EntryText("First book").empty());
      QCOMPARE(ReadOption("inst"), std::string("2"));
    }
    {
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "First_book.kdx"}, c);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY(EntryText("First book").empty());
      QVERIFY(EntryText("Uninstall First book").empty());
      QVERIFY(!EntryText("Second book").empty());
      QVERIFY(!fs::exists(programFolder_ + "/First_book.kdx"));
      QVERIFY(fs::exists(programFolder_ + "/Second book.kdx"));
      QCOMPARE(ReadOption("inst"), std::string("1"));
      // Nothing names the removed e-book any more; the other entries stay.
      QCOMPARE(ReadOption("LastFile"), std::string());
      QCOMPARE(ReadSectionValue("RecentFile", "0"), other);
      QCOMPARE(ReadSectionValue("RecentFile", "1"), std::string());
      const std::string recent = testfiles::ReadFile(RecentDocumentsFile());
      QVERIFY(recent.find("First_book.kdx") == std::string::npos);
      QVERIFY(recent.find("other.kdx") != std::string::npos);
      QVERIFY(c.exitAction.params.empty());
    }
    {
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "Second book.kdx"}, c);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QCOMPARE(ReadOption("inst"), std::string("0"));
      QVERIFY(fs::exists(programFolder_ + "/Second book.kdx"));  // the whole folder goes at exit
      QVERIFY(install::RegisteredKdxHandler().empty());
      // The last uninstall leaves nothing of the registration: no machine settings file, no
      // mimeapps.list where there was none, no MIME database made for the type.
      const std::string h = home_.path().toStdString();
      QVERIFY(!fs::exists(h + "/config/hklm.ini") && !fs::exists(h + "/config/vellum/hklm.ini"));
      QVERIFY(!fs::exists(h + "/config/mimeapps.list"));
      QVERIFY(!fs::exists(h + "/data/mime"));
      // The program folder reaches the copy as one argument, blanks and quotes kept.
      QCOMPARE(c.exitAction.params, (std::vector<std::string>{"/DELETE", programFolder_}));
      QCOMPARE(fs::path(c.exitAction.file).filename().string(), std::string("Lectel.exe"));
      QVERIFY(fs::exists(c.exitAction.file));
      QVERIFY(c.exitAction.file.rfind(programFolder_, 0) != 0);
    }
  }

  // Files that no installation wrote (the reader's notes, a kept password list) are named in the
  // question: Yes deletes them with the folder, No keeps them and deletes only what was installed,
  // Cancel deletes nothing. A marker of an earlier build, which lists nothing, lets only the program and
  // the marker go.
  void deleteNamesTheReadersFiles_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("listed");
    QTest::newRow("yes") << int(PromptAnswer::Yes) << true;
    QTest::newRow("no: the reader's files stay") << int(PromptAnswer::No) << true;
    QTest::newRow("cancel") << int(PromptAnswer::Cancel) << true;
    QTest::newRow("marker of an earlier build, yes") << int(PromptAnswer::Yes) << false;
    QTest::newRow("marker of an earlier build, no") << int(PromptAnswer::No) << false;
  }
  void deleteNamesTheReadersFiles() {
    QFETCH(int, answer);
    QFETCH(bool, listed);
    const std::string f = programFolder_;
    fs::create_directories(f + "/pics/deep");
    testfiles::WriteFile(f + "/pics/deep/one.gif", "GIF89a");
    testfiles::WriteFile(f + "/!!licenseE.txt", "licence");
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker,
                         listed ? "# vellum install: files written here\n!!licenseE.txt\nFirst_book.kdx\nLectel.exe\n"
                                  "Second book.kdx\npics/deep/one.gif\n"
                                : "");
    const std::string notes = "my notes\r\n\x01\xff", list = "[globalpasswords]\npass3=Secret\n";
    testfiles::WriteFile(f + "/notes on Caff\u00e8.txt", notes);
    testfiles::WriteFile(f + "/First_book.vzp", list);
    fs::create_directories(f + "/pics/mine");
    testfiles::WriteFile(f + "/pics/mine/clip.txt", "clip");

    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer(answer));
    StartupContext c = Context();
    Run({"/DELETE", f}, c);
    const std::string plain = "Can I delete " + f + "?";
    if (!listed) {
      // What was installed is unknown: only the program and the marker go, the rest stays with the folder.
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY2(prompts.Texts()[0].rfind("Can I delete the reading program Lectel.exe from " + f + "?", 0) == 0,
               prompts.Texts()[0].c_str());
      QVERIFY(prompts.Records()[0].box.buttons == PromptButtons::YesNo);
      QCOMPARE(fs::exists(f + "/Lectel.exe"), answer != int(PromptAnswer::Yes));
      QCOMPARE(fs::exists(f + "/" + purgel::kInstallMarker), answer != int(PromptAnswer::Yes));
      for (const char* kept : {"/First_book.kdx", "/Second book.kdx", "/!!licenseE.txt", "/pics/deep/one.gif", "/First_book.vzp"})
        QVERIFY2(fs::exists(f + kept), kept);
      QCOMPARE(testfiles::ReadFile(f + "/notes on Caff\u00e8.txt"), notes);
      return;
    }
    QCOMPARE(prompts.Texts(), std::vector<std::string>{DeleteFolderQuestion(f, {"First_book.vzp", "notes on Caff\u00e8.txt",
                                                                                 "pics/mine/clip.txt"})});
    const std::string text = prompts.Texts()[0];
    QVERIFY2(text.rfind(plain + "\r\rIt also holds files that were not installed with the e-book:\r    First_book.vzp\r"
                               "    notes on Caff\xe8.txt\r    pics/mine/clip.txt\r\rYes deletes them", 0) == 0,
             text.c_str());
    QVERIFY(prompts.Records()[0].box.buttons == PromptButtons::YesNoCancel);
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Vellumview"));
    QVERIFY(DefaultAnswerOfLastBox() == PromptAnswer::No);  // Enter keeps the reader's files
    if (answer == int(PromptAnswer::Yes)) {
      QVERIFY(!fs::exists(f));
      return;
    }
    // The reader's files are as they were; with No, nothing else is left.
    QCOMPARE(testfiles::ReadFile(f + "/notes on Caff\u00e8.txt"), notes);
    QCOMPARE(testfiles::ReadFile(f + "/First_book.vzp"), list);
    QCOMPARE(testfiles::ReadFile(f + "/pics/mine/clip.txt"), std::string("clip"));
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(f)) left.push_back(e.path().lexically_relative(f).string());
    std::sort(left.begin(), left.end());
    if (answer == int(PromptAnswer::No))
      QCOMPARE(left, (std::vector<std::string>{"First_book.vzp", "notes on Caff\u00e8.txt", "pics", "pics/mine",
                                               "pics/mine/clip.txt"}));
    else
      QCOMPARE(left.size(), size_t(13));  // Cancel: all there, the installed files and the folders too
  }

  // Each install folder goes with the last e-book installed in it: the same e-book installed twice
  // counts once, e-books in two folders each take their folder, and an uninstall that finds its e-book
  // already taken away (two started at once) leaves it to the other and never counts below zero.
  void installCountPerFolder_data() {
    QTest::addColumn<bool>("twoFolders");
    QTest::newRow("the same e-book installed twice") << false;
    QTest::newRow("two e-books in two folders") << true;
  }
  void installCountPerFolder() {
    QFETCH(bool, twoFolders);
    const std::string otherFolder = home_.path().toStdString() + "/home/Other guide";
    fs::remove_all(otherFolder);
    fs::create_directories(otherFolder);
    testfiles::WriteFile(otherFolder + "/Lectel.exe", "#!/bin/sh\n");
    testfiles::WriteFile(otherFolder + "/Second book.kdx", "x");
    StartupContext a = Context(), b = Context();
    b.programPath = otherFolder + "/Lectel.exe";
    Run({"/INIT", "First_book.kdx"}, a);
    if (twoFolders) Run({"/INIT", "Second book.kdx"}, b);
    else Run({"/INIT", "First_book.kdx"}, a);
    QCOMPARE(ReadOption("inst"), std::string(twoFolders ? "2" : "1"));
    {
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "First_book.kdx"}, a);
      QCOMPARE(prompts.Texts().size(), size_t(1));
    }
    // The folder of the first e-book goes whole: the program does not stay behind.
    QCOMPARE(a.exitAction.params, (std::vector<std::string>{"/DELETE", programFolder_}));
    QVERIFY(fs::exists(programFolder_ + "/First_book.kdx"));
    QCOMPARE(ReadOption("inst"), std::string(twoFolders ? "1" : "0"));
    if (twoFolders) {
      // The type goes to the program of the e-book that stays.
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(b.programPath));
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "Second book.kdx"}, b);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QCOMPARE(b.exitAction.params, (std::vector<std::string>{"/DELETE", otherFolder}));
    }
    QVERIFY(install::RegisteredKdxHandler().empty());
    QCOMPARE(ReadOption("inst"), std::string("0"));
    // The same uninstall run again (as when two were started at once): nothing is left to do, and the
    // reader is told so instead of being asked.
    StartupContext again = Context();
    ScriptedPrompts prompts;
    Run({"/DEINST", "First_book.kdx"}, again);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].rfind("No e-book named \"First_book.kdx\" is installed with the reading program in " +
                                          programFolder_, 0) == 0, prompts.Texts()[0].c_str());
    QVERIFY(again.exitAction.params.empty());
    QCOMPARE(ReadOption("inst"), std::string("0"));
    QVERIFY(InstalledEbooks().empty());
    // Nothing of the list stays in the settings.
    QVERIFY(testfiles::ReadFile(RegistryStore::Open(RegistryRoot::CurrentUser).FileName()).find("First_book") ==
            std::string::npos);
  }

  // A reading window that shows the e-book is named in the question, and told to close (it then
  // forgets the e-book); a window that shows another one is only told to forget it.
  void openWindowIsNamedAndClosed_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("answer");
    QTest::newRow("shown, yes") << true << int(PromptAnswer::Yes);
    QTest::newRow("shown, no") << true << int(PromptAnswer::No);
    QTest::newRow("not shown, yes") << false << int(PromptAnswer::Yes);
  }
  void openWindowIsNamedAndClosed() {
    QFETCH(bool, shown);
    QFETCH(int, answer);
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    Run({"/INIT", "Second book.kdx"}, c);  // the program stays: the document goes at once
    const std::string document = programFolder_ + "/First_book.kdx";
    if (shown) windowShows_ = document;
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer(answer));
    Run({"/DEINST", "First_book.kdx"}, c);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{DeinstallQuestion("First book") + (shown ? kDeinstallOpenWindow : "")});
    std::vector<std::string> sent{"SHOWS " + document};
    if (answer == int(PromptAnswer::Yes)) sent.push_back("CLOSE " + document);
    QCOMPARE(toWindow_, sent);
  }

  // Every route that uninstalls asks before it takes anything away, and an uninstall declined at any of
  // its questions leaves the installation registered and whole: No to the reading program's question,
  // Cancel at its delete question (the menu items, the type and the list were taken away before it:
  // they come back, for the e-books still in the folder only), No to the authoring program's question.
  // The uninstaller program asks nothing and registers nothing: the authoring program's Yes starts it.
  void declinedUninstallKeepsTheInstallation_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("reading program, No to the uninstall") << "reader no";
    QTest::newRow("reading program, Cancel at the delete question") << "reader cancel";
    QTest::newRow("reading program, Cancel after another e-book of the folder went") << "reader cancel second";
    QTest::newRow("authoring program, No to the deinstall") << "authoring no";
    QTest::newRow("authoring program, deinstall while an authoring program runs") << "authoring runs";
  }
  void declinedUninstallKeepsTheInstallation() {
    QFETCH(QString, route);
    const std::string f = programFolder_;
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker,
                         "# vellum install: files written here\nFirst_book.kdx\nLectel.exe\nSecond book.kdx\n");
    testfiles::WriteFile(f + "/notes.txt", "the reader's notes\r\n\x01");
    StartupContext c = Context();
    if (route.startsWith("authoring")) {
      const std::string program = f + "/scrivel";
      testfiles::WriteFile(program, "#!/bin/sh\n");
      QVERIFY(install::DoInit(program));
      WriteOption("TryRun", "1");  // what a running program wrote
      const Registration before = Registered();
      QVERIFY(before.entries.size() == 3 && !before.handler.empty());  // open, uninstall, the type's handler
      ScriptedPrompts prompts;
      if (route == "authoring no") prompts.QueueAnswer(PromptAnswer::No);
      vellum::ExitAction exit;
      {
        // A running authoring program would write its settings back after them: nothing is asked and
        // nothing goes until it is closed.
        std::optional<install::AuthoringRuns> runs;
        if (route == "authoring runs") runs.emplace();
        QCOMPARE(install::AuthoringProgramRuns(), route == "authoring runs");
        QVERIFY(install::DoDeinst(program, exit));
      }
      QVERIFY(!install::AuthoringProgramRuns());
      QCOMPARE(prompts.Texts().size(), size_t(1));
      if (route == "authoring runs") QCOMPARE(prompts.Texts()[0], std::string(install::kCloseAuthoringFirst));
      QVERIFY(exit.arguments.empty());
      QVERIFY(Registered() == before);
      QCOMPARE(ReadOption("TryRun"), std::string("1"));
      return;
    }
    Run({"/INIT", "First_book.kdx"}, c);
    Run({"/INIT", "Second book.kdx"}, c);
    if (route == "reader cancel second") {
      ScriptedPrompts prompts;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "First_book.kdx"}, c);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{DeinstallQuestion("First book")});
      QVERIFY(!fs::exists(f + "/First_book.kdx"));
    }
    const Registration before = Registered();
    QCOMPARE(before.entries.size(), size_t(route == "reader cancel second" ? 3 : 5));  // with the type's handler
    QCOMPARE(before.handler, install::KdxHandlerFileId(program_));
    const std::string last = route == "reader cancel" ? "First_book.kdx" : "Second book.kdx";
    ScriptedPrompts prompts;
    if (route == "reader no") {
      prompts.QueueAnswer(PromptAnswer::No);
      Run({"/DEINST", last}, c);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{DeinstallQuestion("Second book")});
      QVERIFY(Registered() == before);
      return;
    }
    if (route == "reader cancel") {
      // The other e-book of the folder goes first, as it would from its own menu item.
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DEINST", "Second book.kdx"}, c);
    }
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", last}, c);
    QCOMPARE(c.exitAction.params, (std::vector<std::string>{"/DELETE", f}));
    const Registration removed = Registered();
    QVERIFY(removed.entries.empty() && removed.installed.empty() && removed.handler.empty());
    // The copy in the temporary folder asks; Cancel.
    StartupContext copy = Context();
    copy.programPath = c.exitAction.file;
    prompts.QueueAnswer(PromptAnswer::Cancel);
    Run({"/DELETE", f}, copy);
    QCOMPARE(prompts.Texts().size(), size_t(route == "reader cancel" ? 3 : 2));
    QCOMPARE(prompts.Texts().back(), DeleteFolderQuestion(f, {"notes.txt"}));
    QVERIFY(prompts.Records().back().box.buttons == PromptButtons::YesNoCancel);
    const Registration after = Registered();
    if (route == "reader cancel") {
      // Only the e-book whose document is still there comes back.
      QCOMPARE(after.files, removed.files);
      QCOMPARE(after.installed, std::vector<std::string>{f + "/First_book.kdx"});
      QCOMPARE(after.count, std::string("1"));
      QCOMPARE(after.entries.size(), size_t(3));
      for (const auto& [file, text] : after.entries) QCOMPARE(text, before.entries.at(file));
      QCOMPARE(after.handler, before.handler);
      return;
    }
    QVERIFY(after == before);
  }

  // A folder the e-book was installed into that held other files: only what was installed goes.
  void folderOfTheReadersKeepsItsFiles() {
    const std::string f = programFolder_;
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker,
                         std::string(purgel::kInstallMarkerSharedHeading) + "\nFirst_book.kdx\nLectel.exe\n");
    testfiles::WriteFile(f + "/letter.odt", "mine");
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    StartupContext c = Context();
    Run({"/DELETE", f}, c);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].rfind("Can I delete the e-book's files from " + f + "?", 0) == 0, prompts.Texts()[0].c_str());
    QVERIFY(!fs::exists(f + "/First_book.kdx") && !fs::exists(f + "/Lectel.exe") && !fs::exists(f + "/" + purgel::kInstallMarker));
    QCOMPARE(testfiles::ReadFile(f + "/letter.odt"), std::string("mine"));
    QVERIFY(fs::exists(f + "/Second book.kdx"));
  }

  // Installing and uninstalling the last e-book gives mimeapps.list back as it was: absent when it was
  // absent, with the user's own lines (and an empty section of theirs) when it held them.
  void mimeappsListBackAsItWas_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("no file") << QString();
    QTest::newRow("other sections") << "[Added Associations]\ntext/plain=ed.desktop;\n";
    QTest::newRow("other defaults") << "[Default Applications]\ntext/plain=ed.desktop;\n\n[Added Associations]\nimage/png=v.desktop;\n";
  }
  void mimeappsListBackAsItWas() {
    QFETCH(QString, before);
    const std::string list = home_.path().toStdString() + "/config/mimeapps.list";
    fs::create_directories(home_.path().toStdString() + "/config");
    if (!before.isEmpty()) testfiles::WriteFile(list, before.toStdString());
    StartupContext c = Context();
    Run({"/INIT", "First_book.kdx"}, c);
    QVERIFY(testfiles::ReadFile(list).find("application/x-kdx=") != std::string::npos);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "First_book.kdx"}, c);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(fs::exists(list), !before.isEmpty());
    if (!before.isEmpty()) QCOMPARE(QString::fromStdString(testfiles::ReadFile(list)), before);
  }

  void uninstallDeletesOnlyADocumentOfTheProgramFolder_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("path into a sub-folder") << "sub/../First_book.kdx";
    QTest::newRow("parent") << "..";
    QTest::newRow("absolute") << "/etc/passwd";
  }
  void uninstallDeletesOnlyADocumentOfTheProgramFolder() {
    QFETCH(QString, argument);
    StartupContext c = Context();
    Run({"/INIT", "Second book.kdx"}, c);
    Run({"/INIT", argument.toStdString()}, c);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", argument.toStdString()}, c);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(ReadOption("inst"), std::string("1"));
    QVERIFY(c.exitAction.params.empty());
    QVERIFY(fs::exists(programFolder_ + "/First_book.kdx"));
    QVERIFY(fs::exists(programFolder_ + "/sub"));
  }

  // An install cut short after it wrote the menu items and before it listed the e-book: the name the
  // uninstall item gives, also without ".kdx", takes them away; a name that only shares their item name
  // (a blank for "_", another extension) leaves them and is told.
  void installCutShortGoesByItsOwnName() {
    install::ProgramItems items;
    items.itemName = "First book";
    items.programPath = program_;
    items.workingFolder = programFolder_;
    items.openArguments = {"First_book.kdx"};
    items.uninstallArguments = {"/DEINST", "First_book.kdx"};
    QVERIFY(install::AddProgramItems(items));
    const auto entry = [this](const std::string& item) { return Apps() + "/" + install::ProgramItemFileId(program_, item); };
    StartupContext c = Context();
    ScriptedPrompts prompts;
    for (const char* name : {"First book.kdx", "First_book.txt"}) Run({"/DEINST", name}, c);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    for (const std::string& text : prompts.Texts()) QVERIFY2(text.rfind("No e-book named", 0) == 0, text.c_str());
    QVERIFY(fs::exists(entry("First book")) && fs::exists(entry("Uninstall First book")));
    QVERIFY(c.exitAction.params.empty());
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "First_book"}, c);
    QCOMPARE(prompts.Texts().back(), DeinstallQuestion("First book"));
    QVERIFY(!fs::exists(entry("First book")) && !fs::exists(entry("Uninstall First book")));
    QCOMPARE(c.exitAction.params, (std::vector<std::string>{"/DELETE", programFolder_}));
  }

  // Every route that removes an installation takes what the install recorded with it, and only its own:
  // the reading program's uninstall and delete, the uninstaller program run on an e-book still
  // registered, the authoring program's deinstall through the uninstaller. An e-book installed in
  // another folder keeps its menu entries, takes over the type, the machine-wide entries and the
  // installed list; when it goes too, the reading program's settings go with it.
  void everyRouteTakesTheRegistrationAway_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("reading program, uninstall and delete") << "reader";
    QTest::newRow("uninstaller program on a registered e-book") << "purgel";
    QTest::newRow("authoring program, deinstall through the uninstaller") << "authoring";
    QTest::newRow("authoring program, deinstall of a folder no installation marked") << "authoring unmarked";
  }
  void everyRouteTakesTheRegistrationAway() {
    QFETCH(QString, route);
    const std::string h = home_.path().toStdString(), home = h + "/home", f = programFolder_;
    const std::string otherFolder = home + "/Other books", otherProgram = otherFolder + "/Lectel.exe";
    const std::string third = otherFolder + "/Third.kdx";
    fs::remove_all(otherFolder);
    fs::create_directories(otherFolder);
    testfiles::WriteFile(otherProgram, "#!/bin/sh\n");
    testfiles::WriteFile(third, "x");
    testfiles::WriteFile(otherFolder + "/" + purgel::kInstallMarker, "# vellum install: files written here\nLectel.exe\nThird.kdx\n");
    // The marker lists every file the installs wrote (the authoring program's install too).
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker,
                         "# vellum install: files written here\nLectel.exe\nFirst_book.kdx\nSecond book.kdx\nscrivel\n" +
                             std::string(install::kUninstallerName) + "\n");
    StartupContext other = Context();
    other.programPath = otherProgram;
    StartupContext c = Context();
    c.purgeFolder = [home](const std::string& folder) { purgel::PurgeInstallation(folder, home, false); };
    // The uninstaller program as it runs: what the installs recorded goes before the folder.
    const auto runPurgel = [home](const std::string& folder) {
      return purgel::PurgelMain({folder}, std::chrono::milliseconds(0), home, install::ForgetInstallFolder);
    };
    // The reading program's uninstall from the e-book's menu entry, then its delete.
    ScriptedPrompts prompts;
    const auto uninstallAndDelete = [&](StartupContext& program, const std::vector<const char*>& documents) {
      for (const char* doc : documents) {
        prompts.QueueAnswer(PromptAnswer::Yes);
        Run({"/DEINST", doc}, program);
      }
      StartupContext copy = Context();
      copy.purgeFolder = c.purgeFolder;
      copy.programPath = program.exitAction.file;
      prompts.QueueAnswer(PromptAnswer::Yes);
      Run({"/DELETE", fs::path(program.programPath).parent_path().string()}, copy);
    };
    // The file dialog's memory goes beside the programs' settings.
    KeepToolkitSettingsWithOurs();
    const std::string dialogMemory = QSettings(QSettings::UserScope, "QtProject").fileName().toStdString();
    QCOMPARE(dialogMemory, h + "/config/vellum/QtProject.conf");
    fs::create_directories(h + "/config/vellum");
    testfiles::WriteFile(dialogMemory, "[FileDialog]\nlastVisited=file:///somewhere\n");
    const std::string dataFolder = UserDataFolder();  // made empty when a data file is looked for
    const auto machine = [](const char* key, const char* name) { return ReadMachineSetupValue(key, name); };
    const bool authoring = route.startsWith("authoring");
    // The reading program's tool bar and a printer profile, which the authoring program writes too.
    WriteRegistryValue("\\Software\\BR\\Zettar3.0rd\\toolbar", "state", "AAAA");
    WriteRegistryValue("\\Software\\BR\\printerProfiles\\PrnSettings_", "device", "Printer");
    if (authoring) {
      if (route == "authoring unmarked") fs::remove(f + "/" + purgel::kInstallMarker);
      Run({"/INIT", "Third.kdx"}, other);  // the e-book opens the type until the authoring program takes it
      const std::string program = f + "/scrivel";
      testfiles::WriteFile(program, "#!/bin/sh\n");
      testfiles::WriteFile(f + "/" + install::kUninstallerName, "#!/bin/sh\n");
      SetProgramProfile(ProgramProfile::Authoring);
      QVERIFY(install::DoInit(program));
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program));
      prompts.QueueAnswer(PromptAnswer::Yes);
      vellum::ExitAction exit;
      QVERIFY(install::DoDeinst(program, exit));
      SetProgramProfile(ProgramProfile::Reading);
      // The type goes back to the installed e-book's program, whether the folder goes or stays.
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(otherProgram));
      if (route == "authoring unmarked") {
        QVERIFY(exit.arguments.empty());  // the folder stays with its files: the user deletes it
        fs::remove_all(f);
      } else {
        QCOMPARE(exit.arguments, std::vector<std::string>{f});
        QCOMPARE(runPurgel(exit.arguments[0]), 0);
      }
    } else {
      Run({"/INIT", "First_book.kdx"}, c);
      Run({"/INIT", "Second book.kdx"}, c);
      Run({"/INIT", "Third.kdx"}, other);
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program_));
      // The e-books were read: the reading program's recent files and the desktop's recently used list.
      const std::vector<std::string> read{third, f + "/Second book.kdx", f + "/First_book.kdx"};
      for (size_t i = 0; i < read.size(); ++i) {
        QVERIFY(AddToRecentDocuments(read[i]));
        WriteSectionValue("RecentFile", std::to_string(i), read[i]);
      }
      WriteOption("LastFile", f + "/Second book.kdx");
      if (route == "purgel") QCOMPARE(runPurgel(f), 0);
      else uninstallAndDelete(c, {"First_book.kdx", "Second book.kdx"});
    }
    QCOMPARE(prompts.Texts().size(), size_t(route == "reader" ? 3 : route == "purgel" ? 0 : 1));
    // The reading program's settings stay while an e-book is installed: the other e-book is the only
    // one listed, and the machine-wide entries name it.
    QVERIFY(fs::exists(h + "/config/vellum/hkcu.ini"));
    QVERIFY(fs::exists(dialogMemory));
    QVERIFY(!fs::exists(f));
    QCOMPARE(InstalledEbooks(), std::vector<std::string>{third});
    QCOMPARE(ReadOption("inst"), std::string("1"));
    QCOMPARE(machine("App Paths\\Lectel.exe", "Path"), otherProgram);
    QCOMPARE(machine("Uninstall\\Lectel.exe", "UninstallString"), install::ExecValue({otherProgram, "/DEINST", "Third.kdx"}));
    QVERIFY(testfiles::ReadFile(h + "/config/vellum/hklm.ini").find(f) == std::string::npos);
    // Nothing names the removed documents any more; the other e-book's recent entries stay.
    const std::string recent = testfiles::ReadFile(RecentDocumentsFile());
    if (!authoring) {
      QVERIFY2(recent.find("Tom") == std::string::npos, recent.c_str());
      QVERIFY2(recent.find("Third.kdx") != std::string::npos, recent.c_str());
      QCOMPARE(ReadSectionValue("RecentFile", "0"), third);
      QCOMPARE(ReadOption("LastFile"), std::string());
    }
    // Nothing on the desktop names the folder; the other e-book's entries are as its install wrote them.
    std::set<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Apps(), ec)) {
      if (e.path().extension() != ".desktop") continue;
      const std::string text = testfiles::ReadFile(e.path().string());
      QVERIFY2(text.find(f) == std::string::npos, (e.path().string() + ":\n" + text).c_str());
      left.insert(e.path().filename().string());
    }
    QVERIFY(left.count(install::ProgramItemFileId(otherProgram, "Third")));
    QVERIFY(left.count(install::ProgramItemFileId(otherProgram, "Uninstall Third")));
    // The other e-book's program opens the type.
    QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(otherProgram));
    QVERIFY(fs::exists(h + "/data/mime/packages/vellum-kdx.xml"));

    // The last e-book goes, through the same route (the authoring program has none: the uninstaller).
    if (route == "reader") uninstallAndDelete(other, {"Third.kdx"});
    else QCOMPARE(runPurgel(otherFolder), 0);
    QCOMPARE(prompts.Texts().size(), size_t(route == "reader" ? 5 : route == "purgel" ? 0 : 1));
    QVERIFY(!fs::exists(otherFolder));
    QVERIFY(InstalledEbooks().empty());
    QCOMPARE(machine("App Paths\\Lectel.exe", "Path"), std::string());
    QCOMPARE(machine("Uninstall\\Lectel.exe", "UninstallString"), std::string());
    QVERIFY(!fs::exists(h + "/config/mimeapps.list"));
    QVERIFY(!fs::exists(h + "/data/mime/packages/vellum-kdx.xml"));
    QVERIFY(!fs::exists(RecentDocumentsFile()));
    // The reading program's own settings went, and the authoring program's went with its deinstall:
    // with them what they shared and what the dialogs remembered.
    RegistryStore& user = RegistryStore::Open(RegistryRoot::CurrentUser);
    QVERIFY(!user.KeyExists("\\SOFTWARE\\BR\\Vellumview_E"));
    QVERIFY(!user.KeyExists("\\Software\\BR\\Zettar3.0rd"));
    QVERIFY2(!fs::exists(h + "/config/vellum/hkcu.ini"), testfiles::ReadFile(h + "/config/vellum/hkcu.ini").c_str());
    QVERIFY(!fs::exists(dialogMemory));
    QVERIFY(!fs::exists(dataFolder));
  }

  // Every route that removes an installation answers the reading programs that run, each with its
  // recent files in memory, written whole as its window closes: the reading program's uninstall from the
  // e-book's menu entry and its delete, the uninstaller program, the authoring program's deinstall
  // through the uninstaller. A window showing another e-book forgets the removed one; the window showing
  // it closes before the folder goes, and writes nothing back after the last uninstall took the
  // settings away. Cancel at the delete question keeps the e-book registered, its window open and its
  // place in the recent files.
  void everyRouteAnswersTheReadingWindows_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("own");  // the window shows the removed e-book (the last one), else another
    QTest::addColumn<bool>("cancel");
    // The window shows the removed e-book and lists another one that stays installed.
    QTest::addColumn<bool>("listsOther");
    QTest::newRow("reading program, another e-book's window") << "reader" << false << false << false;
    QTest::newRow("reading program, the e-book's own window") << "reader" << true << false << false;
    QTest::newRow("reading program, another e-book's window, Cancel") << "reader" << false << true << false;
    QTest::newRow("reading program, the e-book's own window, Cancel") << "reader" << true << true << false;
    QTest::newRow("reading program, the e-book's window listing another") << "reader" << true << false << true;
    QTest::newRow("uninstaller, another e-book's window") << "purgel" << false << false << false;
    QTest::newRow("uninstaller, the e-book's own window") << "purgel" << true << false << false;
    QTest::newRow("uninstaller, the e-book's window listing another") << "purgel" << true << false << true;
    QTest::newRow("authoring program, another e-book's window") << "authoring" << false << false << false;
    QTest::newRow("authoring program, a window showing an e-book of its folder") << "authoring" << true << false << false;
    QTest::newRow("authoring program, a window showing an e-book of its folder and listing another")
        << "authoring" << true << false << true;
  }
  void everyRouteAnswersTheReadingWindows() {
    QFETCH(QString, route);
    QFETCH(bool, own);
    QFETCH(bool, cancel);
    QFETCH(bool, listsOther);
    const std::string h = home_.path().toStdString(), home = h + "/home", f = programFolder_;
    const std::string otherFolder = home + "/Other books", otherProgram = otherFolder + "/Lectel.exe";
    const std::string first = f + "/First_book.kdx", third = otherFolder + "/Third.kdx";
    fs::remove_all(otherFolder);
    fs::create_directories(otherFolder);
    testfiles::WriteFile(otherProgram, "#!/bin/sh\n");
    testfiles::WriteFile(otherFolder + "/" + purgel::kInstallMarker, "");
    for (const std::string& book : {first, third}) {
      TKDXset doc;
      doc.NewDocument();
      QVERIFY(doc.SaveToFile(book));
      fs::remove(fs::path(book).replace_extension(".bak"));  // the copy kept of the file saved over
    }
    // The reader's notes (and the e-book left out of the list) make the delete question offer Cancel;
    // the uninstaller, which asks nobody, leaves the notes in the folder.
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker,
                         "# vellum install: files written here\nFirst_book.kdx\nLectel.exe\n" +
                             (route == "reader" ? std::string()
                                                : "Second book.kdx\nscrivel\n" + std::string(install::kUninstallerName) + "\n"));
    testfiles::WriteFile(f + "/notes.txt", "mine");
    StartupContext c = Context(), other = Context();
    c.askReadingWindow = {};  // the windows that run answer
    c.purgeFolder = [home](const std::string& folder) { purgel::PurgeInstallation(folder, home, false); };
    other.programPath = otherProgram;
    ScriptedPrompts prompts;
    vellum::ExitAction authoringExit;
    if (route == "authoring") {
      const std::string program = f + "/scrivel";
      testfiles::WriteFile(program, "#!/bin/sh\n");
      testfiles::WriteFile(f + "/" + install::kUninstallerName, "#!/bin/sh\n");
      SetProgramProfile(ProgramProfile::Authoring);
      QVERIFY(install::DoInit(program));
      prompts.QueueAnswer(PromptAnswer::Yes);
      QVERIFY(install::DoDeinst(program, authoringExit));
      SetProgramProfile(ProgramProfile::Reading);
      QCOMPARE(authoringExit.arguments, std::vector<std::string>{f});
    } else {
      Run({"/INIT", "First_book.kdx"}, c);
    }
    if (!own || listsOther) Run({"/INIT", "Third.kdx"}, other);
    // A reading program runs: the removed e-book was read in it, and the other one (when there is one)
    // after it, or before it when the window shows the removed one.
    ReadingProcess reading(100);
    QVERIFY(reading.listening);
    reading.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reading.form));
    if (listsOther) reading.form.OpenEbook(third);
    reading.form.OpenEbook(first);
    if (!own) reading.form.OpenEbook(third);
    const std::string shown = own ? first : third;
    QCOMPARE(reading.form.CurrentFile(), shown);
    // The route runs in a process of its own: here in a thread, while the window's loop runs.
    const auto whileReading = [](const std::function<int()>& run) {
      std::future<int> done = std::async(std::launch::async, run);
      while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
      return done.get();
    };
    if (route == "reader") {
      prompts.QueueAnswer(PromptAnswer::Yes);
      prompts.QueueAnswer(cancel ? PromptAnswer::Cancel : PromptAnswer::Yes);
      whileReading([&] {
        DoDeinst(ParseReadingCommandLine({"/DEINST", "First_book.kdx"}), c);
        StartupContext copy = Context();
        copy.askReadingWindow = {};
        copy.purgeFolder = c.purgeFolder;
        copy.programPath = c.exitAction.file;
        DoDelete(ParseReadingCommandLine({"/DELETE", f}), copy);
        return 0;
      });
      QCOMPARE(prompts.Texts().size(), size_t(2));
      QCOMPARE(prompts.Texts()[0].find(kDeinstallOpenWindow) != std::string::npos, own);
      QCOMPARE(QString::fromStdString(prompts.Texts()[1]), QString::fromStdString(DeleteFolderQuestion(f, {"Second book.kdx", "notes.txt"})));
    } else {
      const std::string folder = route == "authoring" ? authoringExit.arguments[0] : f;
      QCOMPARE(whileReading([&] {
                 return purgel::PurgelMain({folder}, std::chrono::milliseconds(0), home, install::ForgetInstallFolder);
               }),
               0);
    }
    QVERIFY2(fs::exists(f) == (cancel || route != "reader"), QTest::toString(QStringList([&] {
                                          QStringList l;
                                          for (const auto& x : purgel::FilesLeftIn(f)) l << QString::fromStdString(x);
                                          return l;
                                        }())));
    if (route != "reader") {
      QCOMPARE(prompts.Texts().size(), size_t(route == "authoring" ? 1 : 0));
      QCOMPARE(purgel::FilesLeftIn(f), std::vector<std::string>{"notes.txt"});
      QCOMPARE(testfiles::ReadFile(f + "/notes.txt"), std::string("mine"));
    }
    // The window showing the removed e-book was closed before the route ended; the reader closes any
    // other one.
    QCOMPARE(reading.form.isVisible(), !own || cancel);
    if (reading.form.isVisible()) QVERIFY(reading.form.close());
    QTRY_VERIFY(!reading.server);
    const std::string hkcu = h + "/config/vellum/hkcu.ini", hklm = h + "/config/vellum/hklm.ini";
    if (own && !cancel && !listsOther && route != "authoring") {
      // The last e-book went: nothing of the reading program's settings is written back.
      QVERIFY2(!fs::exists(hkcu), testfiles::ReadFile(hkcu).c_str());
      QVERIFY(!fs::exists(hklm));
      QVERIFY(InstalledEbooks().empty());
      return;
    }
    std::vector<std::string> recent;
    for (int i = 0; i < 5; ++i) recent.push_back(ReadSectionValue("RecentFile", std::to_string(i)));
    if (cancel) {
      // All as before the uninstall.
      const std::set<std::string> listed(recent.begin(), recent.end());
      QVERIFY2(listed == (own ? std::set<std::string>{first, ""} : std::set<std::string>{first, third, ""}),
               (recent[0] + " | " + recent[1] + " | " + recent[2]).c_str());
      QCOMPARE(ReadOption("LastFile"), shown);
      const std::vector<std::string> installed = InstalledEbooks();
      QVERIFY(std::count(installed.begin(), installed.end(), first) == 1);
      QCOMPARE(ReadMachineSetupValue("Uninstall\\Lectel.exe", "UninstallString"),
               install::ExecValue({program_, "/DEINST", "First_book.kdx"}));
      return;
    }
    QVERIFY2(std::count(recent.begin(), recent.end(), first) == 0, recent[0].c_str());
    QVERIFY(ReadOption("LastFile") != first);
    QVERIFY(!fs::exists(hklm) || testfiles::ReadFile(hklm).find(f) == std::string::npos);
    if (!own || listsOther) {
      // Only the removed e-book leaves the list; the last file is cleared only when it named it.
      QCOMPARE(recent, (std::vector<std::string>{third, "", "", "", ""}));
      QCOMPARE(ReadOption("LastFile"), own ? std::string() : third);
      QCOMPARE(InstalledEbooks(), std::vector<std::string>{third});
    }
  }

  // A window an uninstall closes (its e-book goes, or the program it runs goes with its folder) writes
  // nothing of what it keeps (its place, tool bars, last and recent files, the search window's options)
  // once no e-book is installed: that uninstall takes the reading program's settings away. While an
  // e-book stays installed it writes them as any closing window does, less the removed e-book.
  void windowClosedByAnUninstallWritesNoSettingsAfterTheLast_data() {
    QTest::addColumn<bool>("programGoes");  // else the e-book it shows goes
    QTest::addColumn<bool>("last");
    QTest::newRow("its e-book goes, the last one") << false << true;
    QTest::newRow("its program goes, no e-book left") << true << true;
    QTest::newRow("its e-book goes, another stays installed") << false << false;
    QTest::newRow("its program goes, another e-book stays installed") << true << false;
  }
  void windowClosedByAnUninstallWritesNoSettingsAfterTheLast() {
    QFETCH(bool, programGoes);
    QFETCH(bool, last);
    SetProgramProfile(ProgramProfile::Reading);
    const std::string first = programFolder_ + "/First_book.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      QVERIFY(doc.SaveToFile(first));
    }
    if (!last) {
      install::InstalledListLock lock;
      install::ListInstalledEbook(home_.path().toStdString() + "/home/Other books/Third.kdx");
    }
    ReadingProcess reading(300, programFolder_);
    QVERIFY(reading.listening);
    reading.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reading.form));
    reading.form.OpenEbook(first);
    reading.form.ShowSearch(SearchTab::Word);
    QVERIFY(reading.form.SearchForm() && reading.form.SearchForm()->isVisible());
    const std::string hkcu = RegistryStore::Open(RegistryRoot::CurrentUser).FileName();
    const std::string before = testfiles::ReadFile(hkcu);
    // The uninstall's close, from a process of its own (here a thread) while the window's loop runs.
    const install::Removal removal = programGoes ? install::Removal{{}, programFolder_} : install::Removal{{first}, {}};
    std::future<bool> done = std::async(std::launch::async, [&] { return install::CloseReadingWindowsOf(removal); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
    QVERIFY(done.get());
    QVERIFY(!reading.form.isVisible() && !reading.form.SearchForm()->isVisible());
    if (last) {
      QCOMPARE(testfiles::ReadFile(hkcu), before);
      return;
    }
    QCOMPARE(ReadSectionValue("finds", "wholeword"), std::string("0"));
    QVERIFY(!ReadRegistryValue("\\SOFTWARE\\BR\\Vellumview_E\\forms\\MainForm", "Left").empty());
    QCOMPARE(ReadOption("LastFile"), programGoes ? first : std::string());
    QCOMPARE(ReadSectionValue("RecentFile", "0"), programGoes ? first : std::string());
  }

  // Every file and folder of the throw-away home: the settings, the desktop's data and the user's
  // folders, each with its bytes ("/" for a folder).
  std::map<std::string, std::string> Home() const {
    std::map<std::string, std::string> all;
    const fs::path h = home_.path().toStdString();
    for (const char* part : {"config", "data", "home"}) {
      std::error_code ec;
      if (!fs::exists(h / part, ec)) continue;
      all[part] = "/";
      for (auto it = fs::recursive_directory_iterator(h / part, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        all[it->path().lexically_relative(h).string()] =
            it->is_directory() && !it->is_symlink() ? std::string("/") : testfiles::ReadFile(it->path().string());
    }
    return all;
  }
  static std::string Difference(const std::map<std::string, std::string>& want, const std::map<std::string, std::string>& got) {
    std::string told;
    for (const auto& [path, bytes] : got)
      if (!want.count(path)) told += "\n  left behind: " + path;
      else if (want.at(path) != bytes) told += "\n  changed: " + path;
    for (const auto& [path, bytes] : want)
      if (!got.count(path)) told += "\n  gone: " + path;
    return told;
  }

  // Every route that removes an installation, or a part of one, leaves the home as it was before the
  // install but for the reader's files, which stay byte for byte: the reading program's uninstall and
  // delete answered No, the same through another e-book's program given the e-books' paths or their bare
  // names (it uninstalls them as their own program does), the uninstaller program, the authoring
  // program's deinstall (through the uninstaller, of a folder no installation marked, and while an e-book
  // stays installed and takes the file type over; the library of objects its first run made goes with
  // it, one holding the user's objects stays). A route that may not remove anything leaves all as it
  // found it: the uninstaller on a folder whose marker lists nothing (an earlier build's), another
  // e-book's program given a name no installed e-book has.
  void everyRouteLeavesTheHomeAsBefore_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("reading program, uninstall, then No at the delete question") << "reader no";
    QTest::newRow("uninstaller program") << "purgel";
    QTest::newRow("uninstaller program, marker of an earlier build") << "purgel old marker";
    QTest::newRow("reading program, marker of an earlier build, Yes at the delete question") << "reader old marker";
    QTest::newRow("reading program, the folder's delete run by itself, No keeps the reader's files") << "reader delete";
    QTest::newRow("authoring program, deinstall through the uninstaller") << "authoring";
    QTest::newRow("authoring program, deinstall of a folder no installation marked") << "authoring unmarked";
    QTest::newRow("authoring program, deinstall while an e-book stays installed") << "authoring with ebook";
    QTest::newRow("authoring program, the uninstaller run by itself on its folder") << "authoring purgel";
    QTest::newRow("authoring program, deinstall: a template the user saved, the user dictionary and a library with the user's objects stay")
        << "authoring with user files";
    QTest::newRow("another e-book's program, this e-book by name") << "cross name";
    QTest::newRow("another e-book's program, this e-book by path") << "cross path";
    QTest::newRow("another e-book's program, a name no installed e-book has") << "cross unknown name";
    // A name without ".kdx" means the e-book of that name with it, whichever program is given it; one in
    // other capitals, or one that only its menu item shares (a blank for "_", another extension), is no
    // installed e-book's: nothing goes, not even the menu items.
    QTest::newRow("the e-book's own program, its name without .kdx") << "own bare";
    QTest::newRow("another e-book's program, this e-book's name without .kdx") << "cross bare";
    QTest::newRow("the e-book's own program, its name in other capitals") << "own capitals";
    QTest::newRow("another e-book's program, this e-book's name in other capitals") << "cross capitals";
    QTest::newRow("the e-book's own program, names its menu item shares") << "own item name";
    // A reading window runs the folder's program, started through the file type on an e-book of the
    // reader's: it is named, closed with the folder, and writes nothing back.
    QTest::newRow("reading program, uninstall and delete while a window runs the folder's program") << "reader window";
    QTest::newRow("uninstaller program while a window runs the folder's program") << "purgel window";
  }
  void everyRouteLeavesTheHomeAsBefore() {
    QFETCH(QString, route);
    // Without a runtime folder (as on a build machine), the lock files of the settings store are made
    // beside it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const auto restoreRuntime = qScopeGuard([runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
    // The temporary folder then holds the programs' markers and locks: the test's own, not the machine's.
    const QByteArray tmp = qgetenv("TMPDIR");
    fs::create_directories(home_.path().toStdString() + "/tmp");
    qputenv("TMPDIR", QByteArray::fromStdString(home_.path().toStdString() + "/tmp"));
    const auto restoreTmp = qScopeGuard([tmp] {
      if (tmp.isNull()) qunsetenv("TMPDIR");
      else qputenv("TMPDIR", tmp);
    });
    const std::string h = home_.path().toStdString(), home = h + "/home", f = programFolder_;
    const std::string otherFolder = home + "/Other books", otherProgram = otherFolder + "/Lectel.exe";
    fs::remove_all(otherFolder);
    // The user's base folders were there before (what goes when they were not is another matter).
    fs::create_directories(h + "/config");
    fs::create_directories(h + "/data");
    const bool authoring = route.startsWith("authoring"),
               withOther = route == "authoring with ebook" || route.startsWith("cross") || route.startsWith("own");
    const bool uninstalled = route == "cross path" || route == "cross name" || route.endsWith("bare");
    std::vector<std::string> installed{"First_book.kdx", "Lectel.exe", "Second book.kdx"};
    if (authoring) installed = {"scrivel", install::kUninstallerName};
    const auto markerText = [](const std::vector<std::string>& files) {
      std::string text = "# vellum install: files written here\n";
      for (const std::string& file : files) text += file + "\n";
      return text;
    };
    if (authoring) {
      for (const char* doc : {"Lectel.exe", "First_book.kdx", "Second book.kdx"}) fs::remove(f + "/" + doc);
      for (const std::string& file : installed) testfiles::WriteFile(f + "/" + file, "#!/bin/sh\n");
    }
    fs::remove(f + "/sub");
    testfiles::WriteFile(f + "/" + purgel::kInstallMarker, route.endsWith("old marker") ? std::string() : markerText(installed));
    if (route == "authoring unmarked") fs::remove(f + "/" + purgel::kInstallMarker);
    if (withOther) {
      fs::create_directories(otherFolder);
      testfiles::WriteFile(otherProgram, "#!/bin/sh\n");
      testfiles::WriteFile(otherFolder + "/Third.kdx", "x");
      testfiles::WriteFile(otherFolder + "/" + purgel::kInstallMarker, markerText({"Lectel.exe", "Third.kdx"}));
    }
    // An e-book of the reader's, outside the install folder.
    const bool window = route.endsWith("window");
    const std::string loose = home + "/Loose.kdx";
    if (window) {
      TKDXset doc;
      doc.NewDocument();
      QVERIFY(doc.SaveToFile(loose));
      fs::remove(fs::path(loose).replace_extension(".bak"));
    }
    // The reader's own files, put into the install folder.
    fs::create_directories(f + "/mine");
    testfiles::WriteFile(f + "/notes.txt", "my notes\r\n\x01\xff");
    testfiles::WriteFile(f + "/mine/clip.bin", std::string("\0\x02clip", 6));
    if (route == "authoring with user files") {
      // A template saved where File > Save as template proposes, and the spelling words the user added.
      const std::string templates = ProgramFolders::Current().userHypTemplates;
      fs::create_directories(templates);
      testfiles::WriteFile(templates + "/My_letterhead.kdx", "letterhead");
      testfiles::WriteFile(TOvSpellChecker().UserDictionaryPath(), "Vellumish\n");
      // The library of objects, with an object the user put into it.
      fs::create_directories(fs::path(UserObjectLibraryPath()).parent_path());
      TKDXset library;
      QVERIFY(SaveNewObjectLibrary(library, UserObjectLibraryPath()));
      kdxtest::AddObject(library, testoHtml)->SetName("My object");
      QVERIFY(library.SaveToFile(UserObjectLibraryPath(), 2, 0));
      QVERIFY(!ObjectLibraryAsMade(UserObjectLibraryPath()));
    }
    const std::map<std::string, std::string> before = Home();
    // What the home should hold after the route: the installed files gone, the reader's files kept.
    std::map<std::string, std::string> expected = before;
    const std::string inHome = fs::path(f).lexically_relative(h).string();
    for (const std::string& file : installed) expected.erase(inHome + "/" + file);
    expected.erase(inHome + "/" + purgel::kInstallMarker);
    if (withOther)
      for (const char* file : {"", "/Lectel.exe", "/Third.kdx", "/.vellum-install"}) expected.erase("home/Other books" + std::string(file));

    StartupContext c = Context(), other = Context();
    other.programPath = otherProgram;
    for (StartupContext* program : {&c, &other}) {
      // The purges as the reading program's main hands them in.
      program->purgeFolder = [home](const std::string& folder) { purgel::PurgeInstallation(folder, home, false); };
      program->purgeInstalled = [home](const std::string& folder) { purgel::PurgeInstallation(folder, home, true); };
    }
    const auto runPurgel = [home](const std::string& folder, std::ostream& errors) {
      return purgel::PurgelMain({folder}, std::chrono::milliseconds(0), home, install::ForgetInstallFolder, errors);
    };
    std::ostringstream errors;
    ScriptedPrompts prompts;
    if (withOther) Run({"/INIT", "Third.kdx"}, other);
    if (authoring) {
      const std::string program = f + "/scrivel";
      SetProgramProfile(ProgramProfile::Authoring);
      QVERIFY(install::DoInit(program));
      QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program));
      if (route != "authoring purgel" && route != "authoring with user files") {
        // The first run makes the library of objects in the data folder, as its first show does.
        fs::create_directories(fs::path(UserObjectLibraryPath()).parent_path());
        TKDXset library;
        QVERIFY(SaveNewObjectLibrary(library, UserObjectLibraryPath()));
      }
      vellum::ExitAction exit;
      if (route == "authoring purgel") {
        // Without the deinstall before it: its entries, the type and its settings go all the same.
        SetProgramProfile(ProgramProfile::Reading);
        exit.arguments = {f};
      } else {
        prompts.QueueAnswer(PromptAnswer::Yes);
        QVERIFY(install::DoDeinst(program, exit));
        SetProgramProfile(ProgramProfile::Reading);
        QCOMPARE(prompts.Texts().size(), size_t(1));
      }
      // The type stays while an installed program opens it, and goes with the last.
      if (route != "authoring purgel")
        QCOMPARE(install::RegisteredKdxHandler(), withOther ? install::KdxHandlerFileId(otherProgram) : std::string());
      if (route == "authoring unmarked") {
        QVERIFY(exit.arguments.empty());
        expected = before;  // the folder stays with all its files
      } else {
        QCOMPARE(exit.arguments, std::vector<std::string>{f});
        QCOMPARE(runPurgel(exit.arguments[0], errors), 0);
      }
      if (withOther) QCOMPARE(runPurgel(otherFolder, errors), 0);
    } else {
      Run({"/INIT", "First_book.kdx"}, c);
      Run({"/INIT", "Second book.kdx"}, c);
      const std::map<std::string, std::string> installedHome = Home();
      if (window) {
        // The window's program lies in the folder; it shows the reader's e-book. Each route runs in a
        // process of its own (here a thread) while the window's loop runs and answers it.
        ReadingProcess reading(200, f);
        QVERIFY(reading.listening);
        reading.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reading.form));
        reading.form.OpenEbook(loose);
        QCOMPARE(reading.form.CurrentFile(), loose);
        c.askReadingWindow = {};
        const auto whileReading = [](const std::function<void()>& step) {
          std::future<void> done = std::async(std::launch::async, step);
          while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
          done.get();
        };
        if (route == "reader window") {
          for (PromptAnswer a : {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No}) prompts.QueueAnswer(a);
          whileReading([&] {
            ReadingStartup(ParseReadingCommandLine({"/DEINST", "First_book.kdx"}), c);
            ReadingStartup(ParseReadingCommandLine({"/DEINST", "Second book.kdx"}), c);
            StartupContext copy = c;
            copy.programPath = c.exitAction.file;
            ReadingStartup(ParseReadingCommandLine({"/DELETE", f}), copy);
          });
          // Named where the program goes: by the last e-book's question and by the delete's; the
          // first e-book's uninstall leaves the program.
          const std::string named = ProgramWindowsNote({loose});
          QVERIFY2(named.find(" (" + loose + ")") != std::string::npos, named.c_str());
          QCOMPARE(prompts.Texts(), (std::vector<std::string>{DeinstallQuestion("First book"),
                                                              DeinstallQuestion("Second book") + named,
                                                              DeleteFolderQuestion(f, {"mine/clip.bin", "notes.txt"}) + named}));
        } else {
          int code = -1;
          whileReading([&] { code = runPurgel(f, errors); });
          QCOMPARE(code, 0);
        }
        QVERIFY(!reading.form.isVisible());
        QTRY_VERIFY(!reading.server);
        // The desktop's list of recent files names the reader's e-book the window showed, and only that.
        FinishBackgroundWrites();
        const std::string recent = testfiles::ReadFile(RecentDocumentsFile());
        QVERIFY(recent.find("Loose.kdx") != std::string::npos && recent.find("First_book") == std::string::npos);
        expected[fs::path(RecentDocumentsFile()).lexically_relative(h).string()] = recent;
      } else if (route == "reader no" || route == "reader old marker") {
        prompts.QueueAnswer(PromptAnswer::Yes);
        Run({"/DEINST", "First_book.kdx"}, c);
        prompts.QueueAnswer(PromptAnswer::Yes);
        Run({"/DEINST", "Second book.kdx"}, c);
        StartupContext copy = c;
        copy.programPath = c.exitAction.file;
        prompts.QueueAnswer(route == "reader no" ? PromptAnswer::No : PromptAnswer::Yes);
        Run({"/DELETE", f}, copy);
        if (route == "reader no") QCOMPARE(prompts.Texts().back(), DeleteFolderQuestion(f, {"mine/clip.bin", "notes.txt"}));
        // What was installed is unknown: only the program, the e-books named and the marker go.
        else QVERIFY2(prompts.Texts().back().rfind("Can I delete the reading program Lectel.exe from " + f + "?", 0) == 0,
                      prompts.Texts().back().c_str());
      } else if (route == "reader delete") {
        // Without the uninstall before it: the e-books go off the list, with their entries, all the same.
        prompts.QueueAnswer(PromptAnswer::No);
        Run({"/DELETE", f}, c);
        QCOMPARE(prompts.Texts(), std::vector<std::string>{DeleteFolderQuestion(f, {"mine/clip.bin", "notes.txt"})});
        QVERIFY(InstalledEbooks().empty());
      } else if (route == "purgel") {
        QCOMPARE(runPurgel(f, errors), 0);
      } else if (!uninstalled) {
        // Nothing may go: all stays as installed.
        expected = installedHome;
        if (route == "purgel old marker") {
          QCOMPARE(runPurgel(f, errors), 1);
          QVERIFY2(errors.str().find("does not list what was installed") != std::string::npos, errors.str().c_str());
        } else {
          // No installed e-book has the name, neither beside the program nor on the installed list: the
          // reader is told where it was looked for, never asked and left with nothing done.
          std::vector<std::string> names{"Nobody.kdx"};
          if (route.endsWith("capitals")) names = {"FIRST_BOOK.KDX", "first_book.kdx", "First_Book", "second BOOK"};
          if (route == "own item name") names = {"First book.kdx", "First_book.txt", "First book", "Second_book.kdx"};
          StartupContext& by = route.startsWith("own") ? c : other;
          const std::string& byFolder = route.startsWith("own") ? f : otherFolder;
          const std::string& looked = route.startsWith("own") ? otherFolder : f;
          std::vector<std::string> told;
          for (const std::string& name : names) {
            Run({"/DEINST", name}, by);
            told.push_back("No e-book named \"" + name + "\" is installed with the reading program in " + byFolder +
                           ", nor in the other folders on the list of installed e-books:\r    " + looked + "\rNothing was uninstalled.");
          }
          QCOMPARE(prompts.Texts(), told);
          QVERIFY(by.exitAction.params.empty());
        }
      }
    }
    if (uninstalled) {
      // By path, or by the bare name that none of its own e-books has: the e-book of the installed list.
      // By the name without ".kdx": the e-book of that name with it, beside the program or on the list.
      StartupContext& by = route == "own bare" ? c : other;
      for (const char* doc : {"First_book.kdx", "Second book.kdx"}) {
        prompts.QueueAnswer(PromptAnswer::Yes);
        std::string name = route == "cross path" ? f + "/" + doc : std::string(doc);
        if (route.endsWith("bare")) name = fs::path(doc).stem().string();
        Run({"/DEINST", name}, by);
        QCOMPARE(prompts.Texts().back(), DeinstallQuestion(EbookItemName(doc)));
      }
      // The last e-book of its folder: the copy deletes that folder, never the other program's.
      QCOMPARE(by.exitAction.params, (std::vector<std::string>{"/DELETE", f}));
      StartupContext copy = by;
      copy.programPath = by.exitAction.file;
      prompts.QueueAnswer(PromptAnswer::No);
      Run({"/DELETE", f}, copy);
      QCOMPARE(prompts.Texts().back(), DeleteFolderQuestion(f, {"mine/clip.bin", "notes.txt"}));
      QCOMPARE(InstalledEbooks(), std::vector<std::string>{otherFolder + "/Third.kdx"});
      QCOMPARE(runPurgel(otherFolder, errors), 0);
    }
    const std::map<std::string, std::string> after = Home();
    QVERIFY2(after == expected, Difference(expected, after).c_str());
  }

  // Two e-books of one name installed in two folders each have menu entries of their own: each uninstall
  // takes its own away and leaves the other's byte for byte, in either order, also when the first was
  // installed by an earlier build (its entries named without the folder). A third program given the
  // bare name does not guess which one is meant.
  void oneNameInTwoFolders_data() {
    QTest::addColumn<bool>("firstGoesFirst");
    QTest::addColumn<bool>("earlierBuild");
    QTest::newRow("the first installed goes first") << true << false;
    QTest::newRow("the second installed goes first") << false << false;
    QTest::newRow("the first, installed by an earlier build, goes first") << true << true;
    QTest::newRow("the second goes first, the first installed by an earlier build") << false << true;
  }
  void oneNameInTwoFolders() {
    QFETCH(bool, firstGoesFirst);
    QFETCH(bool, earlierBuild);
    const std::string home = home_.path().toStdString() + "/home";
    const auto entries = [this] {
      std::map<std::string, std::string> all;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(Apps(), ec))
        if (e.path().extension() == ".desktop") all[e.path().filename().string()] = testfiles::ReadFile(e.path().string());
      return all;
    };
    const std::map<std::string, std::string> none = entries();
    std::vector<StartupContext> programs;
    for (const char* name : {"Guide one", "Guide two", "Third"}) {
      const std::string folder = home + "/" + name;
      fs::remove_all(folder);
      fs::create_directories(folder);
      testfiles::WriteFile(folder + "/Lectel.exe", "#!/bin/sh\n");
      testfiles::WriteFile(folder + "/" + purgel::kInstallMarker, "# vellum install: files written here\nGuide.kdx\nLectel.exe\n");
      testfiles::WriteFile(folder + "/Guide.kdx", "x");
      programs.push_back(Context());
      programs.back().programPath = folder + "/Lectel.exe";
    }
    StartupContext &first = programs[0], &second = programs[1], &third = programs[2];
    Run({"/INIT", "Guide.kdx"}, first);
    if (earlierBuild)
      for (const std::string item : {"Guide", "Uninstall Guide"})
        fs::rename(Apps() + "/" + install::ProgramItemFileId(first.programPath, item),
                   Apps() + "/" + install::DesktopFileId(first.programPath, item));
    Run({"/INIT", "Guide.kdx"}, second);
    // Two entries each, and the type's handler.
    const std::map<std::string, std::string> both = entries();
    QCOMPARE(both.size(), size_t(5));
    for (const StartupContext* p : {&first, &second}) {
      size_t runs = 0;
      for (const auto& [id, text] : both)
        if (id != install::KdxHandlerFileId(p->programPath) &&
            text.find("\nExec=" + install::QuoteExecArgument(p->programPath) + " ") != std::string::npos)
          ++runs;
      QCOMPARE(runs, size_t(2));
    }
    // The third program, given the bare name: which of the two is meant is not guessed.
    {
      ScriptedPrompts prompts;
      Run({"/DEINST", "Guide.kdx"}, third);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"E-books named \"Guide.kdx\" are installed in several folders:\r    " +
                                                         home + "/Guide one\r    " + home + "/Guide two\rUninstall the one you mean "
                                                         "from its own menu item, or name it by its full path: nothing was uninstalled."});
      QVERIFY(entries() == both);
      QCOMPARE(InstalledEbooks().size(), size_t(2));
    }
    StartupContext& goes = firstGoesFirst ? first : second;
    StartupContext& stays = firstGoesFirst ? second : first;
    const std::string handler = install::KdxHandlerFileId(first.programPath);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "Guide.kdx"}, goes);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{DeinstallQuestion("Guide")});
    QCOMPARE(goes.exitAction.params, (std::vector<std::string>{"/DELETE", fs::path(goes.programPath).parent_path().string()}));
    // The other's entries are as its install wrote them; the handler of the type now starts its program.
    std::map<std::string, std::string> left = entries(), kept = both;
    for (const auto& [id, text] : both)
      if (text.find(goes.programPath) != std::string::npos) kept.erase(id);
    QCOMPARE(left.size(), size_t(3));
    left.erase(handler);
    kept.erase(handler);
    QVERIFY(left == kept);
    QCOMPARE(install::RegisteredKdxHandler(), handler);
    QVERIFY(testfiles::ReadFile(Apps() + "/" + handler).find(stays.programPath) != std::string::npos);
    QCOMPARE(InstalledEbooks(), std::vector<std::string>{fs::path(stays.programPath).parent_path().string() + "/Guide.kdx"});
    // Then the other one: nothing is left on the menu.
    prompts.QueueAnswer(PromptAnswer::Yes);
    Run({"/DEINST", "Guide.kdx"}, stays);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QVERIFY(entries() == none);
    QVERIFY(InstalledEbooks().empty());
  }

  // The machine-wide entries under the program's file name are shared by the e-books installed with a
  // program of that name: uninstalling one leaves them to the other, in either order, and the last
  // takes them away.
  void machineEntriesGoWithTheLastEbook_data() {
    QTest::addColumn<bool>("writerFirst");  // the e-book whose install wrote the program's path goes first
    QTest::newRow("the e-book that wrote them goes first") << true;
    QTest::newRow("the other e-book goes first") << false;
  }
  void machineEntriesGoWithTheLastEbook() {
    QFETCH(bool, writerFirst);
    const std::string otherFolder = home_.path().toStdString() + "/home/Other books", otherProgram = otherFolder + "/Lectel.exe";
    fs::remove_all(otherFolder);
    fs::create_directories(otherFolder);
    testfiles::WriteFile(otherProgram, "#!/bin/sh\n");
    testfiles::WriteFile(otherFolder + "/Third.kdx", "x");
    StartupContext c = Context(), other = Context();
    other.programPath = otherProgram;
    Run({"/INIT", "First_book.kdx"}, c);
    Run({"/INIT", "Third.kdx"}, other);
    const auto path = [] { return ReadMachineSetupValue("App Paths\\Lectel.exe", "Path"); };
    const auto command = [] { return ReadMachineSetupValue("Uninstall\\Lectel.exe", "UninstallString"); };
    QCOMPARE(path(), program_);
    QCOMPARE(command(), install::ExecValue({otherProgram, "/DEINST", "Third.kdx"}));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    if (writerFirst) Run({"/DEINST", "First_book.kdx"}, c);
    else Run({"/DEINST", "Third.kdx"}, other);
    // What remains names the e-book still installed.
    QCOMPARE(path(), writerFirst ? otherProgram : program_);
    QCOMPARE(command(), writerFirst ? install::ExecValue({otherProgram, "/DEINST", "Third.kdx"})
                                    : install::ExecValue({program_, "/DEINST", "First_book.kdx"}));
    prompts.QueueAnswer(PromptAnswer::Yes);
    if (writerFirst) Run({"/DEINST", "Third.kdx"}, other);
    else Run({"/DEINST", "First_book.kdx"}, c);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(path(), std::string());
    QCOMPARE(command(), std::string());
  }

  // "/DELETE" deletes only an absolute, real folder with the install marker, never home or above.
  // A refused folder is never deleted, and the reader is told which folder stays and why.
  void deleteGuard_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("why");
    QTest::newRow("marked folder") << "@/home/Ebooks of \"Tom\"" << true << true << "";
    QTest::newRow("marked folder, answer No") << "@/home/Ebooks of \"Tom\"" << true << false << "";
    QTest::newRow("trailing slash") << "@/home/Ebooks of \"Tom\"/" << true << true << "";
    QTest::newRow("marker missing") << "@/home/Ebooks of \"Tom\"/sub" << false << false
                                    << "it holds no install marker (.vellum-install), so no installation made it";
    QTest::newRow("link to the marked folder") << "@/link" << false << false << "its path is not the folder's own";
    QTest::newRow("home") << "@/home" << false << false << "it is your home folder, or a folder that holds it.";
    QTest::newRow("above home") << "@" << false << false << "it is your home folder, or a folder that holds it.";
    QTest::newRow("root") << "/" << false << false << "it is the root of the file system.";
    QTest::newRow("relative path") << "home/Ebooks of \"Tom\"" << false << false << "it is not a full path";
    QTest::newRow("dot dot") << "@/home/Ebooks of \"Tom\"/sub/.." << false << false << "its path is not the folder's own";
    QTest::newRow("gone") << "@/home/gone" << false << false << "it does not exist any more.";
    QTest::newRow("no folder") << "" << false << false << "";
  }
  void deleteGuard() {
    QFETCH(QString, argument);
    QFETCH(bool, asked);
    QFETCH(bool, answerYes);
    QFETCH(QString, why);
    const std::string root = home_.path().toStdString();
    // home and the folder above it are marked too: only the guard keeps them.
    testfiles::WriteFile(root + "/home/" + purgel::kInstallMarker, "");
    testfiles::WriteFile(root + "/" + purgel::kInstallMarker, "");
    testfiles::WriteFile(programFolder_ + "/sub/" + purgel::kInstallMarker + ".not", "");
    fs::remove(root + "/link");
    fs::create_directory_symlink(programFolder_, root + "/link");
    std::string folder = argument.toStdString();
    if (!folder.empty() && folder[0] == '@') folder = root + folder.substr(1);
    std::vector<std::string> args{"/DELETE"};
    if (!folder.empty()) args.push_back(folder);

    ScriptedPrompts prompts;
    if (asked) prompts.QueueAnswer(answerYes ? PromptAnswer::Yes : PromptAnswer::No);
    StartupContext c = Context();
    Run(args, c);
    if (asked) {
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY2(prompts.Texts()[0].rfind("Can I delete " + programFolder_ + "?", 0) == 0, prompts.Texts()[0].c_str());
    } else if (why.isEmpty()) {
      QCOMPARE(prompts.Records().size(), size_t(0));
    } else {
      QCOMPARE(prompts.Texts().size(), size_t(1));
      const std::string text = prompts.Texts()[0];
      QVERIFY2(text.rfind("The folder " + folder + " was not deleted: ", 0) == 0, text.c_str());
      QVERIFY2(text.find(why.toStdString()) != std::string::npos, text.c_str());
    }
    QCOMPARE(!fs::exists(programFolder_), asked && answerYes);
    QVERIFY(fs::exists(root + "/home/" + purgel::kInstallMarker));
    QVERIFY(fs::is_symlink(root + "/link"));
  }
};

QTEST_MAIN(TestReadingInstall)
#include "tst_readinginstall.moc"
