// The link explorer: the copy its workers read answers as the document does; the pages linking to the
// shown page arrive in groups of five without the window waiting for them, also for 10,000 pages;
// closing while the workers run; the commands that open it; the reference search.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "common/HexText.h"
#include "common/OptionStore.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFricerca.h"
#include "document/PageKeywordSlots.h"
#include "document/ReferenceSnapshot.h"
#include "document/TKDXset.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;

namespace {

// pages pages, every `every`-th of them (after page 0) naming page 0 in its text.
void MakeBook(TKDXset& doc, int pages, int every) {
  const std::string marker = "<$" + IntToHexDigits(static_cast<uint32_t>(MakeObjectNumber(testoHtml, 0)), 8) + ">";
  for (int i = 0; i < pages; ++i) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    const bool links = i > 0 && i % every == 0;
    p->SetFirstStreamText("<Z S0 >page " + std::to_string(i) + (links ? " to " + marker + "the cover" : "") + '\0');
  }
}

struct Explorer {
  TKDXset doc;
  TKDXframeSet editor;
  QPointer<TFricerca> window;
  Explorer(int pages, int every) {
    MakeBook(doc, pages, every);
    editor.SetLinkedKDXset(&doc);
    editor.SetMainPageNumber(0);
    window = new TFricerca(&doc, &editor);
  }
  ~Explorer() { delete window.data(); }
};

}  // namespace

