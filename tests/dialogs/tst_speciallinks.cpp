// Special links: the window description panel's record, the record each tab writes, "main" closing
// the main window, the window names made safe, the name prompt and the link editor ending the dialog on
// Cancel, editing an automatic-import link; and in the real window the special link (F5), the
// autoreferenced link (Shift+F6), removing a link with the link button and inserting anchors (Shift+F5).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cctype>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/links/TDatiFinPanel.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/links/TFLinkSpec.h"
#include "document/NewObject.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"

using namespace vellum;

namespace {

// A word of at least five letters without a link.
bool SelectPlainWord(TKDXbox& box, std::string* word = nullptr) {
  for (int32_t p = 0; p < box.Count(); ++p) {
    const auto& records = box.Paragraph(p)->Records();
    const std::string& text = box.Paragraph(p)->Text();
    int32_t start = -1;
    for (size_t c = 0; c + 1 < records.size() && c < text.size(); ++c) {
      const bool letter = std::isalpha(static_cast<unsigned char>(text[c])) && records[c].link < 0;
      if (letter && start < 0) start = static_cast<int32_t>(c);
      if (!letter && start >= 0) {
        if (static_cast<int32_t>(c) - start >= 5) {
          box.setFocus();
          box.SelectRange({p, start}, {p, static_cast<int32_t>(c)});
          if (word) *word = text.substr(static_cast<size_t>(start), c - static_cast<size_t>(start));
          return true;
        }
        start = -1;
      }
    }
  }
  return false;
}

// A click by hand on the middle of the control; with the right button, the named item of the pop-up
// menu it opens is clicked once the menu shows. False when the menu did not offer it.
bool ClickByHand(QWidget& window, QWidget* control, Qt::MouseButton button = Qt::LeftButton, const char* item = nullptr) {
  bool chosen = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&chosen, item] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* action = menu && !chosen ? menu->findChild<QAction*>(item) : nullptr;
    if (!action || !action->isVisible() || !action->isEnabled() || !menu->actions().contains(action)) return;
    chosen = true;
    const QPoint at = menu->actionGeometry(action).center();
    QTimer::singleShot(0, menu, [menu, at] {
      hand::MoveTo(menu, at);
      hand::Press(menu, at);
      hand::Release(menu, at);
    });
  });
  if (item) watch.start();
  const QPoint on = hand::InWindow(control, control->rect().center());
  if (hand::UnderPointer(&window, on) != control) return false;
  hand::MoveTo(&window, on);
  hand::Press(&window, on, button);
  hand::Release(&window, on, button);
  QCoreApplication::processEvents();
  if (!item) return true;
  if (!QTest::qWaitFor([&chosen] { return chosen; })) return false;
  QTest::qWait(50);  // the item's command, and the dialog it opens, have run
  return true;
}

// Answers the next modal dialog with f.
template <typename D, typename F>
void AnswerModal(F f) {
  QTimer::singleShot(0, [f] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    QVERIFY(d);
    f(*d);
  });
}

}  // namespace

