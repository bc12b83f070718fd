// The real programs sent SIGTERM or SIGHUP (a kill, the end of the user's session) end through their
// ordinary quit, keeping the e-book to open at the next start, also when the program that started them
// left those signals ignored or blocked; the e-book's lock goes with the program, so the next start edits
// the e-book again.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/ProcessWatch.h"

using kdxtest::HasOpen;
using kdxtest::WaitFor;

namespace {

enum class Inherited { Nothing, Ignored, Blocked };

// Whether some process holds the e-book's lock, asked the way a second program asks.
bool LockHeld(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Whether a settings file below folder names the file.
bool SettingsName(const QString& folder, const QString& file) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(QFile::encodeName(file))) return true;
  }
  return false;
}

}  // namespace

class TstSessionSignals : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString book_;

  void Start(QProcess& p, const QString& program, Inherited inherited) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir_.filePath("home/config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("home/data"));
    env.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env.insert("TMPDIR", dir_.filePath("tmp"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // What a launcher may leave to the programs it starts: both kept across exec.
    p.setChildProcessModifier([inherited] {
      if (inherited == Inherited::Ignored) {
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
      } else if (inherited == Inherited::Blocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
      }
    });
    p.start(QString(VELLUM_BIN_DIR) + "/" + program, {book_});
    QVERIFY(p.waitForStarted());
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    for (const char* sub : {"home/config", "home/data", "run", "tmp"}) QVERIFY(QDir(dir_.path()).mkpath(sub));
    QFile::setPermissions(dir_.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    book_ = dir_.filePath("book.kdx");
    QVERIFY(QFile::copy(QString(VELLUM_TEST_DATA) + "/../../fuzz/seeds/fuzz_kdx_load/every_kind.kdx", book_));
    QFile::setPermissions(book_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  void endsOnSignal_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("inherited");
    for (const char* program : {"scrivel", "lectel"}) {
      for (int signal : {SIGTERM, SIGHUP}) {
        QTest::addRow("%s %s", program, signal == SIGTERM ? "TERM" : "HUP") << program << signal << int(Inherited::Nothing);
        QTest::addRow("%s %s left ignored", program, signal == SIGTERM ? "TERM" : "HUP")
            << program << signal << int(Inherited::Ignored);
        QTest::addRow("%s %s left blocked", program, signal == SIGTERM ? "TERM" : "HUP")
            << program << signal << int(Inherited::Blocked);
      }
    }
  }

  // The program ends within seconds with its ordinary exit (code 0, not killed by the signal), and the
  // authoring program's next start on the e-book takes its lock again: it edits, not only reads.
  void endsOnSignal() {
    QFETCH(QString, program);
    QFETCH(int, signal);
    QFETCH(int, inherited);
    const bool authoring = program == "scrivel";
    QProcess p;
    Start(p, program, Inherited(inherited));
    const qint64 pid = p.processId();
    QVERIFY2(WaitFor([&] { return HasOpen(pid, book_); }, 120000), "the e-book was never opened");
    if (authoring) QVERIFY2(WaitFor([&] { return LockHeld(book_); }, 30000), "the e-book was not opened for editing");
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(static_cast<pid_t>(pid), signal), 0);
    const bool ended = p.waitForFinished(8000);
    if (!ended) {
      p.kill();
      p.waitForFinished();
    }
    QVERIFY2(ended, "still running 8 s after the signal");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!LockHeld(book_));
    // The window closed as by File > Exit: the e-book is the one to open at the next start.
    QVERIFY2(SettingsName(dir_.filePath("home/config"), book_), "the last e-book was not kept");

    if (!authoring) return;
    QProcess next;
    Start(next, program, Inherited::Nothing);
    const bool locked = WaitFor([&] { return LockHeld(book_); }, 120000);
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    if (!next.waitForFinished(8000)) {
      next.kill();
      next.waitForFinished();
    }
    QVERIFY2(locked, "the next start opened the e-book read-only");
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
  }
};

QTEST_GUILESS_MAIN(TstSessionSignals)
#include "tst_sessionsignals.moc"
