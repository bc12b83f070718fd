// The search window of the authoring program as the user reaches it: through the Edit menu's commands
// and keys, with its fields and buttons: the criterion of up to four words over all pages, the page
// search with its options, F4 through the following pages and round to page 0, replacing in the page
// (one undo step) and in the whole e-book (one undo step for every page changed; a replacement that
// holds the word ends), the confirmations, and the options kept under "finds".
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFcerca.h"
#include "document/AlbumDeletion.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "text/TKDXparag.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "authoring/SampleEbook.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// A window in edit mode on the sample e-book, the search window in its services, and pages of our own
// appended (their words are found in no page of the sample).
struct Scene {
  std::unique_ptr<TMainForm> w;
  std::vector<int> pages;

  Scene(const std::string& sample, const std::vector<std::string>& texts) {
    w = std::make_unique<TMainForm>(ParseCommandLine({sample}));
    InstallSearchPackage(w->Services());
    w->show();
    for (const std::string& t : texts) {
      TKDXoggetto* p = kdxtest::AddObject(w->Document(), testoHtml);
      p->SetFirstStreamText(t + '\0');
      p->Record().SetU8(195, 2);
      pages.push_back(p->Index());
    }
    w->Editor()->SetMainPageNumber(0);
  }
  ~Scene() {
    w->State().modified = false;
    w->Editor()->Modified = false;
  }
  TFcerca* Form() const { return static_cast<TFcerca*>(w->Dialogs().Find(kSearchFormClass)); }
  void Run(CommandId id) { w->Action(id)->trigger(); }
  int Page() const { return w->Editor()->MainPageNumber(); }
  TKDXbox* Box() const { return w->Editor()->ActiveBox(); }
  std::string Selected() const {
    TKDXbox* b = Box();
    if (!b || !b->SelExists) return std::string();
    const ParaChar s = b->GetSelStart(), e = b->GetSelEnd();
    return b->Paragraph(s.paragraph)->Text().substr(size_t(s.character), size_t(e.character - s.character));
  }
  std::string Paragraph(int i) const { return Box()->Paragraph(i)->Text(); }
  QString Status() const { return w->statusBar()->currentMessage(); }
  // The pages of ours that the criterion list names, as indexes into pages.
  QList<int> Listed() const {
    QList<int> out;
    TKDXListView* list = Form()->CriterionPages();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      for (size_t k = 0; k < pages.size(); ++k)
        if (TKDXoggetto* o = list->ItemObject(list->topLevelItem(i)); o && o->Index() == pages[k]) out.push_back(int(k));
    std::sort(out.begin(), out.end());
    return out;
  }
};

void Type(QComboBox* box, const char* text) { box->setCurrentText(QString::fromLatin1(text)); }

// The first stream of a page as stored, with the words of its text.
std::string StoredMarkup(const TKDXset& doc, int page) {
  TMemoryStream text;
  const TKDXoggetto* o = doc.GetObject(testoHtml, page);
  return o && o->CopyFirstStreamTo(text) ? text.AsString() : std::string();
}

}  // namespace

