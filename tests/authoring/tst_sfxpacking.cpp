// The packing command: output name, licence text kept with one command line, the form's OK and Stop.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

#include "authoring/SelfExtractingEbook.h"
#include "authoring/packing/SfxPacking.h"
#include "authoring/packing/TFErr.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"

using namespace vellum;
using namespace vellum::packing;
namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;

class TestSfxPacking : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string root_, utils_, doc_;

 private Q_SLOTS:
  void init() {
    root_ = dir_.path().toStdString();
    fs::remove_all(root_ + "/data");
    qputenv("XDG_DATA_HOME", (root_ + "/data").c_str());
    utils_ = root_ + "/EbookUtils";
    fs::create_directories(utils_);
    fs::create_directories(root_ + "/my books");
    WriteFile(utils_ + "/Unspool.exe", std::string(4096, '\x7f'));
    WriteFile(utils_ + "/Lectel.exe", std::string(5000, 'L'));
    WriteFile(utils_ + "/!!licenseE.txt", "a=Lectel.exe /INIT old.kdx\r\nYou may read this.\r\nNothing else.\r\n");
    doc_ = root_ + "/my books/Big Guide.kdx";
    WriteFile(doc_, std::string(200000, 'D'));
  }

  void outputQuestion() {
    QVERIFY(!AskSfxOutput("Untitled", utils_));
    ScriptedPrompts prompts;
    prompts.QueueFile(true, root_ + "/out/Guide.bin");
    const auto v = AskSfxOutput(doc_, utils_);
    QVERIFY(v);
    QCOMPARE(v->outputPath, root_ + "/out/Guide.exe");
    QCOMPARE(v->documentPath, doc_);
    prompts.QueueFile(false, "");
    QVERIFY(!AskSfxOutput(doc_, utils_));
    QCOMPARE(prompts.Records().size(), size_t(2));
  }

  // Three packings in a row through the command's form: the form shows the author's statement only
  // (never the command line), OK packs and says where; the licence file and the archive's entry hold one
  // command line and the statement in UTF-8, unchanged from one packing to the next.
  void packingsInARowKeepTheLicenceText() {
    const std::string doc = root_ + "/my books/Caff\u00e8 \u4e2d.kdx";
    WriteFile(doc, std::string(20000, 'D'));
    const std::string statement = "\u00a9 Zo\u00eb \u00dcnal \u2014 \u4e2d\u6587\nFree to read.\n";
    const std::string licence = "a=Lectel.exe /INIT Caff\u00e8 \u4e2d.kdx\r\n\u00a9 Zo\u00eb \u00dcnal \u2014 \u4e2d\u6587\r\nFree to read.\r\n";
    ScriptedPrompts prompts;
    QMainWindow window;
    for (int round = 0; round < 3; ++round) {
      const std::string out = root_ + "/packed" + std::to_string(round) + ".exe";
      prompts.QueueFile(true, out);
      QString shown, caption, status;
      QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TFErr*>(QApplication::activeModalWidget());
        if (!form) return;
        caption = form->windowTitle();
        status = window.statusBar()->currentMessage();
        auto* memo = form->findChild<QPlainTextEdit*>();
        shown = memo->toPlainText();
        if (round == 0) memo->setPlainText(QString::fromStdString(statement));
        for (QPushButton* b : form->findChildren<QPushButton*>())
          if (b->text() == "&Ok") QTest::mouseClick(b, Qt::LeftButton);
      });
      QVERIFY(SaveSFXebook(doc, &window, utils_));
      QCOMPARE(caption, QString("Ebook license"));
      QCOMPARE(status, QString("Exporting, phase 1: "));
      QCOMPARE(window.statusBar()->currentMessage(), QString());
      QCOMPARE(shown.toStdString(), round == 0 ? std::string("You may read this.\nNothing else.\n") : statement);
      QCOMPARE(ReadFile(UserLicenceTextPath()), licence);
      const std::string packed = ReadFile(out);
      QCOMPARE(packed.substr(0, 4096), std::string(4096, '\x7f'));
      QVERIFY(packed.find(licence) != std::string::npos);  // the licence entry is stored as it is
      struct stat st {};
      QCOMPARE(::stat(out.c_str(), &st), 0);
      QVERIFY(st.st_mode & S_IXUSR);
      QCOMPARE(prompts.Texts().back(), std::string(kSfxWrittenMessage) + out);
    }
    QCOMPARE(prompts.Texts().size(), size_t(6));  // each round: the file question and the box, nothing else
    // The program's own licence text is never written.
    QCOMPARE(ReadFile(utils_ + "/!!licenseE.txt").substr(0, 26), std::string("a=Lectel.exe /INIT old.kdx"));
  }

  // The file dialog of the packing opens in the e-book's folder and proposes its name, also when the
  // names are not plain ASCII.
  void outputDialogStartsBesideTheEbook() {
    const std::string folder = root_ + "/B\u00fccher \u4e2d";
    const std::string doc = folder + "/Caff\u00e8.kdx";
    fs::create_directories(folder);
    WriteFile(doc, std::string(2000, 'D'));
    QtPrompts dialogs;
    UserPrompts* before = &Prompts();
    SetPrompts(&dialogs);  // the real file dialog
    QString shownFolder, shownName;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      shownFolder = d->directory().absolutePath();
      const QStringList chosen = d->selectedFiles();
      shownName = chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
      d->reject();
    });
    const bool packed = SaveSFXebook(doc, nullptr, utils_);
    SetPrompts(before);
    QVERIFY(!packed);
    QCOMPARE(shownFolder, QString::fromStdString(folder));
    QCOMPARE(shownName, QString::fromStdString("Caff\u00e8.exe"));
  }

  // A name typed without an extension in the real save dialog gets the question's default extension
  // once (the questions give it with its dot): the packed e-book and the licence text the packing form
  // saves by its Save button.
  void typedNameGetsTheDefaultExtensionOnce() {
    QtPrompts dialogs;
    UserPrompts* before = &Prompts();
    SetPrompts(&dialogs);  // the real file dialog
    const QString typed = QString::fromStdString(root_) + "/Packed";
    // The save dialog, when it shows, is answered with the name typed, without extension.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
        d->selectFile(typed);
        static_cast<QDialog*>(d)->accept();  // what the dialog's Save button does
      }
    });
    answer.start();
    const auto v = AskSfxOutput(doc_, utils_);
    QVERIFY(v);
    QCOMPARE(v->outputPath, root_ + "/Packed.exe");

    TFErr::Values values;
    values.text = "You may read this.";
    values.editable = true;
    TFErr form(values);
    form.show();
    QPushButton* save = nullptr;
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == "&Save") save = b;
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    answer.stop();
    SetPrompts(before);
    QVERIFY(QFileInfo::exists(typed + ".txt"));
    QVERIFY(!QFileInfo::exists(typed + "..txt"));
    QCOMPARE(QString::fromStdString(ReadFile((typed + ".txt").toStdString())).trimmed(), QString("You may read this."));
  }

  // An older licence text in Windows-1252 is read as such.
  void olderLicenceTextIn1252() {
    WriteFile(utils_ + "/!!licenseE.txt", "a=Lectel.exe /INIT old.kdx\r\n\xa9 Zo\xeb\r\n");
    QCOMPARE(LoadLicenceStatement(utils_), std::string("\u00a9 Zo\u00eb\n"));
  }

  // With no licence text written yet, the packing form proposes a plain statement the author can
  // edit, and OK packs that statement into the archive and keeps it as the author's licence text.
  void noLicenceTextYetProposesADefault() {
    fs::remove(utils_ + "/!!licenseE.txt");
    ScriptedPrompts prompts;
    const std::string out = root_ + "/default.exe";
    prompts.QueueFile(true, out);
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TFErr*>(QApplication::activeModalWidget());
      if (!form) return;
      shown = form->findChild<QPlainTextEdit*>()->toPlainText();
      for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == "&Ok") QTest::mouseClick(b, Qt::LeftButton);
    });
    QVERIFY(SaveSFXebook(doc_, nullptr, utils_));
    QCOMPARE(prompts.Texts().size(), size_t(2));  // the file question and the box saying where
    QCOMPARE(prompts.Texts().back(), std::string(kSfxWrittenMessage) + out);
    QCOMPARE(shown.toStdString(), std::string(kDefaultLicenceStatement));
    QVERIFY(shown.contains("belong to their author"));
    const std::string kept = ReadFile(UserLicenceTextPath());
    QVERIFY2(kept.find("belong to their author") != std::string::npos, kept.c_str());
    QVERIFY(ReadFile(out).find("belong to their author") != std::string::npos);
  }

  // The package holds the e-book alone: before packing, the author hears which e-books its links lead
  // to (a link to itself, a web address are none) and may stop there.
  void linkedEbooksAreNamedBeforePacking_data() {
    QTest::addColumn<bool>("packAnyway");
    QTest::newRow("pack anyway") << true;
    QTest::newRow("no") << false;
  }
  void linkedEbooksAreNamedBeforePacking() {
    QFETCH(bool, packAnyway);
    const std::string book = root_ + "/my books/Linked guide.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      for (const std::string& link : std::vector<std::string>{"zettar:Other guide.kdx|3", "zettar:" + book + "|2", "https://example.org/",
                                     "zettar://maps/City maps.kdx", "zettar:Other guide.kdx"})
        kdxtest::AddObject(doc, internetLink)->SetName(link);
      QVERIFY(doc.SaveToFile(book));
    }
    QCOMPARE(LinkedEbooks(book), (std::vector<std::string>{"Other guide.kdx", "maps/City maps.kdx"}));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(packAnyway ? PromptAnswer::Yes : PromptAnswer::No);
    const std::string out = root_ + "/linked-" + QTest::currentDataTag() + ".exe";
    if (packAnyway) {
      prompts.QueueFile(true, out);
      QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<TFErr*>(QApplication::activeModalWidget()))
          for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == "&Ok") QTest::mouseClick(b, Qt::LeftButton);
      });
    }
    QCOMPARE(SaveSFXebook(book, nullptr, utils_), packAnyway);
    QCOMPARE(prompts.Texts()[0], LinkedEbooksQuestion({"Other guide.kdx", "maps/City maps.kdx"}));
    QVERIFY(prompts.Texts()[0].find("\r    Other guide.kdx\r    maps/City maps.kdx\r") != std::string::npos);
    QCOMPARE(prompts.Texts().size(), size_t(packAnyway ? 3 : 1));  // then the file question and where it went
    QCOMPARE(fs::exists(out), packAnyway);
  }

  void stopLeavesNoOutput() {
    const std::string out = root_ + "/stopped.exe";
    TFErr::Values v;
    v.editable = true;
    v.pack = SfxPackValues{doc_, out, utils_};
    TFErr form(v);
    QTimer::singleShot(0, &form, [&] {
      QVERIFY(form.StopVisible());
      form.BInterrompiClick();
    });
    form.Button1Click();
    const auto r = form.GetResult();
    QCOMPARE(r.modalResult, 2);
    QVERIFY(r.pack && r.pack->stopped && !r.pack->ok);
    QVERIFY(!fs::exists(out));
  }

  void missingStubIsReported() {
    fs::remove(utils_ + "/Unspool.exe");
    const std::string out = root_ + "/nostub.exe";
    TFErr::Values v;
    v.pack = SfxPackValues{doc_, out, utils_};
    TFErr form(v);
    ScriptedPrompts prompts;
    form.Button1Click();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].find("Unspool.exe") != std::string::npos);
    QVERIFY(!form.GetResult().pack->ok);
    QVERIFY(!fs::exists(out));
  }

  // A pipe where the packed e-book goes is not replaced, and the message says what stands there.
  void outputOntoAPipeIsNamed() {
    const std::string out = root_ + "/pipe.exe";
    QCOMPARE(::mkfifo(out.c_str(), 0600), 0);
    TFErr::Values v;
    v.pack = SfxPackValues{doc_, out, utils_};
    TFErr form(v);
    ScriptedPrompts prompts;
    form.Button1Click();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find("a device, a pipe or a socket") != std::string::npos, prompts.Texts()[0].c_str());
    QVERIFY(prompts.Texts()[0].find(out) != std::string::npos);
    QVERIFY(!form.GetResult().pack->ok);
    struct stat st {};
    QCOMPARE(::lstat(out.c_str(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
  }

  void reportFormShowsItsText() {
    TFErr::Values v;
    v.text = "page 1\npage 2";
    TFErr form(v);
    QCOMPARE(form.windowTitle(), QString("Win Help import report:"));
    form.Button1Click();
    QCOMPARE(form.GetResult().modalResult, 1);
    QCOMPARE(form.GetResult().text, std::string("page 1\npage 2"));
    QVERIFY(!form.GetResult().pack);
  }
};

QTEST_MAIN(TestSfxPacking)
#include "tst_sfxpacking.moc"