class TstLinkExplorer : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() { StartAuthoringHome(home_); }

  // For every page of the sample e-book the copy gives what the document gives.
  void copyAnswersAsTheDocument() {
    TKDXset doc;
    doc.NewDocument();
    BuildSampleEbook(doc);
    const ReferenceSnapshot s = TakeReferenceSnapshot(doc);
    int pages = 0, withLinks = 0;
    for (const ReferenceSnapshot::Page& p : s.pages) {
      std::vector<ObjectNumber> expected;
      doc.ObjectByNumber(p.number)->CollectReferences(expected);
      QCOMPARE(PageReferences(s, p), expected);
      ++pages;
      withLinks += !expected.empty();
    }
    QCOMPARE(pages, doc.ObjectCount(testoHtml));
    QVERIFY(withLinks >= 2);
  }

  // Twelve linking pages arrive as 5, 5 and 2.
  void findsComeInGroupsOfFive() {
    Explorer e(13, 1);
    e.window->StartLinkExploration();
    QTRY_COMPARE(e.window->LinkingPages()->topLevelItemCount(), 12);
    QTRY_VERIFY(!e.window->Exploring() || e.window->LinkingHandOvers() == 3);
    QCOMPARE(e.window->LinkingHandOvers(), 3);
  }

  // 10,000 pages: the window gets control back at once, the finds come afterwards through its event
  // loop, all of them.
  void tenThousandPagesDoNotBlockTheWindow() {
    Explorer e(10000, 10);
    QElapsedTimer clock;
    clock.start();
    e.window->StartLinkExploration();
    const qint64 started = clock.elapsed();
    QCOMPARE(e.window->LinkingPages()->topLevelItemCount(), 0);  // nothing is found on the window's own time
    QTRY_COMPARE_WITH_TIMEOUT(e.window->LinkingPages()->topLevelItemCount(), 999, 60000);
    QCOMPARE(e.window->LinkingHandOvers(), 200);
    QVERIFY2(started < 5000, qPrintable(QString::number(started)));
    qInfo() << "exploration started in" << started << "ms, all finds after" << clock.elapsed() << "ms";
  }

  // Closing while the workers run: they are joined, and nothing reaches the window once it is gone.
  void closingWhileRunning() {
    Explorer e(10000, 1);
    e.window->StartLinkExploration();
    QVERIFY(e.window->Exploring());
    e.window->close();  // deletes itself
    QTRY_VERIFY(e.window.isNull());
    QTest::qWait(50);
  }

  // Link diagram and Hypertext search from the Hypertext menu; the reference search on its tab.
  void fromTheMenus() {
    const std::string book = home_.path().toStdString() + "/explorer.kdx";
    QVERIFY(WriteSampleEbook(book));
    TMainForm w(ParseCommandLine({book}));
    InstallSearchPackage(w.Services());
    w.show();
    TKDXset& doc = w.Document();
    w.Editor()->SetMainPageNumber(0);
    w.Action(CommandId::LinkDiagram)->trigger();
    auto* f = w.findChild<TFricerca*>("TFricerca");
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->findChild<QTabWidget*>()->currentIndex(), 1);
    QCOMPARE(f->Current()->text().toStdString(), doc.GetObject(testoHtml, 0)->GetName());
    std::vector<ObjectNumber> links;
    doc.GetObject(testoHtml, 0)->CollectReferences(links);
    QVERIFY(!links.empty());
    QTRY_COMPARE(f->LinkedObjects()->topLevelItemCount(), int(links.size()));
    // A page change marks it outdated; the second command reuses the window on the search tab.
    w.Editor()->SetMainPageNumber(1);
    QVERIFY(f->Outdated(1));
    w.Action(CommandId::HypertextSearch)->trigger();
    QCOMPARE(w.findChildren<TFricerca*>("TFricerca").size(), qsizetype(1));
    QCOMPARE(f->findChild<QTabWidget*>()->currentIndex(), 0);
    // The pages holding a keyword.
    TKDXoggetto* key = FindOrAddKeyword(doc, "zyxkey");
    for (int i : {1, 2}) AddKeywordToPage(*doc.GetObject(testoHtml, i), key->Index());
    f->SetSearchKind(3);
    f->Objects()->SelectNumber(key->Number());
    QCOMPARE(f->Objects()->SelectedObject(), key);
    f->IniziaRicercaClick();
    const int expected = 2;
    QVERIFY(expected > 0);
    QCOMPARE(f->Found()->topLevelItemCount(), expected);
    f->close();
    w.State().modified = false;
  }

  // The reference search looks at the pages between the window's events: "&Stop" and the progress bar
  // are there while it runs, a new choice in the object list leaves its finds alone, and "&Stop" ends it
  // with the finds made so far; run to its end it finds every referring page.
  void referenceSearchStopsOnStop() {
    Explorer e(12000, 3);  // pages 3, 6, ... name page 0
    TFricerca& f = *e.window;
    f.SetSearchKind(0);
    f.Objects()->SelectNumber(MakeObjectNumber(testoHtml, 0));
    auto* search = f.findChild<QPushButton*>("IniziaRicerca");
    search->click();
    QVERIFY(f.SearchRunning());
    QVERIFY(!f.StopButton()->isHidden() && !f.Progress()->isHidden());
    QVERIFY(f.Progress()->value() < f.Progress()->maximum());
    f.Objects()->SelectNumber(MakeObjectNumber(testoHtml, 5));  // not while the search runs
    QTRY_VERIFY(f.Found()->topLevelItemCount() > 0);
    f.StopButton()->click();
    QVERIFY(!f.SearchRunning());
    QVERIFY(f.StopButton()->isHidden() && f.Progress()->isHidden());
    const int found = f.Found()->topLevelItemCount();
    QVERIFY2(found > 0 && found < 3999, qPrintable(QString::number(found)));
    for (int i = 0; i < found; ++i) QCOMPARE(f.Found()->ItemObject(f.Found()->topLevelItem(i))->Index() % 3, 0);
    QTest::qWait(30);
    QCOMPARE(f.Found()->topLevelItemCount(), found);  // nothing more comes after the stop
    // After the search a choice in the list empties the results again.
    f.Objects()->SelectNumber(MakeObjectNumber(testoHtml, 0));
    QCOMPARE(f.Found()->topLevelItemCount(), 0);

    search->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.SearchRunning(), 60000);
    QCOMPARE(f.Found()->topLevelItemCount(), 3999);
    QVERIFY(f.StopButton()->isHidden() && f.Progress()->isHidden());
  }

  // "Delete selection" and the Delete key of the object list hand the selected objects to the window's
  // deletion dialog; the list then shows what the document holds afterwards.
  void deleteSelectionGoesToTheDeletionDialog() {
    const std::string book = home_.path().toStdString() + "/delete.kdx";
    QVERIFY(WriteSampleEbook(book));
    TMainForm w(ParseCommandLine({book}));
    InstallSearchPackage(w.Services());
    std::vector<std::vector<ObjectNumber>> asked;
    bool readyWhileAsked = false;
    w.Services().SetObjectDeletion([&](CommandContext& c, const std::vector<TKDXoggetto*>& objects) {
      readyWhileAsked = readyWhileAsked || c.state.ready;
      asked.emplace_back();
      for (TKDXoggetto* o : objects) {
        asked.back().push_back(o->Number());
        o->SetStatus(3);  // what the dialog's OK leaves: the object is gone
      }
      return true;
    });
    w.show();
    for (int i = 0; i < 3; ++i) kdxtest::AddObject(w.Document(), testoHtml)->SetFirstStreamText(std::string("<Z S0 >more") + '\0');
    w.Action(CommandId::HypertextSearch)->trigger();
    auto* f = w.findChild<TFricerca*>("TFricerca");
    QVERIFY(f);
    f->SetSearchKind(0);
    const int pages = f->Objects()->topLevelItemCount();
    QVERIFY(pages >= 5);
    // Two pages other than the cover (object 0, which the list never gives for deletion).
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < pages && items.size() < 2; ++i)
      if (f->Objects()->ItemObject(f->Objects()->topLevelItem(i))->Number() != 0) items.push_back(f->Objects()->topLevelItem(i));
    const ObjectNumber a = f->Objects()->ItemObject(items[0])->Number();
    const ObjectNumber b = f->Objects()->ItemObject(items[1])->Number();
    for (QTreeWidgetItem* item : items) item->setSelected(true);
    f->findChild<QPushButton*>("Bcanc")->click();
    QCOMPARE(asked.size(), size_t(1));
    std::vector<ObjectNumber> expected{a, b};
    std::sort(asked[0].begin(), asked[0].end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(asked[0], expected);
    QCOMPARE(f->Objects()->topLevelItemCount(), pages - 2);
    QVERIFY(w.State().ready);
    QVERIFY(!readyWhileAsked);

    f->Objects()->clearSelection();
    for (int i = 0; i < f->Objects()->topLevelItemCount(); ++i)
      if (f->Objects()->ItemObject(f->Objects()->topLevelItem(i))->Number() != 0) {
        f->Objects()->setCurrentItem(f->Objects()->topLevelItem(i));
        break;
      }
    const ObjectNumber c = f->Objects()->SelectedNumber();
    QVERIFY(c > 0);
    f->Objects()->setFocus();
    QTest::keyClick(f->Objects(), Qt::Key_Delete);
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked[1], std::vector<ObjectNumber>{c});
    QCOMPARE(f->Objects()->topLevelItemCount(), pages - 3);
    f->close();
    w.State().modified = false;
  }
};

QTEST_MAIN(TstLinkExplorer)
#include "tst_linkexplorer.moc"
