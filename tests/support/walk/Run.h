// A walk run: the settings from the environment, the program walked, the walk of a seed or the replay of a
// list, and the judging of a failure (replayed, with the walks before it, shrunk).
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "support/walk/Actions.h"

namespace walk {

// The commit of the source folder (`git rev-parse HEAD`), or empty.
QString CommitOf(const QString& sourceDir);

// The seeds a commit stands for: its first eight hex digits and the numbers after them.
std::vector<uint32_t> SeedsOfCommit(const QString& commit, int count);

// The walk's settings from the environment.
struct Settings {
  std::vector<uint32_t> seeds{1};
  int steps = 120;
  double minutes = 0;
  QString book, replay, shrink, out;
  QString commitDir;        // VELLUM_WALK_COMMIT: the source folder whose commit gives further seeds
  int commitSeeds = 1;      // VELLUM_WALK_COMMIT_SEEDS
  int commitSteps = 0;      // VELLUM_WALK_COMMIT_STEPS (default: steps)
  int budgetSeconds = 0;    // VELLUM_WALK_BUDGET: the commit's walks stop when the program has run so long
  int shrinkSeconds = 0;    // VELLUM_WALK_SHRINK_SECONDS: a failing walk is shrunk within so long (0: not)
  bool sameSteps = false;   // VELLUM_WALK_SAME_STEPS=1: each walk is replayed after the walks before it and
                            // must repeat it step for step

