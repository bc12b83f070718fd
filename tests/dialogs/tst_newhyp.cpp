// The new-e-book dialog: the templates written at build time, the choice from a template, from an
// existing document and of an empty one, the live preview, and "New from..." applying the choice.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/HypTemplates.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "dialogs/files/FileListViews.h"
#include "dialogs/files/TFNewHyp.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/TKDXset.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"

using namespace vellum;
namespace fs = std::filesystem;

class TstNewHyp : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string root_, templates_, mine_, books_, sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!sample_.empty());
    root_ = home_.path().toStdString();
    templates_ = root_ + "/prog/HypTemplates";
    mine_ = root_ + "/user/HypTemplates";
    books_ = root_ + "/books";
    QVERIFY(WriteHypTemplates(templates_));
    fs::create_directories(mine_);
    fs::create_directories(books_);
    fs::copy_file(sample_, mine_ + "/Mine.kdx");
    fs::copy_file(sample_, books_ + "/Old BOOK.KDX");
    std::ofstream(books_ + "/notes.txt") << "x";
  }

  // Every template is a document of its own with a cover and pages it links to.
  void templatesWritten() {
    QCOMPARE(HypTemplateNames().size(), size_t(3));
    for (const std::string& name : HypTemplateNames()) {
      TKDXset doc;
      doc.NewDocument();
      doc.SetKDXFileName(templates_ + "/" + name);
      QCOMPARE(doc.KDXFileName(), templates_ + "/" + name);
      QVERIFY2(doc.ObjectCount(testoHtml) >= 4, name.c_str());
      QVERIFY(!doc.Header().Title().empty());
    }
  }

  // From a template: the first is selected and previewed; choosing it again does not load it again; the
  // user's own templates are listed beside the program's; Enter in the search field searches.
  void fromTemplate() {
    TFNewHyp d;
    d.SetTemplateFolders(templates_, mine_);
    d.SetChosenFile("");
    QCOMPARE(d.Tabs->currentIndex(), int(TFNewHyp::FromTemplate));
    QTRY_COMPARE(d.PreviewedFile(), templates_ + "/Book.kdx");
    QVERIFY(d.BOk->isEnabled());
    QCOMPARE(d.PreviewDocument().KDXFileName(), templates_ + "/Book.kdx");
    const int loads = d.PreviewLoads();
    QVERIFY(d.ModelliList->SelectFile(templates_ + "/Book.kdx"));
    QCOMPARE(d.PreviewLoads(), loads);

    d.EditMod->setText("pres");
    QTest::keyClick(d.EditMod, Qt::Key_Return);
    QCOMPARE(d.result(), 0);
    QCOMPARE(d.PreviewedFile(), templates_ + "/Presentation.kdx");
    QCOMPARE(d.PreviewLoads(), loads + 1);

    QCOMPARE(d.TemplateFolders->count(), 2);
    d.TemplateFolders->setCurrentIndex(1);
    QTRY_COMPARE(d.PreviewedFile(), mine_ + "/Mine.kdx");
    d.OkClick();
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.ChosenFile(), mine_ + "/Mine.kdx");
  }

  // Ctrl+C (and Ctrl+Insert) in the dialog copy what is selected in the preview (as the e-book's own
  // clipboard objects); a search field copies its own text.
  void copyFromThePreview() {
    TFNewHyp d;
    d.SetTemplateFolders(templates_, mine_);
    d.SetChosenFile("");
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_COMPARE(d.PreviewedFile(), templates_ + "/Book.kdx");
    QVERIFY(!d.Preview().FrameList().empty());
    auto* box = dynamic_cast<TKDXbox*>(d.Preview().FrameList().front()->MainBox());
    QVERIFY(box && box->Count() > 0);
    int32_t para = 0;
    while (para < box->Count() && (box->Paragraph(para)->Origin != poOwnText || box->Paragraph(para)->Text().size() < 3)) ++para;
    QVERIFY(para < box->Count());
    d.Preview().SetActiveControl(box);
    box->SelectRange({para, 0}, {para, 3});
    QApplication::clipboard()->clear();
    d.ModelliList->setFocus();
    const QString objects = "Zettar30 objects";
    QTest::keyClick(d.ModelliList, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(objects));
    QApplication::clipboard()->clear();
    QTest::keyClick(d.ModelliList, Qt::Key_Insert, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(objects));
    d.EditMod->setText("typed");
    d.EditMod->selectAll();
    d.EditMod->setFocus();
    QTest::keyClick(d.EditMod, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("typed"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat(objects));
  }

  // From an existing document: a given file is searched at once (its capital extension accepted);
  // files that are no documents are not listed; "..." takes the file the find-files dialog found.
  void fromExisting() {
    TFNewHyp d;
    d.SetTemplateFolders(templates_, mine_);
    const std::string book = books_ + "/Old BOOK.KDX";
    d.SetChosenFile(book);
    QCOMPARE(d.Tabs->currentIndex(), int(TFNewHyp::FromExisting));
    QTRY_COMPARE(d.PreviewedFile(), book);
    QCOMPARE(d.FileListAI->Directory(), books_);
    for (const std::string& e : d.FileListAI->Entries()) QVERIFY(e != books_ + "/notes.txt");
    // A search that finds nothing leaves the selection.
    d.EditFileAI->setText("nothing");
    d.Search(TFNewHyp::FromExisting);
    QCOMPARE(d.FileListAI->SelectedFileName(), book);

    d.FindFile = [&] { return sample_; };
    d.FindButton->click();
    QTRY_COMPARE(d.PreviewedFile(), sample_);
    QCOMPARE(d.FileListAI->Directory(), root_);
    d.OkClick();
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.ChosenFile(), sample_);
  }

  // The preview only shows the e-book: it neither minds another program's document lock (no warning)
  // nor takes the lock itself.
  void previewTakesNoLock() {
    const std::string book = books_ + "/held.kdx";
    fs::copy_file(sample_, book, fs::copy_options::overwrite_existing);
    auto lockedElsewhere = [&] {
      const int fd = ::open(book.c_str(), O_RDONLY | O_CLOEXEC);
      const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
      return locked;
    };
    for (bool otherHolds : {true, false}) {
      const int other = ::open(book.c_str(), O_RDONLY | O_CLOEXEC);
      if (otherHolds) QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
      TFNewHyp d;
      d.SetTemplateFolders(templates_, mine_);
      d.SetChosenFile(book);
      QTRY_COMPARE(d.PreviewedFile(), book);  // a box about the lock would fail the test
      ::close(other);
      QVERIFY(!lockedElsewhere());
    }
  }

  // "New": Ok at once, with no file. Without any templates folder the list is empty and Ok does nothing.
  void newAndNoTemplates() {
    TFNewHyp d;
    d.SetTemplateFolders(root_ + "/none", root_ + "/none either");
    d.SetChosenFile("");
    QTest::qWait(100);
    QVERIFY(d.ModelliList->Entries().empty());
    QVERIFY(!d.BOk->isEnabled());
    d.OkClick();
    QCOMPARE(d.result(), 0);
    d.Tabs->setCurrentIndex(TFNewHyp::NewEmpty);
    QVERIFY(d.BOk->isEnabled());
    d.OkClick();
    QCOMPARE(d.result(), 1);
    QVERIFY(d.ChosenFile().empty());
  }

  // The view buttons show a list as big or small icons and back as the detailed list: the same entries,
  // folder and selection; a click previews, a double click goes into a folder, Backspace goes up.
  void viewButtons() {
    fs::create_directories(books_ + "/sub");
    fs::copy_file(sample_, books_ + "/other.kdx");
    TFNewHyp d;
    d.SetTemplateFolders(templates_, mine_);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.Tabs->setCurrentIndex(TFNewHyp::FromExisting);
    d.FileListAI->SetDirectory(books_);
    QTRY_VERIFY(d.FileListAI->Loaded());
    QListView* icons = d.ViewsAI->IconView();
    auto rowOf = [&](const std::string& path) {
      for (int r = 0; r < icons->model()->rowCount(d.FileListAI->rootIndex()); ++r) {
        const QModelIndex i = icons->model()->index(r, 0, d.FileListAI->rootIndex());
        if (d.FileListAI->ItemFileName(i) == path) return i;
      }
      return QModelIndex();
    };
    // A click in the detailed list previews the entry clicked.
    const std::string book = books_ + "/Old BOOK.KDX", other = books_ + "/other.kdx";
    QTest::mouseClick(d.FileListAI->viewport(), Qt::LeftButton, {}, d.FileListAI->visualRect(rowOf(book)).center());
    QTRY_COMPARE(d.PreviewedFile(), book);

    d.findChild<QPushButton*>("AIBigIcons")->click();
    QVERIFY(icons->isVisible() && !d.FileListAI->isVisible());
    QCOMPARE(icons->viewMode(), QListView::IconMode);
    QCOMPARE(icons->model()->rowCount(icons->rootIndex()), int(d.FileListAI->Entries().size()));
    QCOMPARE(icons->currentIndex(), rowOf(book));
    QTRY_VERIFY(!icons->visualRect(rowOf(other)).isEmpty());  // laid out once shown
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualRect(rowOf(other)).center());
    QTRY_COMPARE(d.PreviewedFile(), other);
    QCOMPARE(d.FileListAI->SelectedFileName(), other);

    d.findChild<QPushButton*>("AISmallIcons")->click();
    QCOMPARE(icons->viewMode(), QListView::ListMode);
    const QPoint sub = icons->visualRect(rowOf(books_ + "/sub")).center();
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, sub);
    QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {}, sub);
    QCOMPARE(d.FileListAI->Directory(), books_ + "/sub");
    QCOMPARE(icons->rootIndex(), d.FileListAI->rootIndex());
    QTest::keyClick(icons, Qt::Key_Backspace);
    QCOMPARE(d.FileListAI->Directory(), books_);
    QCOMPARE(icons->rootIndex(), d.FileListAI->rootIndex());

    d.findChild<QPushButton*>("AIDetails")->click();
    QVERIFY(d.FileListAI->isVisible() && !icons->isVisible());
    // The template list has its own buttons.
    d.Tabs->setCurrentIndex(TFNewHyp::FromTemplate);
    d.findChild<QPushButton*>("ModelliBigIcons")->click();
    QVERIFY(d.ModelliViews->IconView()->isVisible() && !d.ModelliList->isVisible());
    fs::remove(books_ + "/sub");
    fs::remove(books_ + "/other.kdx");
  }

  // "New from..." in the window: a template opens as an untitled copy, kept off the recent files; no
  // file makes an empty document; Cancel changes nothing.
  void newFromAppliesTheChoice() {
    WriteOption("LastFile", "");
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    AnsweringDialogs dialogs(w.Services());
    QAction* item = w.Action(CommandId::NewFrom);
    QVERIFY(item && item->isEnabled());
    QCOMPARE(item->text(), QString("New f&rom..."));

    dialogs.newHypertextAnswers.push_back({});
    item->trigger();
    QCOMPARE(w.State().documentFileName, sample_);

    dialogs.newHypertextAnswers.push_back({true, templates_ + "/Manual.kdx"});
    item->trigger();
    QCOMPARE(w.State().documentFileName, std::string("Untitled"));
    QCOMPARE(w.Document().Header().Title(), std::string("Product manual"));
    QVERIFY(!w.State().modified);

    dialogs.newHypertextAnswers.push_back({true, ""});
    item->trigger();
    QCOMPARE(w.State().documentFileName, std::string("Untitled"));
    QVERIFY(w.Document().Header().Title() != "Product manual");
    QCOMPARE(dialogs.newHypertextRequests.size(), size_t(3));
    QVERIFY(dialogs.newHypertextRequests.back().chosenFile.empty());
    w.State().modified = false;
  }
};

QTEST_MAIN(TstNewHyp)
#include "tst_newhyp.moc"
