#include "support/walk/Run.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMainWindow>
#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <optional>

#include "authoring/SampleEbook.h"
#include "support/CrawlFixture.h"
#include "support/WindowCrawl.h"
#include "support/WalkBooks.h"
#include "support/walk/Shrink.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#endif

namespace walk {

QString CommitOf(const QString& sourceDir) {
  QProcess git;
  git.start("git", {"-C", sourceDir, "rev-parse", "HEAD"});
  if (!git.waitForFinished(20000) || git.exitCode() != 0) return {};
  return QString::fromLatin1(git.readAllStandardOutput()).trimmed();
}

std::vector<uint32_t> SeedsOfCommit(const QString& commit, int count) {
  std::vector<uint32_t> out;
  bool ok = false;
  const uint32_t first = commit.left(8).toUInt(&ok, 16);
  if (!ok) return out;
  for (int i = 0; i < count; ++i) out.push_back(first + uint32_t(i));
  return out;
}

void LiftTestFunctionTimeout() {
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "2000000000");
}

QString HomeOfItsOwn(const QString& folder) {
  QDir().mkpath(folder);
  qputenv("HOME", folder.toUtf8());
  const QString temporary = folder + "/tmp";
  QDir().mkpath(temporary);
  qputenv("TMPDIR", temporary.toUtf8());
  return folder;
}

namespace {

// The user's home and the checkout as the process found them, before a walk test points HOME into its
// own folder: taken when the program is loaded.
struct StartPlaces {
  QString home, checkout;
};
StartPlaces FindStartPlaces() {
  StartPlaces p;
  p.home = qEnvironmentVariable("HOME");
  // The checkout holds the build tree that holds this program.
  for (QString at = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath(); at.size() > 1;
       at = QFileInfo(at).absolutePath())
    if (QFileInfo::exists(at + "/.git")) {
      p.checkout = at;
      break;
    }
  return p;
}
const StartPlaces kStartPlaces = FindStartPlaces();

// Folder -> its entries, as the walk left them.
using Listing = std::map<QString, QSet<QString>>;
std::optional<Listing> outsideBefore;

// In the shared temporary folder and the folder holding the checkout other programs come and go: only
// the names a walk gives what it writes (its saved files, exports named after its books or a word it
// typed, the folders it makes) count there.
bool CountsIn(const QString& folder, const QString& name) {
  if (folder != "/tmp" && (kStartPlaces.checkout.isEmpty() || folder != QFileInfo(kStartPlaces.checkout).absolutePath())) return true;
  static const QRegularExpression walkLike(
      "^(New folder|saved-|folder-|Untitled)|^(walk|index|print|deep|every|sample|book|Page|Title|x|zz|12|0|-3|99999|a b|#1|caf.)\\.",
      QRegularExpression::CaseInsensitiveOption);
  return walkLike.match(name).hasMatch();
}

Listing ListOutside() {
  Listing out;
  for (const QString& folder : OutsideFolders()) {
    QSet<QString>& names = out[folder];
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      if (CountsIn(folder, name)) names.insert(name);
  }
  return out;
}

}  // namespace

QStringList OutsideFolders() {
  QStringList out{"/", "/etc", "/opt", "/tmp"};
  if (!kStartPlaces.home.isEmpty()) out << QDir::cleanPath(kStartPlaces.home);
  if (!kStartPlaces.checkout.isEmpty()) out << kStartPlaces.checkout << QFileInfo(kStartPlaces.checkout).absolutePath();
  out.removeDuplicates();
  return out;
}

void NoteOutside() { outsideBefore = ListOutside(); }

QString OutsideChanged() {
  if (!outsideBefore) return {};
  const Listing now = ListOutside();
  QStringList changed;
  for (const auto& [folder, names] : now) {
    const QSet<QString>& before = (*outsideBefore)[folder];
    for (const QString& name : names)
      if (!before.contains(name)) changed << "made " + QDir(folder).filePath(name);
    for (const QString& name : before)
      if (!names.contains(name)) changed << "removed " + QDir(folder).filePath(name);
  }
  if (changed.isEmpty()) return {};
  changed.sort();
  // Reported once: the listing the next check compares with is this one.
  outsideBefore = now;
  return "the walk changed the disk outside its own folder: " + changed.join(", ");
}

