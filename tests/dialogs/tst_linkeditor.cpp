// The link editor: the tabs, caption and buttons of each mode, OK enabled per tab, what each tab's OK
// answers (a page, a link into another e-book, an address, a stored file, a new or pasted page), that
// Cancel leaves the e-book and its undo list as they were, and, in the real window, Insert > Link... on a
// selected word making a link that Ctrl+click follows; a web address made there is followed into the album
// while editing and into the browser in preview.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cctype>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/pages/TFancora.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"
#include "text/TKDXparag.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXcursor.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/forms/TMyyBelPanel.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

int LiveCount(const TKDXset& doc, int kind) {
  int n = 0;
  for (int i = 0; i < doc.ObjectCount(kind); ++i)
    if (const TKDXoggetto* o = doc.GetObject(kind, i); o && !o->IsDeleted()) ++n;
  return n;
}

// The first character of a word of the box's first text paragraph that holds no link, and the word's end.
bool PlainWord(const TKDXbox& box, ParaChar& from, ParaChar& to) {
  for (int32_t p = 0; p < box.Count(); ++p) {
    const auto& records = box.Paragraph(p)->Records();
    const std::string& text = box.Paragraph(p)->Text();
    int32_t start = -1;
    for (size_t c = 0; c + 1 < records.size() && c < text.size(); ++c) {
      const bool letter = std::isalpha(static_cast<unsigned char>(text[c])) && records[c].link < 0;
      if (letter && start < 0) start = static_cast<int32_t>(c);
      if (!letter && start >= 0) {
        if (static_cast<int32_t>(c) - start >= 4) {
          from = {p, start};
          to = {p, static_cast<int32_t>(c)};
          return true;
        }
        start = -1;
      }
    }
  }
  return false;
}

// A plain word of the box (see PlainWord) selected, the box active and the commands brought up to date;
// false when the box has no such word.
bool SelectPlainWord(TMainForm& w, TKDXbox& box, ParaChar& from, ParaChar& to) {
  if (!PlainWord(box, from, to)) return false;
  box.setFocus();
  box.SelectRange(from, to);
  w.Editor()->SetActiveControl(&box);
  w.RefreshCommandState();
  return true;
}

// Insert > Anchor with the caret at the start of the box's second paragraph; the new anchor's number.
int32_t InsertAnchorAtSecondParagraph(TMainForm& w, TKDXbox& box) {
  box.setFocus();
  w.Editor()->SetActiveControl(&box);
  box.SelectRange({1, 0}, {1, 0});
  w.RefreshCommandState();
  w.Action(CommandId::InsertAnchor)->trigger();
  return w.State().lastAnchorNumber;
}

// Answers the link editor the command opens.
template <typename F>
void AnswerModal(F f) {
  QTimer::singleShot(0, [f] {
    auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
    QVERIFY(d);
    f(*d);
  });
}

}  // namespace

