// The menu of text a page shows but does not own: a right click on the header of a page offers "Go to
// header" and "Go to footer", which take the editor to the page that holds that text.
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

class TstPagePopups : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // Page 0 shows the document's header (page 1) and its own footer (page 2).
  void headerTextGoesToItsPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("target");
    QTest::newRow("header") << "VaiATestata1" << 1;
    QTest::newRow("footer") << "VaiAPie1" << 2;
  }
  void headerTextGoesToItsPage() {
    QFETCH(QString, item);
    QFETCH(int, target);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, book_));
    TKDXset& doc = w.Document();
    QVERIFY(doc.ObjectCount(testoHtml) >= 3);
    w.Editor()->ClosePage();
    doc.Header().SetHeaderPage(1);
    HeaderFooter{HeaderFooter::DocumentPart, 2}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
    w.Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    // The first paragraph shown is the header's, not the page's own.
    const TKDXparag* first = box->Paragraph(0);
    QVERIFY(first && first->Origin != poOwnText);

    QMenu* menu = w.Popup(PopupId::Header);
    QVERIFY(menu);
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(30, first->Top() + 4));
    QTRY_VERIFY(menu->isVisible());
    QAction* go = menu->findChild<QAction*>(item);
    QVERIFY(go && go->isVisible() && go->isEnabled());
    menu->hide();
    go->trigger();
    QTRY_COMPARE(w.Editor()->MainPageNumber(), target);
    w.State().modified = false;
  }
};

QTEST_MAIN(TstPagePopups)
#include "tst_pagepopups.moc"