bool WriteBook(const QString& book, const std::string& file) {
  if (book == "deep") return crawl::WriteDeepBook(file);
  return book == "every" ? crawl::WriteEveryKindBook(file) : vellum::WriteSampleEbook(file);
}

namespace {

// Which window of the display has the keyboard focus, asked through the connection the platform holds:
// a round trip, so every event the display made before answering is on its way to the program. The
// functions are looked up in the library the platform loaded, so no build needs to link it. False when
// the display cannot be asked.
bool AskDisplayFocus(uint32_t& focus) {
#if __has_include(<xcb/xcb.h>)
  using Ask = xcb_get_input_focus_cookie_t (*)(xcb_connection_t*);
  using Answer = xcb_get_input_focus_reply_t* (*)(xcb_connection_t*, xcb_get_input_focus_cookie_t, xcb_generic_error_t**);
  static const auto ask = reinterpret_cast<Ask>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus"));
  static const auto answer = reinterpret_cast<Answer>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus_reply"));
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!ask || !answer || !connection) return false;
  xcb_get_input_focus_reply_t* reply = answer(connection, ask(connection), nullptr);
  if (!reply) return false;
  focus = reply->focus;
  std::free(reply);
  return true;
#else
  (void)focus;
  return false;
#endif
}

QWindow* TopOf(QWindow* w) {
  while (w && w->parent()) w = w->parent();
  return w;
}

}  // namespace

int SettleFocus() {
  if (QGuiApplication::platformName() != "xcb") return 0;
  QElapsedTimer clock;
  clock.start();
  int agreeing = 0, rounds = 0;
  while (clock.elapsed() < 1500) {
    ++rounds;
    uint32_t focus = 0;
    if (!AskDisplayFocus(focus)) return 0;
    // (The platform's reading thread hands on what came before the answer.)
    QThread::usleep(500);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QWindow* ofDisplay = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->handle() && w->winId() == focus) ofDisplay = TopOf(w);
    QWindow* ofProgram = TopOf(QGuiApplication::focusWindow());
    // (An open menu is the program's focus, never the display's.)
    const bool agree = ofProgram == ofDisplay || (ofProgram && ofProgram->type() == Qt::Popup);
    agreeing = agree ? agreeing + 1 : 0;
    // Twice in a row: a window the step showed is asked for the focus only once the display says it
    // is mapped, one round trip later.
    if (agreeing >= 2) return rounds;
  }
  return -rounds;
}