class TstLinkEditor : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  struct Window {
    ScriptedPrompts prompts;
    std::unique_ptr<TMainForm> w;
    CommandContext c;
    explicit Window(const std::string& book)
        : w(std::make_unique<TMainForm>(ParseCommandLine({book}))), c(w->Context()) {
      InstallLinkDialogs(w->Services());
      w->show();
    }
    ~Window() { w->State().modified = false; }
  };

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void modesShowTheirTabs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tabs");  // the visible tabs' indexes in order
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("noJumpButton");
    QTest::addColumn<bool>("anchorPanel");
    QTest::addColumn<bool>("background");
    using T = TFCollega;
    auto list = [](std::initializer_list<int> tabs) {
      QStringList s;
      for (int t : tabs) s << QString::number(t);
      return s.join(',');
    };
    const QString all = list({T::TSlinkInterno, T::TSaltroIpertesto, T::TSinternet, T::TSzip, T::TSmodelli,
                              T::TSlinkInternoC, T::TSaltroIpertestoC, T::TShtml, T::TSvuota});
    QTest::newRow("0 link") << 0 << all << int(T::TSlinkInterno) << "Link to..." << true << false << false;
    QTest::newRow("1 special target") << 1 << all << int(T::TSlinkInterno) << "Link to..." << true << true << false;
    QTest::newRow("3 anchor") << 3 << list({T::TSlinkInterno}) << int(T::TSlinkInterno) << "Link to..." << false << true << false;
    QTest::newRow("4 reference") << 4 << list({T::TSlinkInterno, T::TSinternet, T::TSzip}) << int(T::TSlinkInterno)
                                 << "Link to..." << false << false << false;
    QTest::newRow("6 show") << 6 << list({T::TSlinkInterno}) << int(T::TSlinkInterno) << "Show..." << false << false << false;
    QTest::newRow("9 new") << 9 << list({T::TSmodelli, T::TSlinkInternoC, T::TSaltroIpertestoC, T::TShtml, T::TSvuota})
                           << int(T::TSvuota) << "New..." << false << false << true;
    QTest::newRow("10 paste") << 10 << list({T::TSmodelli, T::TSlinkInternoC, T::TSaltroIpertestoC, T::TShtml})
                              << int(T::TSlinkInternoC) << "Paste..." << false << false << true;
    QTest::newRow("11 stored file") << 11 << list({T::TSzip}) << int(T::TSzip) << "Link to..." << false << false << false;
  }
  void modesShowTheirTabs() {
    QFETCH(int, mode);
    QFETCH(QString, tabs);
    QFETCH(int, active);
    QFETCH(QString, caption);
    QFETCH(bool, noJumpButton);
    QFETCH(bool, anchorPanel);
    QFETCH(bool, background);
    Window win(book_);
    TFCollega d(win.w.get());
    LinkEditorRequest r;
    r.mode = static_cast<uint8_t>(mode);
    d.Prepare(win.c, r);
    QStringList shown;
    for (int t = 0; t < TFCollega::TabCount; ++t)
      if (d.TabShown(static_cast<TFCollega::Tab>(t))) shown << QString::number(t);
    QCOMPARE(shown.join(','), tabs);
    QCOMPARE(int(d.ActiveTab()), active);
    QCOMPARE(d.windowTitle(), caption);
    QCOMPARE(d.BokNotChange->isVisibleTo(&d), noJumpButton);
    QCOMPARE(d.PanelAncor->isVisibleTo(&d), anchorPanel);
    // Choosing an anchor on the page being edited, the field is headed by what it asks for.
    QCOMPARE(d.LabelChooseAnchor->isVisibleTo(&d), mode == 3);
    QCOMPARE(d.LabelAncor->isVisibleTo(&d), anchorPanel && mode != 3);
    QCOMPARE(d.CBsfondo->isVisibleTo(&d), background);
    // Only the empty-page tab can be confirmed before anything is chosen.
    QCOMPARE(d.OkEnabled(), active == TFCollega::TSvuota);
    d.Finish();
  }

  // The page tab: OK needs a selected page; it answers the page, calls the opener, and jumps unless
  // "Ok, but don't jump now" was used.
  void pageTabChoosesAPage() {
    for (bool jump : {true, false}) {
      Window win(book_);
      TFCollega d(win.w.get());
      TKDXoggetto* chosen = nullptr;
      LinkEditorRequest r;
      r.onChoose = [&](TKDXoggetto* o) { chosen = o; };
      d.Prepare(win.c, r);
      QVERIFY(!d.OkEnabled());
      const int before = win.w->Editor()->MainPageNumber();
      const int target = before == 2 ? 1 : 2;
      d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, target));
      QVERIFY(d.OkEnabled());
      QCOMPARE(d.Preview->MainPageNumber(), target);
      d.ApplyChoice(jump);
      const LinkEditorResult res = d.Finish();
      QVERIFY(res.ok);
      QCOMPARE(res.chosenObject, win.w->Document().GetObject(testoHtml, target));
      QCOMPARE(chosen, res.chosenObject);
      QCOMPARE(res.jumpAfterOk, jump);
      QCOMPARE(win.w->Editor()->MainPageNumber(), jump ? target : before);
    }
  }

  // The page open in the editor with edits not yet stored is previewed as the editor shows it, on a
  // copy of the dialog's own: the e-book, its undo list and the editor's caret stay as they were.
  void editedPageIsPreviewedLive() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.Editor()->SetActiveControl(box);
    box->SelectRange({1, 0}, {1, 0});
    QTest::keyClicks(box, "Zebra");
    TKDXset& doc = w.Document();
    const size_t steps = doc.UndoHistory().UndoSteps().size();
    const int pages = doc.ObjectCount(testoHtml);
    const ParaChar caret = box->CaretParaChar();
    TFCollega d(&w);
    d.Prepare(win.c, LinkEditorRequest{});
    d.show();
    d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, w.Editor()->MainPageNumber()));
    QVERIFY(d.PreviewTmp->isVisible());
    QVERIFY(!d.Preview->isVisible());
    QVERIFY(d.LabelSame->isVisible());
    const auto views = d.PreviewTmp->FrameList();
    auto* copy = views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
    QVERIFY(copy && copy->Count() > 1);
    QVERIFY(QString::fromStdString(copy->Paragraph(1)->Text()).startsWith("Zebra"));
    QVERIFY(copy->ReadOnly());
    // Another page: the plain preview again.
    d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, w.Editor()->MainPageNumber() == 1 ? 2 : 1));
    QVERIFY(d.Preview->isVisible() && !d.PreviewTmp->isVisible() && !d.LabelSame->isVisible());
    d.BAnnulla->click();
    QVERIFY(!d.Finish().ok);
    QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps);
    QCOMPARE(doc.ObjectCount(testoHtml), pages);
    QCOMPARE(box->CaretParaChar().paragraph, caret.paragraph);
    QCOMPARE(box->CaretParaChar().character, caret.character);
    QVERIFY(!box->SelExists);
  }

  // The page list keeps the e-book's page order between openings, however the pages' sizes change, and
  // typing a title selects the first page with that title.
  void pageListKeepsThePageOrder() {
    Window win(book_);
    TKDXset& doc = win.w->Document();
    auto open = [&](const QString& typed, QString* selected) {
      TFCollega d(win.w.get());
      d.Prepare(win.c, LinkEditorRequest{});
      std::vector<int> rows;
      for (int i = 0; i < d.KDXListViewPag->topLevelItemCount(); ++i)
        rows.push_back(d.KDXListViewPag->ItemObject(d.KDXListViewPag->topLevelItem(i))->Index());
      if (!typed.isEmpty()) {
        QTest::keyClicks(d.Edit1, typed);
        TKDXoggetto* o = d.KDXListViewPag->SelectedObject();
        *selected = o ? QString::fromLatin1(o->GetName().c_str()) : QString();
      }
      d.BAnnulla->click();
      d.Finish();
      return rows;
    };
    const std::vector<int> first = open({}, nullptr);
    QVERIFY(first.size() > 2);
    QVERIFY(std::is_sorted(first.begin(), first.end()));
    // A page grows far beyond the others.
    doc.GetObject(testoHtml, first[1])->SetFirstStreamText("<Z S0 >" + std::string(20000, 'x') + '\0');
    QString selected;
    const QString title = QString::fromLatin1(doc.GetObject(testoHtml, first.back())->GetName().c_str());
    QCOMPARE(open(title, &selected), first);
    QVERIFY(selected.startsWith(title, Qt::CaseInsensitive));
  }

  // Right after Insert > Anchor the page holds unsaved edits: the link editor choosing an anchor shows
  // the live copy, and a click on the new anchor there puts its number into the anchor field.
  void anchorPickedOnTheEditedPage() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    const int32_t number = InsertAnchorAtSecondParagraph(w, *box);
    QVERIFY(number >= 0);
    TFCollega d(&w);
    LinkEditorRequest request;
    request.mode = 3;
    request.editedObject = w.Document().GetObject(testoHtml, w.Editor()->MainPageNumber());
    d.Prepare(win.c, request);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.PreviewTmp->isVisible());
    QCOMPARE(d.EditAncor->Value(), -1);
    TMyyBelPanel* shown = nullptr;
    for (TMyyBelPanel* v : d.PreviewTmp->findChildren<TMyyBelPanel*>())
      if (v->isVisible() && v->Model() && v->Model()->Record().I32(5) == number) shown = v;
    QVERIFY(shown);
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
    QCoreApplication::processEvents();
    QCOMPARE(d.EditAncor->Value(), number);
    d.BAnnulla->click();
  }

  // The anchor dialog: a double click on an anchor in the page being edited, or on the link editor's
  // anchor field, shows the number; OK writes the value typed, Cancel leaves it.
  void anchorDialog_data() {
    QTest::addColumn<int>("route");  // 0 a double click on the anchor, 1 its menu's "Properties...", 2 the link editor's field
    QTest::addColumn<bool>("ok");
    const char* routes[] = {"double click on the anchor", "anchor's menu", "link editor's field"};
    for (int route = 0; route < 3; ++route)
      for (bool ok : {true, false}) QTest::addRow("%s, %s", routes[route], ok ? "OK" : "Cancel") << route << ok;
  }
  void anchorDialog() {
    QFETCH(int, route);
    QFETCH(bool, ok);
    const bool fromLinkEditor = route == 2;
    Window win(book_);
    InstallAnchorDialog(win.w->Services());
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    const int32_t number = InsertAnchorAtSecondParagraph(w, *box);
    QString shown;
    QTimer::singleShot(0, [&shown, ok] {
      auto* d = qobject_cast<TFancora*>(QApplication::activeModalWidget());
      QVERIFY(d);
      shown = d->Eancora->text();
      d->grab().save(QDir::current().filePath("vellum-anchor-dialog.png"));  // for a look, beside the test
      d->Eancora->setText("77");
      (ok ? d->BOk : d->BAnnulla)->click();
    });
    if (fromLinkEditor) {
      TFCollega d(&w);
      LinkEditorRequest request;
      request.mode = 3;
      request.anchor = number;
      d.Prepare(win.c, request);
      d.show();
      QTest::mouseDClick(d.EditAncor, Qt::LeftButton);
      QCOMPARE(shown, QString::number(number));
      QCOMPARE(d.EditAncor->Value(), ok ? 77 : number);
      d.BAnnulla->click();
      return;
    }
    TMyyBelPanel* view = nullptr;
    for (TMyyBelPanel* v : box->findChildren<TMyyBelPanel*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Record().I32(5) == number) view = v;
    QVERIFY(view);
    w.State().modified = false;
    if (route == 0) {
      QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
    } else {
      QMenu* menu = w.Popup(PopupId::Simple);
      RightClick(view, view->rect().center());
      QTRY_VERIFY(menu->isVisible());
      QAction* item = menu->findChild<QAction*>("ProprietaSemplice");
      QVERIFY(item && item->isVisible() && item->isEnabled());
      menu->hide();
      item->trigger();
    }
    QCOMPARE(shown, QString::number(number));
    QCOMPARE(view->Model()->Record().I32(5), ok ? 77 : number);
    if (ok) QVERIFY(w.State().modified);
  }

  // Another e-book: its pages are listed in page order, the link text names it relative to the open e-book, and OK
  // answers a new link object with that text that the e-book does not hold yet.
  void otherEbookGivesADocumentLink() {
    const QString sub = home_.path() + "/other";
    QDir().mkpath(sub);
    QFile::remove(sub + "/second.kdx");
    QVERIFY(QFile::copy(QString::fromStdString(book_), sub + "/second.kdx"));
    {
      // Its cover made its largest page: the list stays in page order all the same.
      TKDXset other;
      QVERIFY(other.LoadFromFile((sub + "/second.kdx").toStdString()));
      other.GetObject(testoHtml, 0)->SetFirstStreamText("<Z S0 >" + std::string(20000, 'x') + '\0');
      other.MakeBackup = false;
      QVERIFY(other.SaveToFile((sub + "/second.kdx").toStdString(), 2, 0));
    }
    Window win(book_);
    TKDXset& doc = win.w->Document();
    const int links = doc.ObjectCount(internetLink);
    TFCollega d(win.w.get());
    d.Prepare(win.c, LinkEditorRequest{});
    d.ActivateTab(TFCollega::TSaltroIpertesto);
    d.SetOtherFolder(sub.toStdString());
    QVERIFY(d.SelectOtherFile("second.kdx"));
    QVERIFY(d.KDXListViewAI->topLevelItemCount() > 2);
    std::vector<int> listed;
    for (int i = 0; i < d.KDXListViewAI->topLevelItemCount(); ++i)
      listed.push_back(d.KDXListViewAI->ItemObject(d.KDXListViewAI->topLevelItem(i))->Index());
    QVERIFY(std::is_sorted(listed.begin(), listed.end()));
    d.KDXListViewAI->SelectNumber(MakeObjectNumber(testoHtml, 2));
    QCOMPARE(d.ElinkAI->text(), QString("zettar://other/second.kdx|2"));
    QVERIFY(d.OkEnabled());
    d.ApplyChoice(true);
    const LinkEditorResult res = d.Finish();
    QVERIFY(res.ok && res.chosenObject);
    QCOMPARE(res.chosenObject->Kind(), internetLink);
    QCOMPARE(res.chosenObject->GetName(), std::string("zettar://other/second.kdx|2"));
    QVERIFY(!res.chosenObject->Registered());
    QCOMPARE(doc.ObjectCount(internetLink), links);
    delete res.chosenObject;
  }

  // The other e-book's file list browses folders: the folders come first, Enter on one opens it, ".."
  // goes up; "Find..." shows the e-book found in its folder.
  void otherEbookListBrowsesFolders() {
    const QString top = home_.path() + "/browse", sub = top + "/inner";
    QDir().mkpath(sub);
    QFile::remove(sub + "/third.kdx");
    QVERIFY(QFile::copy(QString::fromStdString(book_), sub + "/third.kdx"));
    Window win(book_);
    AnsweringDialogs answers(win.w->Services());
    InstallLinkDialogs(win.w->Services());
    TFCollega d(win.w.get());
    d.Prepare(win.c, LinkEditorRequest{});
    d.show();
    d.ActivateTab(TFCollega::TSaltroIpertesto);
    d.SetOtherFolder(top.toStdString());
    auto rows = [&] {
      QStringList r;
      for (int i = 0; i < d.FileListAI->count(); ++i) r << d.FileListAI->item(i)->text();
      return r;
    };
    auto enter = [&](const QString& row) {
      const auto found = d.FileListAI->findItems(row, Qt::MatchExactly);
      QVERIFY(!found.isEmpty());
      d.FileListAI->setCurrentItem(found.front());
      d.FileListAI->setFocus();
      QTest::keyClick(d.FileListAI, Qt::Key_Return);
    };
    QCOMPARE(rows(), (QStringList{"..", "inner"}));
    QVERIFY(!d.OkEnabled());  // a folder is no e-book
    d.grab().save(QDir::current().filePath("vellum-link-editor-folders.png"));  // for a look, beside the test
    enter("inner");
    QCOMPARE(rows(), (QStringList{"..", "third.kdx"}));
    QVERIFY(d.SelectOtherFile("third.kdx"));
    QCOMPARE(d.EditFileAI->text(), QString("third.kdx"));
    QVERIFY(d.KDXListViewAI->topLevelItemCount() > 2);
    enter("..");
    QCOMPARE(rows(), (QStringList{"..", "inner"}));
    FindFileResult found;
    found.ok = true;
    found.file = (sub + "/third.kdx").toStdString();
    answers.findAnswers.push_back(found);
    d.findChild<QPushButton*>("BTrovaAI")->click();
    QCOMPARE(answers.findRequests.size(), size_t(1));
    QCOMPARE(int(answers.findRequests[0].mode), 0);
    QCOMPARE(d.EditFileAI->text(), QString("third.kdx"));
    d.BAnnulla->click();
    d.Finish();
  }

  // An HTML page exported from an e-book that is no longer there: "From hypertext..." says so.
  void htmlPageFromAMissingEbook() {
    const QString folder = home_.path() + "/exported";
    QDir().mkpath(folder);
    const std::string gone = (home_.path() + "/gone.kdx").toStdString();
    {
      QFile page(folder + "/page.htm");
      QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
      page.write(("<html>\r\n<!-- pagZettar=\"3;" + gone + "\" -->\r\n<body>Words</body></html>\r\n").c_str());
    }
    Window win(book_);
    TFCollega d(win.w.get());
    LinkEditorRequest request;
    request.mode = 9;
    d.Prepare(win.c, request);
    d.ActivateTab(TFCollega::TShtml);
    d.SetHtmlFolder(folder.toStdString());
    QVERIFY(d.SelectHtmlFile("page.htm"));
    QVERIFY(d.BHyp->isVisibleTo(&d));
    d.BHyp->click();
    QCOMPARE(win.prompts.Texts().size(), size_t(1));
    QVERIFY(win.prompts.Texts().front().find(gone) != std::string::npos);
    d.BAnnulla->click();
    d.Finish();
  }

  // A damaged e-book is refused with a message in the dialog; nothing can be chosen from it.
  void damagedOtherEbookShowsAMessage() {
    const QString sub = home_.path() + "/damaged";
    QDir().mkpath(sub);
    QFile f(sub + "/broken.kdx");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("NORO this is not an e-book at all");
    f.close();
    Window win(book_);
    win.prompts.SetFailureHandler(nullptr);  // the reader may report the damage in a box of its own
    TFCollega d(win.w.get());
    d.Prepare(win.c, LinkEditorRequest{});
    d.ActivateTab(TFCollega::TSaltroIpertesto);
    d.SetOtherFolder(sub.toStdString());
    QVERIFY(d.SelectOtherFile("broken.kdx"));
    QVERIFY(d.LabelAIerror->isVisibleTo(&d));
    QVERIFY(!d.OkEnabled());
    d.Finish();
    win.prompts.Clear();
  }

  // An address added on the address tab reaches the e-book only with OK; Cancel leaves the e-book and
  // its undo list as they were. A program address is kept as typed and the editor says it runs a program.
  void addressesJoinOnlyWithOk() {
    for (bool ok : {false, true}) {
      Window win(book_);
      TKDXset& doc = win.w->Document();
      const int links = LiveCount(doc, internetLink);
      const size_t steps = doc.UndoHistory().UndoSteps().size();
      TFCollega d(win.w.get());
      d.Prepare(win.c, LinkEditorRequest{});
      d.ActivateTab(TFCollega::TSinternet);
      d.AddAddress(3);
      const int row = d.ListInt->currentRow();
      QCOMPARE(d.ListInt->item(row)->text(), QString("prog:"));
      d.SetAddressText(row, "prog:tool.exe");
      QVERIFY(d.LabelProg->isVisibleTo(&d));
      QCOMPARE(d.LabelProg->text(), QString(kRunsProgramNote));
      d.AddAddress(0);
      d.SetAddressText(d.ListInt->currentRow(), "http://example.org/");
      QVERIFY(!d.LabelProg->isVisibleTo(&d));
      d.ListInt->setCurrentRow(row);
      QCOMPARE(LiveCount(doc, internetLink), links);
      if (ok) {
        d.ApplyChoice(true);
      } else {
        d.BAnnulla->click();
      }
      const LinkEditorResult res = d.Finish();
      QCOMPARE(res.ok, ok);
      QCOMPARE(LiveCount(doc, internetLink), links + (ok ? 1 : 0));
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps);
      if (ok) {
        QCOMPARE(res.chosenObject->GetName(), std::string("prog:tool.exe"));
        delete res.chosenObject;
      } else {
        QVERIFY(!res.chosenObject);
      }
    }
  }

  // An address typed into the address field is what OK answers, without pressing Add first.
  void typedAddressIsChosen() {
    Window win(book_);
    TFCollega d(win.w.get());
    d.Prepare(win.c, LinkEditorRequest{});
    d.show();
    d.ActivateTab(TFCollega::TSinternet);
    QTest::keyClicks(d.EditAddress, "https://typed.example/");
    d.grab().save(QDir::current().filePath("vellum-link-editor-address.png"));  // for a look, beside the test
    QVERIFY(d.BOk->isEnabled());
    d.BOk->click();
    const LinkEditorResult res = d.Finish();
    QVERIFY(res.ok && res.chosenObject);
    QCOMPARE(res.chosenObject->GetName(), std::string("https://typed.example/"));
    delete res.chosenObject;
  }

  // A stored file: from disk it is added to the e-book with OK, then it is the answer.
  void fileFromDiskIsStoredOnOk() {
    const QString dir = home_.path() + "/files";
    QDir().mkpath(dir);
    QFile f(dir + "/notes.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("some notes");
    f.close();
    Window win(book_);
    TKDXset& doc = win.w->Document();
    const int stored = LiveCount(doc, genLink);
    TFCollega d(win.w.get());
    LinkEditorRequest r;
    r.mode = 11;
    d.Prepare(win.c, r);
    d.PageControlZip->setCurrentWidget(d.TSdisco);
    d.SetDiskFolder(dir.toStdString());
    QVERIFY(!d.OkEnabled());
    QVERIFY(d.SelectDiskFile("notes.txt"));
    QVERIFY(d.OkEnabled());
    QCOMPARE(LiveCount(doc, genLink), stored);
    d.ApplyChoice(true);
    const LinkEditorResult res = d.Finish();
    QVERIFY(res.ok && res.chosenObject);
    QCOMPARE(res.chosenObject->Kind(), genLink);
    QCOMPARE(LiveCount(doc, genLink), stored + 1);
  }

  // New page: the empty page is added and shown; pasting (mode 10) has no empty page and makes none,
  // it copies the chosen page's text into the page being edited.
  void newAndPastedPages() {
    {
      Window win(book_);
      TKDXset& doc = win.w->Document();
      const int pages = doc.ObjectCount(testoHtml);
      TFCollega d(win.w.get());
      LinkEditorRequest r;
      r.mode = 9;
      d.Prepare(win.c, r);
      QVERIFY(d.OkEnabled());
      d.ApplyChoice(true);
      const LinkEditorResult res = d.Finish();
      QVERIFY(res.ok && res.chosenObject);
      QCOMPARE(doc.ObjectCount(testoHtml), pages + 1);
      QCOMPARE(win.w->Editor()->MainPageNumber(), res.chosenObject->Index());
    }
    {
      Window win(book_);
      TKDXset& doc = win.w->Document();
      QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
      const int pages = doc.ObjectCount(testoHtml);
      TKDXbox* box = FirstBox(*win.w);
      QVERIFY(box);
      win.w->Editor()->SetActiveControl(box);
      const int paragraphs = box->Count();
      TFCollega d(win.w.get());
      LinkEditorRequest r;
      r.mode = 10;
      d.Prepare(win.c, r);
      QVERIFY(!d.TabShown(TFCollega::TSvuota));
      const int source = win.w->Editor()->MainPageNumber() == 1 ? 2 : 1;
      d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, source));
      QVERIFY(d.OkEnabled());
      d.ApplyChoice(true);
      QVERIFY(d.Finish().ok);
      QCOMPARE(doc.ObjectCount(testoHtml), pages);
      QVERIFY(FirstBox(*win.w)->Count() > paragraphs);
      // The copy is one undo step, named in English in the undo list.
      QVERIFY(!doc.UndoHistory().UndoSteps().empty());
      QCOMPARE(doc.UndoHistory().UndoSteps().back().caption, std::string("Page copy from an existing one"));
    }
  }

  // Shift+Ctrl+N: the link editor's "New..." tabs; OK on the empty page adds a page and shows it.
  void newPageFromItsKey() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* item = w.Action(CommandId::InsertNewPage);
    QCOMPARE(item->shortcut(), QKeySequence("Shift+Ctrl+N"));
    QVERIFY(item->isEnabled());
    const int pages = w.Document().ObjectCount(testoHtml);
    AnswerModal([](TFCollega& d) {
      QCOMPARE(d.windowTitle(), QString("New..."));
      QCOMPARE(d.ActiveTab(), TFCollega::TSvuota);
      d.BOk->click();
    });
    item->trigger();
    QCOMPARE(w.Document().ObjectCount(testoHtml), pages + 1);
    QCOMPARE(w.Editor()->MainPageNumber(), pages);
    QCOMPARE(w.PageNumberBox()->Value(), pages);
  }

  // A clickable area of a picture gets its link through the area's menu ("Define link...").
  void areaGetsALinkThroughItsMenu() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXset& doc = w.Document();
    int picturesPage = -1;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (doc.GetObject(testoHtml, i)->GetName() == "Pictures and tables") picturesPage = i;
    QVERIFY(picturesPage >= 0);
    QVERIFY(w.Editor()->ShowPage(picturesPage));
    TKDXbox* box = FirstBox(w);
    auto* picture = box ? box->findChild<TMyyImage*>() : nullptr;
    QVERIFY(picture);
    if (!picture->findChild<TMyyZona*>()) picture->AddArea();
    auto* area = picture->findChild<TMyyZona*>();
    QVERIFY(area);
    auto* menu = w.findChild<QMenu*>("PopupMenuZona");
    QVERIFY(menu);
    menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(area));
    Q_EMIT menu->aboutToShow();
    QAction* define = menu->findChild<QAction*>("DefCollZone");
    QVERIFY(define && define->isEnabled());
    const int target = picturesPage == 0 ? 1 : 0;
    AnswerModal([target](TFCollega& d) {
      QCOMPARE(d.Mode(), 0);
      d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, target));
      d.BokNotChange->click();
    });
    define->trigger();
    QVERIFY(area->LinkObject());
    QCOMPARE(area->LinkObject(), doc.GetObject(testoHtml, target));
  }

  // In the real window: a word selected, Insert > Link..., page 2 chosen, OK; the word is a link, and
  // Ctrl+click on it shows page 2.
  void insertLinkFromTheMenu() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && !box->ReadOnly());
    ParaChar from, to;
    QVERIFY(SelectPlainWord(w, *box, from, to));
    QVERIFY(w.Action(CommandId::InsertLink)->isEnabled());
    const int target = w.Editor()->MainPageNumber() == 2 ? 1 : 2;
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
      QVERIFY(d);
      d->KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, target));
      d->BokNotChange->click();
      answered = true;
    });
    w.Action(CommandId::InsertLink)->trigger();
    QVERIFY(answered);
    box = FirstBox(w);
    QVERIFY(box);
    QVERIFY(box->Paragraph(from.paragraph)->Records()[from.character + 1].link >= 0);
    QVERIFY(w.Editor()->MainPageNumber() != target);
    const TKDXtextPos pos = box->MeasurePos(ParaChar{from.paragraph, from.character + 1});
    // With the word no longer selected, Ctrl+click on it follows the link.
    box->ClearSelection();
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, QPoint(pos.x + 2, pos.y + 2));
    QTRY_COMPARE(w.Editor()->MainPageNumber(), target);
  }

  // Insert > Link...: a title typed key by key into "Title:" of the shown dialog stays whole in the field
  // (the preview of the page it finds does not take the keys), and the page is selected.
  void titleTypedInTheShownDialog() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    ParaChar from, to;
    QVERIFY(SelectPlainWord(w, *box, from, to));
    TKDXset& doc = w.Document();
    const int target = w.Editor()->MainPageNumber() == 2 ? 1 : 2;
    const QString title = QString::fromLatin1(doc.GetObject(testoHtml, target)->GetName().c_str());
    QVERIFY(title.size() > 3);
    QString typed, selected;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
      QVERIFY(d);
      // The dialog counts as active through its parent before the window system has activated it; a
      // user types once it is the active window.
      QTRY_COMPARE(QApplication::activeWindow(), d);
      QTest::mouseClick(d->Edit1, Qt::LeftButton);
      QCOMPARE(QApplication::focusWidget(), d->Edit1);
      for (const QChar ch : title) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : d, ch.toLatin1());
        QCoreApplication::processEvents();
      }
      typed = d->Edit1->text();
      if (TKDXoggetto* o = d->KDXListViewPag->SelectedObject()) selected = QString::fromLatin1(o->GetName().c_str());
      d->BAnnulla->click();
    });
    w.Action(CommandId::InsertLink)->trigger();
    QCOMPARE(typed, title);
    QVERIFY(selected.startsWith(title, Qt::CaseInsensitive));
  }

  // A web address made with Insert > Link... on a word: Ctrl+click while editing opens the album on its
  // external links, where the address is listed, and hands nothing to the browser; the caret is back in
  // the word afterwards. In preview a click hands the address to the browser and shows no album.
  void webAddressWhileEditingOpensTheLinkAlbum() {
    Window win(book_);
    InstallAlbumDialogs(win.w->Services());
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::string address = "http://example.org/vellum-album";
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && !box->ReadOnly());
    ParaChar from, to;
    QVERIFY(SelectPlainWord(w, *box, from, to));
    AnswerModal([&](TFCollega& d) {
      d.ActivateTab(TFCollega::TSinternet);
      d.AddAddress(0);
      d.SetAddressText(d.ListInt->currentRow(), address);
      d.BOk->click();
    });
    w.Action(CommandId::InsertLink)->trigger();
    box = FirstBox(w);
    QVERIFY(box);
    QVERIFY(box->Paragraph(from.paragraph)->Records()[from.character + 1].link >= 0);

    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& url) { opened.push_back(url); });
    int albums = 0;
    int tab = -1;
    QStringList listed;
    SetModalAnswerer([&](QDialog& d) {
      auto* album = dynamic_cast<TFalbum*>(&d);
      QVERIFY(album);
      ++albums;
      tab = album->CurrentTab();
      for (int i = 0; i < album->List().topLevelItemCount(); ++i) listed << album->List().topLevelItem(i)->text(0);
    });
    const ParaChar inWord{from.paragraph, from.character + 1};
    const TKDXtextPos pos = box->MeasurePos(inWord);
    box->ClearSelection();
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, QPoint(pos.x + 2, pos.y + 2));
    QTRY_COMPARE(albums, 1);
    QCOMPARE(tab, int(TFalbum::ExternalLinks));
    QVERIFY2(listed.contains(QString::fromStdString(address)), qPrintable(listed.join(", ")));
    QVERIFY(opened.empty());
    QCOMPARE(w.Editor()->ActiveControl(), static_cast<QWidget*>(FirstBox(w)));
    int32_t paragraph = -1, character = -1;
    FirstBox(w)->Caret()->GetParaChar(paragraph, character);
    QCOMPARE(paragraph, inWord.paragraph);

    // In preview the browser gets the address.
    w.Action(CommandId::EditButton)->trigger();
    box = FirstBox(w);
    QVERIFY(box && box->ReadOnly());
    const TKDXtextPos shown = box->MeasurePos(inWord);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(shown.x + 2, shown.y + 2));
    QTRY_COMPARE(opened.size(), size_t(1));
    QCOMPARE(opened.front().toString().toStdString(), address);
    QCOMPARE(albums, 1);
    SetModalAnswerer({});
    SetDesktopOpener({});
  }
};

QTEST_MAIN(TstLinkEditor)
#include "tst_linkeditor.moc"
