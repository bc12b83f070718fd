// A user's session with the authoring program, started as scrivel starts it (command line, start-up,
// main window): open the sample e-book, type into its first page, undo, type again, save, quit and open
// it again. Runs offscreen and, through ctest, once more on a virtual X display (Xvfb).
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QMimeData>
#include <QTreeWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/EditorClipboard.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/FormatToolbars.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/pages/TFpropTesto.h"
#include "dialogs/print/PrintPackage.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXcursor.h"
#include "textbox/TKDXpage.h"
#include "textbox/BoxCells.h"
#include "views/objects/TMyyTable.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/lists/TUndoBox.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/ModalWhenShown.h"
#include "support/UndoRoutes.h"

using namespace vellum;

namespace {

std::string FirstParagraph(const TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  return box && !box->Paragraphs().empty() ? box->Paragraphs().front()->Text() : std::string();
}

// A click into the page shown, near its top left corner, as the user goes back to writing.
void ClickIntoPage(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  if (!box) return;
  // The click makes the window active again, as a window manager does after a dialog.
  w.activateWindow();
  (void)QTest::qWaitForWindowActive(&w);
  const QPoint at = hand::InWindow(box, QPoint(40, 20));
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  QCoreApplication::processEvents();
}

// Opens Hypertext > Go to page from the menu bar by the mouse; the submenu, or nullptr when it did not open.
QMenu* OpenGoToPageMenu(TMainForm& w) {
  QMenuBar* bar = w.menuBar();
  QMenu* hypertext = w.Menu(MenuId::Hypertext);
  QMenu* goTo = w.Menu(MenuId::GoToPage);
  QAction* title = nullptr;
  for (QAction* a : bar->actions())
    if (a->menu() == hypertext) title = a;
  if (!title) return nullptr;
  const QPoint at = hand::InWindow(bar, bar->actionGeometry(title).center());
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  if (!QTest::qWaitFor([hypertext] { return hypertext->isVisible(); }, 2000)) return nullptr;
  const QPoint on = hypertext->actionGeometry(goTo->menuAction()).center();
  hand::MoveTo(hypertext, on);
  hand::Press(hypertext, on);
  hand::Release(hypertext, on);
  return QTest::qWaitFor([goTo] { return goTo->isVisible(); }, 2000) ? goTo : nullptr;
}

void CloseMenus(TMainForm& w) {
  for (QMenu* open : {w.Menu(MenuId::GoToPage), w.Menu(MenuId::Hypertext)})
    if (open->isVisible()) QTest::keyClick(open, Qt::Key_Escape);
  (void)QTest::qWaitFor([&w] { return !w.Menu(MenuId::Hypertext)->isVisible(); }, 2000);
}

// How the page is named where the user sees pages by name, in this order: its item in Hypertext > Go to
// page (opened from the menu bar by the mouse, without its " (@n)"), its node in the contents tree, its
// row in Go to page > All hypertext pages..., its node in the page order dialog. A list that does not show
// the page gives "(missing)".
QStringList ShownPageNames(TMainForm& w, int page) {
  QStringList names;
  const QString missing = "(missing)";
  QString item = missing;
  if (QMenu* goTo = OpenGoToPageMenu(w)) {
    const QString suffix = QString(" (@%1)").arg(page);
    for (QAction* a : goTo->actions())
      if (a->isVisible() && a->text().endsWith(suffix)) item = a->text().chopped(suffix.size()).replace("&&", "&");
  }
  CloseMenus(w);
  names << item;
  QString node = missing;
  if (TKDXorderedTreeView* tree = w.ContentsTree(); tree && tree->isVisible())
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (TKDXtreeNode* n = tree->ItemNode(*it); n && n->data == TKDXtreeNode::Object &&
                                                 n->number == MakeObjectNumber(testoHtml, page))
        node = (*it)->text(0);
  names << node;
  // The dialogs list the pages by name; Cancel leaves them. choose picks the dialog's item.
  auto dialogNames = [&missing](auto&& choose, auto&& read) {
    QString found = "(not opened)";
    bool shown = false;
    WhenShown<QDialog>([&](QDialog& d) { found = read(d); }, &shown);
    const bool chosen = choose();
    return chosen && QTest::qWaitFor([&shown] { return shown; }, 5000) ? found : QString("(not opened)");
  };
  names << dialogNames(
      [&w] {
        QMenu* goTo = OpenGoToPageMenu(w);
        QAction* all = w.Action(CommandId::AllHypertextPages);
        if (!goTo || !goTo->actions().contains(all)) return CloseMenus(w), false;
        const QPoint on = goTo->actionGeometry(all).center();
        hand::MoveTo(goTo, on);
        hand::Press(goTo, on);
        hand::Release(goTo, on);
        CloseMenus(w);
        return true;
      },
      [&](QDialog& d) {
        auto* list = d.findChild<QTreeWidget*>("KDXListViewPag");
        // The e-book has one page: the list's only row.
        return list && list->topLevelItemCount() == 1 ? list->topLevelItem(0)->text(0) : missing;
      });
  names << dialogNames([&w] { return ChooseMenuItem(w, CommandId::PageOrder); },
                       [&](QDialog& d) {
                         QString found = missing;
                         for (TKDXorderedTreeView* tree : d.findChildren<TKDXorderedTreeView*>())
                           for (QTreeWidgetItemIterator it(tree); *it; ++it)
                             if (TKDXtreeNode* n = tree->ItemNode(*it); n && n->data == TKDXtreeNode::Object &&
                                                                        n->number == MakeObjectNumber(testoHtml, page))
                               found = (*it)->text(0);
                         return found;
                       });
  return names;
}

// The program's start for a command line, up to a shown and painted main window.
struct Session {
  StartRequest request;
  std::unique_ptr<TMainForm> window;
  explicit Session(const std::vector<std::string>& args) : request(ParseCommandLine(args)) {
    AuthoringStartup(request);
    window = std::make_unique<TMainForm>(request);
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowExposed(window.get());
    // Under a window system the window's keys (Ctrl+Z, Ctrl+C...) reach it only once it is active.
    active = QTest::qWaitForWindowActive(window.get());
  }
  bool active = false;
  // Closes the window as the user does; true when it closed.
  bool Quit() {
    const bool closed = window->close();
    if (closed) {
      window.reset();
      RunExitAction();
    }
    return closed;
  }
  ~Session() {
    if (window) window->State().modified = false;
  }
};

}  // namespace

