// Printing in a freshly started authoring program on a machine with no printer, through the real
// dialogs: File > Print... prints to a PDF file that the user is asked for; the next print proposes
// that file again and replaces it only after the file dialog's question.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "dialogs/print/PrintPackage.h"
#include "dialogs/print/TFprint.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "views/PrintFixture.h"

using namespace vellum;

namespace {

// Answers the modal windows as they come: the print dialog's "&Print", the file dialog with the file
// (what it proposed is kept), and every message box with its default button (its text kept).
struct Answerer {
  QString file;
  QString proposed;
  QStringList boxes;
  int printDialogs = 0, fileDialogs = 0;
  QTimer timer;
  Answerer() {
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [this] { Step(); });
    timer.start();
  }
  void Step() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (modal->property("answered").toBool()) {
      // A print dialog still open after its print (the print failed): closed, so the test goes on.
      if (auto* print = dynamic_cast<TFprint*>(modal); print && !print->property("closed").toBool()) {
        print->setProperty("closed", true);
        QTimer::singleShot(0, print, &QDialog::reject);
      }
      return;
    }
    modal->setProperty("answered", true);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes << box->text();
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) QTimer::singleShot(0, yes, &QAbstractButton::click);
      else QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      ++fileDialogs;
      const QStringList chosen = files->selectedFiles();
      proposed = chosen.isEmpty() ? QString() : chosen.front();
      // Typed into the name field, as a user does (the whole path).
      if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(file);
      else files->selectFile(file);
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    } else if (auto* print = dynamic_cast<TFprint*>(modal)) {
      ++printDialogs;
      // Clicked once the timer's turn is over: the print opens further modal windows this timer answers.
      QTimer::singleShot(0, print->findChild<QPushButton*>("BOk"), &QPushButton::click);
    }
  }
};

}  // namespace

class TstPrintToFile : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "print.kdx");
    QVERIFY(!sample_.empty());
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer");
    if (!printtest::HavePoppler()) QSKIP("pdftotext is not installed");
  }

  void printToAFileWithNoPrinter() {
    // The program's own boxes and file dialogs, as a user meets them.
    QtPrompts real;
    UserPrompts* previous = &Prompts();
    SetPrompts(&real);
    struct Restore {
      UserPrompts* p;
      ~Restore() { SetPrompts(p); }
    } restore{previous};
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallPrintDialog(w->Services());
    const QString pdf = home_.filePath("printed.pdf");
    {
      Answerer a;
      a.file = pdf;
      w->Action(CommandId::FilePrint)->trigger();
      QCOMPARE(a.printDialogs, 1);
      QCOMPARE(a.fileDialogs, 1);
      QVERIFY2(a.boxes.isEmpty(), qPrintable(a.boxes.join('|')));
      // Never a name in the e-book's folder (or wherever the program was started): the user's documents
      // or home.
      const QString folder = QFileInfo(a.proposed).absolutePath();
      QVERIFY2(folder == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) || folder == QDir::homePath(),
               qPrintable(a.proposed));
    }
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY2(printtest::SheetText(pdf, 1).contains("Welcome to Vellumark"), qPrintable(printtest::SheetText(pdf, 1)));
    const QDateTime first = QFileInfo(pdf).lastModified();

    // Printing again proposes the same file and replaces it after the question.
    {
      Answerer a;
      a.file = pdf;
      w->Action(CommandId::FilePrint)->trigger();
      QCOMPARE(a.fileDialogs, 1);
      QCOMPARE(a.proposed, pdf);
      QCOMPARE(a.boxes.size(), 1);
      QVERIFY2(a.boxes[0].contains("already exists"), qPrintable(a.boxes[0]));
    }
    QVERIFY(printtest::SheetCount(pdf) >= 1);
    QVERIFY(QFileInfo(pdf).lastModified() >= first);
    w->State().modified = false;
  }
};

QTEST_MAIN(TstPrintToFile)
#include "tst_printtofile.moc"
