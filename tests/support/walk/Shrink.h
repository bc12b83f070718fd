// A failing walk's mark, its replay in a child process and the pass that shrinks its list to a short
// reproducer.
#pragma once
#include <QString>
#include <functional>

#include "support/walk/Actions.h"

namespace walk {

// A failed check's mark: "step 48 (undo\t1982961904): undoing every step ... line 3, column 188:" gives
// "undo: undoing every step ... line #:". The number of the step and its seed go, as they change when the
// shrinking pass removes actions before it, and so do the other numbers (the column, the line of the
// dump, the depth of the undo history), which move with what the steps before it did: what stays is
// the kind of step and the check's words.
QString CheckMark(const QString& failure);

// The mark of a walk's failure as RunWalk reports it ("step N (action): what failed", the compared
// lines after it, " after seed ..." in a report).
QString FailureOf(const QString& failure);

// What a replay prints before the walks a list names as walked before it, and before the list itself:
// a failure the walks before it meet on their own is not the list's.
inline constexpr const char* kReplayingBefore = "walk: replaying the walks before the list";
inline constexpr const char* kReplayingList = "walk: replaying the list";

// A failing run's mark, for the shrinking pass: the kind of failure and where (the sanitizer's report and
// the first frame of our own code in it, the check that failed, the step that hung, the fatal message),
// marked "before the list:" when it came while the walks before the list were replayed; empty when the
// run passed. A failure that tells nothing of itself is "crash" or "exit N".
QString FailureMark(const QString& output, int exitCode, bool crashed);

// Whether a mark tells its failure from others: a bare crash or exit code may be any failure.
bool TellsItsFailure(const QString& mark);

// Runs this program on the list in a child process; its failure mark (empty: it passed). A child that
// runs past `limitMs` is ended and counts as passing (what it would have found is not known). `output`
// takes what the child printed; `trace`, when given, what the window offered after each step of the list
// (StepState, one line a step). The clipboard is let go of first: the child would else wait on this
// process, which owns it and answers nothing while it waits for the child (on an X display), and it
// starts as a walk's process starts, with none.
QString ReplayInChild(const ActionList& list, const QString& file, int limitMs = 10 * 60 * 1000, QString* output = nullptr,
                      const QString& trace = {});

// How the shrinking pass replays a list: its failure mark within `limitMs` (empty: it passed), and in
// `output` what the replay printed.
using Replayer = std::function<QString(const ActionList& list, int limitMs, QString* output)>;

// Removes actions from a failing list while the replay still fails the same way: the walks before it in
// the process first (all, then one at a time), then halves, quarters, down to single actions, until
// `seconds` have passed. The same way is the failure the list was saved with (its "failure" line),
// else the one its first replay meets; a shorter list that fails otherwise (another check, a crash or
// a hang in the walks before it) is not kept, and a list that no longer fails that way, or whose failure
// tells nothing of itself (a bare crash or exit code), is not shrunk: what its replay printed goes beside
// it as "<name>.replay.log". Writes the shortest list beside the given one as "<name>.short"; its path,
// or empty when not shrunk.
QString Shrink(const QString& path, int seconds = 30 * 60, Replayer replay = {});

}  // namespace walk
