// Finding files: masks, the walk over a tree with a symbolic-link loop, stopping, the find-files
// dialog's results and previews, and the chosen file opened from "Search file...".
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "common/system/TFindFile.h"
#include "dialogs/files/TFTrovaFile.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path, const std::string& bytes = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> SearchAll(const FindFileQuery& q) {
  std::atomic<bool> stop{false};
  std::vector<std::string> found;
  SearchFiles(q, stop, [&](const std::string& p) { found.push_back(p); });
  std::sort(found.begin(), found.end());
  return found;
}

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

}  // namespace

class TstFindFiles : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "found.kdx");
    QVERIFY(!sample_.empty());
  }

  void masks_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("matches");
    QTest::newRow("two masks, a piece after the last ; ignored") << "*.htm;*.html;" << "page.html" << 2 << true;
    QTest::newRow("capitals of the mask") << "*.KDX" << "book.kdx" << 1 << true;
    QTest::newRow("capitals of the name") << "*.kdx" << "BOOK.KDX" << 1 << true;
    QTest::newRow("every name for *.*") << "*.*" << "README" << 1 << true;
    QTest::newRow("one name") << "index.kdx" << "index.kdx.bak" << 1 << false;
    QTest::newRow("question mark") << "page?.htm" << "page1.htm" << 1 << true;
    QTest::newRow("no mask") << ";" << "a" << 0 << false;
  }
  void masks() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(bool, matches);
    const std::vector<std::string> masks = SplitMasks(filter.toStdString());
    QCOMPARE(int(masks.size()), count);
    const bool any = std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name.toStdString(), m); });
    QCOMPARE(any, matches);
  }

  // A link back up the tree and a link into a folder already searched are entered once: every file is
  // listed once and the walk ends. A link to a file counts as the file; a broken link is nothing.
  void symlinkLoopEndsAndListsEachFileOnce() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    Touch(root + "/a/one.kdx");
    Touch(root + "/a/b/two.KDX");
    Touch(root + "/a/b/notes.txt");
    Touch(root + "/c/three.kdx");
    fs::create_directory_symlink(root + "/a", root + "/a/b/up");      // a loop
    fs::create_directory_symlink(root + "/a/b", root + "/c/again");   // a folder met twice
    fs::create_symlink(root + "/c/three.kdx", root + "/c/linked.kdx");
    fs::create_symlink(root + "/missing.kdx", root + "/c/broken.kdx");
    // Which way a folder met twice is reached depends on the order of the folders: its files are
    // compared by name.
    std::vector<std::string> names;
    for (const std::string& p : SearchAll({root, "*.kdx", true})) names.push_back(fs::path(p).filename().string());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"linked.kdx", "one.kdx", "three.kdx", "two.KDX"}));
    // Without recursion only the folder itself.
    QCOMPARE(SearchAll({root + "/c", "*.kdx", false}), (std::vector<std::string>{root + "/c/linked.kdx", root + "/c/three.kdx"}));
  }

  // The stop flag ends the walk at the next entry, keeping what was found.
  void stopFlagEndsTheWalk() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (int f = 0; f < 20; ++f)
      for (int i = 0; i < 10; ++i) Touch(root + "/d" + std::to_string(f) + "/f" + std::to_string(i) + ".kdx");
    std::atomic<bool> stop{false};
    int seen = 0;
    SearchFiles({root, "*.kdx", true}, stop, [&](const std::string&) {
      if (++seen == 5) stop = true;
    });
    QCOMPARE(seen, 5);
  }

  // The dialog: a search lists what it finds and ends with "&Search"; a stopped one keeps what it had
  // found and reads "&Search"; a new search starts from an empty list.
  void dialogSearchStopAndKeep() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (int f = 0; f < 30; ++f)
      for (int i = 0; i < 30; ++i) Touch(root + "/d" + std::to_string(f) + "/f" + std::to_string(i) + ".kdx");
    Touch(root + "/other.txt");
    TFTrovaFile d;
    d.SetMode(0);
    d.SetSearchFolder(root);
    QCOMPARE(d.Filter(), std::string("*.KDX"));
    d.BCerca->click();
    QVERIFY(d.Searching());
    QCOMPARE(d.BCerca->text(), QString("&Stop"));
    QTRY_COMPARE(d.BCerca->text(), QString("&Search"));
    QCOMPARE(d.Results().size(), 900);
    QVERIFY(!d.BApri->isEnabled());

    // Stopped before the window has heard of any name: what the worker found still arrives and stays.
    d.BCerca->click();
    QVERIFY(d.Results().isEmpty());
    QThread::msleep(200);
    d.BCerca->click();
    QVERIFY(!d.Searching());
    QCOMPARE(d.BCerca->text(), QString("&Search"));
    QTRY_VERIFY(!d.Results().isEmpty());
    QTest::qWait(50);
    const QStringList kept = d.Results();
    QCOMPARE(d.BCerca->text(), QString("&Search"));
    QVERIFY(kept.size() <= 900);
    for (const QString& name : kept) QVERIFY(name.endsWith(".kdx"));

    // By name instead of type: only when "Search the file:" is chosen.
    d.Edit1->setText("other.txt");
    QCOMPARE(d.Filter(), std::string("*.KDX"));
    d.RBuno->setChecked(true);
    d.BCerca->click();
    QTRY_COMPARE(d.BCerca->text(), QString("&Search"));
    QCOMPARE(d.Results(), QStringList{QString::fromStdString(root + "/other.txt")});
  }

  // Choosing a line previews it and Open returns it; a picture that cannot be read previews empty and
  // can still be chosen; a long name is listed whole and shown shortened.
  void previewAndChoice() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string book = root + "/a folder with a rather long name/book.kdx";
    fs::create_directories(fs::path(book).parent_path());
    fs::copy_file(sample_, book);
    Touch(root + "/broken.gif", "not a picture");
    TFTrovaFile d;
    d.SetMode(1);
    QCOMPARE(d.BApri->text(), QString("&Ok"));
    QCOMPARE(d.BChiudi->text(), QString("&Cancel"));
    d.SetMode(0);
    d.FilterComboBox1->setCurrentIndex(1);  // All files
    QCOMPARE(d.Filter(), std::string("*.*"));
    d.SetSearchFolder(root);
    d.BCerca->click();
    QTRY_COMPARE(d.BCerca->text(), QString("&Search"));
    QCOMPARE(Sorted(d.Results()), Sorted({QString::fromStdString(root + "/broken.gif"), QString::fromStdString(book)}));

    const int bookRow = d.Results().indexOf(QString::fromStdString(book));
    d.ListBox1->setCurrentRow(bookRow);
    QVERIFY(d.BApri->isEnabled());
    QCOMPARE(d.PreviewShown(), 1);
    QCOMPARE(d.PreviewDocument().KDXFileName(), book);
    QVERIFY(d.PreviewFrameSet()->MainPageNumber() >= 0);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(d.ListBox1->itemDelegate());
    QVERIFY(delegate);
    const QString shown = delegate->displayText(d.ListBox1->item(bookRow)->text(), QLocale());
    QCOMPARE(shown.size(), 32);
    QCOMPARE(shown, QString::fromStdString(book.substr(0, 3) + "..." + book.substr(book.size() - 26)));

    d.ListBox1->setCurrentRow(1 - bookRow);
    QCOMPARE(d.PreviewShown(), 2);
    QVERIFY(d.Image1->pixmap().isNull());
    QVERIFY(d.BApri->isEnabled());
    d.BApri->click();
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.FoundFile(), root + "/broken.gif");
  }

  // "Search file..." (Ctrl+F10) in the window: the file chosen is opened as a document; a closed
  // dialog opens nothing.
  void chosenFileIsOpened() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({}));
    AnsweringDialogs dialogs(w.Services());
    QAction* item = w.Action(CommandId::SearchFile);
    QVERIFY(item);
    QCOMPARE(item->shortcut(), QKeySequence("Ctrl+F10"));
    QVERIFY(item->isEnabled());
    dialogs.findAnswers.push_back({});
    item->trigger();
    QCOMPARE(w.State().documentFileName, std::string("Untitled"));
    dialogs.findAnswers.push_back({true, sample_});
    item->trigger();
    QCOMPARE(dialogs.findRequests.size(), size_t(2));
    QCOMPARE(int(dialogs.findRequests.back().mode), 0);
    QCOMPARE(w.State().documentFileName, sample_);
    QCOMPARE(w.Document().KDXFileName(), sample_);
  }
};

QTEST_MAIN(TstFindFiles)
#include "tst_findfiles.moc"
