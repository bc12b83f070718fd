// The random source of a walk and its steps, and the saved list of a walk's actions.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <vector>

namespace walk {

// The random source of a walk or of one step.
class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  // 0 .. n-1 (0 when n <= 0).
  int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool Chance(int percent) { return Below(100) < percent; }
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }
  // A source of its own for choices that a replay reads from the list instead of drawing: it leaves this
  // one where it is, so what draws from this one next (the answers to the dialogs a chosen item opens)
  // draws the same in a walk and in its replay.
  Rng Fork() const {
    std::mt19937 copy = engine_;
    return Rng(static_cast<uint32_t>(copy()) ^ 0x2545f491u);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& from) { return from[static_cast<size_t>(Below(int(from.size())))]; }

 private:
  std::mt19937 engine_;
};

// One step of a walk, as one line of a saved list: its kind, the seed of its own random choices (the
// answers to dialogs and boxes it meets) and what it acts on, tab-separated.
struct Action {
  QString kind;
  uint32_t sub = 0;
  QStringList args;

  QString Line() const { return QStringList{kind, QString::number(sub)}.join('\t') + (args.isEmpty() ? "" : "\t" + args.join('\t')); }
  static Action Parse(const QString& line) {
    const QStringList parts = line.split('\t');
    Action a;
    a.kind = parts.value(0);
    a.sub = parts.value(1).toUInt();
    a.args = parts.mid(2);
    return a;
  }
};

// A saved list: the header lines ("program", "book", "seed") and the actions.
struct ActionList {
  QString program, book;
  uint32_t seed = 0;
  std::vector<Action> actions;
  // Lists walked before this one in the same process (files), replayed first: the state a walk leaves
  // behind in the process (options, recent files, caches) can be what makes a later one fail.
  QStringList prelude;
  // What the process held when the walk started (StartState: the files of the walk's folder, its
  // settings, recent files and album among them, and the windows' places): a replay after the walks
  // before it is checked to start from the same.
  QStringList state;
  // The mark of the failure the walk met (FailureOf), written with the list: shrinking keeps only
  // shorter lists that fail the same way.
  QString failure;
  // What the window offered after each step (StepState), as walked: a replay is compared with it step
  // by step. Not written with the list.
  QStringList trace;

  QString Text() const;
  bool Write(const QString& path) const;
  static bool Read(const QString& path, ActionList& out);
};

// The random source of one book of a seed: each book a seed walks draws from a stream of its own, so that
// the books are three samples, not the same choices at the same step numbers.
uint32_t StreamOf(uint32_t seed, const QString& book);

// The walk's own folder (set by the players of its steps): paths inside it are written with a stand-in,
// as they differ from run to run.
void SetWalkFolder(const QString& folder);
const QString& WalkFolder();

// Short texts a user might type or put in a box: words, numbers, markup-like and accented characters.
QString SomeText(Rng& rng);

}  // namespace walk
