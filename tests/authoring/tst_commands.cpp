// The main window's commands through its menus and tool bars: every command stands in its place with
// its caption and key, a command runs only by a registered handler and stands disabled without one,
// the registered rules drive enabled and checked states, and the editor's events reach their areas.
#include <QAction>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <set>
#include <memory>

#include "authoring/CommandPopups.h"
#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "dialogs/pages/TFslides.h"
#include "common/OptionStore.h"
#include "document/TKDXset.h"
#include "document/storage/DocumentHeader.h"
#include "platform/UserPrompts.h"
#include "authoring/TFabout.h"
#include "platform/ModalDialogs.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/print/PageSetup.h"
#include "views/frames/FramePageView.h"
#include "views/objects/TMyyImage.h"
#include "textbox/TKDXbox.h"
#include <QClipboard>
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "support/WindowCrawl.h"

using namespace vellum;

namespace {

// The menu of the menu bar with that caption, or a submenu of it ("H&ypertext/&Go to page").
QMenu* MenuByPath(const TMainForm& w, const QString& path) {
  const QStringList parts = path.split('/');
  QList<QAction*> items = w.menuBar()->actions();
  QMenu* menu = nullptr;
  for (const QString& part : parts) {
    menu = nullptr;
    for (QAction* a : items)
      if (a->text() == part && a->menu()) menu = a->menu();
    if (!menu) return nullptr;
    items = menu->actions();
  }
  return menu;
}

QAction* ItemOf(const QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// Counts which of the printing dialogs was asked, and cancels it.
struct CountingPrintDialogs : PrintDialogs {
  int pageSetups = 0, printerSetups = 0;
  CountingPrintDialogs() { SetPrintDialogs(this); }
  ~CountingPrintDialogs() override { SetPrintDialogs(nullptr); }
  bool PageSetup(QPrinter&, QMarginsF&, QWidget*) override { return ++pageSetups, false; }
  bool PrinterSetup(QPrinter&, QWidget*) override { return ++printerSetups, false; }
};

bool Counts(const CommandStateInput&) { return true; }
bool Never(const CommandStateInput&) { return false; }
bool EditMode(const CommandStateInput& in) { return in.editMode; }

}  // namespace

class TstCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;
  std::unique_ptr<TMainForm> shown_;  // one window in edit mode on the sample for the table of items

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "commands.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() { WriteOption("LastFile", ""); }
  void cleanupTestCase() { shown_.reset(); }

  // A registry of its own: what its rules say, a handler for each command at most once.
  void registryRules() {
    CommandRegistry r;
    int runs = 0;
    r.Register(CommandId::Keywords, [&](CommandContext&) { ++runs; }, EditMode);
    r.Register(CommandId::Skin, [&](CommandContext&) {}, nullptr, Never);
    r.Register(CommandId::EditRedo, [&](CommandContext&) {});
    QVERIFY_THROWS_EXCEPTION(std::logic_error, r.Register(CommandId::Keywords, [](CommandContext&) {}));
    CommandStateInput in;
    in.editMode = true;
    QVERIFY(StateOf(r, CommandId::Keywords, in).enabled);
    in.editMode = false;
    // Shown only in edit mode, and the rule says no.
    QVERIFY(!StateOf(r, CommandId::Keywords, in).enabled);
    QVERIFY(!StateOf(r, CommandId::Keywords, in).visible);
    // Checked by its rule, not by the check it starts with.
    QVERIFY(!StateOf(r, CommandId::Skin, in).checked);
    QVERIFY(StateOf(CommandId::Skin, in).checked);
    // A handler does not show an item kept hidden.
    QVERIFY(!StateOf(r, CommandId::EditRedo, in).enabled);
    // Without a handler: disabled, whatever the state.
    in.editMode = true;
    QVERIFY(StateOf(r, CommandId::Album, in).visible);
    QVERIFY(!StateOf(r, CommandId::Album, in).enabled);
    r.Register(CommandId::Album, [](CommandContext&) {}, Counts);
    QVERIFY(StateOf(r, CommandId::Album, in).enabled);
  }