  static Settings FromEnvironment() {
    Settings s;
    if (qEnvironmentVariableIsSet("VELLUM_WALK_SEEDS")) {
      s.seeds.clear();
      for (const QString& v : qEnvironmentVariable("VELLUM_WALK_SEEDS").split(',', Qt::SkipEmptyParts)) s.seeds.push_back(v.toUInt());
    }
    if (qEnvironmentVariableIsSet("VELLUM_WALK_STEPS")) s.steps = qEnvironmentVariableIntValue("VELLUM_WALK_STEPS");
    if (qEnvironmentVariableIsSet("VELLUM_WALK_MINUTES")) s.minutes = qEnvironmentVariable("VELLUM_WALK_MINUTES").toDouble();
    s.book = qEnvironmentVariable("VELLUM_WALK_BOOK");
    s.replay = qEnvironmentVariable("VELLUM_WALK_REPLAY");
    s.shrink = qEnvironmentVariable("VELLUM_WALK_SHRINK");
    s.out = qEnvironmentVariable("VELLUM_WALK_OUT", QDir::currentPath());
    s.commitDir = qEnvironmentVariable("VELLUM_WALK_COMMIT");
    if (qEnvironmentVariableIsSet("VELLUM_WALK_COMMIT_SEEDS")) s.commitSeeds = qEnvironmentVariableIntValue("VELLUM_WALK_COMMIT_SEEDS");
    s.commitSteps = qEnvironmentVariableIsSet("VELLUM_WALK_COMMIT_STEPS") ? qEnvironmentVariableIntValue("VELLUM_WALK_COMMIT_STEPS") : s.steps;
    s.budgetSeconds = qEnvironmentVariableIntValue("VELLUM_WALK_BUDGET");
    s.shrinkSeconds = qEnvironmentVariableIntValue("VELLUM_WALK_SHRINK_SECONDS");
    s.sameSteps = qEnvironmentVariableIntValue("VELLUM_WALK_SAME_STEPS") == 1;
    return s;
  }
};

// A walk of many minutes, or the shrinking of a long list (a replay of it per try), runs far longer than
// the five minutes the test library gives one test function by default: that limit is lifted (each step
// has a watchdog of its own), unless the environment sets one. Called before the tests run.
void LiftTestFunctionTimeout();



// The walk's home folder: one of its own, so that a file a step writes there (a print to the
// file the program proposes, an export to the folder it proposes) never lands in the user's home; the
// temporary files go into a folder inside it.
QString HomeOfItsOwn(const QString& folder);
// The template of a walk test's own folder (its home among others): inside the walk's out folder, so
// that what its programs still write as the process ends, after the test took that folder away (the
// desktop settings' cache, an office program's profile), stays with the walk's results and never in the
// shared temporary folder.
inline QString OwnFolderTemplate() {
  const QString out = Settings::FromEnvironment().out;
  QDir().mkpath(out);
  return QDir(out).absoluteFilePath(QCoreApplication::applicationName() + "-XXXXXX");
}

// The folders outside the walk's own that a walk must leave as they were: the file system's root, /etc,
// /opt, the user's home and the checkout as the program found them, and in /tmp and the folder holding
// the checkout (shared with other programs) the names a walk gives what it writes.
QStringList OutsideFolders();
// Lists them, as the walk compares them with.
void NoteOutside();
// What was made or removed in them since they were listed (each change told once), or empty.
QString OutsideChanged();

// The book a walk starts on, written to file: "every" holds an object of every kind, "deep" a header and
// a footer, a long page, nested tables and a protected page, any other name the sample e-book.
bool WriteBook(const QString& book, const std::string& file);

// What a program's walk provides: the window on a book, the next action chosen in the state it is in, the
// action run, and the checks after it (a failure's text, or empty).
class Program {
 public:
  virtual ~Program() = default;
  virtual QString Name() const = 0;
  virtual bool Open(const QString& book) = 0;  // a fresh window on a fresh copy of the book
  virtual void Close() = 0;
  virtual Action Choose(Rng& rng) = 0;
  virtual void Run(Action& a) = 0;
  virtual QString Check(const Action& a) = 0;
  // What a failed check compared, whole (both dumps), for judging a failure that does not replay.
  virtual QString Evidence() const { return {}; }
};

// Walks the list (replaying it when given, else choosing each action from the seed): the list goes to
// `journal` before each step runs, a step that does not come back within 20 seconds ends the program,
// and the first failed check ends the walk. A walk of new actions stops early when `deadline` (a clock
// time in ms, 0: none) has passed. The failure's text, or empty; `walked` counts the steps.
QString RunWalk(Program& program, ActionList& list, bool replay, int steps, const QString& journal,
                qint64 deadline = 0, size_t* walked = nullptr);

// Replays the walks a list names as walked before it in the same process (their failures do not count),
// then the list itself; its failure, or empty. With VELLUM_WALK_TRACE set, what the window offered after
// each step of the list (StepState) goes to that file.
QString ReplayList(Program& program, ActionList& list, const QString& journal);

// What the process holds as a walk starts, one line a thing: the files and folders of the walk's own
// folder (with their sizes: the settings, recent files and album among them, the files earlier walks
// wrote) and the windows shown with their places.
QStringList StartState();
// How two such states differ, or empty.
QString StatesPart(const QStringList& walked, const QStringList& replayed);

// On an X display, where the focus a step gives a window (or takes from it) reaches the program as
// events after one or more round trips, and a focus leaving the program's windows is let go only after a
// delay of the platform's: waits, up to 1.5 s, until the window the program takes for focused is the one
// the display names, twice in a row, so that what a step is checked and recorded on, and where the next
// step's keys go, does not depend on how fast the display answered. The rounds it took (negative when it
// gave up; 0 where the display cannot be asked).
int SettleFocus();

// What the window offers after a step, in one line: the usable items of each main window (their number
// and a digest of their names), the widget with the focus, the mouse buttons and keys held down, a digest
// of the clipboard's text. A replay that repeats its walk step for step has the same line after each step.
QString StepState();
// Where a replay's lines part from its walk's, or empty when they are the same.
QString TracesPart(const QStringList& walked, const QStringList& replayed);

// Whether a replayed step chose, from the walk's random source, the action the list holds for it (a list
// shortened by the shrinking pass chooses otherwise from where actions were taken out).
bool ChoseAsListed(const Action& chosen, const Action& listed);

// Replays a walk in a child process after the walks this process made before it, as a failure's replay
// is; where what the window offered after each step (StepState) parted from the walk's, or empty when
// the replay repeated the walk step for step. A list that parted is left at `journal`, the walks before it
// beside it and what its replay printed in "<journal>.replay.log".
QString ReplayedStepForStep(const ActionList& walked, const std::vector<ActionList>& before, const QString& journal);

// After a walk failed: whether its list fails the same way when replayed, alone or after the walks that
// ran before it in the process (their lists are then written beside it and named in it); what is needed
// to judge a failure that does not replay goes beside the list as "<list>.evidence"; the report says
// whether the replay repeated the walk step for step, or where it parted from it. The lines of the
// report.
QString JudgeFailure(Program& program, ActionList& list, const QString& journal, const QString& failure,
                     const std::vector<ActionList>& before, const Settings& s);

// The whole test: shrinking, a replay, or the seeds on the books, each failure reported with its list
// and the command that replays it. Besides the seeds given, the seeds of the commit being tested are
// walked (VELLUM_WALK_COMMIT) within the time budget. books: the names the program walks. False when a
// walk failed.
bool RunFromEnvironment(Program& program, const QStringList& books, QString& report);

}  // namespace walk
