// The platform layer: 1252 texts, streams, INI files, the registry store, prompts, folders, messages.
#include <QtTest>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <memory>
#include <utility>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/KdxMessages.h"
#include "platform/RegularFile.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFile.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "support/FileSizeLimit.h"

using namespace vellum;

class TstPlatform : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void win1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("abc") << QString("abc");
    QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("quotes") << QByteArray("\x93x\x94") << QString(QChar(0x201C)) + "x" + QChar(0x201D);
    QTest::newRow("latin1") << QByteArray("\xe9\xff") << QString(QChar(0xE9)) + QChar(0xFF);
  }
  void win1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::string b(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(ToUnicode(b), text);
    QCOMPARE(FromUnicode(text), b);
  }
  void win1252Unmappable() {
    QCOMPARE(FromUnicode(QString(QChar(0x4E2D)) + "a"), std::string("?a"));
    QCOMPARE(UpperCase1252("\xe9t\xff"), std::string("\xc9T\x9f"));
    QVERIFY(SameText1252("Stra\xdf" "E", "STRA\xdf" "e"));
  }
  void memoryStreamLittleEndian() {
    TMemoryStream m;
    m.WriteI32(-2);
    m.WriteU16(0x1234);
    m.WriteI64(0x0102030405060708LL);
    QCOMPARE(m.Size(), 14);
    QCOMPARE(m.Memory()[4], uint8_t(0x34));
    m.SetPosition(0);
    QCOMPARE(m.ReadI32(), -2);
    QCOMPARE(m.ReadU16(), uint16_t(0x1234));
    QCOMPARE(m.ReadI64(), 0x0102030405060708LL);
    QVERIFY_THROWS_EXCEPTION(EStreamError, m.ReadU8());
    QVERIFY_THROWS_EXCEPTION(EStreamError, m.ReadBytes(1));
  }
  // Streams viewing shared bytes read them in place; every way of changing one copies them first, so the
  // shared bytes and the other streams viewing them never change.
  void memoryStreamViewsCopyOnWrite_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("write") << 0;
    QTest::newRow("set size") << 1;
    QTest::newRow("writable memory") << 2;
    QTest::newRow("writable bytes") << 3;
    QTest::newRow("clear") << 4;
    QTest::newRow("load from a stream") << 5;
  }
  void memoryStreamViewsCopyOnWrite() {
    QFETCH(int, change);
    auto block = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'});
    const uint8_t* bytes = block->data();
    TMemoryStream a(block, bytes + 1, 4), b(block, bytes + 2, 3);
    QVERIFY(a.Shared());
    QCOMPARE(std::as_const(a).Memory(), bytes + 1);  // read in place
    QCOMPARE(a.Size(), 4);
    QCOMPARE(a.AsString(), std::string("bcde"));
    QCOMPARE(a.ReadBytes(2), std::string("bc"));
    switch (change) {
      case 0: a.WriteBytes("XY"); break;
      case 1: a.SetSize(2); break;
      case 2: a.Memory()[0] = 'X'; break;
      case 3: a.Bytes().push_back('X'); break;
      case 4: a.Clear(); break;
      case 5: {
        TMemoryStream source(std::vector<uint8_t>{'n', 'e', 'w'});
        a.LoadFromStream(source);
        break;
      }
    }
    const std::vector<std::string> expected = {"bcXY", "bc", "Xcde", "bcdeX", "", "new"};
    QVERIFY(!a.Shared());
    QCOMPARE(a.AsString(), expected[size_t(change)]);
    QCOMPARE(std::string(block->begin(), block->end()), std::string("abcdef"));
    QCOMPARE(b.AsString(), std::string("cde"));
    QVERIFY(b.Shared());
  }
  // A view keeps its bytes alive; copies share them, a moved-from stream is empty, and a pointer taken
  // from a view stays valid when the const vector of its bytes is asked for.
  void memoryStreamViewLifetime() {
    auto block = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{'x', 'y', 'z'});
    std::weak_ptr<std::vector<uint8_t>> watch = block;
    TMemoryStream view(block, block->data(), 3);
    block.reset();
    QVERIFY(!watch.expired());
    TMemoryStream copy(view);
    QVERIFY(copy.Shared());
    QCOMPARE(std::as_const(copy).Memory(), std::as_const(view).Memory());
    const uint8_t* before = std::as_const(view).Memory();
    QCOMPARE(std::as_const(view).Bytes(), (std::vector<uint8_t>{'x', 'y', 'z'}));
    QCOMPARE(std::string(before, before + 3), std::string("xyz"));
    TMemoryStream moved(std::move(copy));
    QCOMPARE(moved.AsString(), std::string("xyz"));
    QCOMPARE(copy.Size(), 0);  // NOLINT: the moved-from stream is empty and usable
    copy.WriteBytes("new");
    QCOMPARE(copy.AsString(), std::string("new"));
    view.WriteBytes("v");
    moved.Clear();
    QVERIFY(watch.expired());  // the last stream holding the bytes let go of them
    QCOMPARE(view.AsString(), std::string("vyz"));
  }
  void windowAndFileStreams() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("f.bin").toStdString();
    {
      TFileStream f(path, FileMode::Create);
      f.WriteBytes("0123456789");
      f.SetPosition(2);
      QCOMPARE(f.ReadBytes(3), std::string("234"));
      f.WriteBytes("xy");
      QCOMPARE(f.Size(), 10);
    }
    TFileStream f(path, FileMode::OpenRead);
    TStreamWindow w(f, 3, 4);
    QCOMPARE(w.Size(), 4);
    char buf[8] = {};
    QCOMPARE(w.Read(buf, 8), size_t(4));
    QCOMPARE(std::string(buf, 4), std::string("34xy"));
    QVERIFY_THROWS_EXCEPTION(EStreamError, TFileStream(dir.filePath("missing").toStdString(), FileMode::OpenRead));
  }
  void atomicWriteKeepsOldFileOnFailure() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.txt").toStdString();
    WriteFileAtomically(path, "old", 3, 0600);
    struct stat st;
    QCOMPARE(stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QVERIFY_THROWS_EXCEPTION(EStreamError, WriteFileAtomically(dir.filePath("no/such/b").toStdString(), "x", 1));
    QCOMPARE(ReadWholeFile(path).size(), size_t(3));
  }
  // The safe writer's mode rules and link rules; an uncommitted or failed write leaves the target alone.
  void safeFileModes_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<unsigned>("bits");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<unsigned>("expected");  // with the umask 022 set by the test
    QTest::newRow("keep an existing target's mode") << int(SafeModeRule::KeepTarget) << 0666u << true << 0640u;
    QTest::newRow("keep: a new file less the umask") << int(SafeModeRule::KeepTarget) << 0666u << false << 0644u;
    QTest::newRow("masked, whatever the target had") << int(SafeModeRule::Masked) << 0777u << true << 0755u;
    QTest::newRow("exact, umask or not") << int(SafeModeRule::Exact) << 0660u << false << 0660u;
    QTest::newRow("exact over an existing target") << int(SafeModeRule::Exact) << 0600u << true << 0600u;
  }
  void safeFileModes() {
    QFETCH(int, rule);
    QFETCH(unsigned, bits);
    QFETCH(bool, targetExists);
    QFETCH(unsigned, expected);
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.bin").toStdString();
    if (targetExists) {
      WriteFileAtomically(path, "old", 3, 0640);
    }
    const mode_t savedMask = ::umask(022);
    {
      TSafeFile f(path, {static_cast<SafeModeRule>(rule), bits, SafeLinkRule::WriteThrough});
      f.Stream().WriteBytes("new");
      f.Commit();
    }
    ::umask(savedMask);
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(unsigned(st.st_mode & 07777), expected);
    QCOMPARE(ReadWholeFile(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
  }
  // The link rules, read-only and vanished targets and what is no target, for writes synced one by one
  // and for writes made durable together (an export's: the new file swaps places with the old one), the
  // bytes written through the stream or straight from memory.
  void safeFileTargets_data() {
    QTest::addColumn<bool>("deferred");
    QTest::addColumn<bool>("straight");
    QTest::newRow("each synced, stream") << false << false;
    QTest::newRow("each synced, straight") << false << true;
    QTest::newRow("synced together, stream") << true << false;
    QTest::newRow("synced together, straight") << true << true;
  }
  void safeFileTargets() {
    QFETCH(bool, deferred);
    QFETCH(bool, straight);
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    TDeferredSync together;
    auto options = [&](SafeLinkRule links) {
      return SafeFileOptions{SafeModeRule::KeepTarget, 0666, links, deferred ? &together : nullptr};
    };
    auto write = [&](TSafeFile& f, const std::string& bytes) {
      if (straight) f.Write(bytes);
      else f.Stream().WriteBytes(bytes);
    };
    const std::string real = dir.filePath("real.txt").toStdString(), link = dir.filePath("link.txt").toStdString();
    WriteFileAtomically(real, "old", 3, 0640);
    fs::create_symlink(real, link);
    {
      TSafeFile through(link, options(SafeLinkRule::WriteThrough));
      QCOMPARE(through.Target(), real);
      write(through, "through");
      through.Commit();
    }
    QVERIFY(fs::is_symlink(link));
    QCOMPARE(ReadWholeFile(real), (std::vector<uint8_t>{'t', 'h', 'r', 'o', 'u', 'g', 'h'}));
    struct stat st {};
    QCOMPARE(::stat(real.c_str(), &st), 0);
    QCOMPARE(unsigned(st.st_mode & 07777), 0640u);
    QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()), {}), 2);
    {
      TSafeFile replace(link, options(SafeLinkRule::Replace));
      write(replace, "own");
      replace.Commit();
    }
    QVERIFY(!fs::is_symlink(link));
    QCOMPARE(ReadWholeFile(real).size(), size_t(7));
    QCOMPARE(ReadWholeFile(link).size(), size_t(3));

    // Not committed: nothing changes and the temporary file goes.
    {
      TSafeFile dropped(real, options(SafeLinkRule::WriteThrough));
      write(dropped, "dropped");
    }
    QCOMPARE(ReadWholeFile(real).size(), size_t(7));
    QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()), {}), 2);

    // A read-only file is refused, also when it became read-only after the write began; a loop of links
    // and a folder are no targets, nor a folder made where the file was to go after the write began.
    fs::permissions(real, fs::perms::owner_read);
    QVERIFY(IsReadOnlyFile(real));
    QVERIFY_THROWS_EXCEPTION(EStreamError, TSafeFile(real, options(SafeLinkRule::WriteThrough)));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    {
      TSafeFile late(real, options(SafeLinkRule::WriteThrough));
      write(late, "late");
      fs::permissions(real, fs::perms::owner_read);
      QVERIFY_THROWS_EXCEPTION(EStreamError, late.Commit());
    }
    QCOMPARE(ReadWholeFile(real).size(), size_t(7));
    QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()), {}), 2);
    const std::string folder = dir.filePath("folder").toStdString();
    {
      TSafeFile beforeFolder(folder, options(SafeLinkRule::WriteThrough));
      write(beforeFolder, "file");
      fs::create_directory(folder);
      WriteFileAtomically(folder + "/inside", "in", 2);
      QVERIFY_THROWS_EXCEPTION(EStreamError, beforeFolder.Commit());
    }
    QVERIFY(fs::is_directory(folder));
    QCOMPARE(ReadWholeFile(folder + "/inside").size(), size_t(2));
    QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()), {}), 3);
    const std::string loop = dir.filePath("loop").toStdString();
    fs::create_symlink(loop, loop);
    QVERIFY_THROWS_EXCEPTION(EStreamError, TSafeFile(loop, options(SafeLinkRule::WriteThrough)));
    QVERIFY_THROWS_EXCEPTION(EStreamError, TSafeFile(dir.path().toStdString(), options(SafeLinkRule::WriteThrough)));

    // A write cut off half-way (here by the file-size limit) fails: the target keeps its bytes whole and
    // no temporary file stays.
    const std::string cut = dir.filePath("cut.txt").toStdString();
    WriteFileAtomically(cut, "old", 3, 0644);
    bool failed = false;
    {
      testfiles::FileSizeLimit limit(8192);
      QVERIFY(limit.Set());
      try {
        TSafeFile f(cut, options(SafeLinkRule::WriteThrough));
        write(f, std::string(20000, 'x'));
        f.Commit();
      } catch (const EStreamError&) {
        failed = true;
      }
    }
    QVERIFY(failed);
    QCOMPARE(ReadWholeFile(cut), (std::vector<uint8_t>{'o', 'l', 'd'}));
    for (const auto& e : fs::directory_iterator(dir.path().toStdString()))
      QVERIFY2(e.path().filename().string()[0] != '.', e.path().c_str());
    if (deferred) QCOMPARE(together.Sync(), 1);
  }
  // Something that is no file at a write's target (a pipe, a socket, a link to one; a device is the
  // same case, not made here as it needs root): every way of writing a file refuses it with a message
  // naming the file, and leaves it what it was (the safe write used to put a regular file in its place:
  // a /dev/null so replaced swallowed every later program's output into a file), a plain create never
  // writes into it or waits on it, and a read never opens it to wait.
  void writesRefuseWhatIsNoFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("route");
    for (const char* target : {"pipe", "socket", "link to a pipe"})
      for (const char* route : {"safe write", "safe write replacing links", "settings write", "plain create", "read",
                                "folder write"})
        QTest::newRow((std::string(target) + ", " + route).c_str()) << target << route;
  }
  void writesRefuseWhatIsNoFile() {
    namespace fs = std::filesystem;
    QFETCH(QString, target);
    QFETCH(QString, route);
    QTemporaryDir dir;
    const std::string base = dir.filePath("in").toStdString();  // a folder written whole is made beside it
    fs::create_directories(base);
    const std::string pipe = base + "/pipe", socket = base + "/socket";
    std::string path = pipe;
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    int bound = -1;
    if (target == "socket") {
      bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address {};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
      QCOMPARE(::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      path = socket;
    } else if (target == "link to a pipe") {
      path = base + "/link";
      fs::create_symlink(pipe, path);
    }
    const fs::file_type before = fs::status(path).type();
    ::alarm(30);  // a route that waits on the pipe ends the test
    std::string message;
    try {
      if (route == "safe write") {
        TSafeFile f(path);
        f.Stream().WriteBytes("x");
        f.Commit();
      } else if (route == "safe write replacing links") {
        TSafeFile f(path, {SafeModeRule::Exact, 0600, SafeLinkRule::Replace});
        f.Stream().WriteBytes("x");
        f.Commit();
      } else if (route == "settings write") {
        WriteFileAtomically(path, "x", 1, 0600);
      } else if (route == "plain create") {
        TFileStream f(path, FileMode::Create);
        f.WriteBytes("x");
      } else if (route == "folder write") {
        // An export of many files into the folder, one of them of that name.
        TSafeFolder f(base);
        f.WriteFile("other.htm", "y");
        f.WriteFile(fs::path(path).filename().string(), "x");
        f.Commit();
      } else {
        (void)ReadWholeFile(path);
      }
    } catch (const EStreamError& e) {
      message = e.what();
    }
    ::alarm(0);
    if (bound >= 0) ::close(bound);
    QVERIFY2(message.find(path) != std::string::npos, message.c_str());
    if (route != "read") QVERIFY2(message.find("a device, a pipe or a socket") != std::string::npos, message.c_str());
    QCOMPARE(fs::status(path).type(), before);
    QCOMPARE(fs::is_symlink(path), target == "link to a pipe");
    // Nothing is left beside it, nor written in the folder.
    QCOMPARE(std::distance(fs::directory_iterator(base), {}), target == "pipe" ? 1 : 2);
    QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()), {}), 1);
  }

  // A folder written as one: through a link to it, its mode and the user's other files kept, the old
  // files replaced, nothing left beside it; a new target made; an uncommitted folder leaves no trace.
  void safeFolderTargets() {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const std::string real = dir.filePath("real").toStdString(), link = dir.filePath("site").toStdString();
    fs::create_directories(real + "/mine");
    WriteFileAtomically(real + "/a.htm", "old", 3, 0644);
    WriteFileAtomically(real + "/mine/keep.txt", "kept", 4, 0644);
    fs::permissions(real, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_symlink(real, link);
    auto entries = [&] {
      QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      names.sort();
      return names;
    };
    {
      TSafeFolder dropped(link);
      dropped.WriteFile("a.htm", "dropped");
      QVERIFY(entries().size() == 3);  // the new folder beside the target while it is written
    }
    QCOMPARE(entries(), (QStringList{"real", "site"}));
    QCOMPARE(ReadWholeFile(real + "/a.htm").size(), size_t(3));
    {
      TSafeFolder site(link);
      QCOMPARE(site.Target(), real);
      site.WriteFile("a.htm", "new page");
      site.WriteFile("images/p.png", "picture");
      site.Commit();
    }
    QVERIFY(fs::is_symlink(link));
    QCOMPARE(entries(), (QStringList{"real", "site"}));
    QCOMPARE(ReadWholeFile(real + "/a.htm").size(), size_t(8));
    QCOMPARE(ReadWholeFile(real + "/images/p.png").size(), size_t(7));
    QCOMPARE(ReadWholeFile(real + "/mine/keep.txt").size(), size_t(4));
    QCOMPARE(fs::status(real).permissions() & fs::perms::all,
             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    {
      TSafeFolder fresh(dir.filePath("deeper/new").toStdString());
      fresh.WriteFile("x.htm", "x");
      fresh.Commit();
    }
    QCOMPARE(ReadWholeFile(dir.filePath("deeper/new/x.htm").toStdString()).size(), size_t(1));
    QCOMPARE(QDir(dir.filePath("deeper")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"new"});
    QVERIFY_THROWS_EXCEPTION(EStreamError, TSafeFolder{real + "/a.htm"});
  }
  // The sizes of a folder's files read through one listing are those a look-up of each file gives: links
  // followed, nothing for a folder, a missing file, a dangling link or a folder that is not there; a
  // name reaching into a sub-folder is looked up by itself.
  void folderFileSizes_data() {
    QTest::addColumn<QString>("folder");  // below the fixture
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::newRow("a file") << "site" << "page.htm" << qint64(5);
    QTest::newRow("an empty file") << "site" << "empty.htm" << qint64(0);
    QTest::newRow("a missing file") << "site" << "gone.htm" << qint64(-1);
    QTest::newRow("another case") << "site" << "PAGE.htm" << qint64(-1);
    QTest::newRow("a folder named as a page") << "site" << "folder.htm" << qint64(-1);
    QTest::newRow("a link to a file") << "site" << "link.htm" << qint64(5);
    QTest::newRow("a dangling link") << "site" << "dangling.htm" << qint64(-1);
    QTest::newRow("into a sub-folder") << "site" << "folder.htm/inner.htm" << qint64(3);
    QTest::newRow("no name") << "site" << "" << qint64(-1);
    QTest::newRow("a folder that is not there") << "none" << "page.htm" << qint64(-1);
    QTest::newRow("the folder with a slash") << "site/" << "page.htm" << qint64(5);
  }
  void folderFileSizes() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QTemporaryDir tmp;
    const std::string site = tmp.filePath("site").toStdString();
    std::filesystem::create_directories(site + "/folder.htm");
    auto write = [](const std::string& path, const char* text) {
      QFile f(QString::fromStdString(path));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text);
    };
    write(site + "/page.htm", "12345");
    write(site + "/empty.htm", "");
    write(site + "/folder.htm/inner.htm", "abc");
    std::filesystem::create_symlink(site + "/page.htm", site + "/link.htm");
    std::filesystem::create_symlink(site + "/nowhere.htm", site + "/dangling.htm");
    const FolderFileSizes sizes(tmp.filePath(folder).toStdString());
    QCOMPARE(qint64(sizes.SizeOf(name.toStdString())), size);
  }

  void iniFile() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.vkp").toStdString();
    {
      TIniFile ini(path, 0600);
      QVERIFY(ini.WriteString("globalpasswords", "pass1", "secret"));
      QVERIFY(ini.WriteInteger("Other", "n", 7));
    }
    TIniFile ini(path, 0600);
    QCOMPARE(ini.ReadString("GLOBALPASSWORDS", "PASS1", ""), std::string("secret"));
    QCOMPARE(ini.ReadInteger("other", "N", 0), 7);
    QCOMPARE(ini.ReadInteger("other", "missing", 3), 3);
    QVERIFY(ini.EraseSection("other"));
    QVERIFY(!TIniFile(path).SectionExists("Other"));
    struct stat st;
    QCOMPARE(stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
  }
  void registryStore() {
    QTemporaryDir dir;
    // The run's own settings folder comes back however the test ends: the tests after this one must not
    // fall back to the settings in the user's home.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
      qputenv("XDG_CONFIG_HOME", before);
      RegistryStore::ResetAll();
    });
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    RegistryStore::ResetAll();
    auto& reg = RegistryStore::Open(RegistryRoot::CurrentUser);
    QVERIFY(!reg.KeyExists("\\SOFTWARE\\BR\\Vellumark_E\\options\\"));
    QVERIFY(reg.WriteString("\\SOFTWARE\\BR\\Vellumark_E\\options\\", "TimeSave", "10"));
    QVERIFY(reg.WriteString("\\SOFTWARE\\BR\\Vellumark_E\\forms\\main", "Text", "line1\r\nline2\\"));
    QVERIFY(reg.KeyExists("software\\br\\vellumark_e"));
    QCOMPARE(reg.ReadString("\\software\\br\\VELLUMARK_E\\Options", "timesave"), std::string("10"));
    QCOMPARE(reg.ReadString("\\SOFTWARE\\BR\\Vellumark_E\\forms\\main", "Text"), std::string("line1\r\nline2\\"));
    QCOMPARE(reg.ReadString("\\SOFTWARE\\BR\\Vellumark_E\\options", "missing", "d"), std::string("d"));
    const auto subs = reg.SubKeys("\\SOFTWARE\\BR\\Vellumark_E");
    QCOMPARE(subs.size(), size_t(2));
    RegistryStore::ResetAll();  // read back from the file
    auto& again = RegistryStore::Open(RegistryRoot::CurrentUser);
    QCOMPARE(again.ReadString("SOFTWARE\\BR\\Vellumark_E\\options", "TimeSave"), std::string("10"));
    QVERIFY(again.DeleteKey("\\SOFTWARE\\BR\\Vellumark_E"));
    QVERIFY(!again.KeyExists("\\SOFTWARE\\BR\\Vellumark_E\\options"));
    QVERIFY(again.KeyExists("\\SOFTWARE\\BR") == false);
  }
  void scriptedPrompts() {
    std::vector<std::string> reports;
    static std::vector<std::string>* sink = nullptr;
    sink = &reports;
    const auto before = ScriptedPrompts::SetFailureHandler([](const std::string& why) { sink->push_back(why); });
    {
      ScriptedPrompts p;
      p.QueueAnswer(PromptAnswer::No);
      QCOMPARE(Prompts().Message({PromptKind::Information, "Information", "hello", PromptButtons::Ok}), PromptAnswer::Ok);
      QCOMPARE(Prompts().Message({PromptKind::Question, "T", "sure?", PromptButtons::YesNo}), PromptAnswer::No);
      QCOMPARE(Prompts().Message({PromptKind::Question, "T", "again?", PromptButtons::YesNo}), PromptAnswer::Cancel);
      std::string v = "x";
      QVERIFY(!Prompts().InputBox("c", "p", v, true));
      QCOMPARE(v, std::string("x"));
      QCOMPARE(p.UnexpectedCount(), 2);
      QCOMPARE(p.Texts().front(), std::string("hello"));
    }
    QVERIFY(reports.empty());  // every box was looked at
    ScriptedPrompts::SetFailureHandler(before);
  }

  // What a scripted double reports when it is cleared or goes away, by what the test did.
  void scriptedPromptsReportWhatTheTestLeft_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("report");  // a part of the report; empty: nothing reported
    // steps, one letter each: o an Ok box, q a question, a queue an answer, r read Records(),
    // t read Texts(), u read UnexpectedCount(), c Clear(), i an input box, f a file question
    QTest::newRow("box looked at") << "ot" << "";
    QTest::newRow("box never looked at") << "o" << "never looked at: \"Cap\" / \"text o\"";
    QTest::newRow("box after the last look") << "oro" << "never looked at";
    QTest::newRow("answered question looked at") << "aqr" << "";
    QTest::newRow("question without answer") << "q" << "box came with no answer queued for it: \"Cap\" / \"text q\"";
    QTest::newRow("question without answer, counted") << "qu" << "";
    QTest::newRow("counting unexpected ones is no look at a box") << "oqu" << "text o";
    QTest::newRow("input box without answer") << "i" << "input box came with no answer queued";
    QTest::newRow("file question without answer") << "f" << "file question came with no answer queued";
    QTest::newRow("answer never used") << "a" << "1 queued answer(s) found no question";
    QTest::newRow("clear reports first") << "oc" << "never looked at";
    QTest::newRow("nothing at all") << "" << "";
  }
  void scriptedPromptsReportWhatTheTestLeft() {
    QFETCH(QString, steps);
    QFETCH(QString, report);
    std::vector<std::string> reports;
    static std::vector<std::string>* sink = nullptr;
    sink = &reports;
    const auto before = ScriptedPrompts::SetFailureHandler([](const std::string& why) { sink->push_back(why); });
    {
      ScriptedPrompts p;
      for (const QChar c : steps) {
        std::string v;
        FileQuestion q;
        switch (c.toLatin1()) {
          case 'o': Prompts().Message({PromptKind::Information, "Cap", "text o", PromptButtons::Ok}); break;
          case 'q': Prompts().Message({PromptKind::Question, "Cap", "text q", PromptButtons::YesNo}); break;
          case 'a': p.QueueAnswer(PromptAnswer::Yes); break;
          case 'r': (void)p.Records(); break;
          case 't': (void)p.Texts(); break;
          case 'u': (void)p.UnexpectedCount(); break;
          case 'c': p.Clear(); break;
          case 'i': Prompts().InputBox("Cap", "text i", v, false); break;
          case 'f': Prompts().ChooseFile(q); break;
        }
      }
    }
    ScriptedPrompts::SetFailureHandler(before);
    if (report.isEmpty()) {
      QVERIFY2(reports.empty(), reports.empty() ? "" : reports.front().c_str());
    } else {
      QCOMPARE(reports.size(), size_t(1));
      QVERIFY2(QString::fromStdString(reports.front()).contains(report), reports.front().c_str());
    }
  }
  void privateTempFolder() {
    const std::string t = PrivateTempFolder();
    QCOMPARE(PrivateTempFolder(), t);
    struct stat st;
    QCOMPARE(stat(t.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    const std::string w1 = MakePrivateWorkFolder("work"), w2 = MakePrivateWorkFolder("work");
    QVERIFY(w1 != w2);
    QVERIFY(w1.rfind(t + "/", 0) == 0);
    QVERIFY(RemoveFolderTree(w1));
    QVERIFY(!std::filesystem::exists(w1));
  }
  void postedMessagesReachLiveTargetsOnly() {
    struct Receiver : QObject {
      int got = 0;
      intptr_t w = 0;
      bool event(QEvent* e) override {
        if (KdxMessageEvent::IsKdxMessage(e)) {
          auto* m = static_cast<KdxMessageEvent*>(e);
          got = m->id;
          w = m->wParam;
          return true;
        }
        return QObject::event(e);
      }
    } r;
    PostKdxMessage(&r, MSG_KDX_SHOWPAGE, -1);
    QCOMPARE(r.got, 0);
    QCoreApplication::processEvents();
    QCOMPARE(r.got, int(MSG_KDX_SHOWPAGE));
    QCOMPARE(r.w, intptr_t(-1));
    auto* gone = new Receiver;
    PostKdxMessage(gone, MSG_KDX_LINK);
    delete gone;  // Qt drops events posted to a deleted object
    QCoreApplication::processEvents();
  }
};

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
