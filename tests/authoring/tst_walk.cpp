// A random walk of the authoring window from a seed, on the sample e-book and on an e-book holding an
// object of every kind: items of the menus, tool bars and pop-up menus, dialogs changed and answered OK or
// Cancel, message boxes answered, typing and keys, mouse presses, moves and releases at points of the
// window, links, page turns, edit mode and preview, Save, Save As, close and reopen. After each step the
// window is alive and an e-book nobody touched is not marked modified; after each save the file read back
// holds what the program holds; undoing every step gives back the e-book as it was opened. The seeds and
// the length come from the environment (support/RandomWalk.h; scripts/walk runs it by hand).
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "authoring/HelpWindow.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/SampleEbook.h"
#include "common/OptionStore.h"
#include "convert/ConvertLayer.h"
#include "document/undo/TKDXundoList.h"
#include "dialogs/DialogPackages.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/MainWindowProbes.h"
#include "support/RandomWalk.h"
#include "support/WindowCrawl.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

class UrlSink : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void TakeUrl(const QUrl&) {}
};

// Items the walk does not choose: leaving the program, and the imports, exports and packing, which hand
// the e-book to other programs or write folders of files (their own tests cover them).
bool Skipped(const QString& key) {
  static const QStringList parts = {"> Exit", "Import", "Text files", "xport", "Save SFX", "Print all", "Search file"};
  for (const QString& p : parts)
    if (key.contains(p)) return true;
  return false;
}

class AuthoringWalk : public walk::Program {
 public:
  AuthoringWalk(QString home, QObject* sink) : home_(std::move(home)), players_(home_ + "/files", sink) {
    QDir().mkpath(home_ + "/files");
  }

  QString Name() const override { return "scrivel"; }

  bool Open(const QString& book) override {
    Close();
    // Each walk has its own copy of the book, in a folder of its own.
    const QString folder = QString("%1/run-%2").arg(home_).arg(++runs_);
    QDir().mkpath(folder);
    QDir().mkpath(folder + "/files");
    prompts_.saved.clear();
    const std::string file = (folder + "/" + book + ".kdx").toStdString();
    if (!walk::WriteBook(book, file)) return false;
    first_ = file;
    prompts_.openable = {file};
    return OpenWindow(file);
  }

  void Close() override {
    if (!w_) return;
    w_->State().modified = false;
    if (w_->Editor()) w_->Editor()->Modified = false;
    w_.reset();
    crawl::CloseOtherWindows({});
    QCoreApplication::processEvents();
  }

  walk::Action Choose(walk::Rng& rng) override {
    walk::Action a;
    a.sub = rng.Next();
    const int roll = rng.Below(100);
    if (roll < 28) {
      a.kind = "item";
      a.args = walk::SomeItem(*w_, rng, Skipped, home_);
    } else if (roll < 36) {
      a.kind = "popup";
      a.args << walk::PointText(walk::SomePoint(*w_, w_->Editor(), rng, 90));
    } else if (roll < 50) {
      a.kind = "keys";
      a.args << rng.Pick(walk::KeyChoices());
    } else if (roll < 58) {
      a.kind = "type";
      QString text = walk::SomeText(rng);
      text.remove('\t');
      a.args << (text.isEmpty() ? QString("a") : text);
    } else if (roll < 78) {
      a.kind = "mouse";
      a.args = walk::SomeGesture(*w_, w_->Editor(), rng);
    } else if (roll < 82) {
      a.kind = "link";
    } else if (roll < 88) {
      a.kind = "nav";
      static const std::vector<QString> moves = {"Page +1", "Page -1", "Cover", "Contents", "Back", "Forward"};
      a.args << rng.Pick(moves);
    } else if (roll < 91) {
      a.kind = "mode";
    } else if (roll < 95) {
      a.kind = "save";
    } else if (roll < 97) {
      a.kind = "saveas";
    } else if (roll < 98) {
      a.kind = "reopen";
    } else {
      a.kind = "undo";
    }
    return a;
  }

