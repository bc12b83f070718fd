/*
 * Reduces a failing run's printed output to a text that can be compared for equality, and uses
 * that comparison to cut a saved list of actions down. Shrink drives the work: it makes a
 * candidate list, has it replayed (by default in a new process of this same executable, through
 * ReplayInChild), and keeps the candidate if the resulting mark equals the target. FailureMark
 * builds that mark, leaning on FailureOf and CheckMark to drop what shifts between runs. This
 * process's clipboard is emptied before the child starts and filled again after it has ended.
 */
#include "support/walk/Shrink.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace walk {

QString CheckMark(const QString& failure) {
  QString mark = failure;
  if (mark.startsWith("step ")) {
    const qsizetype open = mark.indexOf(" ("), tab = mark.lastIndexOf('\t'), close = mark.indexOf("): ", std::max(tab, open));
    // The search for "): " began at the last tab, so the same characters in an earlier field of
    // the action do not end it. The kind is what stands before the first tab, and the text resumes
    // at the colon: "undo" + ": undoing every step ...".
    if (open > 0 && close > open) mark = mark.mid(open + 2).section('\t', 0, 0) + mark.mid(close + 1);
  }
  static const QRegularExpression column(", column \\d+"), number("\\d+");
  // The column goes before the digits are replaced: the pattern wants digits and would not match
  // ", column #".
  return mark.remove(column).replace(number, "#");
}

QString FailureOf(const QString& failure) { return CheckMark(failure.section('\n', 0, 0).section(" after ", 0, 0).trimmed()); }

// Reads from the top and returns at the first line that matches, so later reports do not change
// the mark. How the process ended counts when no line matched; a printed failure is a failure even
// with exit code 0.
QString FailureMark(const QString& output, int exitCode, bool crashed) {
  const QStringList lines = output.split('\n');
  QString where;
  auto marked = [&](const QString& mark) { return where + mark; };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.trimmed() == kReplayingBefore) where = "before the list: ";
    else if (l.trimmed() == kReplayingList) where.clear();
    if (l.contains("ERROR: AddressSanitizer:") || l.contains("ERROR: LeakSanitizer:")) {
      QString kind = l.section("Sanitizer: ", 1).section(' ', 0, 0);
      // Looks for the frame in the next 79 lines at most. "#3 0x55 in vellum::A::Paint(QRect)
      // a.cpp:10" gives "vellum::A::Paint": the address before " in " and all from the parenthesis
      // on are cut, as they would differ between runs or builds.
      for (qsizetype j = i + 1; j < lines.size() && j < i + 80; ++j)
        if (lines[j].contains(" in vellum::")) return marked("sanitizer " + kind + " in " + lines[j].section(" in ", 1).section('(', 0, 0));
      return marked("sanitizer " + kind);
    }
    if (l.contains("runtime error:")) return marked("undefined behaviour " + l.section("runtime error:", 0, 0).section('/', -1).trimmed());
    if (l.contains("WALK FAILED:")) return marked(FailureOf(l.section("WALK FAILED:", 1)));
    if (l.contains("the window hangs in \"step ")) {
      // `the window hangs in "step 12: item\t7\tFile > Print all": ...`: the step's kind and what it acted on.
      const QStringList step = l.section("\"step ", 1).section("\": ", 0, 0).section(": ", 1).split('\t');
      // The second field is left out: the example above gives "hang in item File > Print all",
      // without the 7.
      return marked("hang in " + (QStringList{step.value(0)} + step.mid(2)).join(' ').trimmed());
    }
    if (l.contains("the window hangs")) return marked("hang");
    if (l.startsWith("QFATAL") || l.contains("terminate called") || l.contains("Assertion")) {
      static const QRegularExpression number("\\d+");
      // Keeps what follows the first closing parenthesis: "QFATAL : T::walk() bad index 7" gives
      // "fatal: bad index #".
      return marked("fatal: " + l.section(')', 1).trimmed().replace(number, "#"));
    }
  }
  // Asked before the exit code, which means nothing for a process that crashed.
  if (crashed) return marked("crash");
  if (exitCode != 0) return marked("exit " + QString::number(exitCode));
  return {};
}