QString RunWalk(Program& program, ActionList& list, bool replay, int steps, const QString& journal,
                qint64 deadline, size_t* walked) {
  crawl::Watchdog watchdog(20);
  const QStringList started = StartState();
  if (!replay) list.state = started;
  if (!program.Open(list.book)) return "the window did not open on " + list.book;
  Rng rng(StreamOf(list.seed, list.book));
  const size_t count = replay ? list.actions.size() : size_t(steps);
  if (!replay) list.actions.clear();
  list.trace.clear();
  QString failure;
  bool choosesAsListed = true;
  for (size_t i = 0; i < count && failure.isEmpty(); ++i) {
    if (!replay && deadline > 0 && QDateTime::currentMSecsSinceEpoch() > deadline) break;
    // A replayed step is chosen as the walk chose it, looking over the window as the walk looks (the
    // items of its menus, the objects placed in its pages), and then the listed action is run: walking a
    // step and replaying it do the same to the window.
    Action chosen = program.Choose(rng);
    if (!replay) list.actions.push_back(chosen);
    Action& a = list.actions[i];
    if (replay && choosesAsListed && !ChoseAsListed(chosen, a)) {
      choosesAsListed = false;
      std::fprintf(stderr, "walk: from step %zu on the replay chooses otherwise than the list (%s; listed: %s): a shortened list does\n", i + 1,
                   qPrintable(chosen.Line()), qPrintable(a.Line()));
    }
    list.Write(journal);
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) std::fprintf(stderr, "walk: step %zu: %s\n", i + 1, qPrintable(a.Line()));
    // A print makes as many sheets as the e-book asks for (a 500-point footer on every page: thousands),
    // which takes long in a sanitizer build on a loaded machine: it is let run longer than any other step.
    const bool prints = (a.kind == "item" || a.kind == "popup") && a.args.join(' ').contains("Print");
    watchdog.Begin(QString("step %1: %2").arg(i + 1).arg(a.Line()), prints ? 120 : 0);
    program.Run(a);
    QCoreApplication::processEvents();
    // What the step did to the focus is taken in before it is checked, recorded and acted on.
    if (const int rounds = SettleFocus(); rounds < 0 && qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
      std::fprintf(stderr, "walk:   the focus did not settle (%d rounds)\n", -rounds);
    watchdog.End();
    if (walked) ++*walked;
    list.Write(journal);  // with what the step chose
    failure = program.Check(a);
    if (failure.isEmpty()) failure = OutsideChanged();
    list.trace << StepState();
    if (!failure.isEmpty()) {
      failure = QString("step %1 (%2): %3").arg(i + 1).arg(a.Line(), failure);
      list.actions.resize(i + 1);
      list.failure = FailureOf(failure);
      list.Write(journal);
    }
  }
  program.Close();
  return failure;
}

bool ChoseAsListed(const Action& chosen, const Action& listed) {
  // (Running a step adds what it met to its arguments: the item a pop-up menu offered, a grab's points.)
  return chosen.kind == listed.kind && chosen.sub == listed.sub && listed.args.mid(0, chosen.args.size()) == chosen.args;
}

QString ReplayList(Program& program, ActionList& list, const QString& journal) {
  auto say = [](const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
  };
  if (!list.prelude.isEmpty()) say(kReplayingBefore);
  for (const QString& before : list.prelude) {
    ActionList earlier;
    if (ActionList::Read(before, earlier)) RunWalk(program, earlier, true, 0, journal + ".before");
  }
  QFile::remove(journal + ".before");
  say(kReplayingList);
  if (!list.state.isEmpty()) {
    const QString parted = StatesPart(list.state, StartState());
    std::fprintf(stderr, "walk: %s\n", parted.isEmpty() ? "the replay starts from what the walk started from"
                                                        : qPrintable("the replay starts from another state than the walk: " + parted));
  }
  const QString failure = RunWalk(program, list, true, 0, journal);
  if (const QString trace = qEnvironmentVariable("VELLUM_WALK_TRACE"); !trace.isEmpty()) {
    QFile f(trace);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) f.write((list.trace.join('\n') + '\n').toUtf8());
  }
  return failure;
}

QStringList StartState() {
  QStringList out;
  const QString folder = WalkFolder();
  if (!folder.isEmpty()) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo f = it.nextFileInfo();
      const QString name = QDir(folder).relativeFilePath(f.filePath());
      // (The results and journals of the walk itself and the temporary files of the program are not its state.)
      if (name.startsWith("tmp/") || name.contains("/tmp/") || name.endsWith(".walk") || name.contains(".walk."))
        continue;
      // A file naming the walk's folder (the settings, the recent files) is measured with the folder's
      // name taken out: a replay runs in a folder of another name.
      qint64 size = f.size();
      if (!f.isDir() && size < (1 << 20))
        if (QFile file(f.filePath()); file.open(QIODevice::ReadOnly)) size -= file.readAll().count(folder.toUtf8()) * folder.toUtf8().size();
      out << (f.isDir() ? "folder " + name : QString("file %1 %2").arg(name).arg(size));
    }
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible())
      out << QString("window %1 %2,%3 %4x%5")
                 .arg(top->metaObject()->className())
                 .arg(top->x()).arg(top->y()).arg(top->width()).arg(top->height());
  out.sort();
  return out;
}

