// Deleting and copying files and folder trees, the temp and program-menu folders, file-type icons.
#include <QtTest>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/system/FileTree.h"
#include "common/system/FileTypeIcons.h"
#include "common/system/SystemFolders.h"
#include "platform/Folders.h"
#include "support/TestFiles.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {
// Checks the file and folder helpers against a real disk: trees are built in a temporary folder,
// one helper is called, and what is left is read back. These two wrappers let the tests write and
// read files by path. Links receive special care, since deleting or overwriting through one could
// destroy files outside the folder in question. The later tests cover the private temp folder, the
// programs folder taken from the environment, and the icon cache, which is shared state and is
// therefore measured by how much it grows.
void WriteText(const fs::path& p, const std::string& text) { testfiles::WriteFile(p.string(), text); }
std::string ReadText(const fs::path& p) { return testfiles::ReadFile(p.string()); }
}  // namespace

// Tests that write files make their own QTemporaryDir, which removes itself at the end of the
// slot, so they do not depend on the order in which they run.
class TstFileTree : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void deleteTreeWithOrWithoutSeparator_data() {
    QTest::addColumn<bool>("trailing");
    QTest::newRow("without") << false;
    QTest::newRow("with") << true;
  }
  void deleteTreeWithOrWithoutSeparator() {
    QFETCH(bool, trailing);
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "tree";
    fs::create_directories(root / "a" / "b");
    WriteText(root / "top.txt", "1");
    WriteText(root / ".hidden", "1");
    WriteText(root / "a" / "b" / "deep.txt", "1");
    fs::permissions(root / "a" / "b" / "deep.txt", fs::perms::owner_read);  // read-only files go too
    DeleteFolderTree(root.string() + (trailing ? "/" : ""));
    QVERIFY(!fs::exists(root));
    // The folder holding the tree must survive, with or without the separator at the end of the
    // path.
    QVERIFY(fs::exists(dir.path().toStdString()));
  }

  void deleteTreeNeverFollowsLinks() {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    // The link targets lie beside the tree, not in it, so any damage to them means that a link was
    // followed. The links cover a folder at two depths, a file and a target that does not exist.
    const fs::path outside = base / "outside";
    fs::create_directories(outside / "sub");
    WriteText(outside / "keep.txt", "precious");
    WriteText(outside / "sub" / "keep2.txt", "precious");
    const fs::path tree = base / "tree";
    fs::create_directories(tree / "inner");
    fs::create_directory_symlink(outside, tree / "linkToFolder");
    fs::create_directory_symlink(outside, tree / "inner" / "deepLink");
    fs::create_symlink(outside / "keep.txt", tree / "linkToFile");
    fs::create_symlink(base / "nowhere", tree / "dangling");

    DeleteFolderTree(tree.string());
    // symlink_status looks at the entry itself. A plain exists follows links and would report a
    // leftover dangling link as gone.
    QVERIFY(!fs::exists(fs::symlink_status(tree)));
    QCOMPARE(ReadText(outside / "keep.txt"), std::string("precious"));
    QCOMPARE(ReadText(outside / "sub" / "keep2.txt"), std::string("precious"));

    // A link given as the folder itself: the link goes, its target stays.
    fs::create_directory_symlink(outside, base / "asFolder");
    // With a separator at the end, the system resolves such a path to the link's target, so this
    // form is the one most likely to reach the wrong folder.
    DeleteFolderTree((base / "asFolder").string() + "/");
    QVERIFY(!fs::exists(fs::symlink_status(base / "asFolder")));
    QCOMPARE(ReadText(outside / "sub" / "keep2.txt"), std::string("precious"));

    DeleteFolderTree("");  // nothing happens
    QVERIFY(fs::exists(outside));
  }

  void deleteFolderFilesKeepsSubfolders() {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path target = base / "target";
    fs::create_directories(target / "sub");
    WriteText(target / "a.txt", "1");
    WriteText(target / "sub" / "b.txt", "1");
    WriteText(base / "other.txt", "keep");
    fs::create_symlink(base / "other.txt", target / "link");
    // This link leads back to the folder's own parent. It has to be removed like a file, while the
    // real subfolder keeps its contents.
    fs::create_directory_symlink(base, target / "up");
    DeleteFolderFiles(target.string() + "/");
    QVERIFY(!fs::exists(target / "a.txt"));
    QVERIFY(!fs::exists(fs::symlink_status(target / "link")));
    QVERIFY(!fs::exists(fs::symlink_status(target / "up")));
    QVERIFY(fs::exists(target / "sub" / "b.txt"));
    QCOMPARE(ReadText(base / "other.txt"), std::string("keep"));
  }

  void copyFile() {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    // The length is given because a string built from the literal alone would end at the zero
    // byte, after 3 of the 7 bytes.
    WriteText(base / "src.bin", std::string("abc\0def", 7));
    QVERIFY(CopyFileTo((base / "src.bin").string(), (base / "dst.bin").string()));
    QCOMPARE(ReadText(base / "dst.bin"), std::string("abc\0def", 7));

    // The new content is shorter than the old, 3 bytes against 7, so a copy that did not drop the
    // old tail would show up.
    WriteText(base / "src.bin", "new");
    QVERIFY(CopyFileTo((base / "src.bin").string(), (base / "dst.bin").string()));  // overwrites
    QCOMPARE(ReadText(base / "dst.bin"), std::string("new"));

    // A destination that is a link is replaced; the file it pointed to keeps its content.
    WriteText(base / "victim.txt", "precious");
    fs::create_symlink(base / "victim.txt", base / "dstlink");
    QVERIFY(CopyFileTo((base / "src.bin").string(), (base / "dstlink").string()));
    QCOMPARE(ReadText(base / "victim.txt"), std::string("precious"));
    QVERIFY(!fs::is_symlink(base / "dstlink"));
    QCOMPARE(ReadText(base / "dstlink"), std::string("new"));

    // Failures leave the destination as it was and no temporary file behind.
    QVERIFY(!CopyFileTo((base / "missing").string(), (base / "dst.bin").string()));
    QVERIFY(!CopyFileTo(base.string(), (base / "dst.bin").string()));  // a folder is no file
    QVERIFY(!CopyFileTo((base / "src.bin").string(), (base / "no" / "dir" / "x").string()));
    QCOMPARE(ReadText(base / "dst.bin"), std::string("new"));
    int entries = 0;
    // The iterator also returns names starting with a dot, so a hidden temporary file would be
    // counted too.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base)) ++entries;
    QCOMPARE(entries, 4);  // src.bin, dst.bin, victim.txt, dstlink and nothing else
  }

  void fileSize() {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    WriteText(base / "b.dat", std::string(1234, 'x'));
    WriteText(base / "a.txt", "12345");
    QCOMPARE(GetFileSizeOf((base / "b.dat").string()), int64_t(1234));
    QCOMPARE(GetFileSizeOf((base / "*.dat").string()), int64_t(1234));
    // The pattern matches both files, and b.dat was written first. The answer 5 instead of 1234
    // shows that the name decides, not the order of creation.
    QCOMPARE(GetFileSizeOf((base / "?.*").string()), int64_t(5));  // first by name: a.txt
    // No match, a folder and an empty path all give 0, so a result of 0 does not tell a missing
    // file from an empty one.
    QCOMPARE(GetFileSizeOf((base / "none").string()), int64_t(0));
    QCOMPARE(GetFileSizeOf(base.string()), int64_t(0));
    QCOMPARE(GetFileSizeOf(""), int64_t(0));
  }

  void tempFolderIsPrivateAndComesBack() {
    const std::string temp = GetTempFolder();
    QVERIFY(temp.size() > 1 && temp.back() == '/');
    QCOMPARE(temp, PrivateTempFolder() + "/");
    struct stat st;
    QVERIFY(::stat(temp.c_str(), &st) == 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for anyone else.
    QCOMPARE(st.st_mode & 0777, 0700u);
    // Removing the folder shows that each call checks the disk: the second one must return the
    // same path and also make the folder again.
    fs::remove_all(temp);
    QCOMPARE(GetTempFolder(), temp);
    QVERIFY(::stat(temp.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 0777, 0700u);  // made again, still private
  }

  void programsFolder() {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/data/home");
    QCOMPARE(GetProgramsFolder(), std::string("/data/home/applications"));
    // The XDG rules accept only absolute paths here, so a relative value counts as unset and the
    // folder under HOME is used. Without a HOME the result is empty.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    const std::string home = qgetenv("HOME").toStdString();
    QCOMPARE(GetProgramsFolder(), home.empty() ? std::string() : home + "/.local/share/applications");
    qputenv("XDG_DATA_HOME", saved);
  }

  void fileTypeIconsCacheByExtension() {
    QCOMPARE(GetFileTypeIcon(""), 0);
    // Only the growth from here on is compared, so entries already in the cache do not matter.
    const int before = FileTypeIconCacheSize();
    const int txt = GetFileTypeIcon("report.TXT");
    QCOMPARE(FileTypeIconCacheSize(), before + 1);
    QCOMPARE(GetFileTypeIcon(".txt"), txt);
    // The extension is taken from the last part of the path and compared without case, so the dot
    // in the folder name plays no part and no new entry appears.
    QCOMPARE(GetFileTypeIcon("/some.dir/NOTES.Txt"), txt);
    QCOMPARE(FileTypeIconCacheSize(), before + 1);

    // The only dot is in the folder name. All names without an extension share one entry, the
    // second added here.
    const int none = GetFileTypeIcon("Makefile.d/README");  // no extension: the empty one
    QCOMPARE(FileTypeIconCacheSize(), before + 2);
    QCOMPARE(GetFileTypeIcon("LICENSE"), none);

    const int png = GetFileTypeIcon(".png");
    QVERIFY(png != txt);
    const SystemImageList* small = nullptr;
    const SystemImageList* large = nullptr;
    GetSystemImageLists(small, large);
    QVERIFY(small && large);
    QCOMPARE(small->IconSize(), 16);
    QCOMPARE(large->IconSize(), 32);
    // One index serves both lists: the small and the large list differ in icon size, not in
    // numbering.
    QCOMPARE(small->MimeTypeName(png), std::string("image/png"));
    QCOMPARE(large->MimeTypeName(txt), std::string("text/plain"));
    QVERIFY(png < small->Count());
    // Count is one past the last valid index, and asking for it gives an empty name.
    QCOMPARE(small->MimeTypeName(small->Count()), std::string());
  }
};

// Runs with a QCoreApplication only, so the icon lookups here have to work without a display.
QTEST_GUILESS_MAIN(TstFileTree)
#include "tst_filetree.moc"
