// The spelling menu of the authoring window: a right click on a word the background check marked offers
// the speller's suggestions (choosing one replaces the word as one undo step), "Ignore all" and "Add"
// (the word is no longer marked; an added word goes into the user's dictionary file).
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/spelling/TOvSpellerDialog.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MenuBarHand.h"
#include "support/MainWindowProbes.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

// Cancels each spelling box as it shows, counting them.
void CancelSpellingBoxes(QTimer& watch, int& shown) {
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&shown] {
    auto* d = dynamic_cast<TOvSpellerDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    ++shown;
    d->CancelButton->click();
  });
  watch.start();
}

QStringList Captions(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QString("-") : a->text());
  return out;
}

}  // namespace

class TstSpellPopup : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<ScriptedPrompts> prompts_;
  std::unique_ptr<TMainForm> w_;
  TKDXbox* box_ = nullptr;

  // Right-clicks character `at` of the first paragraph; the spelling menu opens there.
  QMenu* OpenMenuAt(int at) {
    QMenu* menu = w_->Popup(PopupId::Spell);
    const TKDXtextPos pos = box_->MeasurePos(ParaChar{0, at});
    vellum::RightClick(box_, QPoint(pos.x + 2, pos.y + 4));
    if (!QTest::qWaitFor([&] { return menu->isVisible(); })) return nullptr;
    return menu;
  }

  QAction* Item(QMenu& menu, const QString& caption) {
    for (QAction* a : menu.actions())
      if (a->text() == caption) return a;
    return nullptr;
  }

  // The first paragraph starts with text, once checked in the background.
  bool Marked(const std::string& marks) {
    return QTest::qWaitFor([&] { return box_->Paragraph(0)->Marks.rfind(marks, 0) == 0; }, 30000);
  }

 private Q_SLOTS:
  void initTestCase() {
    if (FindDictionary(1033).aff.empty()) QSKIP("no English dictionary installed");
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void init() {
    prompts_ = std::make_unique<ScriptedPrompts>();
    const QLatin1String own[] = {QLatin1String("ownFilesThatAreNoFilesAtStart"), QLatin1String("checkAskedBeforeTheDictionaryIsRead")};
    for (const QLatin1String& name : own)
      if (QTest::currentTestFunction() == name) return;  // starts its own
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    QTRY_VERIFY_WITH_TIMEOUT(w_->SpellChecker().Loaded(), 30000);
    box_ = FirstBox(*w_);
    QVERIFY(box_);
    box_->setFocus();
    box_->SetCaret(box_->MeasurePos(ParaChar{0, 0}));
    QTest::keyClicks(box_, "Wrongg Zqxvw ");
    QVERIFY(Marked("!!!!!! !!!!!"));
  }

  void cleanup() {
    if (w_) w_->State().modified = false;
    w_.reset();
    prompts_.reset();
  }

  // The suggestions come first, then the speller's own items; a suggestion replaces the whole word, and
  // one Undo brings the misspelt word back.
  void suggestionReplacesTheWordInOneStep() {
    QMenu* menu = OpenMenuAt(2);
    QVERIFY(menu);
    const QStringList items = Captions(*menu);
    QVERIFY2(items.indexOf("Wrong") >= 0, qPrintable(items.join('|')));
    QCOMPARE(items.mid(items.indexOf("&Ignore all") - 1), (QStringList{"-", "&Ignore all", "&Add", "-", "&Spell check"}));
    for (const QAction* a : menu->actions())
      if (a->isSeparator()) QVERIFY2(a->text().isEmpty(), "a separator shows no text");
    QAction* wrong = Item(*menu, "Wrong");
    menu->hide();
    wrong->trigger();
    QCoreApplication::processEvents();
    QVERIFY(box_->Paragraph(0)->Text().rfind("Wrong Zqxvw ", 0) == 0);
    QVERIFY(Marked("      !!!!!"));

    QAction* undo = w_->Action(CommandId::EditUndo);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCoreApplication::processEvents();
    box_ = FirstBox(*w_);
    QVERIFY(box_->Paragraph(0)->Text().rfind("Wrongg Zqxvw ", 0) == 0);
  }

  // A read-only e-book (Edit > Read only) is not spell checked: the Tools menu leaves the menu bar while
  // reading, and the spell checks go with it by every route (keys, the menu); no spelling
  // box opens and the page keeps its words. Back in edit mode the same route checks again.
  void readOnlyBookIsNotChecked_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("command");
    const int page = int(CommandId::SpellCheck), hypertext = int(CommandId::SpellCheckHypertext);
    QTest::newRow("hypertext, Ctrl+F7") << "key" << hypertext;
    QTest::newRow("hypertext, menu") << "menu" << hypertext;
    QTest::newRow("page, F7") << "key" << page;
    QTest::newRow("page, menu") << "menu" << page;
  }
  void readOnlyBookIsNotChecked() {
    QFETCH(QString, route);
    QFETCH(int, command);
    const auto id = CommandId(command);
    w_->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!w_->State().modified);
    box_ = FirstBox(*w_);  // saving shows the page again
    const std::string before = box_->Paragraph(0)->Text();
    QVERIFY(before.rfind("Wrongg Zqxvw ", 0) == 0);
    const size_t steps = w_->Document().UndoHistory().UndoSteps().size();
    QAction* action = w_->Action(id);
    // Carried out as the user would; false when the route is not there (no item to choose).
    auto start = [&] {
      w_->RefreshCommandState();
      if (route == "menu") return ChooseMenuItem(*w_, id);
      QApplication::setActiveWindow(w_.get());
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w_.get();
      QTest::keyClick(focus, Qt::Key_F7, id == CommandId::SpellCheckHypertext ? Qt::ControlModifier : Qt::NoModifier);
      return true;
    };
    int shown = 0;
    QTimer watch;
    CancelSpellingBoxes(watch, shown);

    QVERIFY(ChooseMenuItem(*w_, CommandId::ReadOnly));
    QVERIFY(w_->Action(CommandId::ReadOnly)->isChecked());
    QVERIFY(!w_->Menu(MenuId::Tools)->menuAction()->isVisible());
    QVERIFY(!action->isEnabled());
    if (route == "key") QVERIFY(start());
    else QVERIFY(!start());
    QTest::qWait(400);
    QCOMPARE(shown, 0);
    box_ = FirstBox(*w_);
    QCOMPARE(box_->Paragraph(0)->Text(), before);
    QCOMPARE(w_->Document().UndoHistory().UndoSteps().size(), steps);

    // Back to editing: the same route opens the spelling box (cancelled at once).
    QVERIFY(ChooseMenuItem(*w_, CommandId::ReadOnly));
    QVERIFY(action->isEnabled());
    FirstBox(*w_)->setFocus();
    QVERIFY(start());
    QTRY_VERIFY(shown > 0);
    watch.stop();
    w_->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    w_->State().modified = false;
    w_.reset();
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    box_ = FirstBox(*w_);
    QVERIFY(box_);
    QCOMPARE(box_->Paragraph(0)->Text(), before);
  }

  // The spell check asked for by its key the moment the window shows, before the dictionary has been
  // read, waits for it and opens the spelling box instead of doing nothing.
  void checkAskedBeforeTheDictionaryIsRead_data() {
    QTest::addColumn<bool>("hypertext");
    QTest::newRow("page, F7") << false;
    QTest::newRow("hypertext, Ctrl+F7") << true;
  }
  void checkAskedBeforeTheDictionaryIsRead() {
    QFETCH(bool, hypertext);
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    QVERIFY2(!w_->SpellChecker().Loaded(), "the dictionary is not read yet");
    int shown = 0;
    QTimer watch;
    CancelSpellingBoxes(watch, shown);
    QApplication::setActiveWindow(w_.get());
    FirstBox(*w_)->setFocus();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w_.get();
    QTest::keyClick(focus, Qt::Key_F7, hypertext ? Qt::ControlModifier : Qt::NoModifier);
    QTRY_VERIFY(shown > 0);
    watch.stop();
    QVERIFY(w_->SpellChecker().Loaded());
  }

  // "Ignore all" and "Add": the word is no longer marked; an added word is kept in the user's dictionary
  // for the next sessions, an ignored one is not.
  void ignoreAllAndAdd_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("inUserDictionary");
    QTest::newRow("ignore all") << "&Ignore all" << false;
    QTest::newRow("add") << "&Add" << true;
  }
  void ignoreAllAndAdd() {
    QFETCH(QString, item);
    QFETCH(bool, inUserDictionary);
    QMenu* menu = OpenMenuAt(8);
    QVERIFY(menu);
    QAction* action = Item(*menu, item);
    QVERIFY(action && action->isEnabled());
    menu->hide();
    action->trigger();
    QVERIFY(Marked("!!!!!!      "));
    QFile dictionary(QString::fromStdString(w_->SpellChecker().UserDictionaryPath()));
    const bool listed = dictionary.open(QIODevice::ReadOnly) && dictionary.readAll().contains("Zqxvw");
    QCOMPARE(listed, inUserDictionary);
  }

  // The program's own files in the data folder that it reads at start (the library of objects and the
  // user's word list), met as a pipe or as a huge file: the window comes up with no question, the pipe
  // is neither waited on nor replaced, the huge file is set aside whole under a name that says so, and
  // each is told once. A SIGALRM ends a start that hangs.
  void ownFilesThatAreNoFilesAtStart_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe");
    for (const char* file : {"library", "word list"}) {
      QTest::newRow((std::string(file) + ", pipe").c_str()) << file << true;
      QTest::newRow((std::string(file) + ", huge").c_str()) << file << false;
    }
  }
  void ownFilesThatAreNoFilesAtStart() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    const std::string path = UserDataFolder() + (file == "library" ? "/Custom/default.cus" : "/CUSTOM.DIC");
    QVERIFY(QDir().mkpath(QString::fromStdString(UserDataFolder() + "/Custom")));
    struct Remove {
      std::string path;
      ~Remove() {
        ::unlink(path.c_str());
        ::unlink((path + ".too-large").c_str());
      }
    } remove{path};
    ::unlink(path.c_str());
    const int64_t huge = 200LL << 20;
    if (pipe) {
      QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else {
      // Made sparse, so that it costs no disk.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      QVERIFY(fd >= 0);
      QCOMPARE(::write(fd, "x", 1), ssize_t(1));
      QCOMPARE(::ftruncate(fd, huge), 0);
      ::close(fd);
    }
    ::alarm(120);
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    QTRY_VERIFY_WITH_TIMEOUT(w_->SpellChecker().Loaded(), 60000);
    QCoreApplication::processEvents();  // the message waits for the event loop
    ::alarm(0);
    QVERIFY(w_->isVisible());
    const std::vector<ScriptedPrompts::Record>& records = prompts_->Records();
    QVERIFY(std::none_of(records.begin(), records.end(),
                         [](const ScriptedPrompts::Record& r) { return r.box.kind == PromptKind::Question; }));
    const std::vector<std::string> texts = prompts_->Texts();
    QCOMPARE(std::count_if(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.rfind("The settings file " + path, 0) == 0; }),
             1L);
    struct stat st {};
    if (pipe) {
      QVERIFY(::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else {
      QVERIFY(::lstat((path + ".too-large").c_str(), &st) == 0 && st.st_size == huge);
      if (file == "library") QVERIFY(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < huge);
      else QVERIFY(::lstat(path.c_str(), &st) != 0);
    }
    cleanup();
  }
};

QTEST_MAIN(TstSpellPopup)
#include "tst_spellpopup.moc"
