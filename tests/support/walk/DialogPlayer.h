// The user's answers in a walk: message boxes and file questions answered at random from the step's own
// source, every dialog a step opens played (fields changed, buttons pressed, OK or Cancel).
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;
namespace vellum {
class TOvDirTree;
}

#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "support/CrawlFixture.h"
#include "support/WindowCrawl.h"
#include "support/walk/Actions.h"

namespace walk {

// Answers every message box and question at random, from the seed of the step that meets them: any of
// the box's buttons; a file to save goes into the walk's folder, a file to open is one the walk made or
// was given.
class RandomPrompts : public vellum::UserPrompts {
 public:
  explicit RandomPrompts(QString folder) : folder_(std::move(folder)), previous_(&vellum::Prompts()) { vellum::SetPrompts(this); }
  ~RandomPrompts() override { vellum::SetPrompts(previous_); }
  RandomPrompts(const RandomPrompts&) = delete;
  RandomPrompts& operator=(const RandomPrompts&) = delete;

  Rng* rng = nullptr;            // the step's source; set by the walk
  std::vector<std::string> openable;  // files a question to open may be answered with
  std::vector<std::string> saved;     // files the walk was told to save to (a save question's answers)
  QStringList asked;             // the questions of the current step
  QStringList answered;          // the answers of the current step, as "Yes", "No", "Cancel"...

  vellum::PromptAnswer Message(const vellum::PromptBox& box) override;
  bool InputBox(const std::string& caption, const std::string&, std::string& value, bool) override;
  bool ChooseFile(vellum::FileQuestion& q) override;
  // A folder question is answered, most of the time, with a folder inside the walk's own (made when
  // missing), so that what a step writes there stays inside the walk.
  bool ChooseFolder(const std::string& title, std::string& folder) override;
  bool ChooseColor(uint32_t& color) override;

 private:
  Rng& R();
  QString folder_;
  vellum::UserPrompts* previous_;
};

// Where the page order's "Add page after" (its tree's pop-up menu) and "Choose..." put their pages: the
// tree of contents shown in the dialog is looked at before the command (the node selected, the nodes
// there) and after it: a new page stands right after the page or chapter selected, among its siblings, or inside the
// chapter or the document node selected.
class PageOrderPlace {
 public:
  PageOrderPlace(QDialog& d, QString button);
  QString Check() const;

 private:
  static void Nodes(const vellum::TKDXorderedTree& tree, std::vector<const vellum::TKDXtreeNode*>& out);
  QPointer<vellum::TKDXorderedTreeView> view_;
  const vellum::TKDXtreeNode* selected_ = nullptr;
  std::vector<const vellum::TKDXtreeNode*> before_;
  QString button_;
};

// Plays the user on every dialog a step opens: changes some of its fields, now and then presses one of its
// other push buttons (Browse, Add, Remove, Edit..., Preview, Apply; the dialogs they open are played the
// same way), then presses OK or Cancel (the seed of the step decides). The fields are collected again
// after each change, so that those on another tab or in a panel a radio button or a list reveals are
// met too. Menus that open by themselves are closed; the undo list chooses some of its steps. `ok` says
// whether the dialogs of this step may be answered OK at all.
class DialogPlayer {
 public:
  explicit DialogPlayer(QObject* urlSink = nullptr);
  ~DialogPlayer();
  DialogPlayer(const DialogPlayer&) = delete;
  DialogPlayer& operator=(const DialogPlayer&) = delete;

  Rng* rng = nullptr;
  bool mayAccept = true;
  QString files;  // the walk's folder for files: a print to a file goes there
  // The walk's own folder: the folder trees, file lists and path boxes of the dialogs it plays are kept
  // inside it (the trees show the whole disk; a walk run as root could write anywhere). Empty: not kept.
  QString root;
  std::function<void(QMenu&)> onMenu;  // while set, a menu that opens is handed to it
  QStringList seen;                    // the dialogs of the current step, with the answer
  int accepted = 0;                    // dialogs answered OK in the current step
  int undoListChoices = 0;             // steps taken back through the undo list in the current step
  QStringList faults;                  // what went wrong in the dialogs of the current step
  QElapsedTimer stepClock;             // from the start of the current step
  qint64 firstDialogAfter = -1;        // ms from the step's start until its first dialog showed (-1: none)