  void Run(walk::Action& a) override {
    // The step's own source answers the boxes and dialogs it meets (and stays for those met later).
    walk::Rng& rng = players_.Begin(a.sub);
    const size_t savedBefore = prompts_.saved.size();
    saved_ = false;
    undoFailure_.clear();
    const std::string fileBefore = w_->Document().KDXFileName();
    const int objectsBefore = ObjectCount();
    bool edits = false;  // the step may change the e-book
    const bool editMode = w_->State().editMode;
    if (a.kind == "item" && !a.args.isEmpty()) {
      walk::ChooseItem(*w_, a.args[0], home_);
      edits = crawl::EditsTheEbook(a.args[0]) || editMode;
    } else if (a.kind == "popup" && !a.args.isEmpty()) {
      const QString wanted = a.args.value(1);
      a.args = a.args.mid(0, 1);
      const QString chosen = walk::RightClickChoose(dialogs_, *w_, walk::ParsePoint(a.args[0]), wanted, rng, Skipped);
      if (!chosen.isEmpty()) a.args << chosen;
      edits = editMode || crawl::EditsTheEbook(chosen);
    } else if (a.kind == "keys" && !a.args.isEmpty()) {
      FocusEditor();
      walk::PressKeys(*w_, a.args[0]);
      static const QSet<QString> moves = {"Left", "Right", "Up", "Down", "Home", "End", "PgUp", "PgDown", "Shift+Right",
                                          "Shift+Left", "Shift+Down", "Shift+End", "Ctrl+Home", "Ctrl+End", "Ctrl+C",
                                          "Ctrl+A", "Esc", "Ctrl+Shift+Right"};
      edits = editMode && !moves.contains(a.args[0]);
    } else if (a.kind == "type" && !a.args.isEmpty()) {
      FocusEditor();
      walk::TypeText(*w_, a.args[0]);
      edits = editMode;
    } else if (a.kind == "mouse" && a.args.size() >= 3) {
      const bool moved = walk::RunGesture(*w_, a.args);
      edits = editMode || moved;
    } else if (a.kind == "link") {
      if (TKDXbox* box = FirstBox(*w_)) {
        const QPoint at = crawl::CaretToFirstLink(*box);
        if (at.x() >= 0) {
          const QPoint inWindow = box->mapTo(w_.get(), at);
          walk::MouseGesture(*w_, Qt::LeftButton, editMode ? Qt::ControlModifier : Qt::NoModifier, {inWindow});
        }
      }
      edits = editMode;
    } else if (a.kind == "nav" && !a.args.isEmpty()) {
      static const std::map<QString, CommandId> ids = {{"Page +1", CommandId::PagePlus}, {"Page -1", CommandId::PageMinus},
                                                       {"Cover", CommandId::Cover},      {"Contents", CommandId::Contents},
                                                       {"Back", CommandId::HistoryBack}, {"Forward", CommandId::HistoryForward}};
      const auto id = ids.find(a.args[0]);
      if (id != ids.end() && w_->Action(id->second)->isEnabled()) w_->Action(id->second)->trigger();
    } else if (a.kind == "mode") {
      if (w_->Action(CommandId::EditButton)->isEnabled()) w_->Action(CommandId::EditButton)->trigger();
    } else if (a.kind == "save" || a.kind == "saveas") {
      QAction* save = w_->Action(a.kind == "save" ? CommandId::FileSave : CommandId::FileSaveAs);
      if (save->isEnabled()) {
        save->trigger();
        saved_ = true;
      }
      edits = true;
    } else if (a.kind == "reopen") {
      Reopen();
      return;
    } else if (a.kind == "undo") {
      UndoAll();
      return;
    }
    QCoreApplication::processEvents();
    crawl::CloseOtherWindows({w_.get()});
    if (!w_) return;
    if (dialogs_.accepted > 0 || prompts_.saved.size() != savedBefore) edits = true;
    // Undo promises every change of the text and its formats, not what a dialog's OK changes.
    if (dialogs_.accepted > 0) undoReaches_ = false;
    if (a.kind == "item" && !a.args.isEmpty() && (a.args[0].endsWith("> Save ebook") || a.args[0].endsWith("> Save as...")))
      saved_ = true;
    // A step that made an object changed the e-book, whatever its kind: a page turn past the last page
    // makes a new page.
    if (ObjectCount() > objectsBefore) edits = true;
    touched_ = touched_ || edits;
    if (w_->Document().KDXFileName() != fileBefore && !saved_) Opened();  // another e-book came in
  }

  QString Check(const walk::Action& a) override {
    if (!undoFailure_.isEmpty()) return undoFailure_;
    if (!w_) return "the window is gone";
    if (!w_->isVisible()) return "the window is no longer shown";
    CommandContext c = w_->Context();
    if (saved_ && c.state.saveSucceeded && w_->Document().KDXFileName().ends_with(".kdx")) {
      c.state.saveSucceeded = false;
      const std::string file = w_->Document().KDXFileName();
      TKDXset back;
      back.MakeBackup = false;
      if (!back.LoadFromFile(file)) return "the saved file " + QString::fromStdString(file) + " does not load";
      const std::string held = walk::Dump(w_->Document()), read = walk::Dump(back);
      if (held != read)
        return "the saved file differs from what the program holds at " + walk::FirstDifference(held, read);
      touched_ = false;
    }
    if (!touched_ && Modified()) return "an e-book nobody changed is marked modified (by " + a.kind + ")";
    // Undo reaches back to the opening only while no step fell off the end of the history.
    const TKDXundoList& undo = w_->Document().UndoHistory();
    if (undo.Depth() != 0 && int(undo.UndoSteps().size()) >= undo.Depth()) undoReaches_ = false;
    // Nothing to undo, in an e-book as saved or with steps that a page unloading took away (the steps of a
    // page go with it): what the e-book holds now is where undoing stops. A change that left the history
    // empty is not such a point, nor is undoing the last step: undoing every step must give back the
    // state before them.
    const QString caption = a.args.isEmpty() ? QString() : a.args.back().section(" > ", -1);
    const bool undoing = a.kind == "undo" || (a.kind == "keys" && caption == "Ctrl+Z") ||
                         ((a.kind == "item" || a.kind == "popup") && caption.startsWith("Undo"));
    if (undo.UndoSteps().empty() && (!Modified() || (steps_ > 0 && !undoing))) {
      undoReaches_ = true;
      Rebase();
    }
    steps_ = undo.UndoSteps().size();
    return {};
  }

