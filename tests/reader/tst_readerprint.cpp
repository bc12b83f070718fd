// Printing in the reading program: File > Print... opens the print dialog's reading form (no page order)
// on the viewer's page, and prints the chosen pages to PDF; Print all follows the e-book's page order.
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/print/TFprint.h"
#include "views/lists/TKDXListView.h"
#include "document/TKDXset.h"
#include "platform/RegistryStore.h"
#include "reader/StartRequest.h"
#include "reader/TMainForm.h"
#include "views/PrintFixture.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/print/PageSetup.h"

using namespace vellum;
using namespace vellum::reader;

// Runs one print end to end through the reading program's own menu and checks the PDF it produces.
// The setup redirects settings to a temporary folder and selects the reading profile before a
// window exists. The test then opens a sample e-book, triggers the print action and drives the
// modal dialog from a timer callback, which stores what it saw in local variables. Those are
// compared only after the dialog has closed.
class TestReaderPrint : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Matches the full text, mnemonic ampersand included, in the top-level menus only; submenus are
  // not searched.
  static QAction* FileAction(QMainWindow& w, const QString& text) {
    for (QAction* menu : w.menuBar()->actions())
      if (menu->menu())
        for (QAction* a : menu->menu()->actions())
          if (a->text() == text) return a;
    return nullptr;
  }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    RegistryStore::ResetAll();
    SetProgramProfile(ProgramProfile::Reading);
    // A skip raised here skips the test functions too, not just this setup.
    if (!printtest::HavePoppler()) QSKIP("poppler-utils are needed to read the PDF back");
  }

  void printDialogOfTheReader() {
    const std::string book = dir_.filePath("book.kdx").toStdString();
    QVERIFY(WriteSampleEbook(book));
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    form.Editor()->SetMainPageNumber(1);
    QAction* print = FileAction(form, "&Print...");
    QVERIFY(print);
    const QString pdf = dir_.filePath("reader.pdf");
    bool seen = false, order = true;
    int preview = -1, listed = 0;
    std::vector<ObjectNumber> chosen;
    // Queued before trigger(), which blocks in the dialog's modal loop; that loop fires the timer.
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<TFprint*>(QApplication::activeModalWidget());
      // A failed check here returns only from the lambda, so the test itself must verify seen
      // afterwards.
      QVERIFY(d);
      seen = true;
      order = d->HasOrderTab();
      preview = d->PreviewPageIndex();
      // The e-book's pages are listed beside the chosen ones; activating one adds it.
      auto* pages = d->findChild<TKDXListView*>("KDXListView1");
      QVERIFY(pages && pages->isVisibleTo(d));
      listed = pages->topLevelItemCount();
      for (int i = 0; i < pages->topLevelItemCount(); ++i)
        if (pages->ItemObject(pages->topLevelItem(i))->Index() == 2) Q_EMIT pages->itemActivated(pages->topLevelItem(i), 0);
      chosen = d->ListedPages();
      d->PageSetup()->PrintToPdf(pdf.toStdString());
      // Rejecting after a failed print ends the modal dialog, so trigger() can return and the
      // later checks report the failure.
      if (!d->Print()) d->reject();
    });
    print->trigger();
    QVERIFY(seen);
    QVERIFY(!order);
    QCOMPARE(preview, 1);
    QCOMPARE(listed, 3);
    // Only the activated page is listed, so the viewer's page was not chosen beforehand.
    QCOMPARE(chosen, std::vector<ObjectNumber>{MakeObjectNumber(testoHtml, 2)});
    QCOMPARE(printtest::SheetCount(pdf), 1);
    QVERIFY(printtest::SheetText(pdf, 1).contains("A table keeps facts"));
    QVERIFY(!form.Document().Modified);
  }
};

QTEST_MAIN(TestReaderPrint)
#include "tst_readerprint.moc"