QString StatesPart(const QStringList& walked, const QStringList& replayed) {
  QStringList differ;
  for (const QString& line : walked)
    if (!replayed.contains(line)) differ << "the walk had \"" + line + "\"";
  for (const QString& line : replayed)
    if (!walked.contains(line)) differ << "the replay \"" + line + "\"";
  return differ.join("; ");
}

QString StepState() {
  QStringList parts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QMainWindow*>(top);
    if (!window || !window->isVisible()) continue;
    QStringList usable;
    for (const crawl::Item& item : crawl::WindowItems(*window))
      if (item.usable) usable << item.key;
    QString keys = usable.join('\n');
    if (!WalkFolder().isEmpty()) keys.replace(WalkFolder(), "<walk folder>");
    parts << QString("%1: %2 items #%3").arg(window->metaObject()->className()).arg(usable.size()).arg(qHash(keys), 0, 16);
  }
  const QWidget* focus = QApplication::focusWidget();
  parts << QString("focus %1 \"%2\"").arg(focus ? focus->metaObject()->className() : "none", focus ? focus->objectName() : QString());
  parts << QString("buttons %1 modifiers %2").arg(int(QApplication::mouseButtons())).arg(int(QApplication::keyboardModifiers()));
  if (const QClipboard* clipboard = QGuiApplication::clipboard()) parts << QString("clipboard #%1").arg(qHash(clipboard->text()), 0, 16);
  return parts.join("; ");
}

QString TracesPart(const QStringList& walked, const QStringList& replayed) {
  for (qsizetype i = 0; i < std::min(walked.size(), replayed.size()); ++i)
    if (walked[i] != replayed[i])
      return QString("the replay parted from the walk after step %1: the walk had %2; the replay %3").arg(i + 1).arg(walked[i], replayed[i]);
  if (walked.size() != replayed.size())
    return QString("the replay took %1 steps, the walk %2").arg(replayed.size()).arg(walked.size());
  return {};
}

