// The programs leave nothing in the temporary folder: the private folder goes when a program ends
// normally and when SIGTERM, SIGINT or SIGHUP ends it (a second signal that ends it at once included),
// and so do the sockets and lock files it keeps in the runtime folder; an office program it started is
// ended before that folder goes, so nothing of it writes there later, and the pipe it made in the shared
// temp folder goes with it; the installed list's lock file goes with its lock.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>

#include "authoring/word/OfficeLink.h"
#include "platform/SessionSignals.h"
#include "platform/media/QtMediaPlayer.h"

#include "support/ProcessWatch.h"

using kdxtest::HasOpen;
using kdxtest::WaitFor;

namespace {

constexpr const char* kChildMode = "VELLUM_TEMPFOLDERS_CHILD";
constexpr const char* kOfficeMark = "VELLUM_TEMPFOLDERS_OFFICE_STARTED";
constexpr const char* kSoundFile = "VELLUM_TEMPFOLDERS_SOUND";

// What a program left in its temporary folder. The toolkit's runtime folder ("runtime-<user>"), which it
// makes there for the sockets when the session has none and keeps for the user's later sessions, stays;
// of what the programs put in it, only the authoring program's running marker, whose lock tells the
// deinstall whether one runs, and the sound system's folder, which it keeps there in a desktop session
// too, stay.
QStringList LeftIn(const QString& folder) {
  const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  QStringList out;
  for (const QString& name : QDir(folder).entryList(all)) {
    if (!name.startsWith("runtime-")) {
      out << name;
      continue;
    }
    for (const QString& inner : QDir(folder + "/" + name).entryList(all))
      if (!(inner.startsWith("vellum-scrivel-") && inner.endsWith(".running")) && inner != "pulse")
        out << name + "/" + inner;
  }
  return out;
}

// Fails naming what was left, the contents of a left folder included.
void ExpectNothingLeftIn(const QString& folder) {
  QStringList left;
  for (const QString& name : LeftIn(folder)) {
    left << name;
    QDirIterator it(folder + "/" + name, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next().mid(folder.size() + 1);
  }
  QVERIFY2(left.isEmpty(), qPrintable("left: " + left.join(", ")));
}

// Whether a program keeps its running marker or its sockets in the runtime folder inside folder.
bool RuntimeEntriesIn(const QString& folder) {
  for (const QString& runtime : QDir(folder).entryList({"runtime-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
    if (!QDir(folder + "/" + runtime).entryList({"vellum-*"}, QDir::Files | QDir::System).isEmpty()) return true;
  return false;
}

// The signal sent twice: the second arrives while the program still ends after the first, and ends it
// at once. Both are sent while the program is stopped, so that its ordinary end has done nothing yet
// when the second comes (its sockets still listening); the second is of another kind, as two of one
// kind waiting together are taken once.
void SignalTwice(pid_t pid, int signal) {
  ::kill(pid, SIGSTOP);
  ::kill(pid, signal);
  ::kill(pid, signal == SIGTERM ? SIGINT : SIGTERM);
  ::kill(pid, SIGCONT);
}

// The child for the sound row: it plays a sound to its end through the media framework, as a page's
// sound object does. 0 when the sound played to its end.
int SoundChild(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  struct Events : vellum::MediaBackendEvents {
    bool ended = false;
    bool failed = false;
    void OnEnded() override { ended = true; }
    void OnFrame(const QImage&) override {}
    void OnModeChanged() override {}
    void OnFailed(const QString&) override { failed = true; }
  } events;
  // Through the media module the authoring program loads for its first player.
  std::string error;
  const vellum::MediaBackendMaker make = vellum::LoadMediaModule(error);
  if (!make) return 4;
  std::unique_ptr<vellum::MediaBackend> player(make(&events));
  if (!player->Open(qEnvironmentVariable(kSoundFile).toStdString(), error)) return 2;
  player->Play();
  QElapsedTimer clock;
  clock.start();
  while (!events.ended && !events.failed && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  player.reset();
  return events.ended ? 0 : 3;
}

// The child for the office rows: it probes the office program in the background, as the authoring
// window does, and ends while the office program still runs: by returning from main, or (with the
// session signals handled as in the programs) by a signal the test sends; or it probes with a short
// time-out that stops the office program, and returns after.
int OfficeChild(int argc, char** argv) {
  const QByteArray mode = qgetenv(kChildMode);
  QCoreApplication app(argc, argv);
  if (mode == "timeout") {
    vellum::ProbeOffice(8000);
    return 0;
  }
  if (mode == "signal") vellum::EndOnSessionSignals();
  std::thread([] { vellum::ProbeOffice(60000); }).detach();
  if (mode == "signal") return app.exec();
  const QString mark = qEnvironmentVariable(kOfficeMark);
  for (int waited = 0; !QFileInfo::exists(mark) && waited < 60000; waited += 20) QThread::msleep(20);
  return 0;
}

}  // namespace

class TstTempFolders : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString book_;
  int runs_ = 0;

  // The environment of a program run: a home of the test's own, no session runtime folder (as on a
  // machine without a desktop session), and a temporary folder of the run's own, returned in tmp.
  QProcessEnvironment Environment(QString& tmp) {
    tmp = dir_.filePath(QString("tmp-%1").arg(++runs_));
    QDir().mkpath(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir_.filePath("home/config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("home/data"));
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  static void End(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished();
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    for (const char* sub : {"home/config", "home/data", "office"}) QVERIFY(QDir(dir_.path()).mkpath(sub));
    book_ = dir_.filePath("book.kdx");
    QVERIFY(QFile::copy(QString(VELLUM_TEST_DATA) + "/../../fuzz/seeds/fuzz_kdx_load/every_kind.kdx", book_));
    QFile::setPermissions(book_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A fifth of a second of a tone, as a page's sound object plays.
    {
      const quint32 rate = 8000, samples = rate / 5;
      QByteArray wav("RIFF");
      auto le = [&wav](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
      };
      le(36 + samples, 4);
      wav.append("WAVEfmt ");
      le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate, 4), le(1, 2), le(8, 2);
      wav.append("data");
      le(samples, 4);
      for (quint32 i = 0; i < samples; ++i) wav.append(static_cast<char>((i / 8) % 2 ? 0xC0 : 0x40));
      QFile beep(dir_.filePath("beep.wav"));
      QVERIFY(beep.open(QIODevice::WriteOnly));
      beep.write(wav);
    }
    // A stand-in office program: it leaves a file in its temporary folder, listens at a socket in the
    // shared temp folder (the one its TMPDIR lies in), as the real one's pipe, writes its profile's
    // folder into its mark, and leaves a process of its group that writes into that profile a moment
    // later, as the real one's converting process would.
    QFile office(dir_.filePath("office/soffice"));
    QVERIFY(office.open(QIODevice::WriteOnly));
    office.write(
        "#!/bin/sh\n"
        "profile=\"${1#-env:UserInstallation=file://}\"\n"
        ": > \"${TMPDIR:-/tmp}/lu-office.tmp\"\n"
        "socket=\"$(dirname \"$TMPDIR\")/OSL_PIPE_lu_office\"\n"
        "perl -MSocket -e 'socket(S, PF_UNIX, SOCK_STREAM, 0) and bind(S, pack_sockaddr_un($ARGV[0])) and "
        "listen(S, 1) and sleep' \"$socket\" &\n"
        "n=0; while [ ! -S \"$socket\" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done\n"
        "( sleep 1.5; mkdir -p \"$profile/user\"; echo late > \"$profile/user/registrymodifications.xcu\" ) &\n"
        "echo \"$profile\" > \"$VELLUM_TEMPFOLDERS_OFFICE_STARTED.part\"\n"
        "mv \"$VELLUM_TEMPFOLDERS_OFFICE_STARTED.part\" \"$VELLUM_TEMPFOLDERS_OFFICE_STARTED\"\n"
        "wait\n");
    office.close();
    office.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void programEndedBySignal_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("twice");
    QTest::newRow("scrivel INT") << "scrivel" << SIGINT << false;
    QTest::newRow("scrivel HUP") << "scrivel" << SIGHUP << false;
    QTest::newRow("scrivel TERM twice") << "scrivel" << SIGTERM << true;
    QTest::newRow("lectel INT") << "lectel" << SIGINT << false;
    QTest::newRow("lectel TERM") << "lectel" << SIGTERM << false;
    QTest::newRow("lectel INT twice") << "lectel" << SIGINT << true;
    QTest::newRow("lectel HUP twice") << "lectel" << SIGHUP << true;
    QTest::newRow("help viewer TERM") << "scrivel /HELP" << SIGTERM << false;
    QTest::newRow("help viewer INT twice") << "scrivel /HELP" << SIGINT << true;
  }

  // The program shows the e-book (its running marker or sockets in place; opening an e-book makes no
  // private folder), is sent the signal, and ends leaving nothing.
  void programEndedBySignal() {
    QFETCH(QString, program);
    QFETCH(int, signal);
    QFETCH(bool, twice);
    QString tmp;
    QProcess p;
    p.setProcessEnvironment(Environment(tmp));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments = program.split(' ');
    const QString binary = arguments.takeFirst();
    p.start(QString(VELLUM_BIN_DIR) + "/" + binary, arguments << book_);
    QVERIFY(p.waitForStarted());
    const auto pid = static_cast<pid_t>(p.processId());
    const bool shown = WaitFor([&] { return HasOpen(pid, book_) && RuntimeEntriesIn(tmp); }, 120000);
    if (!shown) End(p);
    QVERIFY2(shown, "the e-book was never opened, or the program keeps nothing in its runtime folder");
    QTest::qWait(500);
    if (twice) SignalTwice(pid, signal);
    else QCOMPARE(::kill(pid, signal), 0);
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(15000);
    End(p);
    QVERIFY2(ended, "still running 15 s after the signal");
    ExpectNothingLeftIn(tmp);
  }

  void officeOutlivesNothing_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("program returns from main") << "return";
    QTest::newRow("second signal ends it at once") << "signal";
    QTest::newRow("run stopped at its time-out") << "timeout";
  }

  // A program ends while the office program it started still runs, or stops that program at the run's
  // time-out: that program's whole group is ended before the private folder goes, so nothing of it
  // writes there afterwards, and its pipe in the shared temp folder goes too.
  void officeOutlivesNothing() {
    QFETCH(QString, mode);
    QString tmp;
    QProcessEnvironment env = Environment(tmp);
    const QString mark = dir_.filePath(QString("office-started-%1").arg(runs_));
    env.insert(kChildMode, mode);
    env.insert(kOfficeMark, mark);
    env.insert("PATH", dir_.filePath("office") + ":" + env.value("PATH"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(p.waitForStarted());
    const bool started = WaitFor([&] { return QFileInfo::exists(mark); }, 60000);
    if (!started) End(p);
    QVERIFY2(started, "the office program was never started");
    QFile profile(mark);
    QVERIFY(profile.open(QIODevice::ReadOnly));
    QVERIFY2(profile.readAll().startsWith(QFile::encodeName(tmp + "/vellum-")),
             "the office profile is not in the private folder");
    if (mode == "signal") SignalTwice(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(15000);
    End(p);
    QVERIFY2(ended, "still running 15 s after the office program started");
    QTest::qWait(2500);  // past the moment the office program's own process would write
    ExpectNothingLeftIn(tmp);
  }

  // A sound played without a session runtime folder: the sound system's client keeps its files in the
  // user's runtime folder, not in a folder of its own in the shared temp folder.
  void soundLeavesNothing() {
    QString tmp;
    QProcessEnvironment env = Environment(tmp);
    env.insert(kChildMode, "sound");
    env.insert(kSoundFile, dir_.filePath("beep.wav"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(p.waitForStarted());
    const bool ended = p.waitForFinished(60000);
    End(p);
    QVERIFY2(ended, "the sound still played after a minute");
    QCOMPARE(p.exitCode(), 0);
    ExpectNothingLeftIn(tmp);
  }

  // The uninstaller takes an installation away under the installed list's lock: its lock file goes too.
  void uninstallLeavesNoLockFile() {
    QString tmp;
    QProcess p;
    p.setProcessEnvironment(Environment(tmp));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString folder = dir_.filePath("home/installed");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(book_, folder + "/book.kdx"));
    // The marker the self-extracting e-book writes into the folder it installs into.
    QFile marker(folder + "/.vellum-install");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("# vellum install: files written here\nbook.kdx\n");
    marker.close();
    p.start(QString(VELLUM_BIN_DIR) + "/purgel", {folder});
    QVERIFY(p.waitForStarted());
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(60000);
    End(p);
    QVERIFY(ended);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(folder));
    ExpectNothingLeftIn(tmp);
  }
};

int main(int argc, char** argv) {
  if (qgetenv(kChildMode) == "sound") return SoundChild(argc, argv);
  if (qEnvironmentVariableIsSet(kChildMode)) return OfficeChild(argc, argv);
  QApplication app(argc, argv);
  TstTempFolders test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_tempfolders.moc"