class TstScrivelSession : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
  }
  // A new e-book saved as fresh.kdx in the home folder by File > New ebook and Save As; its file name, or
  // empty when it could not be written.
  std::string FreshEbook(ScriptedPrompts& prompts) {
    const std::string fresh = home_.path().toStdString() + "/fresh.kdx";
    QFile::remove(QString::fromStdString(fresh));
    Session s({book_});
    s.window->Action(CommandId::FileNew)->trigger();
    prompts.QueueFile(true, fresh);
    s.window->Action(CommandId::FileSaveAs)->trigger();
    if (prompts.Records().size() != 1 || !s.window->State().saveSucceeded || !s.Quit()) return std::string();
    return fresh;
  }

  void init() {
    // A name that saving keeps as it is (saving makes names safe: blanks would become "_").
    book_ = home_.path().toStdString() + "/mybook.kdx";
    QFile::remove(QString::fromStdString(book_));
    QVERIFY(WriteSampleEbook(book_));
    WriteOption("LastFile", "");
  }

  void typeUndoTypeSaveQuitReopen() {
    ScriptedPrompts prompts;
    std::string original;
    {
      Session s({book_});
      TMainForm& w = *s.window;
      QVERIFY(s.active);
      QCOMPARE(w.State().documentFileName, book_);
      QVERIFY(w.State().editMode && !w.Editor()->ReadOnly());
      QCOMPARE(w.Editor()->MainPageNumber(), w.Document().CoverPageNumber());
      TKDXbox* box = FirstBox(w);
      QVERIFY(box);
      original = FirstParagraph(w);
      QCOMPARE(original, std::string("Welcome to Vellumark"));
      QVERIFY(!w.Action(CommandId::EditUndo)->isEnabled());

      QTest::keyClicks(box, "Abc ");
      QCOMPARE(FirstParagraph(w), "Abc " + original);
      QVERIFY(w.Action(CommandId::EditUndo)->isEnabled());
      QVERIFY(w.UndoDropButton()->isEnabled());
      QVERIFY(StatusBarTexts(w).contains("HY modified") && StatusBarTexts(w).contains("P modified"));
      QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);  // undo through the window's keys
      QCOMPARE(FirstParagraph(w), original);
      QVERIFY(!w.Action(CommandId::EditUndo)->isEnabled());
      QVERIFY(!w.UndoDropButton()->isEnabled());

      QTest::keyClicks(box, "Xyz ");
      QCOMPARE(FirstParagraph(w), "Xyz " + original);
      w.Action(CommandId::FileSave)->trigger();
      QVERIFY(w.State().saveSucceeded);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{});
      // The editor goes on with the saved page and nothing is modified any more.
      QCOMPARE(FirstParagraph(w), "Xyz " + original);
      QVERIFY(!WindowModified(w.Context()));
      QVERIFY(!StatusBarTexts(w).contains("HY modified") && !StatusBarTexts(w).contains("P modified"));
      QVERIFY(s.Quit());
      QCOMPARE(prompts.Texts(), std::vector<std::string>{});  // saved: no question at quitting
    }
    QCOMPARE(ReadOption("LastFile"), book_);
    {
      Session s({});  // the last document opens again
      TMainForm& w = *s.window;
      QVERIFY(s.active);
      QCOMPARE(w.State().documentFileName, book_);
      QCOMPARE(FirstParagraph(w), "Xyz " + original);
      QTest::keyClicks(FirstBox(w), "Q");
      prompts.QueueAnswer(PromptAnswer::Cancel);
      QVERIFY(!s.Quit());  // Cancel keeps the window and the edit
      prompts.QueueAnswer(PromptAnswer::No);
      QVERIFY(s.Quit());
      const std::string question = "Save modifications to " + book_ + "?";
      QCOMPARE(prompts.Texts(), (std::vector<std::string>{question, question}));
    }
    prompts.Clear();
    {
      Session s({book_});
      QCOMPARE(FirstParagraph(*s.window), "Xyz " + original);  // the unsaved "Q" is not there
      QVERIFY(s.Quit());
      QCOMPARE(prompts.Texts(), std::vector<std::string>{});  // nothing changed: no question
    }
  }

  // Edits on a page that was left still count: the save question comes at quitting and Yes saves them.
  void editsOnALeftPageAreSaved() {
    ScriptedPrompts prompts;
    {
      Session s({book_});
      TMainForm& w = *s.window;
      QVERIFY(s.active);
      const int cover = w.Editor()->MainPageNumber();
      QTest::keyClicks(FirstBox(w), "Left ");
      w.Editor()->SetMainPageNumber(cover + 1);
      QCOMPARE(w.Editor()->MainPageNumber(), cover + 1);
      QVERIFY(WindowModified(w.Context()));
      prompts.QueueAnswer(PromptAnswer::Yes);
      QVERIFY(s.Quit());
      QCOMPARE(prompts.Texts().size(), size_t(1));
    }
    Session s({book_});
    QVERIFY(QString::fromStdString(FirstParagraph(*s.window)).startsWith("Left "));
    QVERIFY(s.Quit());
  }

  // File > Add new page... stores the page shown before its dialog (cancelled here) and reads the page
  // again; the steps typed before still undo, and the picture of the page stays in it, in the window and
  // in the saved file.
  // Text typed into a table cell, the page stored by F12 (the album opened and closed), Edit > Undo:
  // the cell's text is taken back, in the window and in the saved file.
  void undoInACellAfterThePageWasStored() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    InstallAlbumDialogs(w.Services());
    TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
    QVERIFY(page);
    const int number = page->Index();
    QVERIFY(w.Editor()->ShowPage(number));
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    TMyyTable* table = nullptr;
    for (int32_t i = 0; i < box->Count() && !table; ++i) table = dynamic_cast<TMyyTable*>(TableOfParagraph(*box, i));
    QVERIFY(table);
    box->Page()->ensureWidgetVisible(table);
    QCoreApplication::processEvents();
    const QRect cell = table->CellRect(0, 1);
    const QPoint at = hand::InWindow(table, QPoint(cell.left() + 4, cell.top() + 6));
    QVERIFY(hand::UnderPointer(&w, at));
    hand::MoveTo(&w, at);
    hand::Press(&w, at);
    hand::Release(&w, at);
    auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(focused && focused != box);
    QTest::keyClick(focused, Qt::Key_Home);
    QTest::keyClicks(focused, "99999");
    int albums = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++albums;
      d.done(2);
    });
    w.Action(CommandId::Album)->trigger();
    SetModalAnswerer({});
    QCOMPARE(albums, 1);
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::EditUndo)->isEnabled());
    w.Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    w.Action(CommandId::FileSave)->trigger();
    QVERIFY(w.State().saveSucceeded);
    TKDXset back;
    QVERIFY(back.LoadFromFile(book_));
    QCOMPARE(kdxtest::FirstContent(back.GetObject(testoHtml, number)).find("99999"), std::string::npos);
  }

  void undoAfterThePageWasStoredKeepsItsPicture() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
    QVERIFY(page);
    const int number = page->Index();
    auto textOf = [number](TKDXset& doc) { return kdxtest::FirstContent(doc.GetObject(testoHtml, number)); };
    const std::string original = textOf(w.Document());
    const size_t letter = original.find("like a large letter: <$");
    QVERIFY(letter != std::string::npos);
    const std::string marker = original.substr(letter + 21, 11);  // "<$" + 8 digits + ">"
    QVERIFY(w.Editor()->ShowPage(number));
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClicks(box, "caf");
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("\u00e9"), Qt::NoModifier);
    QVERIFY(QString::fromStdString(FirstParagraph(w)).startsWith("caf"));
    // The link editor of the new page, cancelled as the user does.
    InstallLinkDialogs(w.Services());
    QString shown;
    auto cancel = [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        shown = d->windowTitle();
        d->reject();
      }
    };
    SetModalAnswerer([&](QDialog& d) {
      shown = d.windowTitle();
      d.reject();
    });
    QTimer::singleShot(0, cancel);
    w.Action(CommandId::AddNewPage)->trigger();
    QCoreApplication::processEvents();
    SetModalAnswerer({});
    QVERIFY(!shown.isEmpty());
    QCOMPARE(w.Editor()->MainPageNumber(), number);
    for (int i = 0; i < 2; ++i) {  // Edit > Undo, twice
      w.RefreshCommandState();
      QVERIFY(w.Action(CommandId::EditUndo)->isEnabled());
      w.Action(CommandId::EditUndo)->trigger();
      QCoreApplication::processEvents();
    }
    QCOMPARE(FirstParagraph(w), std::string("Pictures and tables"));
    w.Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(book_));
    const std::string saved = textOf(back);
    QVERIFY2(saved.find("like a large letter: " + marker) != std::string::npos, saved.c_str());
    QVERIFY(saved.find("caf") == std::string::npos);
    QVERIFY(s.Quit());
  }

  // The drop-down list under the undo arrow takes back as many steps as are chosen, and the caret is
  // drawn where the box has it afterwards.
  void undoDropDownTakesBackTheChosenSteps() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    const std::string original = FirstParagraph(w);
    QTest::keyClicks(box, "One");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "Two");
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();
    QVERIFY(steps >= 3);
    QStringList shown;
    QTimer::singleShot(0, [&] {
      TUndoBox* list = TUndoBox::Current();
      QVERIFY(list);
      for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
    });
    QTest::mouseClick(w.UndoDropButton(), Qt::LeftButton);
    QCOMPARE(shown.size(), qsizetype(steps));
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps - 2);
    QCOMPARE(FirstParagraph(w), "One" + original);  // the new paragraph and "Two" are gone
    QVERIFY(w.UndoDropButton()->isEnabled());
    // The caret is drawn where the box has it now (after "One"), not where the undone text ended.
    box = FirstBox(w);
    QCOMPARE(box->CaretParaChar().paragraph, 0);
    QCOMPARE(box->CaretParaChar().character, 3);
    int32_t p = -1, ch = -1;
    box->Caret()->GetParaChar(p, ch);
    QCOMPARE(p, 0);
    QCOMPARE(ch, 3);
    const TKDXtextPos at = box->MeasurePos(box->CaretParaChar());
    QCOMPARE(box->Caret()->geometry().topLeft(), QPoint(at.x, at.y));
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(s.Quit());
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // A new e-book's page takes its name from its first words when it is stored (by the album, File > All
  // pages...); undoing the words gives the page its old name back, in the e-book as well as on the page
  // shown: the lists that show pages by name (the go-to-page menu, the contents tree, All hypertext
  // pages..., the page order dialog) name it so, and so does the saved file. The rows are the routes by
  // which the words came (into the page or into a table's cell at its start) and the steps were taken back.
  void undoGivesBackThePageNameItsWordsGave_data() {
    QTest::addColumn<QString>("give");
    QTest::addColumn<QString>("undo");
    for (const char* give : {"typed", "Ctrl+V", "Edit > Paste"})
      for (const char* undo : {"Ctrl+Z", "Edit > Undo", "undo list"})
        QTest::addRow("%s, %s", give, undo) << give << undo;
    // A table inserted at the page's start (Ctrl+T) and the words typed into its first cell.
    QTest::newRow("typed in a table cell, Ctrl+Z") << "typed in a cell" << "Ctrl+Z";
    QTest::newRow("typed in a table cell, undo list") << "typed in a cell" << "undo list";
  }
  void undoGivesBackThePageNameItsWordsGave() {
    QFETCH(QString, give);
    QFETCH(QString, undo);
    ScriptedPrompts prompts;
    const std::string fresh = FreshEbook(prompts);
    QVERIFY(!fresh.empty());
    Session s({fresh});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    InstallAlbumDialogs(w.Services());
    InstallLinkDialogs(w.Services());
    InstallPrintDialog(w.Services());
    QVERIFY(ChooseMenuItem(w, CommandId::SeeTocTree));
    QVERIFY(w.ContentsTreeVisible());
    const int number = w.Editor()->MainPageNumber();
    const std::string given = w.Document().GetObject(testoHtml, number)->GetName();
    QVERIFY2(given.rfind("Untitled", 0) == 0, given.c_str());
    QCOMPARE(ShownPageNames(w, number), QStringList(4, QString::fromStdString(given)));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    const std::string words = "Welcome to Vellumark";
    QApplication::clipboard()->setText(QString::fromStdString(words));
    ClickIntoPage(w);
    if (give == "typed in a cell") {
      w.Services().SetNewTable([](CommandContext&) {
        NewTableResult r;
        r.ok = true;
        r.values.rows = 1;
        r.values.columns = 2;
        return r;
      });
      QTest::keyClick(w.windowHandle(), Qt::Key_T, Qt::ControlModifier);
      QCoreApplication::processEvents();
      auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      QVERIFY2(cell && cell != box, "the first cell of the new table has the focus");
      QTest::keyClicks(cell, QString::fromStdString(words));
      QCOMPARE(cell->Paragraphs().front()->Text(), words);
    } else {
      if (give == "Ctrl+V") QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
      else if (give == "Edit > Paste") QVERIFY(ChooseMenuItem(w, CommandId::EditPaste));
      else QTest::keyClicks(box, QString::fromStdString(words));
      QCOMPARE(FirstParagraph(w), words);
    }
    // The album stores the page and leaves it open with its undo steps (a save would take them).
    int albums = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++albums;
      d.done(2);
    });
    const bool chosen = ChooseMenuItem(w, CommandId::AllPages);
    SetModalAnswerer({});
    QVERIFY(chosen);
    QCOMPARE(albums, 1);
    QCOMPARE(w.Document().GetObject(testoHtml, number)->GetName(), words);  // the words named the page
    QCOMPARE(ShownPageNames(w, number), QStringList(4, QString::fromStdString(words)));

    ClickIntoPage(w);  // back from the lists
    QVERIFY(UndoAll(w, undo));
    QCOMPARE(FirstParagraph(w), std::string());
    // Before the page is stored again: the e-book and every list name it as before the words.
    QCOMPARE(ShownPageNames(w, number), QStringList(4, QString::fromStdString(given)));
    QCOMPARE(w.Document().GetObject(testoHtml, number)->GetName(), given);
    QVERIFY(StatusBarTexts(w).join(' ').contains(QString::fromStdString('"' + given + '"')));

    QVERIFY(ChooseMenuItem(w, CommandId::FileSave));
    QVERIFY(w.State().saveSucceeded);
    QCOMPARE(w.Document().GetObject(testoHtml, number)->GetName(), given);
    TKDXset back;
    QVERIFY(back.LoadFromFile(fresh));
    QCOMPARE(back.GetObject(testoHtml, number)->GetName(), given);
    QCOMPARE(kdxtest::FirstContent(back.GetObject(testoHtml, number)).find("Welcome"), std::string::npos);
  }

  // The lists of pages that show a page's size and a preview of it (Go to page > All hypertext pages...,
  // File > All pages...) show the page being edited as it is now, also right after words stored with
  // it were undone; the e-book saved then holds the page without them.
  void pageListsAfterAnUndoShowThePageAsItIs_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("All hypertext pages...") << "All hypertext pages...";
    QTest::newRow("All pages...") << "All pages...";
  }
  void pageListsAfterAnUndoShowThePageAsItIs() {
    QFETCH(QString, list);
    ScriptedPrompts prompts;
    const std::string fresh = FreshEbook(prompts);
    QVERIFY(!fresh.empty());
    Session s({fresh});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    InstallAlbumDialogs(w.Services());
    InstallLinkDialogs(w.Services());
    const int number = w.Editor()->MainPageNumber();
    const QString emptySize = QString::number(w.Document().GetObject(testoHtml, number)->ContentSize());
    // The list's size of the page and the first words of its preview, read when it shows; Cancel leaves it.
    auto shownInList = [&] {
      QString size = "(not shown)", preview = "(no preview)";
      bool shown = false;
      WhenShown<QDialog>([&](QDialog& d) {
        QCoreApplication::processEvents();
        // The page's row chosen, as a click on it does, shows its preview.
        for (QTreeWidget* l : d.findChildren<QTreeWidget*>())
          if (l->isVisible() && l->topLevelItemCount() == 1) {
            size = l->topLevelItem(0)->text(1);
            l->setCurrentItem(l->topLevelItem(0));
          }
        QCoreApplication::processEvents();
        for (TKDXframeSet* p : d.findChildren<TKDXframeSet*>())
          if (p->isVisible())
            if (TKDXbox* box = p->findChild<TKDXbox*>(); box && !box->Paragraphs().empty())
              preview = QString::fromStdString(box->Paragraphs().front()->Text());
      }, &shown);
      bool chosen = false;
      if (list == "All pages...") {
        chosen = ChooseMenuItem(w, CommandId::AllPages);
      } else if (QMenu* goTo = OpenGoToPageMenu(w)) {
        const QPoint on = goTo->actionGeometry(w.Action(CommandId::AllHypertextPages)).center();
        hand::MoveTo(goTo, on);
        hand::Press(goTo, on);
        hand::Release(goTo, on);
        CloseMenus(w);
        chosen = true;
      }
      return chosen && QTest::qWaitFor([&shown] { return shown; }, 5000) ? size + " | " + preview : QString("(not shown)");
    };
    QCOMPARE(shownInList(), emptySize + " | ");

    ClickIntoPage(w);
    QTest::keyClicks(FirstBox(w), "Welcome to Vellumark");
    // The album stores the page (its undo steps stay).
    SetModalAnswerer([](QDialog& d) { d.done(2); });
    QVERIFY(ChooseMenuItem(w, CommandId::AllPages));
    SetModalAnswerer({});
    const QString wordsSize = QString::number(w.Document().GetObject(testoHtml, number)->ContentSize());
    QVERIFY(wordsSize != emptySize);
    QCOMPARE(shownInList(), wordsSize + " | Welcome to Vellumark");

    ClickIntoPage(w);
    QVERIFY(UndoAll(w, "Ctrl+Z"));
    QCOMPARE(FirstParagraph(w), std::string());
    QCOMPARE(shownInList(), emptySize + " | ");
    QVERIFY(ChooseMenuItem(w, CommandId::FileSave));
    QVERIFY(w.State().saveSucceeded);
    TKDXset back;
    QVERIFY(back.LoadFromFile(fresh));
    QCOMPARE(kdxtest::FirstContent(back.GetObject(testoHtml, number)).find("Welcome"), std::string::npos);
  }

  // A title the author gives the page in Page properties after typing words is an undo step of its own:
  // undoing everything takes the title back first, then the words, and the page has the name it had at
  // the start, whether the page was stored between the words and the title (and so named after the
  // words) or not.
  void undoKeepsThePageTitleTheAuthorGave_data() {
    QTest::addColumn<bool>("storedFirst");
    QTest::newRow("words, title, undo") << false;
    QTest::newRow("words, album, title, undo") << true;
  }
  void undoKeepsThePageTitleTheAuthorGave() {
    QFETCH(bool, storedFirst);
    ScriptedPrompts prompts;
    const std::string fresh = FreshEbook(prompts);
    QVERIFY(!fresh.empty());
    Session s({fresh});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    InstallAlbumDialogs(w.Services());
    InstallPageDialogs(w.Services());
    InstallLinkDialogs(w.Services());
    InstallPrintDialog(w.Services());
    const int number = w.Editor()->MainPageNumber();
    const std::string firstName = w.Document().GetObject(testoHtml, number)->GetName();
    ClickIntoPage(w);
    QTest::keyClicks(FirstBox(w), "Welcome to Vellumark");
    if (storedFirst) {
      SetModalAnswerer([](QDialog& d) { d.done(2); });
      const bool chosen = ChooseMenuItem(w, CommandId::AllPages);
      SetModalAnswerer({});
      QVERIFY(chosen);
      QCOMPARE(w.Document().GetObject(testoHtml, number)->GetName(), std::string("Welcome to Vellumark"));
      ClickIntoPage(w);
    }
    bool shown = false;
    WhenShown<QDialog>(
        [](QDialog& d) {
          QLineEdit* title = nullptr;
          for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->text().startsWith("Untitled") || e->text().startsWith("Welcome")) title = e;
          QPushButton* ok = nullptr;
          for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "&Ok") ok = b;
          if (!title || !ok) return;
          title->setFocus();
          title->selectAll();
          QTest::keyClicks(title, "Intro");
          QTest::mouseClick(ok, Qt::LeftButton);
        },
        &shown);
    QVERIFY(ChooseMenuItem(w, CommandId::SeeTocTree));
    QVERIFY(w.ContentsTreeVisible());
    QVERIFY(ChooseMenuItem(w, CommandId::PageProperties));
    QVERIFY(shown);
    // The lists that name pages follow the new title at once, before the page is stored.
    QCOMPARE(ShownPageNames(w, number), QStringList(4, "Intro"));
    ClickIntoPage(w);
    QCOMPARE(w.Document().UndoHistory().UndoSteps().back().caption, std::string("Page properties"));
    QVERIFY(UndoAll(w, "Edit > Undo"));
    QCOMPARE(FirstParagraph(w), std::string());
    QVERIFY(!StatusBarTexts(w).join(' ').contains("\"Intro\""));
    QVERIFY(ChooseMenuItem(w, CommandId::FileSave));
    QVERIFY(w.State().saveSucceeded);
    TKDXset back;
    QVERIFY(back.LoadFromFile(fresh));
    QCOMPARE(back.GetObject(testoHtml, number)->GetName(), firstName);
  }

  // Lines typed into a page just made keep the caret in sight: the view scrolls down with it, as on a
  // page the editor showed by going to it. The page is made from the menu, its tab chosen in the link
  // editor and OK clicked; the lines typed are saved with it.
  void typingOnANewPageFollowsTheCaret_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("tab");
    const int empty = TFCollega::TSvuota, copy = TFCollega::TSlinkInternoC, none = -1;
    QTest::newRow("File > Add new page... > empty") << int(CommandId::AddNewPage) << empty;
    QTest::newRow("Insert > New page... > empty") << int(CommandId::InsertNewPage) << empty;
    QTest::newRow("File > Add new page... > copy of the page") << int(CommandId::AddNewPage) << copy;
    QTest::newRow("File > New ebook") << int(CommandId::FileNew) << none;
  }
  void typingOnANewPageFollowsTheCaret() {
    QFETCH(int, command);
    QFETCH(int, tab);
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    InstallLinkDialogs(w.Services());
    const int before = w.Editor()->MainPageNumber();
    bool shown = false;
    if (tab >= 0)
      WhenShown<TFCollega>(
          [tab](TFCollega& d) {
            // The dialog in front, as the window system puts it, while the page is made.
            d.activateWindow();
            (void)QTest::qWaitForWindowActive(&d);
            d.ActivateTab(static_cast<TFCollega::Tab>(tab));
            QCoreApplication::processEvents();
            if (tab == TFCollega::TSlinkInternoC) QTest::mouseClick(d.BCorrente, Qt::LeftButton);  // the page shown
            QCoreApplication::processEvents();
            QVERIFY(d.OkEnabled());
            QTest::mouseClick(d.BOk, Qt::LeftButton);
          },
          &shown);
    QVERIFY(ChooseMenuItem(w, static_cast<CommandId>(command)));
    QCoreApplication::processEvents();
    QVERIFY(shown == (tab >= 0));
    const int page = w.Editor()->MainPageNumber();
    QVERIFY(page >= 0);
    if (tab >= 0) QVERIFY(page != before);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && box->Page());
    // The keys go to the window, as the window system sends them, and on to the widget that has its
    // focus; nothing brings the window to the front again after the dialog, nor clicks into the page.
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(box));
    QScrollBar* bar = box->Page()->verticalScrollBar();
    const int start = bar->value();
    for (int i = 1; i <= 55; ++i) {
      for (const char ch : QString("Line %1").arg(i).toLatin1()) QTest::keyClick(w.windowHandle(), ch);
      QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    QVERIFY2(bar->value() > start, "the view stayed where it was");
    QWidget* view = box->Page()->viewport();
    const QRect caret(box->mapTo(view, box->Caret()->CaretRect().topLeft()), box->Caret()->CaretRect().size());
    QVERIFY2(view->rect().contains(caret),
             qPrintable(QString("caret at %1,%2 %3x%4 outside the view of %5x%6")
                            .arg(caret.x()).arg(caret.y()).arg(caret.width()).arg(caret.height())
                            .arg(view->width()).arg(view->height())));
    if (command == int(CommandId::FileNew)) return;  // an e-book never saved has no file to read back
    QVERIFY(ChooseMenuItem(w, CommandId::FileSave));
    QVERIFY(w.State().saveSucceeded);
    TKDXset back;
    QVERIFY(back.LoadFromFile(book_));
    const std::string text = kdxtest::FirstContent(back.GetObject(testoHtml, page));
    QVERIFY(text.find("Line 55") != std::string::npos);
  }

  // Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste the text box's selection through the clipboard; cut
  // and copy need a selection, and in preview only copy runs.
  void clipboardKeysCopyCutAndPaste() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    QTest::keyClick(box, Qt::Key_Home);
    w.RefreshCommandState();
    QVERIFY(!w.Action(CommandId::EditCopy)->isEnabled() && !w.Action(CommandId::EditCut)->isEnabled());
    QVERIFY(w.Action(CommandId::EditPaste)->isEnabled());
    for (int i = 0; i < 7; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(w.Action(CommandId::EditCopy)->isEnabled() && w.Action(CommandId::EditCut)->isEnabled());
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("Welcome"));
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(FirstParagraph(w), std::string("Welcome to VellumarkWelcome"));
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < 8; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    w.Action(CommandId::EditCut)->trigger();
    QCOMPARE(FirstParagraph(w), std::string("to VellumarkWelcome"));
    QCOMPARE(QApplication::clipboard()->text(), QString("Welcome "));

    // In preview the document cannot change: paste does nothing.
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(w.Editor()->ReadOnly());
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(FirstParagraph(w), std::string("to VellumarkWelcome"));
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(s.Quit());
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // With the focus in a tool-bar field the clipboard and undo keys belong to the field: Ctrl+V pastes
  // into Font size, Ctrl+C copies the field's text and Ctrl+Z undoes in the field; the page is untouched.
  void clipboardKeysInAToolBarFieldLeaveThePage() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    const std::string original = FirstParagraph(w);
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < 7; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);  // "Welcome"
    TOvSpinEdit* size = w.FormatBars()->FontSize();
    size->setFocus(Qt::ShortcutFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(size));
    QApplication::clipboard()->setText("36");
    size->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(size->text(), QString("36"));
    QCOMPARE(FirstParagraph(w), original);
    size->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("36"));  // not the page's "Welcome"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(FirstParagraph(w), original);
    QVERIFY(!WindowModified(w.Context()));
    QVERIFY(s.Quit());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // Alt+Backspace, the Undo item's key, undoes the typing in a tool-bar field and leaves the page's
  // typing in place.
  void undoKeyInAToolBarFieldUndoesTheField() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClicks(box, "Q");
    const std::string typed = FirstParagraph(w);
    QCOMPARE(typed.substr(0, 8), std::string("QWelcome"));
    TOvSpinEdit* size = w.FormatBars()->FontSize();
    size->setFocus(Qt::ShortcutFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(size));
    size->selectAll();
    QTest::keyClicks(size, "18");
    QCOMPARE(size->text(), QString("18"));
    QTest::keyClick(size, Qt::Key_4);
    QCOMPARE(size->text(), QString("184"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(FirstParagraph(w), typed);
    QVERIFY2(size->text() != "184", qPrintable(size->text()));
    // Back in the page the key undoes the page's typing.
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == box);
    QTest::keyClick(box, Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(FirstParagraph(w).substr(0, 7), std::string("Welcome"));
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(s.Quit());
    QCOMPARE(prompts.Texts().size(), size_t(1));  // the save question at the end only
  }

  // Other clipboard entries take the text box's place with the control being edited; a missing entry
  // leaves its command disabled.
  void replacedClipboardEntriesGetTheActiveControl() {
    ScriptedPrompts prompts;
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    std::vector<std::string> calls;
    SetEditorClipboard({nullptr, [&](QWidget* c) { calls.push_back(c == box ? "copy box" : "copy other"); return true; },
                        [&](QWidget* c) { calls.push_back(c == box ? "paste box" : "paste other"); return true; }});
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(!w.Action(CommandId::EditCut)->isEnabled());
    QVERIFY(w.Action(CommandId::EditCopy)->isEnabled() && w.Action(CommandId::EditPaste)->isEnabled());
    w.Action(CommandId::EditCopy)->trigger();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(calls, (std::vector<std::string>{"copy box", "paste box"}));
    SetEditorClipboard(DefaultEditorClipboard());
    w.State().modified = false;
    QVERIFY(s.Quit());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // An e-book dragged from the file manager and dropped on the page opens in the window.
  void droppedEbookOnThePageOpens() {
    ScriptedPrompts prompts;
    const std::string other = home_.path().toStdString() + "/dropped.kdx";
    QFile::remove(QString::fromStdString(other));
    QVERIFY(WriteSampleEbook(other));
    Session s({book_});
    TMainForm& w = *s.window;
    QVERIFY(s.active);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    const QPoint at(box->width() / 2, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    QTRY_COMPARE(w.State().documentFileName, other);
    QVERIFY(FirstBox(w));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstScrivelSession)
#include "tst_scrivelsession.moc"