QString ReplayedStepForStep(const ActionList& walked, const std::vector<ActionList>& before, const QString& journal) {
  ActionList list = walked;
  list.prelude.clear();
  for (size_t k = 0; k < before.size(); ++k) {
    const QString file = QString("%1.before-%2.walk").arg(journal).arg(k + 1);
    before[k].Write(file);
    list.prelude << file;
  }
  const QString trace = journal + ".trace", scratch = journal + ".try";
  QString output;
  const QString failed = ReplayInChild(list, scratch, 10 * 60 * 1000, &output, trace);
  QStringList replayed;
  if (QFile f(trace); f.open(QIODevice::ReadOnly | QIODevice::Text)) replayed = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  for (const QString& file : list.prelude) QFile::remove(file);
  QFile::remove(trace);
  QFile::remove(scratch);
  QStringList parted;
  if (const QString steps = TracesPart(walked.trace, replayed); !steps.isEmpty()) parted << steps;
  if (!parted.isEmpty() && failed != walked.failure)
    parted << "the replay " + (failed.isEmpty() ? QString("passed") : "failed: " + failed);
  if (!parted.isEmpty()) {
    // (Where the replay of the walks before it left the process otherwise than the walks did.)
    for (const QString& line : output.split('\n'))
      if (line.contains("starts from another state")) parted << line.trimmed();
    // The list and what its replay printed stay, for judging where they parted.
    ActionList kept = walked;
    for (size_t k = 0; k < before.size(); ++k) {
      const QString file = QString("%1.before-%2.walk").arg(journal).arg(k + 1);
      before[k].Write(file);
      kept.prelude << QFileInfo(file).fileName();
    }
    kept.Write(journal);
    if (QFile f(journal + ".replay.log"); f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(output.toUtf8());
    parted << "list " + journal + ", its replay's output " + journal + ".replay.log";
  }
  return parted.join("; ");
}

QString JudgeFailure(Program& program, ActionList& list, const QString& journal, const QString& failure,
                     const std::vector<ActionList>& before, const Settings& s) {
  QString out;
  const QString evidence = program.Evidence();
  const QString mark = FailureOf(failure);
  const QString scratch = journal + ".try";
  const QString trace = journal + ".trace";
  // Whether the replay did what the walk did, step by step: what the window offered after each.
  auto sameSteps = [&] {
    QFile f(trace);
    QStringList replayedTrace;
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
      replayedTrace = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    f.close();
    QFile::remove(trace);
    const QString parted = TracesPart(list.trace, replayedTrace);
    return parted.isEmpty() ? QString("  the replay repeated the walk step for step (%1 steps)\n").arg(list.trace.size())
                            : "  " + parted + "\n";
  };
  QString replayed = ReplayInChild(list, scratch, 10 * 60 * 1000, nullptr, trace);
  QString steps = sameSteps();
  if (replayed != mark && !before.empty()) {
    // The last walks before it (the state older ones left is rarely what counts).
    for (size_t k = before.size() > 10 ? before.size() - 10 : 0; k < before.size(); ++k) {
      const QString file = QString("%1.before-%2.walk").arg(journal).arg(k + 1);
      before[k].Write(file);
      list.prelude << file;
    }
    replayed = ReplayInChild(list, scratch, 10 * 60 * 1000, nullptr, trace);
    steps = sameSteps();
    if (replayed == mark) {
      list.Write(journal);
      out += "  it fails again when replayed after the walks before it in this process (named in the list)\n";
    } else {
      list.prelude.clear();
    }
  } else if (replayed == mark) {
    out += "  it fails again when replayed\n";
  }
  QFile::remove(scratch);
  out += steps;
  if (replayed != mark) {
    QFile f(journal + ".evidence");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      f.write(("failure: " + failure + "\nreplayed: " + (replayed.isEmpty() ? QString("passed") : replayed) + "\n\n" + evidence).toUtf8());
      f.close();
    }
    out += "  IT DOES NOT FAIL WHEN REPLAYED (" + (replayed.isEmpty() ? QString("the replay passed") : "the replay: " + replayed) +
           "); what the check compared: " + journal + ".evidence\n";
    return out;
  }
  if (s.shrinkSeconds > 0) {
    const QString shortList = Shrink(journal, s.shrinkSeconds);
    QFile f(shortList);
    if (!shortList.isEmpty() && f.open(QIODevice::ReadOnly)) out += "  shrunk list " + shortList + ":\n" + QString::fromUtf8(f.readAll());
  }
  return out;
}

