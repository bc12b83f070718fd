// Waiting on a program started by a test: a condition polled with the event loop running, and whether
// the process has a file open (its window has read the e-book).
#pragma once
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <functional>

namespace kdxtest {

// Polls done every 100 ms (events delivered meanwhile) until it holds or ms have passed.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(100);
  }
  return true;
}

// Whether the process has the file open.
inline bool HasOpen(qint64 pid, const QString& path) {
  const QDir fds(QString("/proc/%1/fd").arg(pid));
  for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
    if (QFileInfo(fds.filePath(name)).symLinkTarget() == path) return true;
  return false;
}

}  // namespace kdxtest
