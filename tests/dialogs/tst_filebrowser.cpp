// The file-browser controls: masks, size texts, renaming in place, new folders, the path box's levels,
// the list over a real folder, and the desktop's recently-used list.
#include <QAbstractItemModel>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "common/system/RecentDocuments.h"
#include "dialogs/files/FileListRules.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "dialogs/files/TOvDirTree.h"
#include "dialogs/files/TFTrovaFile.h"
#include <QComboBox>
#include <QPushButton>

using namespace vellum;
namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path, size_t size = 1) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
  return names;
}

}  // namespace

class TstFileBrowser : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void masks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("masks");
    QTest::newRow("two") << "*.htm;*.html;" << QStringList{"*.htm", "*.html"};
    QTest::newRow("after the last ; ignored") << "*.kdx;*.txt" << QStringList{"*.kdx"};
    QTest::newRow("without ;") << "*.kdx" << QStringList{"*.kdx"};
    QTest::newRow("empty") << "" << QStringList{};
  }
  void masks() {
    QFETCH(QString, text);
    QFETCH(QStringList, masks);
    QStringList got;
    for (const std::string& m : FileListMasks(text.toStdString())) got << QString::fromStdString(m);
    QCOMPARE(got, masks);
  }

  void sizeTexts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 byte") << qint64(1) << "1 KB";
    QTest::newRow("empty") << qint64(0) << "0 KB";
    QTest::newRow("just below 1 MB") << qint64(1024 * 1024 - 1) << "1023 KB";
    QTest::newRow("1.5 MB") << qint64(1536 * 1024) << "1.5 MB";
    QTest::newRow("3 GB") << qint64(3) * 1024 * 1024 * 1024 << "3.00 GB";
  }
  void sizeTexts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FileSizeText(bytes)), text);
  }

  // Renaming stays in the entry's folder and never replaces another entry.
  void renameRefusals_data() {
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("done");
    QTest::newRow("plain") << "b.kdx" << true;
    QTest::newRow("into another folder") << "sub/a.kdx" << false;
    QTest::newRow("up a level") << "../a.kdx" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("an existing name") << "other.kdx" << false;
    QTest::newRow("dots inside a name") << "a..b.kdx" << true;
  }
  void renameRefusals() {
    QFETCH(QString, newName);
    QFETCH(bool, done);
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    Touch(root + "/a.kdx", 3);
    Touch(root + "/other.kdx", 5);
    fs::create_directory(root + "/sub");
    std::string moved;
    QCOMPARE(RenameInFolder(root, "a.kdx", newName.toStdString(), &moved), done);
    QCOMPARE(fs::exists(root + "/a.kdx"), !done);
    QCOMPARE(fs::file_size(root + "/other.kdx"), uintmax_t(5));
    QVERIFY(!fs::exists(root + "/sub/a.kdx"));
    QVERIFY(!fs::exists(fs::path(root).parent_path() / "a.kdx"));
    if (done) QCOMPARE(moved, root + "/" + newName.toStdString());
  }

  void newFolderNumbers() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QCOMPARE(MakeNewFolder(root, "New folder"), root + "/New folder");
    QCOMPARE(MakeNewFolder(root, "New folder"), root + "/New folder (1)");
    Touch(root + "/New folder (2)");  // a file of that name counts too
    QCOMPARE(MakeNewFolder(root, "New folder"), root + "/New folder (3)");
    QVERIFY(fs::is_directory(root + "/New folder (3)"));
    QCOMPARE(MakeNewFolder("", "New folder"), std::string());
    QCOMPARE(MakeNewFolder(root, "../escape"), std::string());
  }

  // The volumes, then right after the one holding the folder each level down to the folder.
  void pathLevels() {
    const std::vector<PathLevel> l = PathLevels({"/", "/home", "/mnt/usb"}, "/home/ann/books");
    QCOMPARE(l.size(), size_t(5));
    QCOMPARE(l[0].path, std::string("/"));
    QCOMPARE(l[1].path, std::string("/home"));
    QCOMPARE(l[2].path, std::string("/home/ann"));
    QCOMPARE(l[2].level, 2);
    QCOMPARE(l[3].path, std::string("/home/ann/books"));
    QCOMPARE(l[3].level, 3);
    QVERIFY(l[3].current && !l[2].current && !l[1].current);
    QCOMPARE(l[4].path, std::string("/mnt/usb"));
    const std::vector<PathLevel> top = PathLevels({"/", "/home"}, "/srv");
    QCOMPARE(top.size(), size_t(3));
    QCOMPARE(top[1].path, std::string("/srv"));
    QCOMPARE(top[1].level, 2);
  }

  // The list over a folder: sub-folders first, files by their masks, sorted by type; renaming through
  // the view's model refuses to move the file; a new folder is listed; going up and back.
  void listOverAFolder() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    Touch(root + "/b.kdx", 3000);
    Touch(root + "/a.KDX", 10);
    Touch(root + "/c.htm");
    Touch(root + "/notes.txt");
    fs::create_directory(root + "/zfolder");
    TOvFileListView list;
    TOvFileComboBox combo;
    combo.SetLinkedFileList(&list);
    list.SetMask("*.kdx;*.htm;");
    list.SetDirectory(root + "/missing");
    QVERIFY(list.Directory().empty());
    list.SetDirectory(root);
    QTRY_VERIFY(list.Loaded());
    QTRY_COMPARE(Names(list.Entries()), (std::vector<std::string>{"zfolder", "c.htm", "a.KDX", "b.kdx"}));
    QCOMPARE(combo.currentData().toString().toStdString(), root);
    QCOMPARE(combo.currentText(), dir.path().section('/', -1));  // the name alone, however deep
    list.SetFileSortType(TOvFileListView::TFileSortType::fsSize);
    QCOMPARE(Names(list.Entries()), (std::vector<std::string>{"zfolder", "c.htm", "a.KDX", "b.kdx"}));
    list.SetFileSortType(TOvFileListView::TFileSortType::fsName);
    QCOMPARE(Names(list.Entries()), (std::vector<std::string>{"zfolder", "a.KDX", "b.kdx", "c.htm"}));
    QCOMPARE(list.model()->index(1, 1, list.rootIndex()).data().toString(), QString("1 KB"));
    QCOMPARE(list.model()->index(0, 1, list.rootIndex()).data().toString(), QString());

    QVERIFY(list.IncrementalFind("B"));
    QCOMPARE(list.SelectedFileName(), root + "/b.kdx");
    const QModelIndex b = list.currentIndex();
    QVERIFY(list.model()->flags(b) & Qt::ItemIsEditable);
    QVERIFY(!list.model()->setData(b, "zfolder/b.kdx"));
    QVERIFY(!list.model()->setData(b, "../b.kdx"));
    QVERIFY(fs::exists(root + "/b.kdx"));
    QVERIFY(list.model()->setData(b, "renamed.kdx"));
    QVERIFY(fs::exists(root + "/renamed.kdx"));
    QTRY_VERIFY(list.SelectFile(root + "/renamed.kdx"));

    QCOMPARE(list.NewFolder("New folder"), root + "/New folder");
    QCOMPARE(list.NewFolder("New folder"), root + "/New folder (1)");
    QTRY_VERIFY(list.SelectFile(root + "/New folder (1)"));

    list.SetDirectory(root + "/zfolder");
    QCOMPARE(list.Directory(), root + "/zfolder");
    fs::remove(root + "/zfolder");
    list.GoUp();
    QCOMPARE(list.Directory(), root);
  }

  // The folder chooser: it starts on the folder given, "New folder" makes a numbered one below the
  // selected folder and selects it, Ok returns it. The find-files dialog's "..." takes its answer.
  void folderChooser() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directory(root + "/New folder");
    TFolderChooser chooser;
    chooser.SetDirectory(root);
    QCOMPARE(chooser.Tree->SelectedPath(), root);
    QVERIFY(chooser.BOk->isEnabled());
    chooser.NewFolderButton->click();
    QVERIFY(fs::is_directory(root + "/New folder (1)"));
    QCOMPARE(chooser.Tree->SelectedPath(), root + "/New folder (1)");
    chooser.BOk->click();
    QCOMPARE(chooser.result(), 1);
    QCOMPARE(chooser.Directory(), root + "/New folder (1)");
    QVERIFY(!chooser.Tree->SelectPath(root + "/missing"));

    TFTrovaFile find;
    std::string asked;
    find.ChooseFolder = [&](const std::string& start) {
      asked = start;
      return root;
    };
    find.SetSearchFolder("/");
    find.BFolder->click();
    QCOMPARE(asked, std::string("/"));
    QCOMPARE(find.SearchFolder(), root);
  }

  // The tree and a linked list keep to one folder both ways; the owner hides folders it refuses (they
  // cannot be selected); Rebuild falls back to the nearest level left when the folder chosen is gone;
  // a volume's root is never renamed, a folder is renamed in place and stays selected.
  void treeLinkedToAList() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directories(root + "/shown/deep");
    fs::create_directories(root + "/secret");
    Touch(root + "/shown/file.txt");
    TOvDirTree tree;
    TOvFileListView list;
    auto onlyNames = [&] {
      for (int c = 1; c < tree.model()->columnCount(); ++c)
        if (!tree.isColumnHidden(c)) return false;
      return tree.model()->columnCount() > 1;
    };
    QVERIFY(onlyNames());
    tree.SetLinkedFileList(&list);
    QCOMPARE(list.LinkedDirTree(), &tree);

    QVERIFY(tree.SelectPath(root + "/shown"));
    QCOMPARE(list.Directory(), root + "/shown");
    QTRY_COMPARE(Names(list.Entries()), (std::vector<std::string>{"deep", "file.txt"}));
    list.SetDirectory(root + "/shown/deep");
    QCOMPARE(tree.SelectedPath(), root + "/shown/deep");
    list.GoUp();
    QCOMPARE(tree.SelectedPath(), root + "/shown");

    tree.SetOnAddDir([](const std::string& path) { return fs::path(path).filename() != "secret"; });
    QCOMPARE(tree.SelectedPath(), root + "/shown");
    QVERIFY(!tree.SelectPath(root + "/secret"));
    QCOMPARE(tree.SelectedPath(), root + "/shown");
    const QModelIndex parent = tree.currentIndex().parent();
    tree.model()->fetchMore(parent);
    QTRY_COMPARE(tree.model()->rowCount(parent), 1);
    QCOMPARE(tree.model()->index(0, 0, parent).data().toString(), QString("shown"));

    QVERIFY(tree.SelectPath(root + "/shown/deep"));
    fs::remove(root + "/shown/deep");
    tree.Rebuild();
    QCOMPARE(tree.SelectedPath(), root + "/shown");
    QVERIFY(onlyNames());

    QVERIFY(!tree.RenameFolder("/", "x"));
    QVERIFY(!tree.RenameFolder(root + "/shown", "../escaped"));
    QVERIFY(tree.RenameFolder(root + "/shown", "seen"));
    QVERIFY(fs::is_directory(root + "/seen"));
    QTRY_COMPARE(tree.SelectedPath(), root + "/seen");
    QCOMPARE(list.Directory(), root + "/seen");
  }

  // Opening or saving a document puts it on the desktop's list of recent files: one entry per file,
  // brought up to date on the next use; other entries stay.

  // The folder chooser's folder is the one chosen: folders going elsewhere on the disk leave it chosen
  // and shown; when it goes itself, no neighbour takes its place and Ok still gives it.
  void chooserKeepsTheFolderChosen_data() {
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("folders above its parent") << QStringList{"vellum-1", "vellum-2"};
    QTest::newRow("a sibling above") << QStringList{"verifyL/a"};
    QTest::newRow("a sibling below") << QStringList{"verifyL/zz"};
    QTest::newRow("the chosen folder itself") << QStringList{"verifyL/html2"};
  }
  void chooserKeepsTheFolderChosen() {
    QFETCH(QStringList, removed);
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* f : {"vellum-1/inner", "vellum-2", "verifyL/a", "verifyL/html2", "verifyL/tmp", "verifyL/zz"})
      fs::create_directories(root + "/" + f);
    const std::string chosen = root + "/verifyL/html2";
    TFolderChooser chooser;
    chooser.show();
    chooser.SetDirectory(root + "/vellum-1/inner");
    chooser.SetDirectory(chosen);
    QTRY_VERIFY(chooser.Tree->currentIndex().isValid());
    QSignalSpy moves(chooser.Tree, &TOvDirTree::DirectoryChanged);
    const QPersistentModelIndex parent = chooser.Tree->currentIndex().parent();
    QTRY_COMPARE(chooser.Tree->model()->rowCount(parent), 4);  // verifyL's folders, read
    for (const QString& r : removed) fs::remove_all(root + "/" + r.toStdString());
    if (removed.front().startsWith("verifyL/")) QTRY_COMPARE(chooser.Tree->model()->rowCount(parent), 3);
    QTest::qWait(300);
    QCOMPARE(chooser.Tree->SelectedPath(), chosen);
    QCOMPARE(moves.count(), 0);
    if (fs::exists(chosen)) {
      QVERIFY(chooser.Tree->currentIndex().isValid());
      QCOMPARE(chooser.Tree->currentIndex().data().toString(), QString("html2"));
    } else {
      QVERIFY(!chooser.Tree->currentIndex().isValid());
    }
    chooser.BOk->click();
    QCOMPARE(chooser.Directory(), chosen);
  }

  // Opening or saving a document puts it on the desktop's list of recent files: one entry per file,
  // brought up to date on the next use; other entries stay.

  void zzExperiment_data() {
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("grandparent level") << QStringList{"vellum-1", "vellum-2", "vellum-3", "verifyL/html", "verifyL/html2", "verifyL/tmp"} << "verifyL/html2" << QStringList{"vellum-1", "vellum-2", "vellum-3"};
    QTest::newRow("one up") << QStringList{"vellum-1", "verifyL/html", "verifyL/html2", "verifyL/tmp"} << "verifyL/html2" << QStringList{"vellum-1"};
    QTest::newRow("sibling") << QStringList{"verifyL/a", "verifyL/html2", "verifyL/tmp"} << "verifyL/html2" << QStringList{"verifyL/a"};
    QTest::newRow("itself") << QStringList{"verifyL/a", "verifyL/html2", "verifyL/tmp"} << "verifyL/html2" << QStringList{"verifyL/html2"};
    QTest::newRow("deep") << QStringList{"a1","a2", "b/c/d/x", "b/c/d/y", "b/c/d/z"} << "b/c/d/y" << QStringList{"a1","a2"};
  }
  void zzExperiment() {
    QFETCH(QStringList, made);
    QFETCH(QString, chosen);
    QFETCH(QStringList, removed);
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const QString& m : made) fs::create_directories(root + "/" + m.toStdString());
    TOvDirTree tree;
    tree.resize(400, 600);
    tree.show();
    QVERIFY(tree.SelectPath(root + "/" + chosen.toStdString()));
    QTest::qWait(500);
    QStringList moves;
    connect(&tree, &TOvDirTree::DirectoryChanged, &tree, [&](const QString& f) { moves << f; });
    for (const QString& r : removed) fs::remove_all(root + "/" + r.toStdString());
    QTest::qWait(3000);
    qDebug() << moves << QString::fromStdString(tree.SelectedPath());
    QCOMPARE(tree.SelectedPath(), root + "/" + chosen.toStdString());
  }
  void recentDocumentsList() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const std::string list = RecentDocumentsFile();
    QCOMPARE(list, home.path().toStdString() + "/recently-used.xbel");
    const std::string book = home.path().toStdString() + "/my book.kdx";
    QVERIFY(AddToRecentDocuments(book));
    QVERIFY(AddToRecentDocuments(home.path().toStdString() + "/other.kdx"));
    QVERIFY(AddToRecentDocuments(book));
    QFile f(QString::fromStdString(list));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("<?xml"));
    QCOMPARE(text.count("<bookmark href=\"file://" + QUrl::toPercentEncoding(home.path(), "/") + "/my%20book.kdx\""), 1);
    QCOMPARE(text.count("<bookmark "), 2);
    QVERIFY(text.contains("count=\"2\""));
    QVERIFY(text.contains("<mime:mime-type type=\"application/x-kdx\"/>"));
    QCOMPARE(text.count("</xbel>"), 1);
    // A file that is not such a list is left alone.
    f.close();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("something else");
    f.close();
    QVERIFY(!AddToRecentDocuments(book));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("something else"));
  }
};

QTEST_MAIN(TstFileBrowser)
#include "tst_filebrowser.moc"
