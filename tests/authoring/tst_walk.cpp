// A random walk of the authoring window from a seed, on the sample e-book and on an e-book holding an
// object of every kind: items of the menus, tool bars and pop-up menus, dialogs changed and answered OK or
// Cancel, message boxes answered, typing and keys, mouse presses, moves and releases at points of the
// window, links, page turns, edit mode and preview, Save, Save As, close and reopen. After each step the
// window is alive and an e-book nobody touched is not marked modified; after each save the file read back
// holds what the program holds; undoing every step gives back the e-book as it was opened. Some steps are
// runs: edits on one page taken back one by one by each undo route (each undo compared with what the
// e-book held at that depth), an object selected and taken by a handle, its column border or the inside of
// a selection (then undone, the page left and shown again), a style changed and the page left, saved and
// opened again and the style changed back (the words' and paragraphs' own values compared). After each
// part every object a page shown holds, in table cells too, is shown. The seeds and the length come from
// the environment (support/RandomWalk.h; scripts/walk runs it by hand).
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
#include "support/walk/UndoRuns.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "authoring/FormatToolbars.h"
#include "dialogs/styles/TFstileRif.h"
#include "dialogs/styles/TFstili.h"
#include "platform/ModalDialogs.h"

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
    // A share of the steps are runs: edits on one page taken back one by one, an object selected and
    // taken by a handle, a style changed and the page left.
    if (w_->State().editMode) {
      const int deep = rng.Below(100);
      if (deep < 7) {
        a.kind = "history";
        return a;
      }
      if (deep < 27) {
        a.kind = "handle";
        return a;
      }
      if (deep < 30) {
        a.kind = "stylepage";
        return a;
      }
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
    runFailure_.clear();
    typed_.clear();
    typedInto_ = nullptr;
    const std::string fileBefore = w_->Document().KDXFileName();
    // A save by any route (packing saves the e-book first) is seen by its result.
    w_->State().saveSucceeded = false;
    framesBefore_ = FrameLayouts();
    storedBefore_ = StoredMarks();
    {
      const TKDXundoList& undo = w_->Document().UndoHistory();
      topBefore_ = undo.UndoSteps().empty() ? nullptr : static_cast<const void*>(undo.UndoSteps().back().snapshot.get());
      generationBefore_ = TKDXundoList::Generation();
    }
    // Shown unmodified: what the e-book holds, for telling a step that changed nothing.
    unmodifiedBefore_ = !Modified();
    liveBefore_ = unmodifiedBefore_ ? Live() : std::string();
    openedOther_ = false;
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
      // Where the text goes: a text box of this window whose caret stands in its own, editable text. A box
      // of a shared text's table (a header's or footer's, shown on another page) takes the focus at a click
      // but is inactive: it passes typed keys on as read-only text does, and the text is edited on its own
      // page.
      auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      if (box && box->window() == w_.get() && editMode && !box->ReadOnly() && !box->Inactive() && !box->CaretOnInlineObject()) {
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
      if (grabbed_.handleOf) ++walk::Reached().handles;
      if (grabbed_.selectionOf) ++walk::Reached().insideSelection;
    } else if (a.kind == "history") {
      pressedOnText_ = false;
      RunHistory(a, rng);
    } else if (a.kind == "handle") {
      pressedOnText_ = false;
      RunHandle(a, rng);
    }
    if ((a.kind == "history" || a.kind == "handle") && qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) {
      std::fprintf(stderr, "walk:   as run: %s\n", qPrintable(a.Line()));
    } else if (a.kind == "stylepage") {
      RunStylePage(a, rng);
      if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) std::fprintf(stderr, "walk:   as run: %s\n", qPrintable(a.Line()));
      return;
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
      openedOther_ = true;
      // A text or a page imported into a new e-book is held by no file yet: it is rightly modified.
      if (Modified()) departed_ = true;
    }
  }

  QString Check(const walk::Action& a) override {
    if (!undoFailure_.isEmpty()) return undoFailure_;
    if (!w_) return "the window is gone";
    if (!runFailure_.isEmpty()) return runFailure_;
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
    // Saving (or an export, a print) stores the pages shown into the e-book's objects, which undoing the steps before it does not
    // take back until the page is stored again: what the e-book held at an earlier depth is no longer a
    // state undoing returns to object for object (undoing everything still is compared).
    if (saved_ || written || StoredMarks() != storedBefore_) {
      const size_t depth = w_->Document().UndoHistory().UndoSteps().size();
      for (auto it = atDepth_.begin(); it != atDepth_.end();) it = it->first < depth ? atDepth_.erase(it) : std::next(it);
    }
    // What the walk typed is in the text it went to.
    if (typedInto_ && !typed_.isEmpty()) {
      TMemoryStream s;
      typedInto_->WriteOwnParagraphs(s);
      const std::string text = PlainOf(s.AsString());
      const QByteArray wanted = typed_.toLatin1();
      if (text.find(wanted.toStdString()) == std::string::npos) {
        // Where the keys went, for judging a failure that does not replay.
        QWidget* focus = QApplication::focusWidget();
        evidence_ = "typed: " + typed_ + "\ntext of the box: " + QString::fromLatin1(text.c_str()) +
                    QString("\nthe box: %1 '%2', in the window %14, shown %3, cell %4, read-only %5, inactive %15, edit mode %6, at %7,%8 %9x%10\nfocus after typing: %11 '%12'%13\n")
                        .arg(typedInto_->metaObject()->className(), typedInto_->objectName())
                        .arg(typedInto_->isVisible())
                        .arg(typedInto_->IsTableCell())
                        .arg(typedInto_->ReadOnly())
                        .arg(w_->State().editMode)
                        .arg((typedInto_->mapToGlobal(QPoint()) - w_->mapToGlobal(QPoint())).x())
                        .arg((typedInto_->mapToGlobal(QPoint()) - w_->mapToGlobal(QPoint())).y())
                        .arg(typedInto_->width())
                        .arg(typedInto_->height())
                        .arg(focus ? focus->metaObject()->className() : "none", focus ? focus->objectName() : QString())
                        .arg(focus == typedInto_.data() ? " (the box)" : "")
                        .arg(typedInto_->window() == w_.get())
                        .arg(typedInto_->Inactive());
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
    if (const QString failure = walk::ObjectsShownDeep(*w_); !failure.isEmpty()) return failure;
    const std::string live = Live();
    // Shown unmodified before the step, the e-book is still so after a step that changed nothing, unless
    // the step is one that marks it modified whatever it changes (a run of edits taken back included).
    const bool run = a.kind == "history" || a.kind == "handle" || a.kind == "stylepage";
    if (unmodifiedBefore_ && !openedOther_ && !run && Modified() && !MayMarkModified(a) && !Departs(liveBefore_, live)) {
      evidence_ = Evidence("before the step", liveBefore_, "after it", live);
      return "the e-book is marked modified by a step that changed nothing (" + a.kind + ")";
    }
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
    if (a.kind != "undo" && FrameLayouts() != framesBefore_)
      for (auto& [d, entry] : atDepth_) entry.framesOut = true;  // frames moved with the mouse have no undo step
    return NoteDepth(undoing, a.kind != "undo", caption, live);
  }

  QString Evidence() const override { return evidence_; }

  // After a step or a part of one: an undo (`undoing`; compared when `compares`) gives back what the
  // e-book held, formats and records included, when the history last held the same steps; what the
  // e-book holds now is noted for the depth the history has.
  QString NoteDepth(bool undoing, bool compares, const QString& caption, const std::string& live) {
    const TKDXundoList& undo = w_->Document().UndoHistory();
    // Each undo gives back what the e-book held, formats and records included, when the history last
    // held the same steps.
    const void* top = undo.UndoSteps().empty() ? nullptr : static_cast<const void*>(undo.UndoSteps().back().snapshot.get());
    const size_t depth = undo.UndoSteps().size();
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
      std::fprintf(stderr, "walk:   %zu undo steps, %zu pages edited%s%s\n", depth, ShownTexts().size(), undoing ? ", undoing" : "",
                   atDepth_.count(depth) && atDepth_.at(depth).top == top
                       ? (atDepth_.at(depth).live == live ? ", as when the history last held these steps" : ", changed since the history last held these steps")
                       : "");
    // (An undo key that took no step back, in a read-only editor, returns to nothing.) The undo that
    // empties the history is compared too, with what the e-book held before its step.
    if (undoing && compares && depth < steps_) {
      const auto entry = atDepth_.find(depth);
      if (entry != atDepth_.end() && entry->second.top == top) {
        ++walk::Reached().undoCompared;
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
    // page go with it, also those the step recorded itself on pages it showed and left, as the hypertext
    // spell check does): what the e-book holds now is where undoing stops. A change that left the history
    // empty is not such a point, nor is undoing the last step: undoing every step must give back the
    // state before them.
    const bool historyMoved = steps_ > 0 || TKDXundoList::Generation() != generationBefore_;
    if (undo.UndoSteps().empty() && (!Modified() || (historyMoved && !undoing))) {
      undoReaches_ = true;
      Rebase();
      // Storing the pages shown writes what only the window held until then (a page shown in frames
      // made by the mouse names their layout): undoing back to this depth gives the e-book as stored.
      atDepth_[depth].live = Live();
    }
    steps_ = undo.UndoSteps().size();
    return {};
  }

  // ---- runs: several gestures in one step, each checked as it goes

  // A check after a part of a run: every object shown, dialogs answered OK forget the history's states
  // (what they change has no undo step), and the history's depth noted or, after an undo, compared.
  QString AfterPart(bool undoing, const QString& caption, int& acceptedBefore) {
    if (!w_) return "the window is gone";
    QCoreApplication::processEvents();
    if (dialogs_.accepted > acceptedBefore) {
      acceptedBefore = dialogs_.accepted;
      undoReaches_ = false;
      atDepth_.clear();
    }
    if (const std::string frames = FrameLayouts(); frames != framesBefore_) {
      for (auto& [d, entry] : atDepth_) entry.framesOut = true;
      framesBefore_ = frames;
    }
    if (const QString failure = ObjectsShown(); !failure.isEmpty()) return caption + ": " + failure;
    if (const QString failure = walk::ObjectsShownDeep(*w_); !failure.isEmpty()) return caption + ": " + failure;
    const std::string live = Live();
    if (!undoing && !departed_ && (Modified() || Departs(base_, live))) departed_ = true;
    const TKDXundoList& undo = w_->Document().UndoHistory();
    if (undo.Depth() != 0 && int(undo.UndoSteps().size()) >= undo.Depth()) undoReaches_ = false;
    return NoteDepth(undoing, true, caption, live);
  }

  size_t HistoryDepth() const { return w_->Document().UndoHistory().UndoSteps().size(); }

  // The text box being edited, in the window: the focus when it is one, else the page's first box.
  void FocusTextBox() {
    auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    if (box && box->window() == w_.get()) return;
    if (TKDXbox* first = FirstBox(*w_)) first->setFocus();
  }

  // One undo of a run by its route; a failure when the undo took nothing back while Undo was offered in
  // the text being edited (the undo list may be closed choosing nothing).
  QString UndoPart(const QString& route, int& accepted) {
    FocusTextBox();
    w_->RefreshCommandState();
    const size_t before = HistoryDepth();
    const bool offered = w_->Action(CommandId::EditUndo)->isEnabled() && w_->State().editMode && !w_->State().helpViewerMode;
    const int listed = dialogs_.undoListChoices;
    walk::UndoBy(*w_, route);
    crawl::CloseOtherWindows({w_.get()});
    if (!w_) return "the window is gone";
    auto* focus = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    const bool keyReached = route != "Ctrl+Z" || (focus && focus->window() == w_.get() && !focus->ReadOnly());
    if (offered && before > 0 && HistoryDepth() >= before && keyReached && (route != "undo list" || dialogs_.undoListChoices > listed))
      return QString("undoing by %1 took nothing back while the history held %2 steps").arg(route).arg(before);
    return AfterPart(true, route, accepted);
  }

  // The edits a run makes without a dialog or a page change: typing, keys that select, delete, cut and
  // paste, formats, table rows and columns, a paragraph style, an object taken by a handle.
  QString ChooseEdit(walk::Rng& r) {
    static const std::vector<QString> keys = {"Shift+Left", "Shift+Right", "Shift+End", "Shift+Home", "Shift+Up", "Left", "Right", "Up", "Down",
                                              "End", "Home", "Return", "Backspace", "Del", "Ctrl+C", "Ctrl+V", "Ctrl+X", "Tab"};
    static const std::vector<QString> commands = {"Bold", "Italic", "Center", "Left", "Right", "Justify", "Bullets", "Numbering",
                                                  "Indent", "Outdent", "AddRow", "AddColumn", "DeleteRow", "DeleteColumn"};
    const int roll = r.Below(100);
    if (roll < 18) {
      QString text = walk::SomeText(r);
      text.remove('\t');
      text.remove('|');
      return "type|" + (text.isEmpty() ? QString("a") : text);
    }
    if (roll < 45) return "key|" + r.Pick(keys);
    if (roll < 65) return "cmd|" + r.Pick(commands);
    if (roll < 72) return "style|";
    return "hold|";
  }

  static CommandId CommandOf(const QString& name) {
    static const std::map<QString, CommandId> ids = {
        {"Bold", CommandId::BoldButton},     {"Italic", CommandId::ItalicButton}, {"Center", CommandId::AlignCenter},
        {"Left", CommandId::AlignLeft},      {"Right", CommandId::AlignRight},    {"Justify", CommandId::Justify},
        {"Bullets", CommandId::Bullets},     {"Numbering", CommandId::Numbering}, {"Indent", CommandId::IncreaseIndent},
        {"Outdent", CommandId::ReduceIndent}, {"AddRow", CommandId::AddRow},      {"AddColumn", CommandId::AddColumn},
        {"DeleteRow", CommandId::DeleteRow}, {"DeleteColumn", CommandId::DeleteColumn}};
    const auto it = ids.find(name);
    return it == ids.end() ? CommandId::BoldButton : it->second;
  }

  // Runs one edit ("kind|argument", the argument chosen here when empty); the edit as run.
  QString RunEdit(const QString& edit, walk::Rng& r) {
    const QString kind = edit.section('|', 0, 0), arg = edit.section('|', 1);
    if (kind == "type") {
      FocusTextBox();
      walk::TypeText(*w_, arg);
    } else if (kind == "key") {
      FocusTextBox();
      walk::PressKeys(*w_, arg);
    } else if (kind == "cmd") {
      w_->RefreshCommandState();
      if (QAction* act = w_->Action(CommandOf(arg)); act->isEnabled()) act->trigger();
    } else if (kind == "style") {
      QComboBox* box = w_->FormatBars() ? w_->FormatBars()->ParStyle() : nullptr;
      if (!box || box->count() == 0 || !box->isEnabled()) return edit;
      const int drawn = r.Below(box->count());
      const QString name = arg.isEmpty() ? box->itemText(drawn) : arg;
      const int at = box->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (at >= 0) {
        box->setCurrentIndex(at);
        Q_EMIT box->activated(at);
      }
      return "style|" + name;
    } else if (kind == "hold") {
      const QStringList given = arg.isEmpty() ? QStringList() : arg.split('|');
      return "hold|" + Hold(given, r).join('|');
    }
    QCoreApplication::processEvents();
    return edit;
  }

  // An object selected the way users select it (a click on its body or edge, into a table's cell, then
  // Tab or an arrow key on into another cell) or some text swept by the mouse, then one of the places a
  // hand takes it by pressed and dragged (a handle, a column border in the table's header, a splitter)
  // or, inside the selection, clicked or dragged. The arguments as run: the route, the selecting click
  // (or sweep), the key after it, what was taken, and the gesture (button, keys held, points).
  QStringList Hold(const QStringList& given, walk::Rng& r) {
    TKDXCustomFrameSet* editor = w_->Editor();
    // A replay (the hold as run given) looks over the window and draws as the walk did, then takes what
    // the list holds instead of what it drew.
    const bool replay = given.size() >= 7;
    if (!editor && !replay) return {};
    std::vector<QWidget*> objects, tables;
    std::vector<TKDXbox*> boxes;
    // (What the window shows of them: an object scrolled out of sight is not there for the hand.)
    auto shownPart = [this](QWidget* w) { return QRect(w->mapTo(w_.get(), QPoint(0, 0)), w->size()).intersected(w_->rect()); };
    for (QWidget* place : editor ? crawl::Places(*editor) : std::vector<QWidget*>{}) {
      if (shownPart(place).isEmpty()) continue;
      auto* box = dynamic_cast<TKDXbox*>(place);
      if (box && !box->IsTableCell() && !box->ReadOnly()) boxes.push_back(box);
      if (box) continue;
      objects.push_back(place);
      if (dynamic_cast<TMyyTable*>(place)) tables.push_back(place);
    }
    QString route = "-", key = "-";
    std::vector<QPoint> selecting;
    if ((objects.empty() || r.Chance(20)) && !boxes.empty()) {
      // Some words of a paragraph the box shows, swept from a letter to a later one.
      TKDXbox* box = r.Pick(boxes);
      const int32_t first = box->FirstOwn(), end = box->Count() - box->TrailingCount;
      if (end > first) {
        const int32_t i = first + r.Below(end - first);
        const int32_t length = int32_t(box->Paragraph(i)->Text().size());
        const int32_t from = r.Below(std::max(1, length)), to = std::min(length, from + 2 + r.Below(12));
        const TKDXtextPos a = box->MeasurePos(ParaChar{i, from}), b = box->MeasurePos(ParaChar{i, to});
        if (a.lineHeight > 0 && b.lineHeight > 0 && to > from) {
          route = "text";
          const QPoint at = box->mapTo(w_.get(), QPoint(a.x + 1, a.y + a.lineHeight / 2)),
                       till = box->mapTo(w_.get(), QPoint(b.x, b.y + b.lineHeight / 2));
          for (int k = 0; k <= 3; ++k) selecting.push_back(at + (till - at) * k / 3);
        }
      }
    } else if (!objects.empty()) {
      QWidget* o = !tables.empty() && r.Chance(60) ? r.Pick(tables) : r.Pick(objects);
      const QRect rect = shownPart(o);
      auto* table = dynamic_cast<TMyyTable*>(o);
      const int how = r.Below(table ? 5 : 2);
      if (how <= 1) {
        route = how == 0 ? "edge" : "body";
        const int side = r.Below(4);
        selecting.push_back(how == 1 ? QPoint(rect.x() + r.Below(std::max(1, rect.width())), rect.y() + r.Below(std::max(1, rect.height())))
                            : side == 0 ? QPoint(rect.x() + 1, rect.center().y())
                            : side == 1 ? QPoint(rect.right() - 1, rect.center().y())
                            : side == 2 ? QPoint(rect.center().x(), rect.y() + 1)
                                        : QPoint(rect.center().x(), rect.bottom() - 1));
      } else if (table->RowCount() > 0) {
        route = how == 2 ? "cell" : how == 3 ? "cell, Tab" : "cell, arrow";
        if (TKDXbox* cell = table->CellBoxAt(r.Below(table->RowCount()), r.Below(std::max(1, table->ColumnCount())))) {
          const QRect shown = shownPart(cell);
          if (!shown.isEmpty()) selecting.push_back(shown.topLeft() + QPoint(std::min(6, shown.width() / 2), std::min(6, shown.height() / 2)));
        }
        if (how == 3) key = "Tab";
        if (how == 4) key = r.Pick(std::vector<QString>{"Down", "Right", "Up", "Left"});
      }
    }
    if (replay) {
      route = given[0];
      key = given[2];
      selecting.clear();
      if (given[1] != "-")
        for (const QString& p : given[1].split(';')) selecting.push_back(walk::ParsePoint(p));
    } else if (selecting.empty() || !w_->rect().contains(selecting.front())) {
      return {};
    }
    if (!selecting.empty()) walk::MouseGesture(*w_, Qt::LeftButton, {}, selecting);
    if (key != "-") walk::PressKeys(*w_, key);
    QCoreApplication::processEvents();
    std::vector<QString> kinds;
    std::vector<QPoint> holds = walk::HoldPoints(*w_, editor, &kinds);
    QStringList points;
    for (const QPoint& p : selecting) points << walk::PointText(p);
    if (replay && holds.empty()) {
      holds.push_back(walk::ParsePoint(given[6].section(';', 0, 0)));
      kinds.push_back(given[3]);
    }
    if (holds.empty()) return {};
    // Mostly what was just selected: its handles and header before the splitters.
    std::vector<size_t> preferred;
    for (size_t i = 0; i < holds.size(); ++i)
      if (kinds[i] != "splitter") preferred.push_back(i);
    const size_t pick = !preferred.empty() && r.Chance(85) ? r.Pick(preferred) : size_t(r.Below(int(holds.size())));
    QPoint from = holds[pick];
    QString kind = kinds[pick];
    QStringList path{walk::PointText(from)};
    const bool tap = kind == "inside" && r.Chance(50);
    const int moves = tap ? 0 : 1 + r.Below(6);
    const QPoint by(r.Below(201) - 100, kind == "header" ? 0 : r.Below(121) - 60);
    for (int i = 1; i <= moves; ++i) path << walk::PointText(from + by * i / moves);
    QStringList gesture{r.Chance(8) && !tap ? "double" : "left", "", path.join(';')};
    if (replay) {
      kind = given[3];
      gesture = given.mid(4, 3);
      from = walk::ParsePoint(given[6].section(';', 0, 0));
    }
    const walk::Grabbed g = walk::GrabbedAt(*w_, from);
    if (kind == "handle" || kind == "header") ++walk::Reached().handles;
    if (kind == "inside" && g.selectionOf) ++walk::Reached().insideSelection;
    walk::RunGesture(*w_, gesture);
    if (replay) return given;
    return QStringList{route, points.join(';'), key, kind} + gesture;
  }

  // The page shown left for the next (or the one before) and shown again by Back; whether it came back.
  bool PageAwayAndBack() {
    TKDXCustomFrameSet* editor = w_->Editor();
    if (!editor) return false;
    const int page = editor->MainPageNumber();
    w_->RefreshCommandState();
    QAction* away = w_->Action(CommandId::PagePlus)->isEnabled() ? w_->Action(CommandId::PagePlus) : w_->Action(CommandId::PageMinus);
    if (!away->isEnabled()) return false;
    away->trigger();
    QCoreApplication::processEvents();
    if (!w_ || !w_->Editor()) return false;
    w_->RefreshCommandState();
    if (w_->Action(CommandId::HistoryBack)->isEnabled()) w_->Action(CommandId::HistoryBack)->trigger();
    QCoreApplication::processEvents();
    return w_ && w_->Editor() && w_->Editor()->MainPageNumber() == page;
  }

  // A run of edits on the page shown, without dialogs or page changes, then taken back one by one by
  // Ctrl+Z, Edit > Undo and the undo list, each undo compared with what the e-book held at its depth
  // (the undo that empties the history too). The arguments as run: the edits, then "undo|route" each.
  void RunHistory(walk::Action& a, walk::Rng& rng) {
    walk::Rng r = rng.Fork();  // (a replay takes the edits from the list)
    int accepted = dialogs_.accepted;
    runFailure_ = AfterPart(false, "before the run", accepted);
    const QStringList given = a.args;
    a.args.clear();
    static const std::vector<QString> routes = {"Ctrl+Z", "Edit > Undo", "undo list"};
    auto undoOnce = [&](const QString& route) {
      a.args << "undo|" + route;
      if (runFailure_.isEmpty()) runFailure_ = UndoPart(route, accepted);
    };
    if (!given.isEmpty()) {
      // (Drawing as the walk drew, so that what the edits draw themselves is drawn alike.)
      r.Below(8);
      bool undoing = false;
      for (const QString& part : given) {
        if (!runFailure_.isEmpty() || !w_) return;
        if (part.startsWith("undo|")) {
          if (!undoing) r.Chance(30);
          undoing = true;
          r.Pick(routes);
          undoOnce(part.section('|', 1));
          continue;
        }
        ChooseEdit(r);
        const QString done = RunEdit(part, r);
        a.args << done;
        runFailure_ = AfterPart(false, done, accepted);
      }
      return;
    }
    const size_t start = HistoryDepth();
    const int edits = 3 + r.Below(8);
    for (int i = 0; i < edits && runFailure_.isEmpty() && w_; ++i) {
      const QString done = RunEdit(ChooseEdit(r), r);
      a.args << done;
      runFailure_ = AfterPart(false, done, accepted);
    }
    // Back one step at a time to where the run began (and now and then further, to the empty history).
    const bool further = r.Chance(30);
    for (int i = 0; i < edits + 6 && runFailure_.isEmpty() && w_ && HistoryDepth() > (further ? 0 : start); ++i) undoOnce(r.Pick(routes));
  }

  // An object taken by a handle (Hold), then, now and then, the step undone and the page left and shown
  // again; every object the page holds is shown after each.
  void RunHandle(walk::Action& a, walk::Rng& rng) {
    walk::Rng r = rng.Fork();
    int accepted = dialogs_.accepted;
    runFailure_ = AfterPart(false, "before the handle", accepted);
    const QStringList given = a.args;
    // A page showing no table or picture: most of the time the user goes to one that holds some first
    // (Hypertext > Go to page).
    // (A replay looks and draws as the walk did, and goes where the list says.)
    const QString drawnWay = GoToPageWithObjects(r, given.size() <= 3);
    const QString way = given.size() > 3 ? given[3] : drawnWay;
    if (given.size() > 3 && way != "-") walk::ChooseItem(*w_, way, home_);
    QCoreApplication::processEvents();
    if (!w_) return;
    if (way != "-" && runFailure_.isEmpty()) runFailure_ = AfterPart(false, "the page gone to", accepted);
    const QStringList held = Hold(given.value(0).isEmpty() ? QStringList() : given.value(0).split('|'), r);
    a.args = QStringList{held.join('|')};
    if (held.isEmpty() || !w_) return;
    if (runFailure_.isEmpty()) runFailure_ = AfterPart(false, "taken by " + held.value(3), accepted);
    const QString drawnUndo = r.Chance(60) ? r.Pick(std::vector<QString>{"Ctrl+Z", "Edit > Undo", "undo list"}) : "-";
    const QString undo = given.size() > 1 ? given[1] : drawnUndo;
    a.args << undo;
    if (undo != "-" && runFailure_.isEmpty()) runFailure_ = UndoPart(undo, accepted);
    const QString drawnPage = r.Chance(50) ? "page" : "-";
    const QString page = given.size() > 2 ? given[2] : drawnPage;
    a.args << page << way;
    if (page == "page" && runFailure_.isEmpty() && w_) {
      PageAwayAndBack();
      if (w_) runFailure_ = AfterPart(false, "the page left and shown again", accepted);
    }
  }

  // When no table or picture shows, chooses (most of the time) the Go to page item of a page holding one
  // and the item's key; "-" when none was chosen. The item is chosen when `go`.
  QString GoToPageWithObjects(walk::Rng& r, bool go) {
    TKDXCustomFrameSet* editor = w_->Editor();
    if (!editor) return "-";
    for (QWidget* place : crawl::Places(*editor))
      if (!dynamic_cast<TKDXbox*>(place) && !QRect(place->mapTo(w_.get(), QPoint(0, 0)), place->size()).intersected(w_->rect()).isEmpty())
        return "-";
    if (!r.Chance(80)) return "-";
    std::vector<QString> ways;
    for (const crawl::Item& item : crawl::WindowItems(*w_)) {
      if (!item.usable || !item.key.startsWith("Hypertext > Go to page > ")) continue;
      const QRegularExpressionMatch at = QRegularExpression("\\(@(\\d+)\\)$").match(item.key);
      const TKDXoggetto* page = at.hasMatch() ? w_->Document().GetObject(testoHtml, at.captured(1).toInt()) : nullptr;
      if (!page || page->IsDeleted()) continue;
      TMemoryStream text;
      if (!page->CopyFirstStreamTo(text)) continue;
      for (const ObjectNumber n : PageTextMarkers(text.AsString()))
        if (const uint32_t kind = uint32_t(n) >> 24; kind == uint32_t(tabellaHtml) || kind == uint32_t(immagineNew)) {
          ways.push_back(item.key);
          break;
        }
    }
    if (ways.empty()) return "-";
    const QString way = r.Pick(ways);
    if (go) walk::ChooseItem(*w_, way, home_);
    return way;
  }

  // The markup the page's box writes of its own paragraphs (the words' and paragraphs' own values, cells
  // included), without the fillers storing leaves; empty when no box shows the page.
  std::string PageMarkup(int page) {
    for (QWidget* widget : w_->findChildren<QWidget*>()) {
      auto* box = dynamic_cast<TKDXbox*>(widget);
      if (!box || box->IsTableCell() || !box->Page() || !box->isVisible()) continue;
      TKDXoggetto* source = box->Page()->SourcePage();
      if (!source || source->Owner() != &w_->Document() || source->Index() != page) continue;
      TMemoryStream s;
      box->WriteOwnParagraphs(s);
      return OwnValuesOf(s.AsString());
    }
    return {};
  }

  // A page's markup as what it says of the words' and paragraphs' own values: without the fillers storing
  // leaves, a character format that repeats the one before it in its paragraph, and with the numbers of
  // the page's own links and inline objects (which reading the page again gives anew) numbered in the
  // order the text names them.
  static std::string OwnValuesOf(const std::string& markup) {
    std::string out, lastY;
    std::map<std::string, int> links;
    for (size_t i = 0; i < markup.size(); ++i) {
      if (markup[i] == '\x03') continue;
      if (markup[i] != '<') {
        out += markup[i];
        continue;
      }
      const size_t end = markup.find('>', i);
      if (end == std::string::npos) {
        out += markup.substr(i);
        break;
      }
      std::string tag = markup.substr(i, end - i + 1);
      i = end;
      if (tag.rfind("<Z", 0) == 0) lastY.clear();
      if (tag.rfind("<Y", 0) == 0) {
        if (tag == lastY) continue;
        lastY = tag;
      }
      if (tag.size() == 11 && (tag.rfind("<$6f", 0) == 0 || tag.rfind("<$FF", 0) == 0 || tag.rfind("<$ff", 0) == 0)) {
        const auto number = links.emplace(tag, int(links.size())).first->second;
        tag = tag.substr(0, 4) + "#" + std::to_string(number) + ">";
      }
      out += tag;
    }
    return out;
  }

  // A style changed (Format > Styles... or Paragraph style..., its bold and its alignment), the page left
  // and shown again, now and then the e-book saved and opened again, then the style changed back: the
  // words' and paragraphs' own values are what they were all along.
  void RunStylePage(walk::Action& a, walk::Rng& rng) {
    walk::Rng r = rng.Fork();
    TKDXCustomFrameSet* editor = w_->Editor();
    FocusTextBox();
    auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    if (!box || box->window() != w_.get() || box->IsTableCell()) box = FirstBox(*w_);
    if (!editor || !box || box->ReadOnly() || !box->GetParaAttributes()) return;
    const QString route = a.args.value(0, r.Chance(60) ? "Styles..." : "Paragraph style...");
    // (Drawn in a replay too, which takes the list's.)
    const int drawnAlign = r.Below(4);
    const bool drawnReopen = r.Chance(35);
    const int align = a.args.size() > 1 ? a.args[1].toInt() : drawnAlign;
    const bool reopen = a.args.size() > 2 ? a.args[2] == "reopen" : drawnReopen;
    a.args = QStringList{route, QString::number(align), reopen ? "reopen" : "-"};
    const int page = editor->MainPageNumber();
    const QString style = QString::fromStdString(box->GetParaAttributes()->GetStyleName());
    const std::string before = PageMarkup(page);
    if (before.empty()) return;
    bool wasBold = false, changed = false;
    int wasAlign = -1;
    // (The style list shows the style of the caret's paragraph; changing it back picks it by name.)
    auto change = [&](bool back) {
      const ModalAnswerer previous = SetModalAnswerer([&](QDialog& dialog) {
        if (auto* q = qobject_cast<TFstileRif*>(&dialog)) {
          q->RadioButton1->click();
          q->BOk->click();
        } else if (auto* d = qobject_cast<TFstili*>(&dialog)) {
          if (back) {
            if (QListWidgetItem* item = d->KDXstili->findItems(style, Qt::MatchExactly).value(0)) d->KDXstili->setCurrentItem(item);
            if (d->Bold->isChecked() != wasBold) d->Bold->click();
            if (wasAlign >= 0) d->AlignButton[wasAlign]->click();
          } else {
            wasBold = d->Bold->isChecked();
            for (int i = 0; i < 4; ++i)
              if (d->AlignButton[i] && d->AlignButton[i]->isChecked()) wasAlign = i;
            d->Bold->click();
            if (d->AlignButton[align]) d->AlignButton[align]->click();
            changed = true;
          }
          d->BOk->click();
        } else {
          dialog.reject();
        }
      });
      w_->RefreshCommandState();
      QAction* act = w_->Action(back || route == "Styles..." ? CommandId::FormatStyles : CommandId::ParagraphStyle);
      if (act->isEnabled()) act->trigger();
      QCoreApplication::processEvents();
      SetModalAnswerer(previous);
    };
    change(false);
    if (!changed || !w_) return;
    departed_ = true;
    atDepth_.clear();  // a dialog answered OK
    undoReaches_ = false;
    const std::string changedMarkup = PageMarkup(page);
    if (!PageAwayAndBack()) return;
    const std::string shown = PageMarkup(page);
    if (shown.empty() || changedMarkup.empty()) return;  // the page is not in a box of the window now
    ++walk::Reached().stylePage;
    if (shown != changedMarkup) {
      evidence_ = Evidence("the page after the style change", changedMarkup, "the page left and shown again", shown);
      runFailure_ = "a style change, then the page left and shown again: the words' or paragraphs' own values are lost: " +
                    walk::FirstDifference(changedMarkup, shown);
      return;
    }
    if (reopen) {
      w_->RefreshCommandState();
      QAction* save = w_->Action(CommandId::FileSave);
      if (!save->isEnabled() || !QString::fromStdString(w_->Document().KDXFileName()).endsWith(".kdx")) return;
      save->trigger();
      QCoreApplication::processEvents();
      if (!w_->State().saveSucceeded) return;
      Based(walk::Dump(w_->Document()));
      Reopen();
      if (!undoFailure_.isEmpty() || !w_ || !w_->Editor()) return;
      w_->Editor()->SetMainPageNumber(page);
      QCoreApplication::processEvents();
      FocusTextBox();
      if (const std::string again = PageMarkup(page); !again.empty() && again != changedMarkup) {
        evidence_ = Evidence("the page after the style change", changedMarkup, "the page saved and opened again", again);
        runFailure_ = "a style change, then the e-book saved and opened again: the words' or paragraphs' own values are lost: " +
                      walk::FirstDifference(changedMarkup, again);
        return;
      }
    }
    change(true);
    if (!w_) return;
    atDepth_.clear();
    if (const std::string back = PageMarkup(page); !back.empty() && back != before) {
      evidence_ = Evidence("the page before the style change", before, "the page with the style changed back", back);
      runFailure_ = "the style changed back does not give the words and paragraphs their own values back: " + walk::FirstDifference(before, back);
    }
  }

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
      // They come in the order the text names them (the order a paragraph keeps its references in is
      // no part of the page: an undo may give them back in another).
      std::vector<int32_t> refs, ordered;
      for (int32_t i = box->FirstOwn(); i < box->Count() - box->TrailingCount; ++i)
        for (const int32_t ref : box->Paragraph(i)->Objects()) refs.push_back(ref);
      for (const ObjectNumber n : PageTextMarkers(text))
        if (const int32_t ref = int32_t(uint32_t(n) & 0xFFFFFF); (uint32_t(n) >> 24) == 0xFF &&
            std::find(refs.begin(), refs.end(), ref) != refs.end() && std::find(ordered.begin(), ordered.end(), ref) == ordered.end())
          ordered.push_back(ref);
      std::sort(refs.begin(), refs.end());
      for (const int32_t ref : refs)
        if (std::find(ordered.begin(), ordered.end(), ref) == ordered.end()) ordered.push_back(ref);
      for (const int32_t ref : ordered)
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

  // The marks storing a page leaves in its record (stored, version), and the page object itself,
  // page by page: they change when a step stores the pages shown into the e-book. Storing puts the
  // page's copy into its slot, so a page stored again with its marks set already (its table resized
  // after an earlier store) is seen too.
  std::string StoredMarks() {
    std::string out;
    for (int i = 0; i < w_->Document().ObjectCount(testoHtml); ++i)
      if (const TKDXoggetto* o = w_->Document().GetObject(testoHtml, i); o && !o->IsDeleted()) {
        std::vector<uint8_t> rec(kRecordBytes);
        o->Record().CopyTo(rec.data(), int(rec.size()));
        out.append(reinterpret_cast<const char*>(rec.data()) + 195, 5);
        const auto place = reinterpret_cast<uintptr_t>(o);
        out.append(reinterpret_cast<const char*>(&place), sizeof place);
      }
    return out;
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
    if (savedOnClosing || (no && file == baseFile) || (!yes && !no && file == baseFile)) ++walk::Reached().reopenCompared;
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
    // Undoing everything goes on while the history holds steps: Undo offered to the end.
    if (w_->Document().UndoHistory().CanUndo() && w_->State().editMode && !w_->State().helpViewerMode) {
      undoFailure_ = QString("undoing everything stopped with %1 steps left in the history (Undo no longer offered)")
                         .arg(w_->Document().UndoHistory().UndoSteps().size());
      return;
    }
    if (!undoReaches_ || w_->Document().UndoHistory().CanUndo()) return;
    ++walk::Reached().undoEverything;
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
  std::string framesBefore_, storedBefore_;
  const void* topBefore_ = nullptr;  // the newest undo step before the step
  uint64_t generationBefore_ = 0;    // the histories' count of steps recorded, taken back or dropped before the step
  bool pressedOnText_ = true;        // the step's mouse press came down on a text box
  std::map<size_t, AtDepth> atDepth_;  // by the number of steps in the history
  QString typed_;
  QPointer<TKDXbox> typedInto_;
  walk::Grabbed grabbed_;  // what the step's grab pressed
  int runs_ = 0;
  size_t steps_ = 0;  // the undo steps after the last step
  bool departed_ = false, saved_ = false, undoReaches_ = true;
  bool unmodifiedBefore_ = false, openedOther_ = false;  // shown unmodified before the step; another e-book came in
  std::string liveBefore_;                               // what it held then
  QString undoFailure_, runFailure_, evidence_;
};

}  // namespace

class TstAuthoringWalk : public QObject {
  Q_OBJECT
  QTemporaryDir home_{walk::OwnFolderTemplate()};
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
    std::fprintf(stderr, "%s\n", qPrintable(walk::Reached().Line()));
    QVERIFY2(ok, qPrintable(report));
  }
};

QTEST_MAIN(TstAuthoringWalk)
#include "tst_walk.moc"
