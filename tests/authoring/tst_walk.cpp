// A random walk of the authoring window from a seed, on the sample e-book and on an e-book holding an
// object of every kind: items of the menus, tool bars and pop-up menus, dialogs changed and answered OK or
// Cancel, message boxes answered, typing and keys, mouse presses, moves and releases at points of the
// window, links, page turns, edit mode and preview, Save, Save As, close and reopen. After each step the
// window is alive and an e-book nobody touched is not marked modified; after each save the file read back
// holds what the program holds; undoing every step gives back the e-book as it was opened. The seeds and
// the length come from the environment (support/RandomWalk.h; scripts/walk runs it by hand).
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "authoring/HelpWindow.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/SampleEbook.h"
#include "common/OptionStore.h"
#include "convert/ConvertLayer.h"
#include "document/undo/TKDXundoList.h"
#include "document/storage/DocumentHeader.h"
#include "document/PageRecord.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/controls/InlineObjectView.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "document/pagetext/TKDXtesto.h"
#include "dialogs/DialogPackages.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/MainWindowProbes.h"
#include "support/RandomWalk.h"
#include "support/WalkWindows.h"
#include "support/WindowCrawl.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

class UrlSink : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void TakeUrl(const QUrl&) {}
};

// Items the walk does not choose: leaving the program and searching files on the disk; and, unless the
// walk is a wide one (VELLUM_WALK_WIDE=1, as scripts/walk runs it), the imports, exports, packing and
// printing, which write folders of files (their answers stay inside the walk's folder).
bool Skipped(const QString& key) {
  static const bool wide = qEnvironmentVariableIntValue("VELLUM_WALK_WIDE") == 1;
  static const QStringList always = {"> Exit", "Search file"};
  static const QStringList narrow = {"Import", "Text files", "xport", "Save SFX", "Print all"};
  for (const QString& p : always)
    if (key.contains(p)) return true;
  if (!wide)
    for (const QString& p : narrow)
      if (key.contains(p)) return true;
  return false;
}

// How long a dialog may take to come up after its item was chosen.
constexpr qint64 kDialogWithinMs = 6000;