 private:
  // The objects of the e-book, free slots included.
  int ObjectCount() {
    int n = 0;
    for (int kind = 0; kind < kKindListCount; ++kind) n += w_->Document().ObjectCount(kind);
    return n;
  }

  bool Modified() {
    CommandContext c = w_->Context();
    return WindowModified(c) || w_->EditorModified();
  }

  bool OpenWindow(const std::string& file) {
    WriteOption("LastFile", "");
    w_ = OpenWindowOnFile(file);
    if (!w_) return false;
    Opened();
    return true;
  }

  // A new e-book in the window: nothing touched, the undo history reaches back to this state.
  void Opened() {
    steps_ = 0;
    touched_ = false;
    undoReaches_ = true;
    Rebase();
  }

  void Rebase() { opened_ = walk::Dump(w_->Document(), true); }


  void FocusEditor() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == w_.get()) return;
    if (TKDXbox* box = FirstBox(*w_)) box->setFocus();
  }

  // Closes the window as the user does (the save question answered by the step's seed) and opens the
  // e-book's file again in a new one.
  void Reopen() {
    std::string file = w_->Document().KDXFileName();
    w_->close();
    QCoreApplication::processEvents();
    if (w_->isVisible()) return;  // the save question was cancelled
    w_->State().modified = false;
    w_.reset();
    crawl::CloseOtherWindows({});
    if (file.empty() || !fs::exists(file) || !file.ends_with(".kdx")) file = first_;
    OpenWindow(file);
  }

  // Undoes every step; the e-book must then be what it was when opened (or last held nothing to undo),
  // besides objects the steps made that nothing refers to any more.
  void UndoAll() {
    QAction* undo = w_->Action(CommandId::EditUndo);
    for (int i = 0; i < 2000 && w_->Document().UndoHistory().CanUndo(); ++i) {
      w_->RefreshCommandState();
      if (!undo->isEnabled()) break;
      undo->trigger();
      QCoreApplication::processEvents();
      crawl::CloseOtherWindows({w_.get()});
    }
    if (!undoReaches_ || w_->Document().UndoHistory().CanUndo()) return;
    CommandContext c = w_->Context();
    StoreEditedPages(c);
    const std::string was = walk::ObjectsHeldBy(opened_, opened_), now = walk::ObjectsHeldBy(opened_, walk::Dump(w_->Document(), true));
    if (now != was) undoFailure_ = "undoing every step does not give back the e-book as opened: " + walk::FirstDifference(was, now);
  }

  QString home_;
  walk::StepPlayers players_;
  walk::RandomPrompts& prompts_ = players_.prompts;
  walk::DialogPlayer& dialogs_ = players_.dialogs;
  std::unique_ptr<TMainForm> w_;
  std::string first_, opened_;
  int runs_ = 0;
  size_t steps_ = 0;  // the undo steps after the last step
  bool touched_ = false, saved_ = false, undoReaches_ = true;
  QString undoFailure_;
};

}  // namespace

class TstAuthoringWalk : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  UrlSink sink_;

 public:
  TstAuthoringWalk() { walk::LiftTestFunctionTimeout(); }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    RegisterConvertLayer();
    RegisterDialogPackages();
    const QString desktop = home_.path() + "/desktop";
    QDir().mkpath(desktop);
    qputenv("XDG_DATA_DIRS", desktop.toUtf8());
    SetHelpViewerStart([](const std::string&) {});
  }

  void cleanupTestCase() { SetHelpViewerStart(nullptr); }

  void walkTheAuthoringWindow() {
    // Files a dialog writes by a relative name land in the walk's own folder.
    const QString out = walk::Settings::FromEnvironment().out;
    const QString work = home_.path() + "/work";
    QDir().mkpath(work);
    QDir::setCurrent(work);
    qputenv("VELLUM_WALK_OUT", QDir(out).absolutePath().toUtf8());
    AuthoringWalk program(home_.path(), &sink_);
    QString report;
    const bool ok = walk::RunFromEnvironment(program, {"sample", "every"}, report);
    QVERIFY2(ok, qPrintable(report));
  }
};

QTEST_MAIN(TstAuthoringWalk)
#include "tst_walk.moc"