bool TellsItsFailure(const QString& mark) {
  static const QRegularExpression bare("^(before the list: )?(crash|exit -?\\d+|no start)$");
  return !mark.isEmpty() && !bare.match(mark).hasMatch();
}

namespace {

// Lets go of the clipboard (and the selection) while it lives, and takes back what they held.
class LetGoOfClipboard {
 public:
  LetGoOfClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
      if (mode == QClipboard::Selection && !clipboard->supportsSelection()) continue;
      const QMimeData* held = clipboard->mimeData(mode);
      if (!held || held->formats().isEmpty()) continue;
      auto* copy = new QMimeData;
      // The bytes are copied out before clear(), since the clipboard owns what it holds and may
      // delete it then.
      for (const QString& format : held->formats()) copy->setData(format, held->data(format));
      held_.emplace_back(mode, copy);
      clipboard->clear(mode);
    }
    QCoreApplication::processEvents();
  }
  ~LetGoOfClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || held_.empty()) return;
    // On an X display the child took the selection at a time later than any event this process has
    // seen since, and the display refuses an owner named at an older time: the clipboard would stay
    // empty here, and the next walk would start otherwise than its replay. A window made now brings
    // events of the display's present time, after which the selection is taken back; it is taken
    // again while it does not hold what it held.
    std::optional<QWindow> stamp;
    if (QGuiApplication::platformName() == "xcb") {
      stamp.emplace();
      stamp->create();
      stamp->setTitle("walk");
    }
    QElapsedTimer clock;
    clock.start();
    for (auto& [mode, data] : held_) {
      if (!stamp) {
        clipboard->setMimeData(data.release(), mode);
        continue;
      }
      // Each try hands over a new copy, because setMimeData takes ownership, while data stays here
      // to compare with. The 3 seconds are shared by both modes, but each mode gets at least one
      // try.
      do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        auto* copy = new QMimeData;
        for (const QString& format : data->formats()) copy->setData(format, data->data(format));
        clipboard->setMimeData(copy, mode);
      } while (!Holds(*clipboard, mode, *data) && clock.elapsed() < 3000);
    }
  }
  LetGoOfClipboard(const LetGoOfClipboard&) = delete;
  LetGoOfClipboard& operator=(const LetGoOfClipboard&) = delete;

 private:
  // Compares the list of formats, not the bytes under them.
  static bool Holds(const QClipboard& clipboard, QClipboard::Mode mode, const QMimeData& data) {
    const QMimeData* now = clipboard.mimeData(mode);
    return now && now->formats() == data.formats();
  }
  std::vector<std::pair<QClipboard::Mode, std::unique_ptr<QMimeData>>> held_;
};

}  // namespace

QString ReplayInChild(const ActionList& list, const QString& file, int limitMs, QString* output, const QString& trace) {
  list.Write(file);
  // Declared before the child, so it is destroyed after it: the clipboard is taken back on every
  // return path, once the child process is gone.
  const LetGoOfClipboard letGo;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child inherits this environment, so the settings meant for this process are taken out. A
  // trace left in would have the child write to this process's own trace file.
  env.remove("VELLUM_WALK_SHRINK");
  env.remove("VELLUM_WALK_COMMIT");
  env.insert("VELLUM_WALK_REPLAY", file);
  env.remove("VELLUM_WALK_TRACE");
  if (!trace.isEmpty()) env.insert("VELLUM_WALK_TRACE", trace);
  env.insert("VELLUM_WALK_OUT", QFileInfo(file).absolutePath() + "/child");
  QDir().mkpath(QFileInfo(file).absolutePath() + "/child");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {});
  if (!child.waitForStarted()) return "no start";
  // The lower bound matters: Shrink passes the time it has left, which can be negative, and
  // QProcess takes -1 as waiting without end.
  if (!child.waitForFinished(std::max(limitMs, 1000))) {
    child.kill();
    child.waitForFinished(5000);
    return {};
  }
  const QString printed = QString::fromLocal8Bit(child.readAll());
  if (output) *output = printed;
  return FailureMark(printed, child.exitCode(), child.exitStatus() == QProcess::CrashExit);
}

