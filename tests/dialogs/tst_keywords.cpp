// The keywords window through Keywords (Ctrl+K): the page's keywords and the global ones, pages holding
// a keyword, adding to the page up to twenty, and deleting a global keyword from every page. The summary
// dialog's entries, and the summary the Insert menu puts at the caret.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFKeywords.h"
#include "dialogs/search/TFindice.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include "text/TKDXparag.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "document/AlbumDeletion.h"
#include "document/PageKeywordSlots.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;

namespace {

PageKeywords SlotsOf(TKDXoggetto* page) { return PageKeywords::ReadFrom(page->Record()); }

QStringList Captions(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

QList<int> Pages(const TKDXListView* list) {
  QList<int> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->ItemObject(list->topLevelItem(i))->Index();
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

class TstKeywords : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "keywords.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() { WriteOption("LastFile", ""); }

  // A keyword goes into the first empty slot once; a page with twenty takes no more.
  void slotsOfAPage() {
    TKDXset doc;
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    bool added = false;
    TKDXoggetto* k = FindOrAddKeyword(doc, "zyxone", &added);
    QVERIFY(k && added);
    QCOMPARE(FindOrAddKeyword(doc, "zyxone", &added), k);
    QVERIFY(!added);
    QVERIFY(AddKeywordToPage(*page, k->Index()));
    QVERIFY(!AddKeywordToPage(*page, k->Index()));
    for (int i = 1; i < PageKeywords::Slots; ++i) QVERIFY(AddKeywordToPage(*page, 100 + i));
    QCOMPARE(SlotsOf(page).slot[19], 119);
    QVERIFY(!AddKeywordToPage(*page, 200));  // the 21st
    QVERIFY(!SlotsOf(page).Holds(200));
  }

  void keywordsAcrossPagesWithDelete() {
    TMainForm w(ParseCommandLine({sample_}));
    InstallSearchPackage(w.Services());
    w.show();
    TKDXset& doc = w.Document();
    TKDXoggetto* alpha = FindOrAddKeyword(doc, "zyxalpha");
    TKDXoggetto* beta = FindOrAddKeyword(doc, "zyxbeta");
    std::vector<TKDXoggetto*> pages;
    for (int i = 0; i < 3; ++i) {
      pages.push_back(kdxtest::AddObject(doc, testoHtml));
      pages.back()->SetFirstStreamText(std::string("<Z S0 >page") + '\0');
    }
    AddKeywordToPage(*pages[0], alpha->Index());
    AddKeywordToPage(*pages[1], beta->Index());
    // The third page holds alpha twice (as an old file may).
    PageKeywords twice = SlotsOf(pages[2]);
    twice.slot[0] = twice.slot[5] = alpha->Index();
    twice.WriteTo(pages[2]->Record());
    w.Editor()->SetMainPageNumber(pages[0]->Index());
    w.Editor()->FocusActiveControl();

    w.Action(CommandId::Keywords)->trigger();
    auto* f = static_cast<TFKeywords*>(w.Dialogs().Find(kKeywordsFormClass));
    QVERIFY(f && f->isVisible());
    QVERIFY(f->PageText());
    QCOMPARE(Captions(f->KeyList()), QStringList{"zyxalpha"});

    // The pages holding a keyword, from a click on the page's keyword or on the global one.
    f->KeyList()->setCurrentRow(0);
    QCOMPARE(f->ChosenKeyword(), alpha->Index());
    QCOMPARE(Pages(f->PageList()), (QList<int>{pages[0]->Index(), pages[2]->Index()}));
    QCOMPARE(f->ListPages()->text(), QString("Pages containing \"zyxalpha\""));
    f->ChooseGlobal(beta->Index());
    QCOMPARE(Pages(f->PageList()), QList<int>{pages[1]->Index()});
    f->ListPages()->setChecked(false);
    QCOMPARE(f->PageList()->topLevelItemCount(), 0);
    f->ListPages()->setChecked(true);
    QCOMPARE(f->PageList()->topLevelItemCount(), 1);

    // Beta added to the shown page: its list, its edit copy, the page marked for storing.
    f->AddKeyGloToPageClick();
    QCOMPARE(Captions(f->KeyList()), (QStringList{"zyxalpha", "zyxbeta"}));
    QVERIFY(SlotsOf(f->PageText()).Holds(beta->Index()));
    QVERIFY(w.EditorModified());

    // Declined: nothing changes.
    ScriptedPrompts prompts;
    f->ChooseGlobal(alpha->Index());
    const int globals = f->GlobalList()->topLevelItemCount();
    prompts.QueueAnswer(PromptAnswer::No);
    f->CancellaKeyGlobClick();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(f->GlobalList()->topLevelItemCount(), globals);
    QVERIFY(SlotsOf(pages[2]).Holds(alpha->Index()));

    // Deleted: out of every slot of every page (both of the third page's, the edited page's too).
    doc.Modified = false;
    w.State().modified = false;
    prompts.QueueAnswer(PromptAnswer::Yes);
    f->CancellaKeyGlobClick();
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QVERIFY(alpha->IsDeleted());
    QCOMPARE(f->GlobalList()->topLevelItemCount(), globals - 1);
    QCOMPARE(Captions(f->KeyList()), QStringList{"zyxbeta"});
    QVERIFY(doc.Modified && w.State().modified);
    w.Editor()->StoreShownPages();
    for (TKDXoggetto* p : pages) QVERIFY(!SlotsOf(doc.GetObject(testoHtml, p->Index())).Holds(alpha->Index()));
    QVERIFY(SlotsOf(doc.GetObject(testoHtml, pages[0]->Index())).Holds(beta->Index()));

    // The page's own keyword deleted from the page only.
    f->KeyList()->setCurrentRow(0);
    f->KeyList()->item(0)->setSelected(true);
    f->CancellaParolaChiaveClick();
    QVERIFY(f->KeyList()->count() == 0);
    QVERIFY(!SlotsOf(f->PageText()).Holds(beta->Index()));
    QVERIFY(!beta->IsDeleted());
    w.State().modified = false;
    doc.Modified = false;
    w.Editor()->Modified = false;
  }

  // A page listed under a keyword and then deleted elsewhere (what the album's deletion does): its row
  // goes when the window is next activated or when it is clicked, a click on it shows no page, and the
  // row of a live page still leads to it.
  void listedPageDeletedElsewhere_data() {
    QTest::addColumn<bool>("activateFirst");
    QTest::newRow("row clicked at once") << false;
    QTest::newRow("keyword window activated first") << true;
  }
  void listedPageDeletedElsewhere() {
    QFETCH(bool, activateFirst);
    TMainForm w(ParseCommandLine({sample_}));
    InstallSearchPackage(w.Services());
    w.show();
    TKDXset& doc = w.Document();
    TKDXoggetto* key = FindOrAddKeyword(doc, "zyxgone");
    std::vector<TKDXoggetto*> pages;
    for (int i = 0; i < 2; ++i) {
      pages.push_back(kdxtest::AddObject(doc, testoHtml));
      pages.back()->SetFirstStreamText(std::string("<Z S0 >page") + '\0');
      AddKeywordToPage(*pages.back(), key->Index());
    }
    const int doomed = pages[0]->Index(), live = pages[1]->Index();
    w.Editor()->SetMainPageNumber(0);
    w.Action(CommandId::Keywords)->trigger();
    auto* f = static_cast<TFKeywords*>(w.Dialogs().Find(kKeywordsFormClass));
    QVERIFY(f && f->isVisible());
    f->ChooseGlobal(key->Index());
    TKDXListView* list = f->PageList();
    auto rowOf = [list](int page) -> QTreeWidgetItem* {
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(3).toInt() == page) return list->topLevelItem(i);
      return nullptr;
    };
    QVERIFY(rowOf(doomed) && rowOf(live));
    const QRect at = list->visualItemRect(rowOf(doomed));

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(DeleteAlbumObjects(doc, {MakeObjectNumber(testoHtml, doomed)}, {}).size(), size_t(1));
    if (activateFirst) {
      f->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(f));
      QTRY_VERIFY(!rowOf(doomed));
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
      QCOMPARE(w.Editor()->MainPageNumber(), 0);
      QVERIFY(!rowOf(doomed));
    }
    QVERIFY(rowOf(live));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rowOf(live)).center());
    QCOMPARE(w.Editor()->MainPageNumber(), live);
    w.State().modified = false;
    doc.Modified = false;
    w.Editor()->Modified = false;
  }

  // A new global keyword renamed in place and added to the page being edited: the caption of the pages'
  // list names it as renamed and the list shows the page at once, with its size; the window is wholly
  // on the screen.
  void newKeywordRenamedAndAddedToThePage() {
    TMainForm w(ParseCommandLine({sample_}));
    InstallSearchPackage(w.Services());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int page = 1;
    w.Editor()->SetMainPageNumber(page);
    w.Editor()->FocusActiveControl();
    w.Action(CommandId::Keywords)->trigger();
    auto* f = static_cast<TFKeywords*>(w.Dialogs().Find(kKeywordsFormClass));
    QVERIFY(f && f->isVisible() && f->PageText());
    QVERIFY(QTest::qWaitForWindowExposed(f));
    const QRect screen = f->screen()->availableGeometry();
    QVERIFY2(screen.contains(f->frameGeometry()), qPrintable(QString("%1,%2 %3x%4").arg(f->frameGeometry().x()).arg(
        f->frameGeometry().y()).arg(f->frameGeometry().width()).arg(f->frameGeometry().height())));
    f->findChild<QPushButton*>("NuovaParolaGlobale")->click();
    QCOMPARE(f->ListPages()->text(), QString("Pages containing \"New keyword\""));
    auto* editor = f->GlobalList()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "zyxrenamed");
    QTest::keyClick(editor, Qt::Key_Return);  // the list takes the edit once the window's events run
    QTRY_COMPARE(f->ListPages()->text(), QString("Pages containing \"zyxrenamed\""));
    QVERIFY(!f->GlobalList()->viewport()->findChild<QLineEdit*>());
    QCOMPARE(f->PageList()->topLevelItemCount(), 0);
    f->findChild<QPushButton*>("AddKeyGloToPage")->click();
    QCOMPARE(Captions(f->KeyList()).count("zyxrenamed"), 1);
    QCOMPARE(Pages(f->PageList()), QList<int>{page});
    QVERIFY(f->PageList()->topLevelItem(0)->text(1).toInt() > 0);  // the page's size, read from the file
    f->close();
    w.State().modified = false;
    w.Document().Modified = false;
    w.Editor()->Modified = false;
  }

  // Ctrl+K while no page is being edited after the window was hidden: it holds no page copy of before
  // (the copy is gone), so adding a keyword to "the page" writes nowhere.
  void keywordsWindowForgetsAPageThatWent() {
    TMainForm w(ParseCommandLine({sample_}));
    InstallSearchPackage(w.Services());
    w.show();
    TKDXset& doc = w.Document();
    TKDXoggetto* gamma = FindOrAddKeyword(doc, "zyxgamma");
    w.Editor()->SetMainPageNumber(1);
    w.Editor()->FocusActiveControl();
    w.Action(CommandId::Keywords)->trigger();
    auto* f = static_cast<TFKeywords*>(w.Dialogs().Find(kKeywordsFormClass));
    QVERIFY(f && f->PageText());
    f->close();
    w.Editor()->ClosePage();  // the page's edit copy goes
    QVERIFY(!w.Services().CurrentPageText());
    w.Action(CommandId::Keywords)->trigger();
    QVERIFY(f->isVisible());
    QVERIFY(!f->PageText());
    f->ChooseGlobal(gamma->Index());
    f->AddKeyGloToPageClick();
    QCOMPARE(f->KeyList()->count(), 0);
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) QVERIFY(!SlotsOf(doc.GetObject(testoHtml, i)).Holds(gamma->Index()));
    f->close();
    w.State().modified = false;
    doc.Modified = false;
  }

  // The summary dialog: the linear list whole or its selected pages only, the outline of the tree of
  // contents, the click mode and frame.
  void summaryDialog() {
    TKDXset doc;
    doc.NewDocument();
    std::vector<TKDXoggetto*> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(kdxtest::AddObject(doc, testoHtml));
    TFindice d(&doc);
    d.Tabs()->setCurrentIndex(1);
    d.SelectedOnly()->setChecked(true);
    d.BOkClick();
    QCOMPARE(d.result(), 1);
    QVERIFY(d.Result().ok && d.Result().entries.empty());  // nothing selected
    QCOMPARE(d.Result().clickMode, 1);
    TKDXListView* list = d.PageList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->ItemObject(list->topLevelItem(i)) != pages[1]) list->topLevelItem(i)->setSelected(true);
    d.ClickMode(2)->setChecked(true);
    d.Frame()->setText("main");
    d.BOkClick();
    QCOMPARE(d.Result().entries.size(), size_t(list->topLevelItemCount() - 1));
    for (const auto& [line, page] : d.Result().entries) {
      QCOMPARE(line, std::string("1."));
      QVERIFY(page && page != pages[1]);
    }
    QCOMPARE(d.Result().clickMode, 2);
    QCOMPARE(d.Result().frame, std::string("main"));
    d.SelectedOnly()->setChecked(false);
    d.BOkClick();
    QCOMPARE(int(d.Result().entries.size()), list->topLevelItemCount());
    // The predefined order: the outline of the tree of contents, chapters and pages.
    TKDXorderedTreeView* tree = d.OrderTree();
    tree->AddChapter("zyxchapter", false);
    d.Tabs()->setCurrentIndex(0);
    d.BOkClick();
    bool chapter = false;
    for (const auto& [line, page] : d.Result().entries) chapter = chapter || (line.find("zyxchapter") != std::string::npos && !page);
    QVERIFY(chapter);
  }

  // Insert > Contents...: the chosen entries become the summary's paragraphs at the caret, one undo step.
  void summaryInsertedAtTheCaret() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    TKDXset& doc = w.Document();
    TKDXoggetto* a = kdxtest::AddObject(doc, testoHtml);
    a->SetName("zyxfirst");
    TKDXoggetto* b = kdxtest::AddObject(doc, testoHtml);
    b->SetName("zyxsecond");
    TKDXoggetto* host = kdxtest::AddObject(doc, testoHtml);
    host->SetFirstStreamText(std::string("<Z S0 >top") + '\0');
    w.Editor()->SetMainPageNumber(host->Index());
    w.Editor()->FocusActiveControl();
    QVERIFY(w.Editor()->TextAttributes());
    int asked = 0;
    w.Services().SetPageIndexChooser([&](CommandContext& c) {
      ++asked;
      PageIndexChoice choice;
      choice.ok = !c.state.ready;  // Ready is off while the dialog is up
      choice.entries = {{"1.", a}, {"1.", b}};
      choice.clickMode = 0;
      return choice;
    });
    QVERIFY(w.Action(CommandId::InsertContents)->isEnabled());
    const size_t steps = doc.UndoHistory().UndoSteps().size();
    w.Action(CommandId::InsertContents)->trigger();
    QCOMPARE(asked, 1);
    TKDXbox* box = w.Editor()->ActiveBox();
    QStringList texts;
    for (int i = 0; i < box->Count(); ++i) texts << QString::fromStdString(box->Paragraph(i)->Text());
    QVERIFY2(texts.contains("zyxfirst") && texts.contains("zyxsecond"), qPrintable(texts.join("|")));
    QVERIFY(doc.UndoHistory().UndoSteps().size() > steps);
    QVERIFY(w.State().ready);
    w.State().modified = false;
    doc.Modified = false;
    w.Editor()->Modified = false;
  }
};

QTEST_MAIN(TstKeywords)
#include "tst_keywords.moc"