  // The fields a user changes: every enabled one the dialog shows now.
  static QList<QWidget*> Fields(QDialog& d);

  // The push buttons besides those that end the dialog (OK, Cancel, Close, Help).
  static QList<QAbstractButton*> OtherButtons(QDialog& d);

  // The items of the pop-up menus of the dialog's lists and trees that show their own commands there.
  static QList<QAction*> MenuActions(QDialog& d);

  // Clicks a tab at random; a tab the dialog hides or disables is not there for the hand, so a pick of
  // one changes nothing.
  static void ChooseTab(QTabWidget& tabs, Rng& r);

  // Changes one field at random.
  static void Change(QWidget* w, Rng& r);

  // A printer dialog prints to the file its file field names, the one the program proposed (in the
  // user's documents or home) or a name typed there (taken by the dialog as one in the home folder): the
  // file keeps its name and goes into the walk's folder, as nothing a walk writes may land in the home.
  void PrintIntoFiles(QDialog& d) const;

  // Whether a path (absolute, or taken from the current folder) lies in `root`.
  bool Inside(const QString& path) const;
  // Brings the dialog's folder trees and file lists back into the walk's folder where they left it, and
  // its path boxes with them; false when a tree or list could not be brought back.
  bool Confine(QDialog& d) const;
  // Selects, in a folder tree, one of the walk's folders (its own, one or two levels below it).
  void PickFolder(vellum::TOvDirTree& tree, Rng& r) const;

  // Changes fields of the dialog and presses some of its other buttons, then accepts it through its OK
  // button (or accept()) or rejects it.
  void Play(QDialog& d);

  // Answers what is open now: a dialog running a loop of its own, a menu, the undo list.
  void Sweep();

  // Answers at once, through the player made last, a menu or the undo list that the act just done left
  // open without waiting for it (a right button's release opens the text's menu so): the timer would
  // come to it after other events or before them as the machine's load has it, and a walk and its replay
  // would part there.
  static void SweepNow();

  // From a gesture's press until what its release showed is answered, the timer leaves open menus
  // alone (the moves and the release meet what the press opened, as a hand's do), except inside a loop
  // of its own that the press, a move or the release runs (a menu's, a drag's), which waits for an answer.
  class GestureHold {
   public:
    GestureHold() {
      if (gestures_++ == 0) holdLevel_ = QThread::currentThread()->loopLevel();
    }
    ~GestureHold() { Let(); }
    GestureHold(const GestureHold&) = delete;
    GestureHold& operator=(const GestureHold&) = delete;
    void Let() {
      if (held_) --gestures_;
      held_ = false;
    }
   private:
    bool held_ = true;
  };

 private:
  static QPushButton* OkButton(QDialog& d);

  static QPushButton* DefaultButton(QDialog& d);

  crawl::UrlCapture urls_;
  vellum::ModalAnswerer previous_;
  QTimer timer_;
  std::map<QDialog*, QPointer<QDialog>> playing_;  // dialogs met by the sweep whose answer is on its way
  int depth_ = 0;               // dialogs being played inside one another
  DialogPlayer* before_ = nullptr;  // the player made before this one

  static inline DialogPlayer* last_ = nullptr;
  static inline int gestures_ = 0;   // gestures held
  static inline int holdLevel_ = 0;  // the event loop they run in
};

// The user's part on the boxes and dialogs a step meets, played from the step's own source (which stays
// for those met later).
struct StepPlayers {
  // files: the walk's folder for the files it writes; the folder above it is the walk's own, where its
  // dialogs are kept.
  StepPlayers(const QString& files, QObject* urlSink) : prompts(files), dialogs(urlSink) {
    dialogs.files = files;
    dialogs.root = QFileInfo(files).absolutePath();
    SetWalkFolder(dialogs.root);
  }
  Rng& Begin(uint64_t sub);
  RandomPrompts prompts;
  DialogPlayer dialogs;
  std::optional<Rng> step;
};

}  // namespace walk