  // Every command of a menu or a tool bar is one action there, with its caption and key; without a
  // handler it stands disabled.
  void everyCommandInItsPlace() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(w.State().editMode);
    std::map<CommandId, std::vector<ToolbarId>> bars;
    for (int b = 0; b < int(ToolbarId::None); ++b) {
      w.Toolbar(ToolbarId(b))->setVisible(true);  // a bar hidden at start gets its buttons when it shows
      for (CommandId id : ToolbarLayout(ToolbarId(b)))
        if (id != kToolbarSeparator) bars[id].push_back(ToolbarId(b));
    }
    int placed = 0;
    for (const CommandInfo& info : CommandTable()) {
      if (info.id == CommandId::UndoDrop) continue;  // the arrow is a button of its own
      QAction* a = w.Action(info.id);
      if (info.menu == MenuId::None && !bars.count(info.id)) {
        QVERIFY2(!a, info.name);  // an item of the views' pop-up menus
        continue;
      }
      QVERIFY2(a, info.name);
      ++placed;
      QCOMPARE(w.findChildren<QAction*>(info.name).size(), qsizetype(1));
      QCOMPARE(a->objectName(), QString(info.name));
      if (info.menu != MenuId::None) {
        QCOMPARE(a->text(), QString(info.caption));
        QVERIFY2(w.Menu(info.menu)->actions().contains(a), info.name);
      }
      QCOMPARE(a->shortcut(), QKeySequence(info.shortcut));
      for (ToolbarId bar : bars[info.id]) QVERIFY2(w.Toolbar(bar)->actions().contains(a), info.name);
      if (!w.Commands().Registered(info.id)) QVERIFY2(!a->isEnabled(), info.name);
    }
    QVERIFY(placed > 150);
    // Every submenu hangs in its parent.
    for (const MenuInfo& m : MenuTable())
      if (m.parent != MenuId::None) QVERIFY2(w.Menu(m.parent)->actions().contains(w.Menu(m.id)->menuAction()), m.name);
  }

  // The items as the user finds them: menu, caption, key, and whether they work yet.
  void itemsInTheMenus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("save") << "&File" << "&Save ebook" << "Ctrl+S" << true;
    QTest::newRow("search file") << "&File" << "Search &file..." << "Ctrl+F10" << true;
    QTest::newRow("new from") << "&File" << "New f&rom..." << "" << true;
    QTest::newRow("export") << "&File" << "Save other for&mats / export pages..." << "Ctrl+E" << true;
    QTest::newRow("import") << "&File" << "&Import pages..." << "" << true;
    QTest::newRow("export html") << "&File" << "Export &Html..." << "" << true;
    QTest::newRow("new page from file menu") << "&File" << "A&dd new page..." << "" << true;
    QTest::newRow("search") << "&Edit" << "Searc&h..." << "Ctrl+F" << true;
    QTest::newRow("replace") << "&Edit" << "Search / &Replace..." << "Ctrl+R" << true;
    QTest::newRow("search again") << "&Edit" << "Search &again in page" << "F3" << true;
    QTest::newRow("keyword search") << "&Edit" << "Search by &keyword..." << "Ctrl+F3" << true;
    QTest::newRow("paste page") << "&Edit" << "Paste pa&ge from..." << "Shift+Ctrl+F4" << true;
    QTest::newRow("select all") << "&Edit" << "&Select all" << "Ctrl+F2" << true;
    QTest::newRow("symbol") << "&Edit" << "S&ymbol..." << "Shift+F2" << true;
    QTest::newRow("image") << "&Insert" << "&Image/map..." << "Ctrl+I" << true;
    QTest::newRow("table") << "&Insert" << "&Table..." << "Ctrl+T" << true;
    QTest::newRow("link") << "&Insert" << "&Link..." << "Ctrl+F5" << false;
    QTest::newRow("special link") << "&Insert" << "&Special link..." << "F5" << false;
    QTest::newRow("autoreferenced link") << "&Insert" << "Auto&referenced link" << "Shift+F6" << false;
    QTest::newRow("anchor") << "&Insert" << "Anc&hor" << "Shift+F5" << true;
    QTest::newRow("new page") << "&Insert" << "New &page..." << "Shift+Ctrl+N" << true;
    QTest::newRow("quick link to the cover") << "&Insert/&Quick special link to" << "Cover" << "" << true;
    QTest::newRow("reformat the edited text") << "Fo&rmat" << "&Reformat" << "Ctrl+F6" << true;
    QTest::newRow("paragraph style") << "Fo&rmat" << "Paragraph s&tyle..." << "" << true;
    QTest::newRow("styles") << "Fo&rmat" << "&Styles..." << "" << true;
    QTest::newRow("follow link") << "Fo&rmat" << "Follow lin&k (double click)" << "F9" << false;
    QTest::newRow("frameset manager") << "Fo&rmat" << "&Advanced frameset manager..." << "" << true;
    QTest::newRow("keywords") << "H&ypertext" << "&Keywords..." << "Ctrl+K" << true;
    QTest::newRow("album") << "H&ypertext" << "&Images - files - link archive and erase..." << "F12" << true;
    QTest::newRow("page properties") << "H&ypertext" << "Pag&e properties..." << "Ctrl+F11" << true;
    QTest::newRow("page +1") << "H&ypertext" << "Page +&1" << "Ctrl+=" << true;
    QTest::newRow("page -1") << "H&ypertext" << "Page -1" << "Ctrl+-" << true;
    QTest::newRow("page order") << "H&ypertext" << "Predefined page &order - TOC..." << "" << true;
    QTest::newRow("choose a page") << "H&ypertext/&Go to page" << "&Select page from preview..." << "" << true;
    QTest::newRow("slides of the page") << "H&ypertext/Page &functions" << "&Slides..." << "" << true;
    QTest::newRow("page spell check") << "&Tools" << "Page &spell check..." << "F7" << true;
    QTest::newRow("document spell check") << "&Tools" << "&Hypertext spell check..." << "Ctrl+F7" << true;
    QTest::newRow("windows") << "&Tools" << "&Windows..." << "Alt+0" << true;
    QTest::newRow("program options") << "&Tools" << "&Program options..." << "" << true;
    QTest::newRow("browsers") << "&Tools/&Browser preview" << "&Options and browsers..." << "" << true;
    QTest::newRow("demo") << "&Help" << "Show &demo..." << "" << true;
    QTest::newRow("help") << "&Help" << "H&elp..." << "F1" << true;
    QTest::newRow("info") << "&Help" << "I&nfo..." << "" << true;
    QTest::newRow("printer setup") << "&File" << "Printer se&tup..." << "" << true;
    QTest::newRow("margins setup") << "&File" << "Margins set&up..." << "" << true;
  }
  void itemsInTheMenus() {
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(bool, enabled);
    if (!shown_) {
      shown_ = std::make_unique<TMainForm>(ParseCommandLine({sample_}));
      shown_->show();
    }
    TMainForm& w = *shown_;
    QVERIFY(w.State().editMode);
    const QMenu* m = MenuByPath(w, menu);
    QVERIFY(m);
    const QAction* a = ItemOf(m, caption);
    QVERIFY(a);
    QVERIFY(a->isVisible());
    QCOMPARE(a->shortcut(), QKeySequence(key));
    QCOMPARE(a->isEnabled(), enabled);
  }

  // Alt and a letter opens one menu of the bar, and a letter in an open menu picks one item: no two items
  // of one menu (the bar, a menu, a submenu, a pop-up) share an access key. Items that never show do
  // not count; the object menus of the bar do, as they come and go beside the others.
  void accessKeysAreUnique() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    std::set<const QAction*> neverShown;
    for (const CommandInfo& info : CommandTable())
      if (info.shown == Shown::Never) neverShown.insert(w.Action(info.id));
    int menus = 0;
    const QString clash = crawl::SharedAccessKey(w, [&](const QAction* a) { return !neverShown.count(a); }, menus);
    QVERIFY2(clash.isEmpty(), qPrintable(clash));
    QVERIFY(menus > 20);
  }

  // "Printer setup..." asks for the printer, "Margins setup..." for paper and margins; "Info..." shows
  // the about box with its OK button.
  void setupItemsAndInfo() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    CountingPrintDialogs dialogs;
    ItemOf(MenuByPath(w, "&File"), "Printer se&tup...")->trigger();
    QCOMPARE(dialogs.printerSetups, 1);
    QCOMPARE(dialogs.pageSetups, 0);
    ItemOf(MenuByPath(w, "&File"), "Margins set&up...")->trigger();
    QCOMPARE(dialogs.printerSetups, 1);
    QCOMPARE(dialogs.pageSetups, 1);
    // The about box, as the user sees it, closed with its OK button.
    bool aboutShown = false;
    const ModalAnswerer previous = SetModalAnswerer([&aboutShown](QDialog& d) {
      auto* about = qobject_cast<TFabout*>(&d);
      if (!about) return;
      aboutShown = !about->OkButton()->isHidden();
      about->OkButton()->click();
    });
    ItemOf(MenuByPath(w, "&Help"), "I&nfo...")->trigger();
    SetModalAnswerer(previous);
    QVERIFY(aboutShown);
  }

  // Edit's Cut, Copy and Paste act on what is selected: a picture goes through the editor's own object
  // commands; text selected in preview is copied (the other two stay off there).
  void clipboardItemsFollowTheSelection() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.Editor()->ShowPage(PageNamed(w.Document(), "Pictures and tables")->Index()));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    auto* picture = box->findChild<TMyyImage*>();
    QVERIFY(picture);
    w.Editor()->SetActiveControl(nullptr);
    box->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QPoint at(5, 5);
    for (int y = 2; y < picture->height() && picture->childAt(at); y += 4)
      for (int x = 2; x < picture->width() && picture->childAt(at); x += 4) at = QPoint(x, y);
    QTest::mouseClick(picture, Qt::LeftButton, {}, at);
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::EditCopy)->isEnabled());
    QVERIFY(w.Action(CommandId::EditCut)->isEnabled());
    QGuiApplication::clipboard()->clear();
    w.Action(CommandId::EditCopy)->trigger();
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());

    // Preview: the cover's title selected with the mouse is copied; cut and paste stay off.
    w.Action(CommandId::EditButton)->trigger();
    QVERIFY(!w.State().editMode);
    w.Action(CommandId::Cover)->trigger();
    box = FirstBox(w);
    QVERIFY(box);
    // A drag across the box at the height of the first line (found by trying from the top).
    for (int y = 4; y < box->height() / 2 && !box->SelExists; y += 6) {
      QTest::mousePress(box, Qt::LeftButton, {}, QPoint(2, y));
      for (int x = 10; x < box->width() - 2; x += 10) QTest::mouseMove(box, QPoint(x, y));
      QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() - 3, y));
    }
    QVERIFY(box->SelExists);
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::EditCopy)->isEnabled());
    QVERIFY(!w.Action(CommandId::EditCut)->isEnabled());
    QVERIFY(!w.Action(CommandId::EditPaste)->isEnabled());
    w.Action(CommandId::EditCopy)->trigger();
    QVERIFY2(QGuiApplication::clipboard()->text().contains("Welcome"), qPrintable(QGuiApplication::clipboard()->text()));
  }

  // "How to use help" without its page says that page is missing (not the examples).
  void howToUseHelpWithoutItsPage() {
    TMainForm w(ParseCommandLine({}));
    ScriptedPrompts prompts;
    w.Action(CommandId::HelpHowToUse)->trigger();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].rfind("Can't find the page on how to use help.", 0) == 0, prompts.Texts()[0].c_str());
  }

  // Printing reads the e-book and changes nothing: "Print all" and "Print current page", cancelled in
  // the printer dialog, leave an untouched e-book unmodified (no save question afterwards).
  void printingLeavesTheEbookUnmodified() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    auto modified = [&w] {
      CommandContext c = w.Context();
      return WindowModified(c);
    };
    QVERIFY(!modified());
    CountingPrintDialogs dialogs;
    w.Action(CommandId::PrintAll)->trigger();
    w.Action(CommandId::PrintCurrentPage)->trigger();
    QCOMPARE(dialogs.printerSetups, 2);
    QVERIFY(!modified());
    QVERIFY(!w.Document().Modified);
  }

  // One key starts at most one command: a key given to two actions would start neither.
  void noTwoCommandsShareAKey() {
    TMainForm w(ParseCommandLine({}));
    std::map<QString, QString> owner;
    for (QAction* a : w.findChildren<QAction*>()) {
      if (a->shortcut().isEmpty()) continue;
      const QString key = a->shortcut().toString();
      QVERIFY2(!owner.count(key), qPrintable(key + ": " + owner[key] + ", " + a->objectName()));
      owner[key] = a->objectName();
    }
    QCOMPARE(owner[QKeySequence("Ctrl+F12").toString()], QString("FileOpenItem"));
  }

  // A command that no area answers yet stands disabled; once a handler is registered, its menu item
  // runs it with the window's context.
  void registeredHandlerRunsFromItsItem() {
    TMainForm w(ParseCommandLine({}));
    const CommandInfo* target = nullptr;
    // The menu path of a command in a menu of the menu bar or in one of its submenus.
    auto pathOf = [](MenuId menu) {
      const MenuInfo& m = MenuInfoOf(menu);
      return m.parent == MenuId::None ? QString(m.caption) : QString(MenuInfoOf(m.parent).caption) + "/" + m.caption;
    };
    for (const CommandInfo& info : CommandTable()) {
      if (info.menu == MenuId::None || w.Commands().Registered(info.id)) continue;
      const QMenu* menu = MenuByPath(w, pathOf(info.menu));
      const QAction* a = menu ? ItemOf(menu, info.caption) : nullptr;
      if (a && a->isVisible()) target = &info;
    }
    QVERIFY(target);
    QAction* item = ItemOf(MenuByPath(w, pathOf(target->menu)), target->caption);
    QVERIFY(item);
    QVERIFY(!item->isEnabled());
    item->trigger();  // a disabled item does nothing
    int runs = 0;
    TKDXset* document = nullptr;
    w.Commands().Register(target->id, [&](CommandContext& c) {
      ++runs;
      document = &c.document;
    });
    w.RefreshCommandState();
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(runs, 1);
    QCOMPARE(document, &w.Document());
  }

  // The switch between edit mode and preview from either of its controls; what is shown only in one
  // mode follows, and both check marks follow the mode.
  void editModeSwitchFollowsTheRules() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QAction* readOnly = w.Action(CommandId::ReadOnly);
    QAction* button = w.Action(CommandId::EditButton);
    QVERIFY(w.State().editMode);
    QVERIFY(!readOnly->isChecked() && button->isChecked());
    QVERIFY(w.Action(CommandId::FileSave)->isVisible() && !w.Action(CommandId::ReloadPage)->isVisible());
    button->trigger();
    QVERIFY(!w.State().editMode);
    QVERIFY(readOnly->isChecked() && !button->isChecked());
    QVERIFY(!w.Action(CommandId::FileSave)->isVisible() && !w.Action(CommandId::EditPaste)->isEnabled());
    QVERIFY(w.Action(CommandId::ReloadPage)->isVisible());
    QVERIFY(!w.Menu(MenuId::Insert)->menuAction()->isVisible());
    readOnly->trigger();
    QVERIFY(w.State().editMode);
    QVERIFY(!readOnly->isChecked() && button->isChecked());
    QVERIFY(w.Menu(MenuId::Insert)->menuAction()->isVisible());
    // The object menus wait for the object being edited.
    QVERIFY(!w.Menu(MenuId::Image)->menuAction()->isVisible());
    w.State().modified = false;
  }

  // The editor's pop-up menus: every item in its menu with its caption, disabled without a handler,
  // the edit-mode items gone in preview; an item's handler runs on the control the menu was opened on.
  // The items are made as their menu first opens.
  void popupMenus() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QCOMPARE(w.Editor()->Popup(TKindPopup::Frame), w.Popup(PopupId::Frame));
    QCOMPARE(w.Editor()->Popup(TKindPopup::Din), w.Popup(PopupId::Input));
    QCOMPARE(w.Editor()->Popup(TKindPopup::GenLink), w.Popup(PopupId::StoredFileLink));
    for (const PopupInfo& p : PopupTable()) {
      QMenu* menu = w.Popup(p.id);
      QCOMPARE(menu->objectName(), QString(p.name));
      QVERIFY2(menu->actions().isEmpty(), p.name);
      Q_EMIT menu->aboutToShow();
      for (const PopupItem& item : p.items) {
        const QAction* a = menu->findChild<QAction*>(item.name);
        QVERIFY2(a, item.name);
        QCOMPARE(a->text(), QString(item.caption ? item.caption : CommandInfoOf(item.id).caption));
        if (!w.Commands().Registered(item.id)) QVERIFY2(!a->isEnabled(), item.name);
      }
    }
    QMenu* frame = w.Popup(PopupId::FrameChild);
    const QAction* paste = frame->findChild<QAction*>("Incolla1");
    const QAction* copy = frame->findChild<QAction*>("Copia1");
    const QAction* page = frame->findChild<QAction*>("Proprietpagina1");
    QVERIFY(paste->isVisible() && copy->isVisible() && page->isVisible());
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!w.State().editMode);
    QVERIFY(!paste->isVisible() && copy->isVisible() && !page->isVisible());
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(w.State().editMode);

    // An item no area answers yet stands in for any command of a menu.
    const PopupItem* spare = nullptr;
    QMenu* spareMenu = nullptr;
    for (const PopupInfo& p : PopupTable())
      for (const PopupItem& item : p.items)
        if (const Shown shown = CommandInfoOf(item.id).shown; !w.Commands().Registered(item.id) &&
            (shown == Shown::EditMode || shown == Shown::Always) && !(item.flags & kItemHidden)) {
          spare = &item;
          spareMenu = w.Popup(p.id);
        }
    QVERIFY(spare);
    frame = spareMenu;
    QWidget* seen = nullptr;
    w.Commands().Register(spare->id, [&](CommandContext& c) { seen = c.window.PopupTarget(); });
    w.RefreshCommandState();
    QWidget* opened = w.Editor();
    frame->setProperty("popupComponent", QVariant::fromValue<QObject*>(opened));
    Q_EMIT frame->aboutToShow();
    QAction* item = frame->findChild<QAction*>(spare->name);
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(seen, opened);
    QCOMPARE(w.PopupTarget(), static_cast<QWidget*>(nullptr));
    w.State().modified = false;
  }

  // The cover and contents items and buttons show those pages of the document.
  void coverAndContents() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    TKDXset& doc = w.Document();
    QVERIFY(doc.ObjectCount(testoHtml) >= 3);
    doc.Header().SetSummaryPage(2);
    w.Editor()->SetMainPageNumber(1);
    QAction* cover = ItemOf(MenuByPath(w, "H&ypertext"), "Co&ver");
    QAction* contents = ItemOf(MenuByPath(w, "H&ypertext"), "Co&ntents");
    QVERIFY(cover && contents);
    QVERIFY(w.Toolbar(ToolbarId::File)->actions().contains(cover));
    contents->trigger();
    QCOMPARE(w.Editor()->MainPageNumber(), 2);
    cover->trigger();
    QCOMPARE(w.Editor()->MainPageNumber(), doc.CoverPageNumber());
    QVERIFY(w.State().ready);
    w.State().modified = false;
  }

  // A document dropped on the editor's page is opened like one dropped on the window; the new document
  // it replaces was not touched, so nothing asks to save it.
  void documentDroppedOnTheEditorOpens() {
    TMainForm w(ParseCommandLine({}));
    w.show();
    QCOMPARE(w.State().documentFileName, std::string("Untitled"));
    w.Editor()->DoDropFile({QString::fromStdString(sample_)}, nullptr);
    QCOMPARE(w.State().documentFileName, sample_);
    QCOMPARE(w.Document().Header().Title(), std::string("Welcome to Vellumark"));
  }

  // Hypertext > Slides... leaves the page (what was typed reaches the e-book) and shows it again behind
  // the dialog: the caret is where the user left it, not at the top of the page.
  void slidesKeepTheCaret() {
    TMainForm w(ParseCommandLine({sample_}));
    InstallSlidesDialog(w.Services());
    w.resize(900, 700);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    const auto& paragraphs = box->Paragraphs();
    int32_t para = -1;
    for (size_t i = 0; i < paragraphs.size() && para < 0; ++i)
      if (paragraphs[i]->Text().size() > 6) para = static_cast<int32_t>(i);
    QVERIFY(para >= 0);
    box->setFocus(Qt::MouseFocusReason);
    w.Editor()->SetActiveControl(box);
    box->SelectRange({para, 3}, {para, 3});
    QTest::keyClicks(box, "zq");
    const ParaChar caret = box->GetSelStart();
    QCOMPARE(caret.character, 5);
    bool slidesShown = false;
    const ModalAnswerer previous = SetModalAnswerer([&slidesShown](QDialog& d) {
      slidesShown = true;
      d.reject();
    });
    w.Action(CommandId::Slides)->trigger();
    SetModalAnswerer(previous);
    QVERIFY(slidesShown);
    TKDXbox* now = FirstBox(w);
    QVERIFY(now);
    QCOMPARE(w.Editor()->ActiveControl(), static_cast<QWidget*>(now));
    QCOMPARE(now->GetSelStart().paragraph, para);
    QCOMPARE(now->GetSelStart().character, 5);
    QVERIFY(now->Paragraphs()[static_cast<size_t>(para)]->Text().substr(3, 2) == "zq");
    w.State().modified = false;
  }
};

QTEST_MAIN(TstCommands)
#include "tst_commands.moc"