QString Shrink(const QString& path, int seconds, Replayer replay) {
  ActionList list;
  if (!ActionList::Read(path, list)) return {};
  QElapsedTimer clock;
  clock.start();
  // Milliseconds left of the whole pass, negative once it is over. Each replay gets this as its
  // limit, so one cut off at the end counts as passing and its shorter list is not kept.
  auto left = [&] { return int(qint64(seconds) * 1000 - clock.elapsed()); };
  const QString scratch = path + ".try";
  if (!replay)
    replay = [&scratch](const ActionList& l, int limitMs, QString* output) { return ReplayInChild(l, scratch, limitMs, output); };
  QString printed;
  const QString first = replay(list, left(), &printed);
  const QString mark = list.failure.isEmpty() ? first : list.failure;
  std::fprintf(stderr, "walk: shrinking %s (%zu actions), failure: %s\n", qPrintable(path), list.actions.size(), qPrintable(mark));
  auto notShrunk = [&](const char* why) {
    std::fprintf(stderr, "walk: %s (the replay: %s); not shrunk, the replay's output: %s.replay.log\n", why,
                 first.isEmpty() ? "passed" : qPrintable(first), qPrintable(path));
    QFile log(path + ".replay.log");
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) log.write(printed.toUtf8());
    QFile::remove(scratch);
    return QString();
  };
  if (first.isEmpty()) return notShrunk("the list does not fail on replay");
  if (first != mark) return notShrunk("the list does not fail on replay as it failed when walked");
  if (!TellsItsFailure(mark)) return notShrunk("the failure does not tell itself from others");
  list.failure = mark;
  const QString out = path + ".short";
  // Written before anything is removed and again after reductions, so the file holds a list seen
  // to fail with this mark even if the pass is ended midway.
  list.Write(out);
  auto same = [&](const ActionList& shorter) { return replay(shorter, left(), nullptr) == mark; };
  if (!list.prelude.isEmpty()) {
    ActionList alone = list;
    alone.prelude.clear();
    if (same(alone)) {
      list = alone;
    } else {
      // Stops at one walk, as the list without any was just tried. k stays after a removal because
      // the next walk slides into its place: with A, B, C and B needed, A goes, B is kept at 0, C
      // goes from 1.
      for (qsizetype k = 0; k < list.prelude.size() && list.prelude.size() > 1 && left() > 0;) {
        ActionList fewer = list;
        fewer.prelude.removeAt(k);
        if (same(fewer)) list = fewer;
        else ++k;
      }
    }
    list.Write(out);
  }
  bool timeUp = false;
  // Ten actions are tried in runs of 5, then 2, then 1. The size comes from the list as it was at
  // the start and is at least 1, even for an empty list.
  for (size_t chunk = std::max<size_t>(list.actions.size() / 2, 1); !timeUp; chunk = chunk / 2) {
    for (size_t at = 0; at < list.actions.size();) {
      if (left() <= 0) {
        timeUp = true;
        break;
      }
      ActionList shorter = list;
      const size_t end = std::min(at + chunk, shorter.actions.size());
      shorter.actions.erase(shorter.actions.begin() + long(at), shorter.actions.begin() + long(end));
      if (same(shorter)) {
        list = shorter;
        list.Write(out);
        std::fprintf(stderr, "walk: %zu actions fail the same way\n", list.actions.size());
      } else {
        // Moves on just when the run was needed; after a removal the following actions already
        // stand at this place.
        at += chunk;
      }
    }
    // Halving 1 would give 0, and a run of no actions would never move forward.
    if (chunk == 1) break;
  }
  QFile::remove(scratch);
  std::fprintf(stderr, "walk: shortest list (%zu actions%s): %s\n", list.actions.size(),
               timeUp ? ", shrinking stopped at its time bound" : "", qPrintable(out));
  return out;
}

}  // namespace walk