class TstSpecialLinks : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  struct Window {
    ScriptedPrompts prompts;
    std::unique_ptr<TMainForm> w;
    explicit Window(const std::string& book) : w(std::make_unique<TMainForm>(ParseCommandLine({book}))) {
      InstallLinkDialogs(w->Services());
      InstallSpecialLinkDialog(w->Services());
      w->show();
    }
    ~Window() { w->State().modified = false; }
    // A selected word in the page's text, being edited.
    TKDXbox* SelectWord(std::string* word = nullptr) {
      if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
      TKDXbox* box = FirstBox(*w);
      if (!box || !SelectPlainWord(*box, word)) return nullptr;
      w->Editor()->SetActiveControl(box);
      w->RefreshCommandState();
      return box;
    }
    // Insert > Special link... on the normal tab, its target the page the link editor answers with; the
    // link the box's selection then has, or nullptr.
    TKDXoggetto* InsertPageJump(AnsweringDialogs& answers, TKDXbox& box, TKDXoggetto* page) {
      LinkEditorResult chosen;
      chosen.ok = true;
      chosen.chosenObject = page;
      answers.linkAnswers.push_back(chosen);
      AnswerModal<TFLinkSpec>([](TFLinkSpec& d) {
        d.ActivateTab(TFLinkSpec::TSnormal);
        d.BOk->click();
      });
      w->Action(CommandId::InsertSpecialLink)->trigger();
      return box.TextAttributes().GetLink();
    }
  };

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // A new description with nothing changed; a stored one without a size keeps the size edits as they were.
  void windowDescriptionPanel() {
    TDatiFinPanel panel;
    TMemoryStream s;
    QCOMPARE(panel.SaveToStream(s), WindowDescription::RecordSize);
    WindowDescription d;
    QVERIFY(d.ReadFrom(s));
    QCOMPARE(d.left, int16_t(-20000));
    QCOMPARE(d.top, int16_t(0));
    QCOMPARE(d.width, int16_t(400));
    QCOMPARE(d.height, int16_t(300));
    QCOMPARE(d.screenX, int16_t(-20000));
    QCOMPARE(d.screenY, int16_t(0));
    QVERIFY(!d.dependent && !d.fullScreen && !d.locationBar && !d.menuBar && !d.resizable && !d.scrollBars && !d.statusBar &&
            !d.toolBar);
    WindowDescription stored = TDatiFinPanel::Defaults();
    stored.width = WindowDescription::NotGiven;
    stored.left = 10;
    stored.top = 20;
    stored.menuBar = true;
    stored.WriteTo(s);
    panel.Ewidth->SetValue(123);
    panel.LoadFromStream(&s);
    QVERIFY(!panel.CBwh->isChecked());
    QCOMPARE(panel.Ewidth->Value(), 123);
    QVERIFY(panel.CBlt->isChecked());
    QCOMPARE(panel.Etop->Value(), 20);
    QVERIFY(panel.CBmenub->isChecked());
    panel.SetNome("my window<1>");
    QCOMPARE(panel.Nome(), std::string("my_window_1_"));
  }

  void tabsWriteTheirRecord_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("targetWindow");
    QTest::addColumn<int>("anchor");
    using T = TFLinkSpec;
    QTest::newRow("anchor") << int(T::TSancora) << 0 << 1 << 6 << -1;
    QTest::newRow("normal, current window") << int(T::TSnormal) << 0 << 1 << 5 << -1;
    QTest::newRow("normal, replaces caller") << int(T::TSnormal) << 1 << 1 << 0 << -1;
    QTest::newRow("normal, new browser window") << int(T::TSnormal) << 2 << 1 << 3 << -1;
    QTest::newRow("independent window") << int(T::TSfinestra) << 0 << 1 << 2 << -1;
    QTest::newRow("popup") << int(T::TSfinestra) << 1 << 1 << 4 << -1;
    QTest::newRow("frame") << int(T::TScornice) << 0 << 1 << 1 << -1;
    QTest::newRow("close a window") << int(T::TSchiudiFinestra) << 0 << 2 << 0 << -1;
    QTest::newRow("close the main window") << int(T::TSchiudiFinestra) << 1 << 2 << 0 << -2;
    QTest::newRow("keyword search") << int(T::TSvarie) << 0 << 3 << 0 << -1;
    QTest::newRow("page <<") << int(T::TSvarie) << 1 << 4 << 0 << -1;
    QTest::newRow("page >>") << int(T::TSvarie) << 2 << 5 << 0 << -1;
    QTest::newRow("auto import") << int(T::TSht) << 0 << 6 << 0 << -1;
    QTest::newRow("cart") << int(T::TSCarrello) << 0 << 7 << 0 << -1;
  }
  void tabsWriteTheirRecord() {
    QFETCH(int, tab);
    QFETCH(int, choice);
    QFETCH(int, subType);
    QFETCH(int, targetWindow);
    QFETCH(int, anchor);
    SpecialLinkRecord r;
    TFLinkSpec::TabRecord(static_cast<TFLinkSpec::Tab>(tab), choice, r);
    QCOMPARE(int(r.subType), subType);
    QCOMPARE(int(r.targetWindow), targetWindow);
    QCOMPARE(r.anchor, anchor);
  }

  // F5 on a selected word, "Close window" with "main": the word links to a new special link that closes
  // the main window too, named by a safe identifier of at most 19 characters.
  void closeWindowLinkFromTheMenu() {
    Window win(book_);
    TKDXbox* box = win.SelectWord();
    QVERIFY(box);
    QVERIFY(win.w->Action(CommandId::InsertSpecialLink)->isEnabled());
    win.prompts.QueueAnswer(PromptAnswer::Yes);  // the name is not an identifier: kept anyway
    AnswerModal<TFLinkSpec>([](TFLinkSpec& d) {
      d.ActivateTab(TFLinkSpec::TSchiudiFinestra);
      d.Echiudif->setEditText("a window with a very long name");
      d.CBchiudi->setChecked(true);
      d.BOk->click();
    });
    win.w->Action(CommandId::InsertSpecialLink)->trigger();
    TKDXoggetto* link = box->TextAttributes().GetLink();
    QVERIFY(link);
    QCOMPARE(link->Kind(), speclink);
    const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    QCOMPARE(int(r.subType), int(SpecialLinkRecord::CloseWindow));
    QCOMPARE(r.anchor, SpecialLinkRecord::CloseMainWindow);
    QCOMPARE(r.windowName, std::string("a_window_with_a_ver"));
    QCOMPARE(win.prompts.Texts().size(), size_t(1));
    win.prompts.Clear();
  }

  // A new jump asks the link editor for its target: its Cancel cancels the special link, and the
  // window-name prompt's Cancel does too. Nothing is linked either way.
  void cancelsLeaveTheTextAlone() {
    for (bool atNamePrompt : {false, true}) {
      Window win(book_);
      AnsweringDialogs answers(win.w->Services());
      InstallSpecialLinkDialog(win.w->Services());
      TKDXbox* box = win.SelectWord();
      QVERIFY(box);
      bool ended = false;
      if (atNamePrompt) {
        win.prompts.QueueInput(false, "");
      } else {
        answers.linkAnswers.push_back(LinkEditorResult{});
      }
      AnswerModal<TFLinkSpec>([&, atNamePrompt](TFLinkSpec& d) {
        if (atNamePrompt) {
          d.ActivateTab(TFLinkSpec::TSfinestra);  // an independent window needs a name
        } else {
          d.ActivateTab(TFLinkSpec::TSnormal);
        }
        d.BOk->click();
        ended = d.result() == 2;
      });
      win.w->Action(CommandId::InsertSpecialLink)->trigger();
      QVERIFY(ended);
      QVERIFY(!box->TextAttributes().GetLink());
      QCOMPARE(answers.linkRequests.size(), atNamePrompt ? size_t(0) : size_t(1));
      if (atNamePrompt) {
        QCOMPARE(win.prompts.Records().size(), size_t(1));
        QCOMPARE(win.prompts.Records()[0].what, ScriptedPrompts::Record::Input);
        QCOMPARE(win.prompts.Records()[0].box.text, std::string("Insert a name for the window"));
      }
      if (!atNamePrompt) QCOMPARE(int(answers.linkRequests[0].mode), 1);
      win.prompts.Clear();
    }
  }

  // A jump to a page: the link editor's page becomes the special link's target.
  void jumpTakesTheLinkEditorsPage() {
    Window win(book_);
    AnsweringDialogs answers(win.w->Services());
    InstallSpecialLinkDialog(win.w->Services());
    TKDXbox* box = win.SelectWord();
    QVERIFY(box);
    TKDXoggetto* page = win.w->Document().GetObject(testoHtml, 2);
    TKDXoggetto* link = win.InsertPageJump(answers, *box, page);
    QVERIFY(link && link->Kind() == speclink);
    const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    QCOMPARE(int(r.targetWindow), int(SpecialLinkRecord::CurrentWindow));
    QCOMPARE(r.target, page->Number());
  }

  // Link properties on a special link: a target chosen with "Link target page..." is written only by OK
  // (which marks the e-book modified); Cancel leaves the link as it was.
  void propertiesCancelKeepsTheTarget() {
    Window win(book_);
    AnsweringDialogs answers(win.w->Services());
    InstallSpecialLinkDialog(win.w->Services());
    TKDXbox* box = win.SelectWord();
    QVERIFY(box);
    TKDXset& doc = win.w->Document();
    TKDXoggetto* link = win.InsertPageJump(answers, *box, doc.GetObject(testoHtml, 1));
    QVERIFY(link && link->Kind() == speclink);
    const SpecialLinkRecord made = SpecialLinkRecord::ReadFrom(link->Record());
    for (bool ok : {false, true}) {
      win.w->State().modified = false;
      win.w->Editor()->SetActiveControl(box);
      win.w->RefreshCommandState();
      QVERIFY(win.w->Action(CommandId::LinkProperties)->isEnabled());
      LinkEditorResult other;
      other.ok = true;
      other.chosenObject = doc.GetObject(testoHtml, 2);
      other.anchor = 4;
      answers.linkAnswers.push_back(other);
      AnswerModal<TFLinkSpec>([ok](TFLinkSpec& d) {
        d.BscegliPag->click();
        (ok ? d.BOk : d.BAnnulla)->click();
      });
      win.w->Action(CommandId::LinkProperties)->trigger();
      const SpecialLinkRecord now = SpecialLinkRecord::ReadFrom(link->Record());
      QCOMPARE(now.target, ok ? doc.GetObject(testoHtml, 2)->Number() : made.target);
      QCOMPARE(now.anchor, ok ? 4 : made.anchor);
      if (ok) QVERIFY(win.w->State().modified);
    }
  }

  // Editing an automatic-import link shows its path; OK writes the edited path back, no terminator.
  void autoImportLinkIsEdited() {
    Window win(book_);
    TKDXset& doc = win.w->Document();
    std::unique_ptr<TKDXoggetto> link(NewDocumentObject(&doc, speclink));
    SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    r.subType = SpecialLinkRecord::AutoImport;
    r.WriteTo(link->Record());
    link->SetFirstStreamText("c:/old/path");
    CommandContext c = win.w->Context();
    TFLinkSpec d(win.w.get());
    SpecialLinkRequest request;
    request.mode = 2;
    request.editedLink = link.get();
    d.Prepare(c, request);
    QVERIFY(d.TabShown(TFLinkSpec::TSht));
    QCOMPARE(d.ActiveTab(), TFLinkSpec::TSht);
    QCOMPARE(d.EditHt->text(), QString("c:/old/path"));
    d.EditHt->setText("/new/path");
    d.OkClick();
    QCOMPARE(d.result(), 1);
    TMemoryStream* s = link->FirstMemoryStream();
    QVERIFY(s);
    QCOMPARE(s->Size(), int64_t(9));
    QCOMPARE(int(SpecialLinkRecord::ReadFrom(link->Record()).subType), int(SpecialLinkRecord::AutoImport));
  }

  // A selection that already is a link (Shift+F6 makes one to the address the text spells, the quick
  // special link one to the cover): the link button takes the link away, says so, and one undo step
  // brings it back; the link menu items and their keys open the link's own editor on it instead (the
  // special-links dialog on a special link, the link editor on any other) and, cancelled, leave it;
  // Shift+F5 puts an anchor before the selected text, which keeps its link.
  void linkCommandsOnALinkedSelection_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("special");
    QTest::addColumn<QString>("opens");  // "removed", "link editor", "special links", "anchor"
    QTest::newRow("the link button, a link") << "link button" << false << "removed";
    QTest::newRow("the link button, a special link") << "link button" << true << "removed";
    QTest::newRow("Insert > Link... (Ctrl+F5), a link") << "Ctrl+F5" << false << "link editor";
    QTest::newRow("Insert > Link... (Ctrl+F5), a special link") << "Ctrl+F5" << true << "special links";
    QTest::newRow("Insert > Special link... (F5), a link") << "F5" << false << "link editor";
    QTest::newRow("Insert > Special link... (F5), a special link") << "F5" << true << "special links";
    QTest::newRow("Insert > Special link..., a special link") << "Special link menu" << true << "special links";
    QTest::newRow("Insert > Anchor (Shift+F5), a special link") << "Shift+F5" << true << "anchor";
    // A clickable area of a picture holding the link: its pop-up's "Define link...".
    QTest::newRow("area pop-up Define link..., a link") << "area menu" << false << "link editor";
    QTest::newRow("area pop-up Define link..., a special link") << "area menu" << true << "special links";
  }
  void linkCommandsOnALinkedSelection() {
    QFETCH(QString, route);
    QFETCH(bool, special);
    QFETCH(QString, opens);
    Window win(book_);
    AnsweringDialogs answers(win.w->Services());
    InstallSpecialLinkDialog(win.w->Services());
    std::string word;
    TKDXbox* box = win.SelectWord(&word);
    QVERIFY(box);
    const ParaChar from = box->GetSelStart(), to = box->GetSelEnd();
    TMyyZona* area = nullptr;
    TKDXoggetto* link = nullptr;
    if (route == "area menu") {
      // The page's picture clicked and given a clickable area; the area linked to the cover by a quick
      // special link, or to another page.
      TKDXset& doc = win.w->Document();
      for (int32_t i = 0; !area && i < doc.ObjectCount(testoHtml); ++i) {
        const TKDXoggetto* page = doc.GetObject(testoHtml, i);
        if (!page || page->GetName() != "Pictures and tables") continue;
        win.w->Editor()->SetMainPageNumber(page->Index());
        QCoreApplication::processEvents();
        box = FirstBox(*win.w);
        const QList<TMyyImage*> pictures = box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>();
        QVERIFY(!pictures.isEmpty());
        QVERIFY(ClickByHand(*win.w, pictures.front()));
        QVERIFY(ChooseMenuItem(*win.w, CommandId::AddClickArea));
        QVERIFY(!pictures.front()->Areas().empty());
        area = pictures.front()->Areas().front();
      }
      QVERIFY(area);
      win.w->Editor()->SetActiveControl(area);
      if (special) win.w->Action(CommandId::QuickLinkCover)->trigger();
      else area->SetLinkObject(win.w->Document().GetObject(testoHtml, 2));
      link = area->LinkObject();
    } else {
      if (special) win.w->Action(CommandId::QuickLinkCover)->trigger();
      else win.w->Action(CommandId::AutoreferencedLink)->trigger();
      box->SelectRange(from, to);
      link = box->TextAttributes().GetLink();
    }
    QVERIFY(link);
    QCOMPARE(link->Kind(), special ? speclink : area ? testoHtml : internetLink);
    auto bytes = [](const TKDXoggetto& o) {
      std::string out(size_t(TKDXrecord::Size()), '\0');
      o.Record().CopyTo(reinterpret_cast<uint8_t*>(out.data()), TKDXrecord::Size());
      return out;
    };
    const std::string record = bytes(*link);
    if (!area) win.w->Editor()->SetActiveControl(box);
    win.w->RefreshCommandState();
    const size_t steps = win.w->Document().UndoHistory().UndoSteps().size();
    win.w->statusBar()->clearMessage();

    // The special-links dialog is answered once it shows (a menu closes first).
    QString title;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&title] {
      auto* d = qobject_cast<TFLinkSpec*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible() || !title.isEmpty()) return;
      title = d->windowTitle();
      d->BAnnulla->click();
    });
    watch.start();
    if (opens == "link editor") {
      answers.linkAnswers.push_back(LinkEditorResult{});  // cancelled
    }
    if (route == "link button") win.w->Action(CommandId::LinkButton)->trigger();
    else if (route == "Ctrl+F5") QTest::keyClick(box, Qt::Key_F5, Qt::ControlModifier);
    else if (route == "F5") QTest::keyClick(box, Qt::Key_F5);
    else if (route == "Shift+F5") QTest::keyClick(box, Qt::Key_F5, Qt::ShiftModifier);
    else if (route == "area menu") QVERIFY(ClickByHand(*win.w, area, Qt::RightButton, "DefCollZone"));
    else QVERIFY(ChooseMenuItem(*win.w, CommandId::InsertSpecialLink));
    QCoreApplication::processEvents();
    watch.stop();
    if (area) {
      // The area keeps its link as it was, and nothing is recorded.
      QCOMPARE(title, opens == "special links" ? QString("Special links: properties") : QString());
      QCOMPARE(answers.linkRequests.size(), opens == "link editor" ? size_t(1) : size_t(0));
      if (opens == "link editor") QCOMPARE(answers.linkRequests.front().editedObject, link);
      QCOMPARE(win.w->Document().UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(area->LinkObject(), link);
      QVERIFY(bytes(*link) == record);
      return;
    }

    if (opens == "removed") {
      QVERIFY(!box->TextAttributes().GetLink());
      QVERIFY(win.w->statusBar()->currentMessage().startsWith("Link removed"));
      win.w->RefreshCommandState();
      win.w->Action(CommandId::EditUndo)->trigger();
      box->SelectRange(from, to);
      QCOMPARE(box->TextAttributes().GetLink(), link);
      return;
    }
    QCOMPARE(title, opens == "special links" ? QString("Special links: properties") : QString());
    if (opens == "link editor") {
      QCOMPARE(answers.linkRequests.size(), size_t(1));
      QCOMPARE(answers.linkRequests.front().editedObject, link);
    }
    if (opens == "anchor") {
      QCOMPARE(win.w->Document().UndoHistory().UndoSteps().size(), steps + 1);
      QVERIFY(win.w->State().lastAnchorNumber >= 0);
      // The anchor stands before the word, which follows it whole.
      const ParaChar after{from.paragraph, from.character + 1};
      QCOMPARE(box->Paragraph(from.paragraph)->Text().substr(size_t(after.character), word.size()), word);
      box->SelectRange(after, ParaChar{to.paragraph, to.character + 1});
    } else {
      QCOMPARE(win.w->Document().UndoHistory().UndoSteps().size(), steps);
      box->SelectRange(from, to);
    }
    QVERIFY(win.w->statusBar()->currentMessage().isEmpty());
    QCOMPARE(box->TextAttributes().GetLink(), link);
    QVERIFY(bytes(*link) == record);
  }

  // Insert > Quick special link to: the cover item and the pages listed after it are offered alike;
  // without a selection each says what to select, with one the selection becomes a special link.
  void quickSpecialLinkNeedsASelection() {
    Window win(book_);
    TKDXbox* box = win.SelectWord();
    QVERIFY(box);
    QMenu* menu = win.w->Menu(MenuId::QuickSpecialLink);
    QAction* cover = nullptr;
    QAction* page = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->text() == "Cover") cover = a;
      if (!page && a->property("quickPage").isValid() && a->property("quickPage").toInt() > 0) page = a;
    }
    QVERIFY(cover && page);
    for (QAction* a : menu->actions())  // the cover is listed once
      QVERIFY(!a->property("quickPage").isValid() || a->property("quickPage").toInt() != win.w->Document().CoverPageNumber());
    box->ClearSelection();
    win.w->RefreshCommandState();
    QVERIFY(cover->isEnabled() && page->isEnabled());
    for (QAction* item : {cover, page}) {
      item->trigger();
      QCOMPARE(win.prompts.Texts(), std::vector<std::string>{"Select a text block or image first!"});
      win.prompts.Clear();
    }
    QVERIFY(SelectPlainWord(*box));
    win.w->Editor()->SetActiveControl(box);
    page->trigger();
    TKDXoggetto* link = box->TextAttributes().GetLink();
    QVERIFY(link && link->Kind() == speclink);
  }

  // A page renamed after it was listed is offered by its new name in each menu listing pages, wherever it
  // opens: the quick special links (also moved into the text's pop-up menu) and Go to page.
  void listedPagesShowTheirNewNames_data() {
    QTest::addColumn<int>("menu");
    QTest::newRow("quick special link to") << int(MenuId::QuickSpecialLink);
    QTest::newRow("go to page") << int(MenuId::GoToPage);
  }
  void listedPagesShowTheirNewNames() {
    QFETCH(int, menu);
    Window win(book_);
    QVERIFY(win.SelectWord());
    QMenu* m = win.w->Menu(static_cast<MenuId>(menu));
    QAction* item = nullptr;
    for (QAction* a : m->actions())
      if (!item && a->property("quickPage").isValid() && a->property("quickPage").toInt() > 0) item = a;
    QVERIFY(item);
    const int page = item->property("quickPage").toInt();
    win.w->Document().GetObject(testoHtml, page)->SetName("Renamed & kept");
    m->popup(win.w->mapToGlobal(QPoint(40, 40)));
    QTRY_VERIFY(m->isVisible());
    const QString text = item->text();
    m->close();
    QCOMPARE(text, QString("Renamed && kept (@%1)").arg(page));
  }

  // Shift+F5, then a new special link on a selected word (the menu item or F5): the dialog's anchor is
  // the anchor just inserted and OK is at hand; the link editor opened on the page shows that anchor with
  // its OK enabled, under "Choose the destination anchor:". The word then jumps to the anchor, also after
  // the e-book is saved and read again.
  void linkToTheAnchorJustInserted_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Insert > Special link...") << false;
    QTest::newRow("F5") << true;
  }
  void linkToTheAnchorJustInserted() {
    QFETCH(bool, byKey);
    const std::string book = home_.filePath(byKey ? "anchor-key.kdx" : "anchor-menu.kdx").toStdString();
    QFile::remove(QString::fromStdString(book));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(book)));
    int32_t anchor = -1;
    std::string word;
    {
      Window win(book);
      TKDXbox* box = win.SelectWord();
      QVERIFY(box);
      box->ClearSelection();
      win.w->RefreshCommandState();
      win.w->Action(CommandId::InsertAnchor)->trigger();
      win.w->Action(CommandId::InsertAnchor)->trigger();  // the page's second anchor is the one meant
      anchor = win.w->State().lastAnchorNumber;
      QVERIFY(anchor >= 1);
      QVERIFY(SelectPlainWord(*box, &word));
      win.w->Editor()->SetActiveControl(box);
      win.w->RefreshCommandState();
      int shownInDialog = -2, shownInEditor = -2;
      bool dialogOk = false, editorOk = false;
      QString asked;  // the heading the link editor shows beside its anchor field
      AnswerModal<TFLinkSpec>([&](TFLinkSpec& d) {
        shownInDialog = d.Eancora->Value();
        dialogOk = d.ActiveTab() == TFLinkSpec::TSancora && d.BOk->isEnabled();
        AnswerModal<TFCollega>([&](TFCollega& e) {
          shownInEditor = e.EditAncor->Value();
          editorOk = e.BOk->isEnabled();
          asked = e.LabelChooseAnchor->isVisible() ? e.LabelChooseAnchor->text() : QString();
          (editorOk ? e.BOk : e.BAnnulla)->click();
        });
        d.BOk->click();
      });
      if (byKey) {
        QTest::keyClick(box, Qt::Key_F5);
      } else {
        win.w->Action(CommandId::InsertSpecialLink)->trigger();
      }
      QCOMPARE(shownInDialog, anchor);
      QVERIFY(dialogOk);
      QCOMPARE(shownInEditor, anchor);
      QVERIFY(editorOk);
      QCOMPARE(asked, QString("Choose the destination anchor:"));
      TKDXoggetto* link = box->TextAttributes().GetLink();
      QVERIFY(link && link->Kind() == speclink);
      win.w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(!win.w->State().modified);
    }
    TKDXset again;
    again.SetKDXFileName(book);
    int found = 0;
    for (int i = 0; i < again.ObjectCount(speclink); ++i) {
      const TKDXoggetto* o = again.GetObject(speclink, i);
      if (!o || o->IsDeleted()) continue;
      const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
      if (r.targetWindow != SpecialLinkRecord::AnchorInPage) continue;
      QCOMPARE(int(r.subType), int(SpecialLinkRecord::Jump));
      QCOMPARE(r.anchor, anchor);
      QCOMPARE(r.target, -1);
      ++found;
    }
    QCOMPARE(found, 1);
  }

  // Shift+F5 inserts anchors numbered one above the page's highest; the last one is remembered.
  void anchorsAreNumbered() {
    Window win(book_);
    TKDXbox* box = win.SelectWord();
    QVERIFY(box);
    box->ClearSelection();
    win.w->RefreshCommandState();
    QVERIFY(win.w->Action(CommandId::InsertAnchor)->isEnabled());
    const int first = win.w->State().lastAnchorNumber;
    QCOMPARE(first, -1);
    win.w->Action(CommandId::InsertAnchor)->trigger();
    const int a = win.w->State().lastAnchorNumber;
    QVERIFY(a >= 0);
    win.w->Editor()->SetActiveControl(box);
    win.w->Action(CommandId::InsertAnchor)->trigger();
    QCOMPARE(win.w->State().lastAnchorNumber, a + 1);
  }
};

QTEST_MAIN(TstSpecialLinks)
#include "tst_speciallinks.moc"
