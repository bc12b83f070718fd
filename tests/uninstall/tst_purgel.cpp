// The uninstaller: which folders it accepts, and a purge that never follows symbolic links.
#include <QtTest>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "uninstall/Purgel.h"

using namespace vellum::purgel;
namespace fs = std::filesystem;

namespace {
void Touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
}  // namespace

class TstPurgel : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string root_, home_;

 private Q_SLOTS:
  void initTestCase() {
    root_ = fs::canonical(dir_.path().toStdString()).string();
    home_ = root_ + "/home/user";
    fs::create_directories(home_ + "/apps/book");
    Touch(home_ + "/apps/book/.vellum-install");
    fs::create_directories(home_ + "/apps/plain");  // no marker
    fs::create_directories(home_ + "/apps/shouting");  // only a marker in other capitals
    Touch(home_ + "/apps/shouting/.VELLUM-INSTALL");
    fs::create_directories(root_ + "/opt/book");
    Touch(root_ + "/opt/book/.vellum-install");
    fs::create_directory_symlink(home_ + "/apps/book", root_ + "/linked");
    fs::create_directories(root_ + "/opt/markerlink");
    fs::create_symlink(home_ + "/apps/book/.vellum-install", root_ + "/opt/markerlink/.vellum-install");
    Touch(home_ + "/.vellum-install");
    Touch(root_ + "/home/.vellum-install");
    qputenv("HOME", QByteArray::fromStdString(home_));
  }

  void guard_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("accepted");  // "" when refused
    const QString r = QString::fromStdString(root_), h = QString::fromStdString(home_);
    QTest::newRow("install folder") << h + "/apps/book" << h + "/apps/book";
    QTest::newRow("trailing slash") << h + "/apps/book/" << h + "/apps/book";
    QTest::newRow("outside home") << r + "/opt/book" << r + "/opt/book";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("root") << "/" << "";
    QTest::newRow("relative") << "apps/book" << "";
    QTest::newRow("windows style") << "c:\\" << "";
    QTest::newRow("no marker") << h + "/apps/plain" << "";
    QTest::newRow("marker in other capitals") << h + "/apps/shouting" << "";
    QTest::newRow("home") << h << "";
    QTest::newRow("home with slash") << h + "/" << "";
    QTest::newRow("above home") << r + "/home" << "";
    QTest::newRow("dot dot") << h + "/apps/plain/../book" << "";
    QTest::newRow("dot") << h + "/apps/./book" << "";
    QTest::newRow("symbolic link to an install") << r + "/linked" << "";
    QTest::newRow("marker is a link") << r + "/opt/markerlink" << "";
    QTest::newRow("missing") << h + "/apps/gone" << "";
    QTest::newRow("a file") << h + "/apps/book/.vellum-install" << "";
  }
  void guard() {
    QFETCH(QString, argument);
    QFETCH(QString, accepted);
    QCOMPARE(QString::fromStdString(PurgelFolderArgument(argument.toStdString(), HomeFolder())), accepted);
  }

  void purgeLeavesLinkTargetsAlone() {
    const fs::path keep = root_ + "/keep";
    fs::create_directories(keep / "inner");
    Touch(keep / "inner/precious.txt");
    Touch(keep / "file.txt");
    const fs::path app = root_ + "/opt/app";
    fs::create_directories(app / "sub/deeper");
    Touch(app / ".vellum-install",
          "# vellum install: files written here\nsub/deeper/data.bin\n.hidden\nfolder-link\nsub/file-link\n");
    Touch(app / "sub/deeper/data.bin");
    Touch(app / ".hidden");
    fs::permissions(app / "sub/deeper/data.bin", fs::perms::owner_read);  // read-only files go too
    fs::create_directory_symlink(keep, app / "folder-link");
    fs::create_symlink(keep / "file.txt", app / "sub/file-link");
    const int code = PurgelMain({app.string() + "/", "ignored"}, std::chrono::milliseconds(0), home_);
    QCOMPARE(code, 0);
    QVERIFY(!fs::exists(fs::symlink_status(app)));
    QVERIFY(fs::exists(keep / "inner/precious.txt"));
    QVERIFY(fs::exists(keep / "file.txt"));
  }

  // The folder is checked first and deleted afterwards; a folder above it swapped for a link in
  // between must not send the purge into the link's target.
  void purgeDoesNotFollowLinkAboveCheckedFolder() {
    const fs::path base = root_ + "/swap";
    fs::create_directories(base / "place/app");
    Touch(base / "place/app/.vellum-install");
    fs::create_directories(base / "elsewhere/app");
    Touch(base / "elsewhere/app/precious.txt");
    const std::string checked = PurgelFolderArgument((base / "place/app").string(), home_);
    QCOMPARE(QString::fromStdString(checked), QString::fromStdString((base / "place/app").string()));
    fs::rename(base / "place", base / "moved");
    fs::create_directory_symlink(base / "elsewhere", base / "place");
    PurgeFolderTree(checked);
    QVERIFY(fs::exists(base / "elsewhere/app/precious.txt"));
    QVERIFY(fs::exists(base / "moved/app/.vellum-install"));
  }

  // The marker lists what the installation wrote: the other files are the reader's, found without
  // following links, and kept by the purge of the installed files, which leaves only the folders that
  // still hold something.
  void installedFilesAndTheReadersOwn() {
    const fs::path f = root_ + "/listed";
    fs::create_directories(f / "pics/deep");
    fs::create_directories(f / "mine");
    fs::create_directories(root_ + "/outside");
    Touch(root_ + "/outside/precious.txt");
    Touch(f / ".vellum-install",
          "# vellum install: files written here\nLectel.exe\nbook.kdx\npics/deep/one.gif\nodd\\nname\nback\\\\slash\n"
          "gone.txt\n");
    for (const char* installed : {"Lectel.exe", "book.kdx", "pics/deep/one.gif", "odd\nname", "back\\slash"})
      Touch(f / installed);
    Touch(f / "notes.txt", "my notes");
    Touch(f / "mine/clip.txt", "clip");
    fs::create_directory_symlink(root_ + "/outside", f / "link");
    QCOMPARE(InstalledFiles(f.string()),
             (std::vector<std::string>{"Lectel.exe", "book.kdx", "pics/deep/one.gif", "odd\nname", "back\\slash", "gone.txt"}));
    QCOMPARE(FilesNotInstalled(f.string()), (std::vector<std::string>{"link", "mine/clip.txt", "notes.txt"}));

    PurgeInstalledFiles(f.string());
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(f)) left.push_back(e.path().lexically_relative(f).string());
    std::sort(left.begin(), left.end());
    QCOMPARE(left, (std::vector<std::string>{"link", "mine", "mine/clip.txt", "notes.txt"}));
    QVERIFY(fs::exists(root_ + "/outside/precious.txt"));

    // A marker that lists nothing (an earlier build's): no file can be told to be the reader's.
    Touch(f / ".vellum-install", "");
    QVERIFY(InstalledFiles(f.string()).empty());
    QVERIFY(FilesNotInstalled(f.string()).empty());
    // Nothing of the reader's left: the folder goes too.
    const fs::path g = root_ + "/alone";
    fs::create_directories(g / "sub");
    Touch(g / ".vellum-install", "# vellum install: files written here\nsub/a\n");
    Touch(g / "sub/a");
    QVERIFY(FilesNotInstalled(g.string()).empty());
    PurgeInstalledFiles(g.string());
    QVERIFY(!fs::exists(g));
  }

  // Every route that deletes an install folder follows its marker: the uninstaller program (which
  // the authoring program's deinstall starts too) and the reading program's delete answered Yes or No.
  // The uninstaller asks nobody: only what was installed goes, and the reader's files put into the
  // folder after the install (or there before it) stay byte for byte, with the folders holding them,
  // named on its error output. The folders the installation made above its own go when they are
  // empty, never home.
  void everyRouteFollowsTheMarker_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("madeAbove");  // the setup made the folder and two above it
    QTest::addColumn<QStringList>("readers");  // the reader's files, put in after the install
    QTest::addColumn<bool>("folderGoes");
    const QStringList two{"mine/clip.txt", "notes.txt"};
    QTest::newRow("uninstaller, shared folder") << "purgel" << true << true << two << false;
    QTest::newRow("reading program Yes, shared folder") << "yes" << true << true << two << false;
    QTest::newRow("reading program No, shared folder") << "no" << true << true << two << false;
    QTest::newRow("uninstaller, new folder") << "purgel" << false << true << two << false;
    QTest::newRow("uninstaller, folder empty at install") << "purgel" << false << false << QStringList{"notes.txt"} << false;
    QTest::newRow("uninstaller, nested folder of the reader's")
        << "purgel" << false << false << QStringList{"mysub/deep.txt", "mysub/deeper/more.txt"} << false;
    QTest::newRow("uninstaller, new folder, nothing of the reader's") << "purgel" << false << true << QStringList{} << true;
    QTest::newRow("reading program Yes, new folder") << "yes" << false << true << two << true;
    QTest::newRow("reading program No, new folder") << "no" << false << true << two << false;
  }
  void everyRouteFollowsTheMarker() {
    QFETCH(QString, route);
    QFETCH(bool, shared);
    QFETCH(bool, madeAbove);
    QFETCH(QStringList, readers);
    QFETCH(bool, folderGoes);
    static int row = 0;
    const fs::path made = home_ + "/routes" + std::to_string(++row);
    const fs::path f = made / "Books/guide";
    fs::create_directories(f / "pics");
    Touch(f / ".vellum-install", std::string(shared ? kInstallMarkerSharedHeading : "# vellum install: files written here") +
                                     (madeAbove ? "\n../\n../../" : "") + "\nLectel.exe\nindex.kdx\npics/one.gif\n");
    for (const char* installed : {"Lectel.exe", "index.kdx", "pics/one.gif"}) Touch(f / installed);
    std::vector<std::string> theirs;
    const auto content = [](const std::string& file) { return "mine: " + file + "\r\n\x01"; };
    for (const QString& r : readers) {
      theirs.push_back(r.toStdString());
      fs::create_directories((f / theirs.back()).parent_path());
      Touch(f / theirs.back(), content(theirs.back()));
    }
    std::ostringstream errors;
    if (route == "purgel") QCOMPARE(PurgelMain({f.string()}, std::chrono::milliseconds(0), home_, {}, errors), 0);
    else PurgeInstallation(f.string(), home_, route == "no");
    if (folderGoes) {
      QVERIFY(!fs::exists(fs::symlink_status(f)));
      QVERIFY(!fs::exists(made / "Books"));  // made by the installation, and empty now
      QVERIFY(!fs::exists(made));
      QVERIFY(fs::is_directory(home_));
      QCOMPARE(errors.str(), std::string());
      return;
    }
    QVERIFY(fs::is_directory(f));
    QCOMPARE(FilesLeftIn(f.string()), theirs);
    for (const std::string& file : theirs) {
      std::ifstream in(f / file, std::ios::binary);
      QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), content(file));
    }
    QVERIFY(!fs::exists(f / "pics"));  // installed, and empty now
    QVERIFY(fs::is_directory(home_));
    if (route != "purgel") return;
    std::string told = "purgel: the folder " + f.string() + " stays: " +
                       (theirs.size() == 1 ? "this file was not installed with the e-book and was left in it:\n"
                                           : "these files were not installed with the e-book and were left in it:\n");
    for (const std::string& file : theirs) told += "    " + file + "\n";
    QCOMPARE(errors.str(), told);
  }

  // Two e-books installed side by side into folders the setup proposed ("<made>/share/ebooks/<title>"):
  // the first setup made "share" and "ebooks", the second made nothing. The folders made go with the
  // last e-book that used them, in either order of uninstalling and on every route; they stay while the
  // other e-book is there, and a folder of the reader's among them stays with the folders above it.
  void madeFoldersGoWithTheLastEbookThatUsedThem_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("makerFirst");  // the e-book whose setup made the folders goes first
    QTest::addColumn<bool>("readersFile");  // the reader put a file of theirs into "ebooks"
    QTest::newRow("uninstaller, the maker first") << "purgel" << true << false;
    QTest::newRow("uninstaller, the maker last") << "purgel" << false << false;
    QTest::newRow("reading program Yes, the maker first") << "yes" << true << false;
    QTest::newRow("reading program No, the maker first") << "no" << true << false;
    QTest::newRow("the maker first, a file of the reader's beside") << "purgel" << true << true;
    QTest::newRow("reading program No, the maker's folder kept with notes the reader then moves away")
        << "no, notes" << true << false;
  }
  void madeFoldersGoWithTheLastEbookThatUsedThem() {
    QFETCH(QString, route);
    QFETCH(bool, makerFirst);
    QFETCH(bool, readersFile);
    static int row = 0;
    const fs::path made = home_ + "/side" + std::to_string(++row);
    const fs::path ebooks = made / "share/ebooks", maker = ebooks / "First guide", other = ebooks / "Second guide";
    fs::create_directories(maker);
    fs::create_directories(other);
    fs::create_directories(made / "kept");  // the user's, beside the folders made
    Touch(maker / ".vellum-install", "# vellum install: files written here\n../\n../../\nLectel.exe\nfirst.kdx\n");
    Touch(other / ".vellum-install", "# vellum install: files written here\nLectel.exe\nsecond.kdx");  // no last line break
    for (const fs::path& f : {maker / "Lectel.exe", maker / "first.kdx", other / "Lectel.exe", other / "second.kdx"}) Touch(f);
    if (readersFile) Touch(ebooks / "list.txt", "mine");
    if (route == "no, notes") Touch(maker / "notes.txt", "my notes");
    const auto uninstall = [&](const fs::path& f) {
      if (route == "purgel") QCOMPARE(PurgelMain({f.string()}, std::chrono::milliseconds(0), home_), 0);
      else PurgeInstallation(f.string(), home_, route != "yes");
      if (route == "no, notes" && f == maker) {
        QVERIFY(fs::exists(maker / "notes.txt") && !fs::exists(maker / "first.kdx"));
        fs::rename(maker, made / "kept/notes");  // the reader takes them elsewhere
      }
      QVERIFY(!fs::exists(fs::symlink_status(f)));
    };
    uninstall(makerFirst ? maker : other);
    QVERIFY(fs::is_directory(makerFirst ? other : maker));  // the other e-book is still there, with its folders
    QVERIFY(fs::exists(makerFirst ? other / "second.kdx" : maker / "first.kdx"));
    uninstall(makerFirst ? other : maker);
    QVERIFY(fs::is_directory(made / "kept"));
    if (readersFile) {
      QVERIFY(fs::is_directory(ebooks));
      std::ifstream in(ebooks / "list.txt", std::ios::binary);
      QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("mine"));
      return;
    }
    QVERIFY2(!fs::exists(ebooks), "the folder the first setup made stays after the last e-book in it went");
    QVERIFY(!fs::exists(made / "share"));
    QVERIFY(fs::is_directory(made));  // not made by the setup
  }

  // A refused folder is left as it is, and the uninstaller says why on its error output.
  void refusedFolderIsUntouched_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("told");
    QTest::newRow("no marker") << QStringList{QString::fromStdString(home_ + "/apps/plain")}
                               << "purgel: the folder " + QString::fromStdString(home_) + "/apps/plain was not deleted: it holds no install marker";
    QTest::newRow("relative path") << QStringList{"apps/plain"}
                                   << "purgel: the folder apps/plain was not deleted: it is not a full path beginning with \"/\".";
    QTest::newRow("no folder given") << QStringList{} << "purgel: no folder was given";
  }
  void refusedFolderIsUntouched() {
    QFETCH(QStringList, args);
    QFETCH(QString, told);
    const fs::path plain = home_ + "/apps/plain";
    Touch(plain / "mine.txt");
    std::vector<std::string> arguments;
    for (const QString& a : args) arguments.push_back(a.toStdString());
    std::ostringstream errors;
    const fs::path before = fs::current_path();
    fs::current_path(home_);  // the relative path names the folder from here
    const int code = PurgelMain(arguments, std::chrono::milliseconds(0), home_, {}, errors);
    fs::current_path(before);
    QCOMPARE(code, 1);
    QVERIFY2(errors.str().rfind(told.toStdString(), 0) == 0, errors.str().c_str());
    QVERIFY(fs::exists(plain / "mine.txt"));
  }
};

QTEST_GUILESS_MAIN(TstPurgel)
#include "tst_purgel.moc"