class TstSearchWindow : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "search.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() {
    WriteOption("LastFile", "");
    DeleteSection("finds");
  }

  // Which commands open the window on which tab; F3 with no window opens it on the word tab.
  void commandsOpenTheirTabs() {
    Scene s(sample_, {"<Z S0 >plain"});
    QVERIFY(!s.Form());
    s.Run(CommandId::SearchAgainInPage);
    QVERIFY(s.Form() && s.Form()->isVisible());
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Word);
    s.Run(CommandId::SearchReplace);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Replace);
    s.Run(CommandId::SearchByKeyword);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Keyword);
    // The key button goes to the word tab while the document has no keywords, else to the keywords.
    const bool keywords = s.w->Document().ObjectCount(keyword) > 0;
    s.Run(CommandId::SearchButton);
    QCOMPARE(s.Form()->ActiveTab(), keywords ? SearchTab::Keyword : SearchTab::Word);
    kdxtest::AddObject(s.w->Document(), keyword)->SetName("zyxkey");
    s.Run(CommandId::Search);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Word);
    s.Run(CommandId::SearchButton);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Keyword);
    // In preview the replace tab is gone, and asking for it shows the word tab.
    s.w->Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!s.w->State().editMode);
    s.Run(CommandId::Search);
    QCOMPARE(s.Form()->Tabs()->indexOf(s.Form()->Tabs()->findChild<QWidget*>("TSsost")), -1);
    s.Form()->ShowOn(SearchTab::Replace);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Word);
    s.w->Action(CommandId::ReadOnly)->trigger();
  }

  // Which window stays on top: Search... keeps the search window above a maximised main window only; the
  // other commands follow "CercaTop"; applying the options hides the window and sets it and the link
  // explorer by "CercaTop". A window that does not stay on top brings a maximised main window back to
  // its normal size where it would hide behind it: F4 on the replace tab in preview, Hypertext search.
  void stayOnTopRules() {
    auto onTop = [](QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    Scene s(sample_, {"<Z S0 >plain"});
    WriteOption("CercaTop", "1");
    s.Run(CommandId::Search);
    QVERIFY(!onTop(s.Form()));
    s.Run(CommandId::SearchByKeyword);
    QVERIFY(onTop(s.Form()));
    s.w->showMaximized();
    s.Run(CommandId::Search);
    QVERIFY(onTop(s.Form()));
    WriteOption("CercaTop", "0");
    s.Run(CommandId::SearchReplace);
    QVERIFY(!onTop(s.Form()));

    s.w->Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!s.w->State().editMode);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Replace);
    QVERIFY(s.w->isMaximized());
    s.Run(CommandId::SearchAgainInEbook);
    QCOMPARE(s.Form()->ActiveTab(), SearchTab::Word);
    QVERIFY(s.Form()->isVisible());
    QVERIFY(!s.w->isMaximized());
    s.w->Action(CommandId::ReadOnly)->trigger();

    s.w->showMaximized();
    s.Run(CommandId::HypertextSearch);
    QWidget* explorer = s.w->findChild<QWidget*>(kLinkExplorerClass);
    QVERIFY(explorer && !onTop(explorer));
    QVERIFY(!s.w->isMaximized());

    WriteOption("CercaTop", "1");
    s.Run(CommandId::Search);
    QVERIFY(s.Form()->isVisible());
    s.w->ReadProgramOptions();
    QVERIFY(!s.Form()->isVisible());
    QVERIFY(onTop(s.Form()) && onTop(explorer));
    WriteOption("CercaTop", "0");
    s.w->ReadProgramOptions();
    QVERIFY(!onTop(s.Form()) && !onTop(explorer));
    explorer->close();
  }

  // "All pages that meet criteria": (first and second) or (third and fourth), case ignored or not.
  void criterionTable_data() {
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("a word, case ignored") << QStringList{"zyxcat", "", "", ""} << true << QList<int>{0, 1, 3};
    QTest::newRow("a word, case kept") << QStringList{"Zyxcat", "", "", ""} << false << QList<int>{1};
    QTest::newRow("two words") << QStringList{"zyxcat", "zyxdog", "", ""} << true << QList<int>{0};
    QTest::newRow("only the third term") << QStringList{"", "", "zyxbird", ""} << true << QList<int>{2};
    QTest::newRow("only the fourth term") << QStringList{"", "", "", "zyxbird"} << true << QList<int>{2};
    QTest::newRow("four terms") << QStringList{"zyxcat", "zyxdog", "zyxbird", "zyxfish"} << true << QList<int>{0, 2};
    QTest::newRow("second pair unmet") << QStringList{"zyxcat", "zyxdog", "zyxbird", "zyxnone"} << true << QList<int>{0};
    QTest::newRow("nothing found") << QStringList{"zyxnone", "", "", ""} << true << QList<int>{};
  }
  void criterionTable() {
    QFETCH(QStringList, terms);
    QFETCH(bool, ignoreCase);
    QFETCH(QList<int>, pages);
    Scene s(sample_, {"<Z S0 >a zyxcat and a zyxdog", "<Z S0 >the Zyxcat alone", "<Z S0 >zyxbird<Z S0 >with zyxfish",
                      "<Z S0 >ZYXCAT <Z S0 >zyxdo g"});
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    QComboBox* fields[] = {f->Edit2(), f->Edit3(), f->Edit5(), f->Edit6()};
    f->BcancelClick();
    // Put in place as they stand (typing would move a term up into an empty field before it).
    for (int i = 0; i < 4; ++i) {
      const QSignalBlocker quiet(fields[i]);
      fields[i]->setCurrentText(terms[i]);
    }
    for (int i = 0; i < 4; ++i) QCOMPARE(fields[i]->currentText(), terms[i]);
    f->IgnoreCaseBox(false)->setChecked(ignoreCase);
    QCOMPARE(f->IgnoreCaseBox(true)->isChecked(), ignoreCase);  // the twin follows
    f->findChild<QPushButton*>("SpeedButton1")->click();
    QCOMPARE(s.Listed(), pages);
    QCOMPARE(bool(s.w->Editor()->SearchOptions & stMatchCase), !ignoreCase);
  }

  // A page listed by the criterion search and then deleted elsewhere (what the album's deletion does):
  // its row goes when the window is next activated, or when it is clicked; a click on it shows no page,
  // and the rows of live pages still lead to them.
  void listedPageDeletedElsewhere_data() {
    QTest::addColumn<bool>("activateFirst");
    QTest::newRow("row clicked at once") << false;
    QTest::newRow("search window activated first") << true;
  }
  void listedPageDeletedElsewhere() {
    QFETCH(bool, activateFirst);
    Scene s(sample_, {"<Z S0 >zyxelk one", "<Z S0 >zyxelk two", "<Z S0 >zyxelk three"});
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    f->BcancelClick();
    {
      const QSignalBlocker quiet(f->Edit2());
      f->Edit2()->setCurrentText("zyxelk");
    }
    f->findChild<QPushButton*>("SpeedButton1")->click();
    QCOMPARE(s.Listed(), (QList<int>{0, 1, 2}));
    TKDXListView* list = f->CriterionPages();
    auto rowOf = [&](int page) -> QTreeWidgetItem* {
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(3).toInt() == s.pages[size_t(page)]) return list->topLevelItem(i);
      return nullptr;
    };
    QTreeWidgetItem* doomed = rowOf(1);
    QVERIFY(doomed);
    const QRect at = list->visualItemRect(doomed);

    s.w->Editor()->SetMainPageNumber(0);
    s.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    const std::vector<ObjectNumber> gone =
        DeleteAlbumObjects(s.w->Document(), {MakeObjectNumber(testoHtml, s.pages[1])}, {});
    QCOMPARE(gone.size(), size_t(1));
    QCOMPARE(s.Listed(), (QList<int>{0, 2}));  // the list asks the document for each row's page

    if (activateFirst) {
      f->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(f));
      QTRY_COMPARE(list->topLevelItemCount(), 2);
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
      QCOMPARE(s.Page(), 0);
      QCOMPARE(list->topLevelItemCount(), 2);
    }
    QTreeWidgetItem* live = rowOf(2);
    QVERIFY(live);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(live).center());
    QCOMPARE(s.Page(), s.pages[2]);
  }

  // A term typed into a later field while the search word is empty moves up into it.
  void termsMoveUp() {
    Scene s(sample_, {});
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    Type(f->Edit6(), "x");
    QCOMPARE(f->Edit2()->currentText(), QString("x"));
    QVERIFY(f->Edit6()->currentText().isEmpty());
    Type(f->Edit6(), "y");
    QCOMPARE(f->Edit5()->currentText(), QString("y"));
    Type(f->Edit3(), "z");
    QCOMPARE(f->Edit3()->currentText(), QString("z"));
  }

  // F3 finds the next occurrence in the page, with the whole-word and case options, and says when the
  // page holds no more.
  void pageSearchWithOptions() {
    Scene s(sample_, {"<Z S0 >zyxcats Zyxcat zyxcat"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    Type(f->Edit2(), "zyxcat");
    s.Run(CommandId::SearchAgainInPage);
    QCOMPARE(s.Selected(), std::string("zyxcat"));  // within "zyxcats"
    QCOMPARE(s.Box()->GetSelStart().character, 0);
    QCOMPARE(f->PageSearchButton()->text(), QString("&Continue in page  F3"));
    // Whole words, case kept: only the last one.
    s.Box()->SetSelectionPositions({0, 0}, {0, 0});
    f->WholeWordBox(false)->setChecked(true);
    f->IgnoreCaseBox(false)->setChecked(false);
    s.Run(CommandId::SearchAgainInPage);
    QCOMPARE(s.Box()->GetSelStart().character, 15);
    s.Run(CommandId::SearchAgainInPage);
    QCOMPARE(s.Status(), QString("Page search complete"));
    QCOMPARE(f->PageSearchButton()->text(), QString("Page search complete"));
    QVERIFY(s.w->State().ready);
    QCOMPARE(f->Edit2()->count(), 1);  // searched once or thrice, kept once
    // What it said is about the page: another page shown, it is over (another message stays).
    s.Run(CommandId::Cover);
    QCOMPARE(s.Page(), 0);
    QCOMPARE(s.Status(), QString());
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    s.Run(CommandId::SearchAgainInPage);
    s.Run(CommandId::SearchAgainInPage);
    QCOMPARE(s.Status(), QString("Page search complete"));
    s.w->statusBar()->showMessage("Something else");
    s.Run(CommandId::Cover);
    QCOMPARE(s.Status(), QString("Something else"));
  }

  // F4 shows the next page meeting the criterion with the word selected; after the last one page 0,
  // and the next F4 starts over from there.
  void ebookSearchWrapsToTheStart() {
    Scene s(sample_, {"<Z S0 >no match here", "<Z S0 >first zyxowl", "<Z S0 >nothing", "<Z S0 >a ZYXOWL again"});
    s.Run(CommandId::Search);
    Type(s.Form()->Edit2(), "zyxowl");
    s.Run(CommandId::SearchAgainInEbook);
    QCOMPARE(s.Page(), s.pages[1]);
    QCOMPARE(s.Selected(), std::string("zyxowl"));
    s.Run(CommandId::SearchAgainInEbook);
    QCOMPARE(s.Page(), s.pages[3]);
    QCOMPARE(s.Selected(), std::string("ZYXOWL"));
    s.Run(CommandId::SearchAgainInEbook);
    QCOMPARE(s.Page(), 0);
    QCOMPARE(s.Status(), QString("Hypertext search complete"));
    s.Run(CommandId::SearchAgainInEbook);
    QCOMPARE(s.Page(), s.pages[1]);
    QVERIFY(s.Status().isEmpty());  // the find ends what was said of the last search
    QVERIFY(s.w->State().ready);
  }

  // Replace all in the page: a replacement that holds the word does not start over on itself; the
  // page's replacements are one step to undo.
  void replaceAllInPage() {
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >zyxcat and zyxcat<Z S0 >one more zyxcat"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxcat");
    Type(f->EsostDest(), "big zyxcat");
    f->ConfirmAll()->setChecked(false);
    const size_t steps = s.w->Document().UndoHistory().UndoSteps().size();
    f->findChild<QPushButton*>("BsostTutte")->click();
    QCOMPARE(s.Paragraph(0), std::string("big zyxcat and big zyxcat"));
    QCOMPARE(s.Paragraph(1), std::string("one more big zyxcat"));
    QCOMPARE(s.Status(), QString("Page replace complete: 3 replaced"));
    QCOMPARE(s.w->Document().UndoHistory().UndoSteps().size(), steps + 1);
    QVERIFY(s.w->State().modified);
    s.Run(CommandId::EditUndo);
    QCOMPARE(s.Paragraph(0), std::string("zyxcat and zyxcat"));
    QCOMPARE(s.Paragraph(1), std::string("one more zyxcat"));
    QVERIFY(prompts.Records().empty());
  }

  // Undoing Replace all, in the page or in the whole e-book ("All in hypertext"), puts the text back and
  // the caret (or the selection) where it stood when the button was pressed, not a selection of the
  // whole page nor the top of the page built again.
  void undoOfReplaceAllKeepsTheCaret_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("fromPar");
    QTest::addColumn<int>("fromChar");
    QTest::addColumn<int>("toChar");
    QTest::addColumn<bool>("byKey");
    QTest::addRow("caret at the start, Edit > Undo") << "BsostTutte" << 0 << 0 << 0 << false;
    QTest::addRow("caret inside the first word, Ctrl+Z") << "BsostTutte" << 0 << 3 << 3 << true;
    QTest::addRow("a word of the second paragraph selected, Edit > Undo") << "BsostTutte" << 1 << 0 << 3 << false;
    QTest::addRow("e-book, caret in the second paragraph, Edit > Undo") << "BSostTutteIpertesto" << 1 << 5 << 5 << false;
    QTest::addRow("e-book, caret inside the first word, Ctrl+Z") << "BSostTutteIpertesto" << 0 << 3 << 3 << true;
    QTest::addRow("e-book, a word selected, Ctrl+Z") << "BSostTutteIpertesto" << 0 << 7 << 10 << true;
  }
  void undoOfReplaceAllKeepsTheCaret() {
    QFETCH(QString, button);
    QFETCH(int, fromPar);
    QFETCH(int, fromChar);
    QFETCH(int, toChar);
    QFETCH(bool, byKey);
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >zyxowl and zyxowl<Z S0 >one more zyxowl"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    TKDXbox* box = s.Box();
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({fromPar, fromChar}, {fromPar, toChar});
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxowl");
    Type(f->EsostDest(), "hen");
    f->ConfirmAll()->setChecked(false);
    QTest::mouseClick(f->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(s.Page(), s.pages[0]);
    QCOMPARE(s.Paragraph(1), std::string("one more hen"));
    if (byKey) {
      s.w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
      s.Box()->setFocus();
      QTest::keyClick(s.Box(), Qt::Key_Z, Qt::ControlModifier);
    } else {
      s.Run(CommandId::EditUndo);
    }
    QTRY_COMPARE(s.Paragraph(1), std::string("one more zyxowl"));
    QCOMPARE(s.Paragraph(0), std::string("zyxowl and zyxowl"));
    // The page built again after the undo gets its caret back once it is shown.
    const auto place = [&] {
      TKDXbox* b = s.Box();
      const ParaChar start = b->SelExists ? b->GetSelStart() : b->CaretParaChar();
      const ParaChar end = b->SelExists ? b->GetSelEnd() : start;
      return QList<int>{b->SelExists, start.paragraph, start.character, end.paragraph, end.character};
    };
    QTRY_COMPARE(place(), (QList<int>{fromChar != toChar, fromPar, fromChar, fromPar, toChar}));
    // Typing goes in there.
    if (byKey) {
      QTest::keyClick(s.Box(), Qt::Key_Q);
      const QString expected = fromChar != toChar ? "zyxowl q zyxowl" : "zyxqowl and zyxowl";
      QCOMPARE(QString::fromStdString(s.Paragraph(0)), expected);
    }
  }

  // A replace that finds nothing changes nothing: the caret or the selection stays where it stood.
  void replaceFindingNothingKeepsTheCaret_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("fromChar");
    QTest::addColumn<int>("toChar");
    QTest::addRow("Replace all in page, caret") << "BsostTutte" << 4 << 4;
    QTest::addRow("Replace all in page, selection") << "BsostTutte" << 4 << 8;
    QTest::addRow("All in hypertext, caret") << "BSostTutteIpertesto" << 4 << 4;
    QTest::addRow("Search/Replace F3, caret") << "Bsost" << 4 << 4;
    QTest::addRow("Search on the replace tab, selection") << "Bcerca2" << 2 << 6;
  }
  void replaceFindingNothingKeepsTheCaret() {
    QFETCH(QString, button);
    QFETCH(int, fromChar);
    QFETCH(int, toChar);
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >first line<Z S0 >second line<Z S0 >third line"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    TKDXbox* box = s.Box();
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({1, fromChar}, {1, toChar});
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxnowhere");
    Type(f->EsostDest(), "hen");
    f->ConfirmAll()->setChecked(false);
    QPushButton* b = f->findChild<QPushButton*>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(s.Page(), s.pages[0]);
    QCOMPARE(s.Paragraph(1), std::string("second line"));
    box = s.Box();
    QCOMPARE(box->SelExists, fromChar != toChar);
    const ParaChar start = box->SelExists ? box->GetSelStart() : box->CaretParaChar();
    QCOMPARE(QPoint(start.paragraph, start.character), QPoint(1, fromChar));
    QCOMPARE(QPoint(box->GetSelEnd().paragraph, box->SelExists ? box->GetSelEnd().character : start.character), QPoint(1, toChar));
  }

  // "ask confirmation to replace all" asks once before the page's run (No replaces nothing); "ask
  // confirmation to replace one" asks at each match: yes replaces, no skips, cancel ends with what was
  // replaced, never "complete". The button is pressed with the mouse.
  void replaceAllAsks_data() {
    QTest::addColumn<bool>("confirmAll");
    QTest::addColumn<bool>("confirmOne");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questionsForOne");  // besides the one question for all
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    const int yes = int(PromptAnswer::Yes), no = int(PromptAnswer::No), cancel = int(PromptAnswer::Cancel);
    QTest::addRow("all asked, yes") << true << false << QList<int>{yes} << 0 << "B B B B" << "Page replace complete: 4 replaced";
    QTest::addRow("all asked, no") << true << false << QList<int>{no} << 0 << "zyxa zyxa zyxa zyxa" << "";
    QTest::addRow("each asked") << false << true << QList<int>{yes, no, yes, cancel} << 4 << "B zyxa B zyxa"
                                << "Page replace cancelled: 2 replaced";
    QTest::addRow("both asked") << true << true << QList<int>{yes, yes, no, no, yes} << 4 << "B zyxa zyxa B"
                                << "Page replace complete: 2 replaced";
  }
  void replaceAllAsks() {
    QFETCH(bool, confirmAll);
    QFETCH(bool, confirmOne);
    QFETCH(QList<int>, answers);
    QFETCH(int, questionsForOne);
    QFETCH(QString, text);
    QFETCH(QString, status);
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >zyxa zyxa zyxa zyxa"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxa");
    Type(f->EsostDest(), "B");
    QVERIFY(f->ConfirmAll()->isChecked());  // the default
    QVERIFY(!f->ConfirmOne()->isChecked());
    f->ConfirmAll()->setChecked(confirmAll);
    f->ConfirmOne()->setChecked(confirmOne);
    s.w->statusBar()->clearMessage();
    for (int a : answers) prompts.QueueAnswer(PromptAnswer(a));
    QTest::mouseClick(f->findChild<QPushButton*>("BsostTutte"), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(s.Paragraph(0)), text);
    std::vector<std::string> asked;
    if (confirmAll) asked.push_back("Replace every \"zyxa\" with \"B\" in this page?");
    if (!confirmAll || answers.front() == int(PromptAnswer::Yes)) asked.insert(asked.end(), questionsForOne, "Replace zyxa?");
    QCOMPARE(prompts.Texts(), asked);
    QCOMPARE(s.Status(), status);
  }

  // Replace in the whole e-book, started by "All in hypertext" on the replace tab that Ctrl+R opens: "ask confirmation
  // to replace all" asks once; one Undo (Edit > Undo, or Ctrl+Z in the page) takes back the replacements
  // of every page, not only of the page shown at the end, and the e-book saved and read back holds the
  // old words again.
  void replaceInTheWholeEbookIsOneUndo_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addRow("Edit > Undo") << false;
    QTest::addRow("Ctrl+Z") << true;
  }
  void replaceInTheWholeEbookIsOneUndo() {
    QFETCH(bool, byKey);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/replace-undo.kdx";
    QVERIFY(WriteSampleEbook(book));
    const std::vector<std::string> texts{"one zyxfox", "none", "two zyxfox zyxfox"};
    Scene s(book, {"<Z S0 >" + texts[0], "<Z S0 >" + texts[1], "<Z S0 >" + texts[2]});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    const auto focusPage = [&] {
      s.w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
      TKDXbox* box = s.Box();
      QVERIFY(box);
      box->setFocus();
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    };
    focusPage();
    QTest::keyClick(s.Box(), Qt::Key_R, Qt::ControlModifier);
    TFcerca* f = s.Form();
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->ActiveTab(), SearchTab::Replace);
    Type(f->EsostSrc(), "zyxfox");
    Type(f->EsostDest(), "hen");
    QVERIFY(f->ConfirmAll()->isChecked());
    prompts.QueueAnswer(PromptAnswer::Yes);
    QTest::mouseClick(f->findChild<QPushButton*>("BSostTutteIpertesto"), Qt::LeftButton);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{
                                  "Replace every \"zyxfox\" with \"hen\" in all the pages of the e-book?\nOne Undo takes the whole replace back."}));
    QCOMPARE(s.Status(), QString("Hypertext replace complete: 3 replaced"));
    QCOMPARE(s.Page(), s.pages[2]);
    QCOMPARE(s.Paragraph(0), std::string("two hen hen"));
    TKDXset& doc = s.w->Document();
    QVERIFY(!doc.GetObject(testoHtml, s.pages[0])->MatchesSearch("one hen", "", 0, "", "").empty());
    QVERIFY(s.w->Action(CommandId::EditUndo)->isEnabled());
    if (byKey) {
      focusPage();
      QTest::keyClick(s.Box(), Qt::Key_Z, Qt::ControlModifier);
    } else {
      s.Run(CommandId::EditUndo);
    }
    QTRY_COMPARE(s.Paragraph(0), texts[2]);
    QCOMPARE(s.Page(), s.pages[2]);
    for (size_t i = 0; i < texts.size(); ++i)
      QVERIFY2(!doc.GetObject(testoHtml, s.pages[i])->MatchesSearch(texts[i], "", 0, "", "").empty(), texts[i].c_str());
    QVERIFY(s.w->State().modified);
    s.Run(CommandId::FileSave);
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    for (size_t i = 0; i < texts.size(); ++i) {
      TKDXoggetto* page = back.GetObject(testoHtml, s.pages[i]);
      QVERIFY(page);
      QVERIFY2(!page->MatchesSearch(texts[i], "", 0, "", "").empty(), texts[i].c_str());
      QVERIFY(page->MatchesSearch("hen", "", 0, "", "").empty());
    }
  }

  // F4 on the replace tab of the window replaces in every page from page 0; the pages keep the new
  // text once the editor stores them.
  void replaceInTheWholeEbook() {
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >one zyxfox", "<Z S0 >none", "<Z S0 >two zyxfox zyxfox"});
    s.w->Editor()->SetMainPageNumber(s.pages[2]);
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxfox");
    Type(f->EsostDest(), "hen");
    f->ConfirmAll()->setChecked(false);
    f->StartFromPage0()->setChecked(true);
    f->BSostTutteIpertestoClick();
    QCOMPARE(s.Status(), QString("Hypertext replace complete: 3 replaced"));
    s.w->Editor()->StoreShownPages();
    TKDXset& doc = s.w->Document();
    for (int i = 0; i < 3; ++i) QVERIFY(doc.GetObject(testoHtml, s.pages[i])->MatchesSearch("zyxfox", "", 0, "", "").empty());
    QVERIFY(!doc.GetObject(testoHtml, s.pages[0])->MatchesSearch("one hen", "", 0, "", "").empty());
    QVERIFY(!doc.GetObject(testoHtml, s.pages[2])->MatchesSearch("two hen hen", "", 0, "", "").empty());
  }

  // Replace all in the whole e-book reaches words in table cells and ends: the sample's "ebook" stands
  // in the body of the cover and in cells of the pictures page.
  void replaceAllReachesTableCells() {
    ScriptedPrompts prompts;
    Scene s(sample_, {});
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "ebook");
    Type(f->EsostDest(), "e-book");
    f->ConfirmAll()->setChecked(false);
    f->findChild<QPushButton*>("BSostTutteIpertesto")->click();
    QVERIFY(s.Status().startsWith("Hypertext replace complete: "));
    s.w->Editor()->StoreShownPages();
    TKDXset& doc = s.w->Document();
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      QVERIFY2(doc.GetObject(testoHtml, i)->MatchesSearch("ebook", "", 0, "", "").empty(), qPrintable(QString::number(i)));
    QVERIFY(!doc.GetObject(testoHtml, 2)->MatchesSearch("stored inside the e-book", "", 0, "", "").empty());
    QVERIFY(!doc.GetObject(testoHtml, 0)->MatchesSearch("This e-book was written", "", 0, "", "").empty());
    QVERIFY(prompts.Records().empty());
  }

  // From "Page 0" the run starts at the top of page 0 also while that page is shown with the caret
  // further down; it reports how many it replaced, and the e-book saved and read back holds no "ebook".
  void replaceFromPage0StartsAtItsTop() {
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/replace-cover.kdx";
    QVERIFY(WriteSampleEbook(book));
    Scene s(book, {});
    QCOMPARE(s.Page(), 0);
    TKDXset& doc = s.w->Document();
    int before = 0;  // the words to replace, counted in the page texts
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
      const std::string text = QString::fromStdString(doc.GetObject(testoHtml, i)->MarkupTextForQuery()).toLower().toStdString();
      for (size_t at = text.find("ebook"); at != std::string::npos; at = text.find("ebook", at + 1)) ++before;
    }
    QVERIFY(before >= 2);
    // The caret at the end of the cover's text, past the cover's "ebook", in the active window (the keys
    // below go where a user's would: to the page with the focus).
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    TKDXbox* box = s.Box();
    QVERIFY(box);
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box->GetSelStart().paragraph, box->Count() - 1);
    QVERIFY(!doc.GetObject(testoHtml, 0)->MatchesSearch("ebook", "", 0, "", "").empty());
    QTest::keyClick(box, Qt::Key_R, Qt::ControlModifier);
    TFcerca* f = s.Form();
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->ActiveTab(), SearchTab::Replace);
    Type(f->EsostSrc(), "ebook");
    Type(f->EsostDest(), "e-book");
    f->ConfirmAll()->setChecked(false);
    f->StartFromPage0()->click();
    f->findChild<QPushButton*>("BSostTutteIpertesto")->click();
    QCOMPARE(s.Status(), QString("Hypertext replace complete: %1 replaced").arg(before));
    QVERIFY(s.w->State().modified);
    s.w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    for (int i = 0; i < back.ObjectCount(testoHtml); ++i)
      QVERIFY2(back.GetObject(testoHtml, i)->MatchesSearch("ebook", "", 0, "", "").empty(), qPrintable(QString::number(i)));
    QVERIFY(!back.GetObject(testoHtml, 0)->MatchesSearch("This e-book", "", 0, "", "").empty());
    QVERIFY(prompts.Records().empty());
  }

  // "Search in page" pressed in the search window (and F3 there) goes from the body into a table cell
  // and on past the table, never back to a find it has made: "the" stands in the body before the
  // table, in a cell, and in the body after it.
  void pageSearchGoesOnPastTableCells() {
    Scene s(sample_, {});
    s.w->Editor()->SetMainPageNumber(2);
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    QApplication::setActiveWindow(f);  // the focus is in the search window
    Type(f->Edit2(), "the");
    f->WholeWordBox(false)->setChecked(true);
    TKDXbox* body = s.Box();
    // The start of the paragraph holding the find.
    auto paragraphOfFind = [&] {
      const TKDXbox* b = s.Box();
      return b && b->SelExists ? b->Paragraph(b->GetSelStart().paragraph)->Text().substr(0, 18) : std::string();
    };
    f->PageSearchButton()->click();
    QCOMPARE(s.Box(), body);
    QCOMPARE(paragraphOfFind(), std::string("A picture stands i"));
    QTest::keyClick(f->Edit2(), Qt::Key_F3);
    QVERIFY(s.Box() != body);
    QCOMPARE(paragraphOfFind(), std::string("stored inside the "));
    QCOMPARE(s.Selected(), std::string("the"));
    f->PageSearchButton()->click();
    QCOMPARE(s.Box(), body);
    QCOMPARE(paragraphOfFind(), std::string("Back to the cover."));
    f->PageSearchButton()->click();
    QCOMPARE(s.Status(), QString("Page search complete"));
  }

  // An empty replacement deletes the word: in the page, and everywhere with one undo step per page.
  void emptyReplacementDeletes() {
    ScriptedPrompts prompts;
    Scene s(sample_, {"<Z S0 >one zyxdel two zyxdel", "<Z S0 >three zyxdel"});
    s.w->Editor()->SetMainPageNumber(s.pages[0]);
    s.Run(CommandId::SearchReplace);
    TFcerca* f = s.Form();
    Type(f->EsostSrc(), "zyxdel");
    Type(f->EsostDest(), "");
    f->ConfirmAll()->setChecked(false);
    f->findChild<QPushButton*>("Bsost")->click();
    QCOMPARE(s.Paragraph(0), std::string("one  two zyxdel"));
    f->StartFromPage0()->setChecked(true);
    f->findChild<QPushButton*>("BSostTutteIpertesto")->click();
    s.w->Editor()->StoreShownPages();
    TKDXset& doc = s.w->Document();
    QVERIFY(!doc.GetObject(testoHtml, s.pages[0])->MatchesSearch("one  two ", "", 0, "", "").empty());
    QVERIFY(!doc.GetObject(testoHtml, s.pages[1])->MatchesSearch("three ", "", 0, "", "").empty());
    for (int p : s.pages) QVERIFY(doc.GetObject(testoHtml, p)->MatchesSearch("zyxdel", "", 0, "", "").empty());
  }

  // The options are written under "finds" on close and read on every show.
  void optionsKeptUnderFinds() {
    Scene s(sample_, {});
    s.Run(CommandId::Search);
    TFcerca* f = s.Form();
    QVERIFY(f->IgnoreCaseBox(true)->isChecked() && !f->WholeWordBox(true)->isChecked());
    QVERIFY(!f->ConfirmOne()->isChecked() && f->ConfirmAll()->isChecked() && !f->StartFromPage0()->isChecked());
    f->WholeWordBox(false)->setChecked(true);
    f->StartFromPage0()->setChecked(true);
    f->close();
    QCOMPARE(ReadSectionValue("finds", "wholeword"), std::string("1"));
    QCOMPARE(ReadSectionValue("finds", "ignorecaps"), std::string("1"));
    QCOMPARE(ReadSectionValue("finds", "startFrom"), std::string("0"));
    QCOMPARE(ReadSectionValue("finds", "confAll"), std::string("1"));
    WriteSectionValue("finds", "wholeword", "0");
    WriteSectionValue("finds", "conf1", "1");
    WriteSectionValue("finds", "ignorecaps", "maybe");  // neither: the box stays
    WriteSectionValue("finds", "startFrom", "x");
    s.Run(CommandId::Search);
    QVERIFY(!f->WholeWordBox(false)->isChecked() && !f->WholeWordBox(true)->isChecked());
    QVERIFY(f->ConfirmOne()->isChecked());
    QVERIFY(f->IgnoreCaseBox(true)->isChecked());
    QVERIFY(f->StartFromPage0()->isChecked());
  }

  // A word on a page that a frame of the page shown edits: the search in the e-book shows that page
  // (which stores the frame's edit in the page's place) and selects the word; the edit is kept in the
  // file. Each way of searching on: the window's button, F4 in the window, Edit > Search again.
  void ebookSearchReachesAPageEditedInAFrame_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("button") << "button";
    QTest::newRow("F4") << "F4";
    QTest::newRow("Search again in the e-book") << "menu";
  }
  void ebookSearchReachesAPageEditedInAFrame() {
    QFETCH(QString, route);
    const std::string file = home_.path().toStdString() + "/framed.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      kdxtest::DividePageZeroIntoTwoRows(doc, 45);  // the rows show pages 1 and 2
      doc.GetObject(testoHtml, 2)->SetFirstStreamText(std::string("<Z S0 >Main text zyxowl") + '\0');
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(file));
    }
    std::unique_ptr<TMainForm> w = OpenWindowOnFile(file);
    QVERIFY(w);
    InstallSearchPackage(w->Services());
    const auto views = w->Editor()->FrameList();
    QVERIFY(views.size() >= 2);
    auto* frame = dynamic_cast<TKDXbox*>(views[1]->MainBox());
    QVERIFY(frame);
    QCOMPARE(frame->Page()->SourcePage()->Index(), 2);
    // A click before the first character of the frame's text, and words typed there.
    const TKDXtextPos start = frame->MeasurePos(ParaChar{0, 0});
    const QPoint at = hand::InWindow(frame, QPoint(start.x + 1, start.y + start.lineHeight / 2));
    hand::MoveTo(w.get(), at);
    hand::Press(w.get(), at);
    hand::Release(w.get(), at);
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "Typed ");
    QCOMPARE(frame->Paragraph(0)->Text(), std::string("Typed Main text zyxowl"));

    w->Action(CommandId::Search)->trigger();
    TFcerca* form = static_cast<TFcerca*>(w->Dialogs().Find(kSearchFormClass));
    QVERIFY(form && form->isVisible());
    Type(form->Edit2(), "zyxowl");
    if (route == "button") {
      QPushButton* button = nullptr;
      for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == "In the Ebook  F4") button = b;
      QVERIFY(button && button->isVisible());
      button->click();
    } else if (route == "F4") {
      form->Edit2()->setFocus();
      QTest::keyClick(form->Edit2(), Qt::Key_F4);
    } else {
      w->Action(CommandId::SearchAgainInEbook)->trigger();
    }
    QCoreApplication::processEvents();
    QCOMPARE(w->Editor()->MainPageNumber(), 2);
    TKDXbox* box = w->Editor()->ActiveBox();
    QVERIFY(box && box->SelExists);
    const ParaChar from = box->GetSelStart(), to = box->GetSelEnd();
    QCOMPARE(box->Paragraph(from.paragraph)->Text().substr(size_t(from.character), size_t(to.character - from.character)),
             std::string("zyxowl"));

    form->close();
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    w->State().modified = false;
    w.reset();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(file));
    TMemoryStream text;
    QVERIFY(back.GetObject(testoHtml, 2)->CopyFirstStreamTo(text));
    const std::string stored = text.AsString();
    QVERIFY2(stored.find("Typed Main text zyxowl") != std::string::npos, stored.c_str());
  }

  // Undoing All in hypertext while page 0 is shown divided into two rows, page 1 over page 0's own text
  // (the word there, the caret put in that frame by a click): both frames show their pages again, page 0
  // with the old word; the e-book saved and read back has the same layout and pages as before, with no
  // new page added.
  void undoOfHypertextReplaceKeepsTheFramesOfThePageShown() {
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/framed-undo.kdx";
    int pageCount = 0;
    std::vector<int32_t> layout;
    std::string before0, before1;
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      kdxtest::DividePageZeroIntoTwoRows(doc, 45, 1, 0);  // page 1 over page 0's own text
      doc.GetObject(testoHtml, 1)->SetFirstStreamText(std::string("<Z S0 >Top text") + '\0');
      doc.GetObject(testoHtml, 0)->SetFirstStreamText(std::string("<Z S0 >Main text zyxowl") + '\0');
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(file));
      pageCount = doc.ObjectCount(testoHtml);
      layout = kdxtest::CoverFramePages(doc);
      before1 = StoredMarkup(doc, 1);
      before0 = StoredMarkup(doc, 0);
    }
    QCOMPARE(layout, (std::vector<int32_t>{1, 0}));
    std::unique_ptr<TMainForm> w = OpenWindowOnFile(file);
    QVERIFY(w);
    InstallSearchPackage(w->Services());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    TKDXCustomFrameSet* editor = w->Editor();
    QCOMPARE(editor->MainPageNumber(), 0);
    const auto frameTexts = [&] {
      std::vector<std::pair<int, std::string>> out;
      for (FramePageView* v : editor->FrameList()) {
        auto* box = dynamic_cast<TKDXbox*>(v->MainBox());
        out.emplace_back(v->PageObject() ? v->PageObject()->Index() : -1,
                         box && box->Count() > 0 ? box->Paragraph(0)->Text() : std::string());
      }
      return out;
    };
    using Shown = std::vector<std::pair<int, std::string>>;
    QCOMPARE(frameTexts(), (Shown{{1, "Top text"}, {0, "Main text zyxowl"}}));
    auto* frame = dynamic_cast<TKDXbox*>(editor->FrameList()[1]->MainBox());
    QVERIFY(frame);
    const TKDXtextPos end = frame->MeasurePos(ParaChar{0, 4});
    const QPoint at = hand::InWindow(frame, QPoint(end.x + 1, end.y + end.lineHeight / 2));
    hand::MoveTo(w.get(), at);
    hand::Press(w.get(), at);
    hand::Release(w.get(), at);
    QCoreApplication::processEvents();
    QCOMPARE(editor->ActiveBox(), frame);

    w->Action(CommandId::SearchReplace)->trigger();
    TFcerca* form = static_cast<TFcerca*>(w->Dialogs().Find(kSearchFormClass));
    QVERIFY(form && form->isVisible());
    Type(form->EsostSrc(), "zyxowl");
    Type(form->EsostDest(), "hen");
    prompts.QueueAnswer(PromptAnswer::Yes);
    QTest::mouseClick(form->findChild<QPushButton*>("BSostTutteIpertesto"), Qt::LeftButton);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{
                                  "Replace every \"zyxowl\" with \"hen\" in all the pages of the e-book?\nOne Undo takes the whole replace back."}));
    QCOMPARE(w->statusBar()->currentMessage(), QString("Hypertext replace complete: 1 replaced"));
    QCOMPARE(editor->MainPageNumber(), 0);
    QCOMPARE(frameTexts(), (Shown{{1, "Top text"}, {0, "Main text hen"}}));

    w->Action(CommandId::EditUndo)->trigger();
    QTRY_COMPARE(frameTexts(), (Shown{{1, "Top text"}, {0, "Main text zyxowl"}}));
    QCOMPARE(editor->MainPageNumber(), 0);
    QCOMPARE(kdxtest::CoverFramePages(w->Document()), layout);
    QCOMPARE(w->Document().ObjectCount(testoHtml), pageCount);

    form->close();
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    w->State().modified = false;
    w.reset();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(file));
    QCOMPARE(kdxtest::CoverFramePages(back), layout);
    QCOMPARE(back.ObjectCount(testoHtml), pageCount);
    QCOMPARE(StoredMarkup(back, 0), before0);
    QCOMPARE(StoredMarkup(back, 1), before1);
  }
};

QTEST_MAIN(TstSearchWindow)
#include "tst_searchwindow.moc"
