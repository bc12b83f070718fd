// Start-up benchmarks: how long a program started as a new process takes to say it painted.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "BenchSupport.h"

namespace bench {

// Seconds from launching program with arguments to its "painted" (or "ready") line; a start that never
// says so within two minutes counts as endless.
inline double SecondsUntilPainted(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto t0 = Clock::now();
  p.start(program, arguments);
  while ((p.state() != QProcess::NotRunning || p.bytesAvailable()) && SecondsSince(t0) < 120) {
    const QByteArray line = p.canReadLine() ? p.readLine() : QByteArray();
    if (line.startsWith("painted") || line.startsWith("ready")) {
      const double s = SecondsSince(t0);
      p.waitForFinished(10000);
      return s;
    }
    p.waitForReadyRead(100);
  }
  p.kill();
  p.waitForFinished(10000);
  std::printf("  a start did not paint: %s %s\n", qPrintable(program), qPrintable(arguments.join(' ')));
  return 1e9;
}

}  // namespace bench