bool RunFromEnvironment(Program& program, const QStringList& books, QString& report) {
  const Settings s = Settings::FromEnvironment();
  QDir().mkpath(s.out);
  NoteOutside();
  if (!s.shrink.isEmpty()) {
    report = Shrink(s.shrink, s.shrinkSeconds > 0 ? s.shrinkSeconds : 30 * 60);
    return !report.isEmpty();
  }
  const QString binary = QCoreApplication::applicationFilePath();
  if (!s.replay.isEmpty()) {
    ActionList list;
    if (!ActionList::Read(s.replay, list)) {
      report = "cannot read " + s.replay;
      return false;
    }
    const QString journal = s.out + "/walk-replay-" + QString::number(QCoreApplication::applicationPid()) + ".walk";
    const QString failure = ReplayList(program, list, journal);
    QFile::remove(journal);
    if (failure.isEmpty()) return true;
    report = "WALK FAILED: " + failure + " after replaying " + s.replay;
    // What the check compared, whole, beside the other results (not beside the list, which may be kept
    // in the source tree).
    if (const QString evidence = program.Evidence(); !evidence.isEmpty()) {
      QFile f(s.out + "/" + QFileInfo(s.replay).fileName() + ".evidence");
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(("failure: " + failure + "\n\n" + evidence).toUtf8());
        report += "\n  what the check compared: " + f.fileName();
      }
    }
    std::fprintf(stderr, "%s\n", qPrintable(report));
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  struct Seed {
    uint32_t seed;
    int steps;
    bool ofCommit;
  };
  std::vector<Seed> seeds;
  for (uint32_t seed : s.seeds) seeds.push_back({seed, s.steps, false});
  QString commit;
  if (!s.commitDir.isEmpty()) {
    commit = CommitOf(s.commitDir);
    const std::vector<uint32_t> more = SeedsOfCommit(commit, s.commitSeeds);
    QStringList names;
    for (uint32_t seed : more) {
      seeds.push_back({seed, s.commitSteps, true});
      names << QString::number(seed);
    }
    std::fprintf(stderr, "walk: commit %s: seeds %s (%d steps each, within %d s)\n",
                 commit.isEmpty() ? "unknown (no git)" : qPrintable(commit), qPrintable(names.join(',')), s.commitSteps, s.budgetSeconds);
  }
  bool ok = true;
  size_t walked = 0;
  std::vector<ActionList> before;  // the walks this process made, for a replay of a later one
  for (size_t n = 0; n < seeds.size(); ++n) {
    for (const QString& book : books) {
      if (!s.book.isEmpty() && book != s.book) continue;
      const qint64 deadline = seeds[n].ofCommit && s.budgetSeconds > 0 ? QDateTime::currentMSecsSinceEpoch() - clock.elapsed() + qint64(s.budgetSeconds) * 1000 : 0;
      if (deadline > 0 && QDateTime::currentMSecsSinceEpoch() > deadline) continue;
      ActionList list;
      list.program = program.Name();
      list.book = book;
      list.seed = seeds[n].seed;
      // (Walks on Xvfb and offscreen may share the folder and a seed: the platform tells their lists apart.)
      const QString platform = QGuiApplication::platformName() == "offscreen" ? QString() : "-" + QGuiApplication::platformName();
      const QString journal = QString("%1/walk-%2-%3-%4%5.walk").arg(s.out, program.Name(), book).arg(seeds[n].seed).arg(platform);
      std::fprintf(stderr, "walk: %s on %s, seed %u%s\n", qPrintable(program.Name()), qPrintable(book), seeds[n].seed,
                   seeds[n].ofCommit ? qPrintable(" (of commit " + commit.left(12) + ")") : "");
      const QString failure = RunWalk(program, list, false, seeds[n].steps, journal, deadline, &walked);
      QString parted;
      if (s.sameSteps) {
        parted = ReplayedStepForStep(list, before, journal);
        std::fprintf(stderr, "walk: replayed after the %zu walk(s) before it: %s\n", before.size(),
                     parted.isEmpty() ? qPrintable(QString("step for step (%1 steps)").arg(list.trace.size())) : qPrintable(parted));
        if (!parted.isEmpty()) {
          ok = false;
          report += QString("WALK NOT REPLAYED STEP FOR STEP: seed %1 on %2: %3\n").arg(seeds[n].seed).arg(book, parted);
        }
      }
      if (failure.isEmpty()) {
        if (parted.isEmpty()) QFile::remove(journal);
        before.push_back(list);
        continue;
      }
      ok = false;
      QString one = QString("WALK FAILED: %1 after seed %2 on %3%4\n  actions: %5\n  replay: VELLUM_WALK_REPLAY=%5 %6\n  shrink: VELLUM_WALK_SHRINK=%5 %6\n")
                        .arg(failure)
                        .arg(seeds[n].seed)
                        .arg(book, seeds[n].ofCommit ? " (a seed of commit " + commit + ")" : QString(), journal, binary);
      std::fprintf(stderr, "%s", qPrintable(one));
      std::fprintf(stderr, "%s", qPrintable(list.Text()));
      const QString judged = JudgeFailure(program, list, journal, failure, before, s);
      std::fprintf(stderr, "%s", qPrintable(judged));
      report += one + judged;
      before.push_back(list);
    }
    if (s.minutes > 0 && clock.elapsed() < qint64(s.minutes * 60000) && n + 1 == seeds.size())
      seeds.push_back({seeds.back().seed + 1, s.steps, false});
  }
  std::fprintf(stderr, "walk: %s, %zu steps in %lld s\n", ok ? "passed" : "failed", walked, clock.elapsed() / 1000);
  return ok;
}

}  // namespace walk
