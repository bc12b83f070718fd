// The option store: options, sections, any key of the current user, extension open modes, profiles.
#include <QtTest>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "common/requests/MailSettings.h"
#include "common/system/RecentDocuments.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"

using namespace vellum;

namespace {
const std::string kRoot = "\\SOFTWARE\\BR\\Vellumark_E\\";
RegistryStore& User() { return RegistryStore::Open(RegistryRoot::CurrentUser); }
}  // namespace

class TstOptionStore : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

  void PointConfigAt(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    RegistryStore::ResetAll();
  }

 private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    PointConfigAt(dir_->path());
    SetProgramProfile(ProgramProfile::Authoring);
  }
  void cleanup() { SetProgramProfile(ProgramProfile::Authoring); }

  void missingOptionReadsEmptyAndCreatesTheKey() {
    QVERIFY(!User().KeyExists(kRoot + "options"));
    QCOMPARE(ReadOption("never"), std::string());
    QVERIFY(User().KeyExists(kRoot + "options"));
    QCOMPARE(ReadSectionValue("forms\\main", "left"), std::string());
    QVERIFY(User().KeyExists(kRoot + "forms\\main"));
  }

  void roundTrips_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain") << QByteArray("hello");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("windows path") << QByteArray("C:\\Program Files\\ed.exe");
    QTest::newRow("line breaks and equals") << QByteArray("a=b\r\nc");
    QTest::newRow("1252 bytes") << QByteArray("caf\xe9 \x80");
  }
  void roundTrips() {
    QFETCH(QByteArray, value);
    const std::string v(value.constData(), static_cast<size_t>(value.size()));
    WriteOption("email1", v);
    QCOMPARE(ReadOption("EMAIL1"), v);  // names without regard to case
    WriteSectionValue("export\\html", "prefix", v);
    QCOMPARE(ReadSectionValue("Export\\HTML", "Prefix"), v);
    QCOMPARE(User().ReadString(kRoot + "export\\html", "prefix"), v);
    WriteRegistryValue("\\Software\\Other\\Key", "v", v);
    QCOMPARE(ReadRegistryValue("\\Software\\Other\\Key", "v"), v);
    // A fresh store reads the same from the file.
    RegistryStore::ResetAll();
    QCOMPARE(ReadOption("email1"), v);
  }

  // A section or value name may hold any character: what it holds never makes its value land in
  // another key, or get lost, once the store is read again from its file.
  void namesStayInTheirKeys_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("equals in a name") << QByteArray("opts") << QByteArray("victim=x");
    QTest::newRow("line break in a name") << QByteArray("opts") << QByteArray("x\r\nvictim");
    QTest::newRow("line feed in a name") << QByteArray("opts") << QByteArray("x\nvictim");
    QTest::newRow("leading blank") << QByteArray("opts") << QByteArray(" victim");
    QTest::newRow("trailing tab") << QByteArray("opts") << QByteArray("victim\t");
    QTest::newRow("looks like a section") << QByteArray("opts") << QByteArray("[opts\\x]");
    QTest::newRow("looks like a comment") << QByteArray("opts") << QByteArray(";victim");
    QTest::newRow("percent") << QByteArray("opts") << QByteArray("100%");
    QTest::newRow("looks escaped") << QByteArray("opts") << QByteArray("%3D%");
    QTest::newRow("bracket in a section") << QByteArray("opts\\x]y") << QByteArray("v");
    QTest::newRow("line break in a section") << QByteArray("opts\\y\r\n[opts\\x") << QByteArray("v");
    QTest::newRow("equals and percent in a section") << QByteArray("opts\\a=%41") << QByteArray("v");
  }
  void namesStayInTheirKeys() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, name);
    const std::string sec = section.toStdString(), n = name.toStdString();
    WriteSectionValue("opts", "victim", "kept");
    WriteSectionValue("opts\\x", "v", "kept");
    WriteSectionValue(sec, n, "injected");
    RegistryStore::ResetAll();  // everything below is read back from the file

    QCOMPARE(ReadSectionValue(sec, n), std::string("injected"));
    QCOMPARE(ReadSectionValue("opts", "victim"), std::string("kept"));
    QCOMPARE(ReadSectionValue("opts\\x", "v"), std::string("kept"));
    std::vector<std::string> names = User().ValueNames(kRoot + sec);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{n};
    if (sec == "opts") expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    std::vector<std::string> keys;
    ListSectionKeys("opts", keys);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> subKeys{"x"};
    if (sec != "opts") subKeys.push_back(sec.substr(5, sec.find('\\', 5) - 5));
    std::sort(subKeys.begin(), subKeys.end());
    QCOMPARE(keys, subKeys);
    ListSectionKeys("", keys);
    QCOMPARE(keys, std::vector<std::string>{"opts"});
  }

  // Several programs writing the store at once: every value each one wrote is there afterwards, and no
  // lock file stays, in the runtime folder or (without one) beside the store.
  void concurrentWritersLoseNothing_data() {
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("runtime folder") << true;
    QTest::newRow("no runtime folder") << false;
  }
  void concurrentWritersLoseNothing() {
    QFETCH(bool, runtimeFolder);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto restoreRuntime = qScopeGuard([runtime] {
      if (runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
      else qputenv("XDG_RUNTIME_DIR", runtime);
    });
    QVERIFY(QDir().mkpath(dir_->filePath("run")));
    if (runtimeFolder) qputenv("XDG_RUNTIME_DIR", dir_->filePath("run").toLocal8Bit());
    else qunsetenv("XDG_RUNTIME_DIR");
    constexpr int kWriters = 4, kValues = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      const pid_t pid = fork();
      QVERIFY(pid >= 0);
      if (pid == 0) {
        RegistryStore::ResetAll();
        bool ok = true;
        for (int i = 0; i < kValues; ++i) {
          const std::string n = "w" + std::to_string(w) + "_" + std::to_string(i);
          ok = User().WriteString(kRoot + "race", n, "v" + n) && ok;
        }
        _exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      QCOMPARE(waitpid(pid, &status, 0), pid);
      QVERIFY(WIFEXITED(status));
      QCOMPARE(WEXITSTATUS(status), 0);  // every write reported as written
    }
    RegistryStore::ResetAll();
    int missing = 0;
    for (int w = 0; w < kWriters; ++w)
      for (int i = 0; i < kValues; ++i) {
        const std::string n = "w" + std::to_string(w) + "_" + std::to_string(i);
        if (ReadSectionValue("race", n) != "v" + n) ++missing;
      }
    QCOMPARE(missing, 0);
    QCOMPARE(User().ValueNames(kRoot + "race").size(), size_t(kWriters * kValues));
    const QString store = QString::fromStdString(User().FileName());
    QCOMPARE(QDir(QFileInfo(store).path()).entryList({"*.lock"}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(dir_->filePath("run")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
  }

  void bytesAsDecimalText() {
    WriteOptionByte("undoDeep", 7);
    QCOMPARE(User().ReadString(kRoot + "options", "undoDeep"), std::string("7"));
    WriteSectionByte("spell", "lang", 255);
    QCOMPARE(ReadSectionValue("spell", "lang"), std::string("255"));
  }

  void sectionsListAndDelete() {
    WriteSectionValue("ext\\.bmp", "comp", "3");
    WriteSectionValue("ext\\.gif", "comp", "1");
    WriteSectionValue("ext\\.gif\\deeper", "x", "1");
    std::vector<std::string> keys{"stale"};
    ListSectionKeys("ext", keys);
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, (std::vector<std::string>{".bmp", ".gif"}));

    DeleteSection("ext\\.gif");
    ListSectionKeys("ext", keys);
    QCOMPARE(keys, std::vector<std::string>{".bmp"});
    QVERIFY(!User().KeyExists(kRoot + "ext\\.gif\\deeper"));
    DeleteSection("no such section");  // nothing happens
    QCOMPARE(ReadSectionValue("ext\\.bmp", "comp"), std::string("3"));
  }

  void extensionOpenMode_data() {
    QTest::addColumn<QByteArray>("subKey");  // empty: none
    QTest::addColumn<QByteArray>("comp");    // "-": no value
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<int>("mode");
    QTest::newRow("no sub-key gives the default") << QByteArray() << QByteArray("-") << QByteArray(".bmp") << 2;
    QTest::newRow("sub-key without comp gives 0") << QByteArray(".bmp") << QByteArray("-") << QByteArray(".bmp") << 0;
    QTest::newRow("empty comp gives 0") << QByteArray(".bmp") << QByteArray("") << QByteArray(".bmp") << 0;
    QTest::newRow("stored program") << QByteArray(".bmp") << QByteArray("3") << QByteArray(".bmp") << 3;
    QTest::newRow("upper case finds lower") << QByteArray(".bmp") << QByteArray("1") << QByteArray(".BMP") << 1;
    QTest::newRow("modulo 256") << QByteArray(".bmp") << QByteArray("259") << QByteArray(".bmp") << 3;
    QTest::newRow("not a number asks") << QByteArray(".bmp") << QByteArray("3x") << QByteArray(".bmp") << 0;
    QTest::newRow("other extension") << QByteArray(".gif") << QByteArray("3") << QByteArray(".bmp") << 2;
  }
  void extensionOpenMode() {
    QFETCH(QByteArray, subKey);
    QFETCH(QByteArray, comp);
    QFETCH(QByteArray, asked);
    QFETCH(int, mode);
    if (!subKey.isEmpty()) {
      const std::string section = "ext\\" + subKey.toStdString();
      if (comp == "-") User().CreateKey(kRoot + section);
      else WriteSectionValue(section, "comp", comp.toStdString());
    }
    QCOMPARE(GetExtensionOpenMode(asked.toStdString(), 2), mode);
  }

  void extensionProgram() {
    QCOMPARE(GetExtensionProgram(".png"), std::string());
    WriteSectionValue("ext\\.png", "appPath", "/usr/bin/gimp");
    QCOMPARE(GetExtensionProgram(".PNG"), std::string("/usr/bin/gimp"));
  }

  void accessRegistryValue() {
    ScriptedPrompts prompts;
    std::string value = "D:\\";
    AccessRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\cddrive", value, false);
    QCOMPARE(ReadRegistryValue("\\SOFTWARE\\BR\\ZettarRD", "cddrive"), std::string("D:\\"));
    std::string read = "old";
    AccessRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\cddrive", read, true);
    QCOMPARE(read, std::string("D:\\"));
    AccessRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\absent", read, true);
    QCOMPARE(read, std::string());

    // No backslash, or an empty key or value name: nothing happens.
    const std::string before = User().FileName();
    for (const char* path : {"novalue", "\\SOFTWARE\\key\\", "\\top"}) {
      std::string v = "unchanged";
      AccessRegistryValue(path, v, true);
      QCOMPARE(v, std::string("unchanged"));
      AccessRegistryValue(path, v, false);
    }
    QVERIFY(!User().KeyExists("\\SOFTWARE\\key"));
    QVERIFY(User().ValueNames("").empty());
    QVERIFY(prompts.Records().empty());
  }

  // A value the file already holds leaves the file as it is (no new file put in its place); a changed
  // value, or one another writer changed meanwhile, is written.
  void unchangedValueLeavesTheFile() {
    auto inode = [] {
      struct stat st {};
      return ::stat(User().FileName().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    WriteOption("skin", "0");
    const ino_t first = inode();
    QVERIFY(first != 0);
    WriteOption("skin", "0");
    WriteOption("SKIN", "0");
    QCOMPARE(inode(), first);
    WriteOption("skin", "1");
    const ino_t second = inode();
    QVERIFY(second != first);
    QCOMPARE(ReadOption("skin"), std::string("1"));
    // Another process sets it back to 0 in the file; this store's "1" must not hide that.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
      RegistryStore::ResetAll();
      _exit(User().WriteString(kRoot + "options", "skin", "0") ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    WriteOption("skin", "1");
    RegistryStore::ResetAll();
    QCOMPARE(ReadOption("skin"), std::string("1"));
  }

  void unwritableStore() {
    // The store's folder lies below a plain file, so no key can be created and nothing written.
    QFile blocker(dir_->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PointConfigAt(dir_->filePath("blocker"));
    ScriptedPrompts prompts;
    ProgramTitle = "Vellumark";

    // Reading is quiet; a lost write is told, once, naming the file.
    QCOMPARE(ReadRegistryValue("\\SOFTWARE\\BR\\ZettarRD", "cddrive"), std::string("notfound"));
    QCOMPARE(ReadOption("x"), std::string());
    QVERIFY(prompts.Records().empty());
    WriteOption("x", "1");
    WriteOption("y", "2");
    QCOMPARE(ReadOption("x"), std::string());
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"The settings could not be saved: " + User().FileName() +
                                                        " cannot be written."}));

    std::string v;
    AccessRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\cddrive", v, true);
    QCOMPARE(prompts.Records().size(), size_t(2));
    QCOMPARE(prompts.Records()[1].box.text,
             std::string("Key not found in registry:\\SOFTWARE\\BR\\ZettarRD, (string \"cddrive\")"));
    QCOMPARE(prompts.Records()[1].box.caption, std::string("Vellumark"));
    ProgramTitle.clear();
  }

  // The files the programs keep for themselves (the option store, the recent list, the mail password),
  // met as a pipe or as a huge file (a spoilt value): a pipe is never opened to wait on (the start hung
  // for ever) and stays what it is, with a message, and no write replaces it; a file past the settings'
  // size is set aside whole under a name that says so, told once, and the program goes on with fresh
  // settings instead of reading and rewriting it at every change. A SIGALRM ends a route that hangs.
  void settingsFilesThatAreNoSettings_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe");
    for (const char* file : {"store", "recent list", "mail password"}) {
      QTest::newRow((std::string(file) + ", pipe").c_str()) << file << true;
      QTest::newRow((std::string(file) + ", huge").c_str()) << file << false;
    }
  }
  void settingsFilesThatAreNoSettings() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    // The recent list lives in the data folder: this test's own, put back after it.
    struct DataHome {
      QByteArray was = qgetenv("XDG_DATA_HOME");
      ~DataHome() { qputenv("XDG_DATA_HOME", was); }
    } restore;
    qputenv("XDG_DATA_HOME", dir_->filePath("data").toLocal8Bit());
    QVERIFY(QDir().mkpath(dir_->filePath("data")));
    ScriptedPrompts prompts;
    const std::string path = file == "store" ? User().FileName()
                             : file == "recent list" ? RecentDocumentsFile()
                                                     : MailPasswordFile();
    QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()));
    const int64_t huge = 200LL << 20;
    if (pipe) {
      QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else {
      // A store that is mostly one spoilt value, made sparse so that it costs no disk.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      QVERIFY(fd >= 0);
      const std::string head = file == "store" ? "[SOFTWARE\\BR\\Vellumark_E\\options]\nskin=" : "x";
      QCOMPARE(::write(fd, head.data(), head.size()), ssize_t(head.size()));
      QCOMPARE(::ftruncate(fd, huge), 0);
      ::close(fd);
    }
    ::alarm(60);
    QElapsedTimer took;
    took.start();
    const std::string book = dir_->filePath("book.kdx").toStdString();
    if (file == "store") {
      QCOMPARE(ReadOption("skin"), std::string());
      WriteOption("zoom", "100");
      WriteOption("zoom", "100");
    } else if (file == "recent list") {
      const bool added = AddToRecentDocuments(book);
      QCOMPARE(added, !pipe);  // a list that is no file is not the program's to replace
    } else {
      QCOMPARE(ReadMailSettings().password, std::string());
    }
    ::alarm(0);
    QVERIFY2(took.elapsed() < 20000, std::to_string(took.elapsed()).c_str());
    QCoreApplication::processEvents();  // the message waits for the event loop
    struct stat st {};
    if (pipe) {
      QVERIFY(::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
      // (The store's lost writes are told as before, once in the process: an earlier test met them.)
      const std::vector<std::string> texts = prompts.Texts();
      QCOMPARE(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
                 return t.rfind("The settings file " + path + " is not a file", 0) == 0;
               }), 1L);
    } else {
      // Set aside whole; what the program wrote since is a small fresh file.
      QVERIFY(::lstat((path + ".too-large").c_str(), &st) == 0 && st.st_size == huge);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY(QString::fromStdString(prompts.Texts()[0]).contains(QString::fromStdString(path + ".too-large")));
      if (file == "store") {
        QVERIFY(::lstat(path.c_str(), &st) == 0 && st.st_size < 4096);
        RegistryStore::ResetAll();
        QCOMPARE(ReadOption("zoom"), std::string("100"));
      } else if (file == "recent list") {
        QVERIFY(::lstat(path.c_str(), &st) == 0 && st.st_size < 4096);
      }
    }
  }

  void readingProgramUsesItsOwnKey() {
    WriteOption("zoom", "100");
    SetProgramProfile(ProgramProfile::Reading);
    QCOMPARE(OptionStoreRoot(), std::string("\\SOFTWARE\\BR\\Vellumview_E\\"));
    QCOMPARE(ReadOption("zoom"), std::string());
    WriteOption("zoom", "75");
    WriteSectionValue("ext\\.avi", "comp", "1");
    QCOMPARE(User().ReadString("\\SOFTWARE\\BR\\Vellumview_E\\options", "zoom"), std::string("75"));
    QCOMPARE(GetExtensionOpenMode(".avi", 0), 1);
    SetProgramProfile(ProgramProfile::Authoring);
    QCOMPARE(ReadOption("zoom"), std::string("100"));
    QCOMPARE(GetExtensionOpenMode(".avi", 0), 0);
  }

  void machineSetupValues() {
    RegistryStore& machine = RegistryStore::Open(RegistryRoot::LocalMachine);
    const std::string base = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    WriteMachineSetupValue("Uninstall\\Vellumview", "DisplayName", "Vellumview");
    WriteMachineSetupValue("App Paths\\lectel", "Path", "/opt/vellum");
    QCOMPARE(machine.ReadString(base + "Uninstall\\Vellumview", "DisplayName"), std::string("Vellumview"));
    DeleteMachineSetupKey("Uninstall\\Vellumview");
    QVERIFY(!machine.KeyExists(base + "Uninstall\\Vellumview"));
    // An empty sub-key never takes the whole system key with it.
    DeleteMachineSetupKey("");
    DeleteMachineSetupKey("\\");
    QCOMPARE(machine.ReadString(base + "App Paths\\lectel", "Path"), std::string("/opt/vellum"));
    QVERIFY(!User().KeyExists(base));  // not the current user's store
  }
};

QTEST_GUILESS_MAIN(TstOptionStore)
#include "tst_optionstore.moc"