// With VELLUM_WALK_SLOW_OFFICE=seconds (scripts/walk sets it), the office program starts as slowly as it
// can on a machine seeing it for the first time: a stand-in put first on the PATH waits so long at its
// first start, then runs the real one (or, without one, finds no office program).
void SlowOfficeOnPath(const QString& folder) {
  const int seconds = qEnvironmentVariableIntValue("VELLUM_WALK_SLOW_OFFICE");
  if (seconds <= 0) return;
  const QString real = QStandardPaths::findExecutable("soffice");
  QDir().mkpath(folder);
  QFile script(folder + "/soffice");
  if (!script.open(QIODevice::WriteOnly)) return;
  script.write(QString("#!/bin/sh\nif [ ! -e '%1/started' ]; then : > '%1/started'; sleep %2; fi\n%3\n")
                   .arg(folder)
                   .arg(seconds)
                   .arg(real.isEmpty() ? QString("exit 1") : "exec '" + real + "' \"$@\"")
                   .toLocal8Bit());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("PATH", folder.toLocal8Bit() + ":" + qgetenv("PATH"));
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
    // A question to open a file is answered with this e-book, another one, or a file the walk wrote.
    const std::string other = (folder + "/files/other.kdx").toStdString();
    walk::WriteBook(book == "every" ? "sample" : "every", other);
    prompts_.openable = {file, other};
    // ... or the demo e-book, whose pages move on by themselves in preview.
    const std::string demo = (folder + "/files/demo.kdx").toStdString();
    if (WriteDemoEbook(demo)) prompts_.openable.push_back(demo);
    return OpenWindow(file);
  }

  void Close() override {
    kept_.Let();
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
    // Now and then an act in the window kept open beside the main one.
    if (kept_.Window() && rng.Chance(40)) {
      a.kind = "window";
      return a;
    }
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
    } else if (roll < 72) {
      a.kind = "mouse";
      a.args = walk::SomeGesture(*w_, w_->Editor(), rng);
    } else if (roll < 78) {
      a.kind = "grab";  // the selecting click and the handle are chosen when it runs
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
    typed_.clear();
    typedInto_ = nullptr;
    const std::string fileBefore = w_->Document().KDXFileName();
    // A save by any route (packing saves the e-book first) is seen by its result.
    w_->State().saveSucceeded = false;
    framesBefore_ = FrameLayouts();
    {
      const TKDXundoList& undo = w_->Document().UndoHistory();
      topBefore_ = undo.UndoSteps().empty() ? nullptr : static_cast<const void*>(undo.UndoSteps().back().snapshot.get());
    }
    const bool editMode = w_->State().editMode;
    if (a.kind == "item" && !a.args.isEmpty()) {
      walk::ChooseItem(*w_, a.args[0], home_);
    } else if (a.kind == "popup" && !a.args.isEmpty()) {
      const QString wanted = a.args.value(1);
      a.args = a.args.mid(0, 1);
      const QString chosen = walk::RightClickChoose(dialogs_, *w_, walk::ParsePoint(a.args[0]), wanted, rng, Skipped);
      if (!chosen.isEmpty()) a.args << chosen;
    } else if (a.kind == "keys" && !a.args.isEmpty()) {
      FocusEditor();
      walk::PressKeys(*w_, a.args[0]);
    } else if (a.kind == "type" && !a.args.isEmpty()) {
      FocusEditor();
      // Where the text goes: a text box of this window whose caret stands in its own, editable text.
      auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      if (box && box->window() == w_.get() && editMode && !box->ReadOnly() && !box->CaretOnInlineObject()) {
        const int paragraph = box->CaretParaChar().paragraph;
        if (paragraph >= box->FirstOwn() && paragraph < box->Count() - box->TrailingCount) {
          typedInto_ = box;
          typed_ = a.args[0];
        }
      }
      walk::TypeText(*w_, a.args[0]);
    } else if (a.kind == "mouse" && a.args.size() >= 3) {
      pressedOnText_ = dynamic_cast<TKDXbox*>(w_->childAt(walk::ParsePoint(a.args[2].section(';', 0, 0)))) != nullptr;
      const bool moved = walk::RunGesture(*w_, a.args);
    } else if (a.kind == "grab") {
      grabbed_ = {};
      a.args = walk::RunGrab(*w_, w_->Editor(), rng, a.args, &grabbed_);
      pressedOnText_ = false;  // the selecting click and the handle: objects, frames
    } else if (a.kind == "link") {
      if (TKDXbox* box = FirstBox(*w_)) {
        const QPoint at = crawl::CaretToFirstLink(*box);
        if (at.x() >= 0) {
          const QPoint inWindow = box->mapTo(w_.get(), at);
          walk::MouseGesture(*w_, Qt::LeftButton, editMode ? Qt::ControlModifier : Qt::NoModifier, {inWindow});
        }
      }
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
    } else if (a.kind == "window") {
      a.args = QStringList{kept_.Act(rng)};
    } else if (a.kind == "reopen") {
      Reopen();
      return;
    } else if (a.kind == "undo") {
      UndoAll();
      return;
    }
    QCoreApplication::processEvents();
    if (w_) kept_.AfterStep(*w_, rng);
    if (!w_) return;
    // Undo promises every change of the text and its formats, not what a dialog's OK or an act in the
    // window kept open beside the main one changes.
    if (dialogs_.accepted > 0 || a.kind == "window") {
      undoReaches_ = false;
      atDepth_.clear();
    }
    // (A save before another e-book was opened saved the one that went.)
    if (w_->State().saveSucceeded && (w_->Document().KDXFileName() == fileBefore || (a.kind == "item" && a.args.value(0).endsWith("> Save as..."))))
      saved_ = true;
    // Files the walk wrote answer later questions to open a file.
    for (size_t i = savedBefore; i < prompts_.saved.size(); ++i)
      if (fs::exists(prompts_.saved[i]) && std::find(prompts_.openable.begin(), prompts_.openable.end(), prompts_.saved[i]) == prompts_.openable.end())
        prompts_.openable.push_back(prompts_.saved[i]);
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) {
      QWidget* focus = QApplication::focusWidget();
      std::fprintf(stderr, "walk:   saved %d (succeeded %d), modified %d, file %s %lld, focus %s, active %s\n", int(saved_), int(w_->State().saveSucceeded),
                   int(Modified()), w_->Document().KDXFileName().c_str(),
                   QFileInfo(QString::fromStdString(w_->Document().KDXFileName())).lastModified().toMSecsSinceEpoch() % 1000000,
                   focus ? focus->metaObject()->className() : "none",
                   QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    }
    if (w_->Document().KDXFileName() != fileBefore && !saved_) {
      Opened();  // another e-book came in
      // A text or a page imported into a new e-book is held by no file yet: it is rightly modified.
      if (Modified()) departed_ = true;
    }
  }

  QString Check(const walk::Action& a) override {
    if (!undoFailure_.isEmpty()) return undoFailure_;
    if (!w_) return "the window is gone";
    if (!w_->isVisible()) return "the window is no longer shown";
    evidence_.clear();
    CommandContext c = w_->Context();
    // A save the step's result tells, or the e-book's file written all the same (a command that saves
    // on its way, the reminder to save answered between steps): the file must hold what the program
    // holds, and it is what closing without saving must give back from now on.
    const std::string file = w_->Document().KDXFileName();
    const bool written = !baseFile_.empty() && file == baseFile_ && Stamp(file) != baseStamp_;
    if (((saved_ && c.state.saveSucceeded) || written) && file.ends_with(".kdx")) {
      c.state.saveSucceeded = false;
      TKDXset back;
      back.MakeBackup = false;
      if (!back.LoadFromFile(file)) return "the saved file " + QString::fromStdString(file) + " does not load";
      const std::string read = walk::Dump(back), held = walk::MeasuredLater(walk::Dump(w_->Document()), read);
      if (held != read) {
        evidence_ = Evidence("held", held, "read", read);
        return QString(saved_ ? "the saved file differs" : "the e-book's file, written by the step with no save reported, differs") +
               " from what the program holds at " + walk::FirstDifference(held, read);
      }
      Based(held);
    }
    // What the walk typed is in the text it went to.
    if (typedInto_ && !typed_.isEmpty()) {
      TMemoryStream s;
      typedInto_->WriteOwnParagraphs(s);
      const std::string text = PlainOf(s.AsString());
      const QByteArray wanted = typed_.toLatin1();
      if (text.find(wanted.toStdString()) == std::string::npos) {
        evidence_ = "typed: " + typed_ + "\ntext of the box: " + QString::fromLatin1(text.c_str());
        return "the text typed (\"" + typed_ + "\") is not in the text box it went to";
      }
    }
    // A dialog an item or a tool button opens comes up at once: meanwhile the window holds the user's
    // input back (a wait of its own, a program it starts and waits for).
    if ((a.kind == "item" || a.kind == "popup") && dialogs_.firstDialogAfter > kDialogWithinMs) {
      evidence_ = QString("the dialog came up %1 s after the item was chosen\n").arg(double(dialogs_.firstDialogAfter) / 1000, 0, 'f', 1);
      return QString("the dialog was not up within %1 s of choosing the item: the window did not answer meanwhile").arg(kDialogWithinMs / 1000);
    }
    if (!dialogs_.faults.isEmpty()) return dialogs_.faults.front();
    if (const QString failure = GrabbedAsAHandDoes(a); !failure.isEmpty()) return failure;
    if (const QString failure = SlidesRun(); !failure.isEmpty()) return failure;
    if (const QString failure = ObjectsShown(); !failure.isEmpty()) return failure;
    const std::string live = Live();
    // Marked modified while it holds what it held when last opened or saved, with no step between that
    // changed it.
    if (!departed_) {
      if (Departs(base_, live)) departed_ = true;
      else if (Modified() && MayMarkModified(a)) departed_ = true;
      else if (Modified()) {
        evidence_ = Evidence("at the last open or save", base_, "now", live);
        return "the e-book is marked modified though it holds what it held when last opened or saved (by " + a.kind + ")";
      }
    }
    // Undo reaches back to the opening only while no step fell off the end of the history.
    const TKDXundoList& undo = w_->Document().UndoHistory();
    if (undo.Depth() != 0 && int(undo.UndoSteps().size()) >= undo.Depth()) undoReaches_ = false;
    const QString caption = a.args.isEmpty() ? QString() : a.args.back().section(" > ", -1);
    const bool undoing = a.kind == "undo" || (a.kind == "keys" && caption == "Ctrl+Z") ||
                         ((a.kind == "item" || a.kind == "popup") && (caption.startsWith("Undo") || dialogs_.undoListChoices > 0));
    // Undo is usable after every step while the history holds steps (whatever recorded them: a picture's
    // own pop-up menu, a key the control took, another window).
    if (a.kind != "undo" && undo.CanUndo() && w_->State().editMode && !w_->Action(CommandId::EditUndo)->isEnabled() && !w_->State().helpViewerMode)
      return QString("Undo is disabled while the history holds %1 steps (after %2)").arg(undo.UndoSteps().size()).arg(a.kind);
    // Each undo gives back what the e-book held, formats and records included, when the history last
    // held the same steps.
    const void* top = undo.UndoSteps().empty() ? nullptr : static_cast<const void*>(undo.UndoSteps().back().snapshot.get());
    const size_t depth = undo.UndoSteps().size();
    if (a.kind != "undo" && FrameLayouts() != framesBefore_)
      for (auto& [d, entry] : atDepth_) entry.framesOut = true;  // frames moved with the mouse have no undo step
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
      std::fprintf(stderr, "walk:   %zu undo steps, %zu pages edited%s%s\n", depth, ShownTexts().size(), undoing ? ", undoing" : "",
                   atDepth_.count(depth) && atDepth_.at(depth).top == top
                       ? (atDepth_.at(depth).live == live ? ", as when the history last held these steps" : ", changed since the history last held these steps")
                       : "");
    // (An undo key that took no step back, in a read-only editor, returns to nothing.)
    if (undoing && a.kind != "undo" && depth < steps_) {
      const auto entry = atDepth_.find(depth);
      if (entry != atDepth_.end() && entry->second.top == top && depth > 0) {
        const std::string was = walk::ForUndoCompare(entry->second.live, entry->second.live, entry->second.framesOut);
        const std::string now = walk::ForUndoCompare(entry->second.live, walk::InSlotsOf(live, entry->second.live), entry->second.framesOut);
        if (was != now) {
          evidence_ = Evidence("when the history last held these steps", was, "after the undo", now);
          return QString("undoing (%1) does not give back what the e-book held with %2 steps in the history: ").arg(caption).arg(depth) +
                 walk::FirstDifference(was, now);
        }
      }
    }
    for (auto it = atDepth_.begin(); it != atDepth_.end();) it = it->first > depth ? atDepth_.erase(it) : std::next(it);
    // What the history's steps give back is what the e-book held when it last held them: words typed into
    // the newest step (typing on merges into it) belong to it.
    atDepth_[depth] = {top, live, false};
    // Nothing to undo, in an e-book as saved or with steps that a page unloading took away (the steps of a
    // page go with it): what the e-book holds now is where undoing stops. A change that left the history
    // empty is not such a point, nor is undoing the last step: undoing every step must give back the
    // state before them.
    if (undo.UndoSteps().empty() && (!Modified() || (steps_ > 0 && !undoing))) {
      undoReaches_ = true;
      Rebase();
    }
    steps_ = undo.UndoSteps().size();
    return {};
  }

  QString Evidence() const override { return evidence_; }

 private:
  struct AtDepth {
    const void* top = nullptr;  // the newest step then
    std::string live;           // what the e-book held
    bool framesOut = false;     // a step since moved frames with the mouse
  };

  // Steps that mark the e-book modified whether or not they change it: a dialog answered OK, an act in
  // the window kept open, a paste or a cut, a drag of the mouse (a frame's splitter, an object's handle)
  // in edit mode.
  bool MayMarkModified(const walk::Action& a) const {
    if (dialogs_.accepted > 0 || a.kind == "window") return true;
    // A command that recorded an undo step marks the e-book modified, whether or not it changed it.
    const TKDXundoList& undo = w_->Document().UndoHistory();
    if ((undo.UndoSteps().empty() ? nullptr : static_cast<const void*>(undo.UndoSteps().back().snapshot.get())) != topBefore_) return true;
    const QString caption = a.args.isEmpty() ? QString() : a.args.back().section(" > ", -1);
    if ((a.kind == "item" || a.kind == "popup") && (caption.startsWith("Paste") || caption.startsWith("Cut"))) return true;
    if (a.kind == "keys" && (caption == "Ctrl+V" || caption == "Ctrl+X")) return true;
    if (a.kind == "mouse" || a.kind == "grab") {
      // A press and release on a frame's bar marks the frame set modified, however far it moved.
      if (!pressedOnText_) return true;
      const QString path = a.args.value(a.kind == "grab" ? 4 : 2);
      return path.contains(';') && path.section(';', 0, 0) != path.section(';', -1);
    }
    return false;
  }

  // A grab did what a hand expects: a click inside selected text (a release without a move) ends the
  // selection; a handle of a selected object dragged leaves the object selected (it was resized or
  // stays as it was, never let go of at the press).
  QString GrabbedAsAHandDoes(const walk::Action& a) const {
    if (a.kind != "grab" || a.args.size() < 5 || a.args[2] != "left" || !a.args[3].isEmpty()) return {};
    const QStringList path = a.args[4].split(';');
    const QPoint from = walk::ParsePoint(path.front()), to = walk::ParsePoint(path.back());
    if (grabbed_.selectionOf && path.size() == 1 && grabbed_.selectionOf->SelectionShown())
      return "a click inside the selected text left it selected: the next key would replace it";
    if (grabbed_.handleOf && (to - from).manhattanLength() >= 8 && !grabbed_.handleOf->IsSelected())
      return "the object whose handle was dragged is no longer selected: the handle let go of it at the press";
    return {};
  }

  // Every object the text of a box shown names (a table, a picture, a field, in a cell too) has its view
  // in the window: an object the text holds but the window lost cannot be shown, clicked or edited.
  QString ObjectsShown() const {
    for (QWidget* widget : w_->findChildren<QWidget*>()) {
      auto* box = dynamic_cast<TKDXbox*>(widget);
      if (!box || !box->isVisible() || box->window() != w_.get()) continue;
      for (int32_t i = box->FirstOwn(); i < box->Count() - box->TrailingCount; ++i)
        for (const int32_t ref : box->Paragraph(i)->Objects()) {
          if (ref < 0) continue;  // an emptied slot (the objects of the other half when a paragraph is split)
          const InlineObjectView* view = box->Objects().View(ref);
          if (!view)
            return QString("the text of a %1 names object %2, which has no view in the window").arg(box->IsTableCell() ? "cell" : "box").arg(ref);
        }
    }
    return {};
  }

  // In preview, a shown page whose slide time leads to another page has its timer running (switching to
  // preview, or showing the page again, starts it). A page being edited holds its record as it now is in
  // its copy (the page properties, in preview too, change the copy; the e-book's page gets it when the
  // page is stored).
  QString SlidesRun() {
    TKDXCustomFrameSet* editor = w_->Editor();
    if (!editor || w_->State().editMode || !editor->ReadOnly() || !editor->ActivePreview || SlideShowPaused) return {};
    int seconds = 0;
    for (int round = 0; round < 2; ++round) {
      const TKDXoggetto* page = w_->Document().GetObject(testoHtml, editor->MainPageNumber());
      if (!page || page->IsDeleted()) return {};
      for (FramePageView* v : editor->FrameList())
        if (v->PageObject() == page && v->EditCopy()) {
          page = v->EditCopy();
          break;
        }
      const TimedChange change = TimedChange::ReadFrom(page->Record());
      seconds = change.seconds;
      const TKDXoggetto* next = change.Set() ? w_->Document().ObjectByNumber(change.target) : nullptr;
      if (change.seconds < 0 || !next || next->IsDeleted() || next->Kind() != testoHtml) return {};
      if (editor->NextLinkTimer().isActive()) return {};
      // (A change whose time is up shows its page at the next turn of the event loop.)
      QCoreApplication::processEvents();
    }
    return QString("in preview, the page shown (%1) has a slide time of %2 s, but its timer does not run").arg(editor->MainPageNumber()).arg(seconds);
  }

  static QString Evidence(const char* what1, const std::string& one, const char* what2, const std::string& two) {
    // (The dumps hold the bytes 0 that end a page's text: shown as \0, the rest of the dump follows.)
    auto text = [](const std::string& dump) { return QString::fromLatin1(dump.data(), qsizetype(dump.size())).replace(QChar(0), "\\0"); };
    return QString("%1:\n%2\n%3:\n%4\n").arg(what1, text(one), what2, text(two));
  }

  // The characters of a stored text, without its tags.
  static std::string PlainOf(const std::string& markup) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
      if (markup[i] == '<') {
        const size_t end = markup.find('>', i);
        if (end == std::string::npos) break;
        i = end;
      } else if (markup.compare(i, 5, "&amp;") == 0) {
        out += '&';
        i += 4;
      } else if (markup.compare(i, 4, "&lt;") == 0) {
        out += '<';
        i += 3;
      } else if (markup.compare(i, 4, "&gt;") == 0) {
        out += '>';
        i += 3;
      } else if (markup[i] != '\x03') {
        out += markup[i];
      }
    }
    return out;
  }

  // What each text box of the window would write of the page it edits, by page.
  std::map<int, std::string> ShownTexts() {
    std::map<int, std::string> out;
    for (QWidget* widget : w_->findChildren<QWidget*>()) {
      auto* box = dynamic_cast<TKDXbox*>(widget);
      if (!box || box->IsTableCell() || !box->Page()) continue;
      TKDXoggetto* page = box->Page()->SourcePage();
      if (!page || page->Owner() != &w_->Document() || page->Kind() != testoHtml) continue;
      TMemoryStream s;
      box->WriteOwnParagraphs(s);
      std::string text = s.AsString();
      // The page's links and inline objects, as the edit copy holds them until the page is stored.
      std::string held;
      if (TKDXtesto* copy = box->Page()->EditCopy())
        for (const ObjectNumber n : PageTextMarkers(text))
          if ((uint32_t(n) >> 24) == 0x6F)
            if (const TKDXoggetto* link = copy->ObjectByReference(n)) held += " link{" + walk::ObjectLine(*link) + "}";
      // An object as its view shows it (a picture's areas cut or moved reach its record when the page
      // is stored, copied or recorded for undo, as here).
      for (int32_t i = box->FirstOwn(); i < box->Count() - box->TrailingCount; ++i)
        for (const int32_t ref : box->Paragraph(i)->Objects())
          if (const TKDXoggetto* model = box->InlineModel(ref)) {
            if (InlineObjectView* view = box->Objects().View(ref)) view->StoreViewIntoObject();
            held += " inline{" + walk::ObjectLine(*model) + "}";
          }
      out[page->Index()] = text + held;
    }
    return out;
  }

  // The e-book as it stands, the pages being edited included (walk::Dump's live form), with its header
  // (without the version a save counts up).
  std::string Live() {
    walk::LiveParts parts;
    parts.shown = ShownTexts();
    vellum::DocumentHeader header = w_->Document().Header();
    header.SetDocVersion(0);
    // The page trees are made empty when a dialog first shows them (the print dialog's order tab), which
    // no step undoes: their places are left out, as an empty tree holds nothing.
    header.SetPageTree(0);
    header.SetCustomTree(0);
    std::string out = "header ";
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < vellum::DocumentHeader::kBytes; ++i) out += {hex[header.Data()[i] >> 4], hex[header.Data()[i] & 15]};
    return out + "\n" + walk::Dump(w_->Document(), false, &parts);
  }

  // The frames' layouts of the e-book.
  std::string FrameLayouts() {
    std::string out;
    for (int i = 0; i < w_->Document().ObjectCount(mappaFrame); ++i)
      if (const TKDXoggetto* o = w_->Document().GetObject(mappaFrame, i); o && !o->IsDeleted()) {
        vellum::TMemoryStream first;
        if (o->CopyFirstStreamTo(first)) out += std::to_string(i) + ":" + first.AsString() + "\n";
      }
    return out;
  }

  // The characters of a page's text in a live dump line, as a box edits it ("shown=", without the links
  // and inline objects the edit copy holds) or as stored ("first=", without the bytes 0 that end it).
  static std::string PageCharacters(const std::string& line) {
    size_t at = line.find(" shown=");
    std::string text;
    if (at != std::string::npos) {
      text = line.substr(at + 7);
      for (const char* held : {" link{", " inline{"})
        if (const size_t end = text.find(held); end != std::string::npos) text.resize(end);
    } else if ((at = line.find(" first=")) != std::string::npos) {
      text = line.substr(at + 7);
      text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    }
    return PlainOf(text);
  }

  // Whether the e-book changed between two live dumps: an object came or went, or one differs. A page's
  // text that one of them holds as a box edits it and the other as stored is written differently (format
  // tags): there, its characters are compared (a page edited, then stored as another is shown, holds
  // the edit).
  static bool Departs(const std::string& base, const std::string& now) {
    auto lines = [](const std::string& dump) {
      std::map<std::string, std::string> out;
      std::istringstream in(dump);
      for (std::string line; std::getline(in, line);) out[line.substr(0, line.find(' '))] = line;
      return out;
    };
    const auto a = lines(base), b = lines(now);
    if (a.size() != b.size()) return true;
    for (const auto& [key, line] : a) {
      const auto other = b.find(key);
      if (other == b.end()) return true;
      const bool shownA = line.find(" shown=") != std::string::npos, shownB = other->second.find(" shown=") != std::string::npos;
      if (shownA != shownB) {
        if (PageCharacters(line) != PageCharacters(other->second)) return true;
        continue;
      }
      if (line != other->second) return true;
    }
    return false;
  }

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
    undoReaches_ = true;
    atDepth_.clear();
    Rebase();
    Based(walk::Dump(w_->Document()));
  }

  // The e-book as last opened or saved: `full` is its dump as the file holds it.
  void Based(const std::string& full) {
    baseFull_ = full;
    baseFile_ = w_->Document().KDXFileName();
    baseStamp_ = Stamp(baseFile_);
    base_ = Live();
    departed_ = false;
  }

  // A file's size and time of its last write ("" when there is none).
  static std::string Stamp(const std::string& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return {};
    const auto time = fs::last_write_time(file, error);
    return error ? std::string() : std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count());
  }

  // Where undoing everything must return to from now on: the e-book with what its windows show stored
  // into it first, as the comparison after undoing stores them (an area moved in a picture's view, a
  // text edited, reach the records only when the page is stored, in the e-book's own link numbers).
  void Rebase() {
    CommandContext c = w_->Context();
    StoreEditedPages(c);
    opened_ = walk::Dump(w_->Document(), true);
  }


  void FocusEditor() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == w_.get()) return;
    if (TKDXbox* box = FirstBox(*w_)) box->setFocus();
  }

  // Closes the window as the user does (the save question answered by the step's seed) and opens the
  // e-book's file again in a new one. The e-book opened again holds what the one closed held when the
  // question to save was answered Yes, and what it held when last opened or saved when it was answered No;
  // when nothing was asked, the closed one held no change.
  void Reopen() {
    std::string file = w_->Document().KDXFileName();
    w_->close();
    QCoreApplication::processEvents();
    if (w_->isVisible()) return;  // the save question was cancelled
    const bool yes = prompts_.answered.contains("Yes"), no = prompts_.answered.contains("No");
    const bool savedOnClosing = yes && w_->State().saveSucceeded && w_->Document().KDXFileName() == file;
    // Leaving the window stored its pages: the document holds every edit now.
    const std::string closed = walk::Dump(w_->Document()), closedText = walk::Dump(w_->Document(), true);
    const std::string base = baseFull_, baseFile = baseFile_;
    w_->State().modified = false;
    w_.reset();
    crawl::CloseOtherWindows({});
    const bool same = !file.empty() && fs::exists(file) && file.ends_with(".kdx");
    if (!same) file = first_;
    if (!OpenWindow(file) || !same) return;
    const std::string reopened = walk::Dump(w_->Document());
    // A picture's size is set in its record when the picture is first shown, which one window may have
    // done and the other not: where either side has no size yet, the sizes are not compared.
    const std::string closedSized = walk::MeasuredLater(closed, reopened), reopenedSized = walk::MeasuredLater(reopened, closed);
    if (savedOnClosing && closedSized != reopenedSized) {
      evidence_ = Evidence("closed", closedSized, "opened again", reopenedSized);
      undoFailure_ = "the e-book saved on closing and opened again differs from the one closed: " + walk::FirstDifference(closedSized, reopenedSized);
    } else if (no && file == baseFile) {
      const std::string was = walk::MeasuredLater(base, reopened), again = walk::MeasuredLater(reopened, base);
      if (was != again) {
        evidence_ = Evidence("last opened or saved", was, "opened again", again);
        undoFailure_ = "the e-book not saved on closing, opened again, differs from the file as last opened or saved: " +
                       walk::FirstDifference(was, again);
      }
    } else if (!yes && !no && file == baseFile) {
      // Objects made without a change (the empty page tree the print dialog makes) are no change: what
      // the file holds is compared, with the objects that storing the pages shown moved to other free
      // slots in the slots the file has them in.
      const std::string opened = walk::Dump(w_->Document(), true);
      const std::string again = walk::ObjectsHeldBy(opened, opened), before = walk::ObjectsHeldBy(opened, walk::InSlotsOf(closedText, opened));
      if (again != before) {
        evidence_ = Evidence("closed", before, "opened again", again);
        undoFailure_ = "closing asked nothing, but the e-book closed held what the file does not: " + walk::FirstDifference(before, again);
      }
    }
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
    const std::string was = walk::ObjectsHeldBy(opened_, opened_),
                      now = walk::ObjectsHeldBy(opened_, walk::InSlotsOf(walk::Dump(w_->Document(), true), opened_));
    if (now != was) {
      evidence_ = Evidence("as opened", was, "after undoing every step", now);
      undoFailure_ = "undoing every step does not give back the e-book as opened: " + walk::FirstDifference(was, now);
    }
  }

  QString home_;
  walk::StepPlayers players_;
  walk::RandomPrompts& prompts_ = players_.prompts;
  walk::DialogPlayer& dialogs_ = players_.dialogs;
  std::unique_ptr<TMainForm> w_;
  walk::KeptWindow kept_;  // a window left open beside the main one for some steps
  std::string first_, opened_;
  std::string base_, baseFull_, baseFile_;  // the e-book as last opened or saved: live, as in its file; the file
  std::string baseStamp_;                    // the file's size and time of writing then
  std::string framesBefore_;
  const void* topBefore_ = nullptr;  // the newest undo step before the step
  bool pressedOnText_ = true;        // the step's mouse press came down on a text box
  std::map<size_t, AtDepth> atDepth_;  // by the number of steps in the history
  QString typed_;
  QPointer<TKDXbox> typedInto_;
  walk::Grabbed grabbed_;  // what the step's grab pressed
  int runs_ = 0;
  size_t steps_ = 0;  // the undo steps after the last step
  bool departed_ = false, saved_ = false, undoReaches_ = true;
  QString undoFailure_, evidence_;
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
    SlowOfficeOnPath(home_.path() + "/slow-office");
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
    // Whatever the program proposes to write into the user's home (an export, a print) lands in the
    // walk's own home.
    walk::HomeOfItsOwn(home_.path() + "/user");
    AuthoringWalk program(home_.path(), &sink_);
    QString report;
    const bool ok = walk::RunFromEnvironment(program, {"sample", "every", "deep"}, report);
    QVERIFY2(ok, qPrintable(report));
  }
};

QTEST_MAIN(TstAuthoringWalk)
#include "tst_walk.moc"
