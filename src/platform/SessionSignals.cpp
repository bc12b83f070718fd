// SIGTERM, SIGINT and SIGHUP reach the event loop through a pipe written by the handler.
#include "platform/SessionSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace vellum {

namespace {

constexpr unsigned kSecondsToEnd = 10;

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gEnding = 0;

// Ending at once skips the exit handlers: the private temp folder goes here.
void EndNow(int) {
  RemovePrivateTempFolderAtOnce();
  ::_exit(128 + SIGTERM);
}

void OnEndSignal(int signal) {
  const int saved = errno;
  if (gEnding) {
    // A second request while the first is still under way: the program ends at once.
    RemovePrivateTempFolderAtOnce();
    ::_exit(128 + signal);
  }
  gEnding = 1;
  // The event loop may be busy (a long conversion on the main thread): the alarm ends the program anyway.
  ::alarm(kSecondsToEnd);
  const char byte = static_cast<char>(signal);
  (void)!::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void EndOnSessionSignals() {
  if (gPipe[0] >= 0) return;
  // Close-on-exec: no program this one starts keeps the pipe.
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  struct sigaction alarmAction {};
  alarmAction.sa_handler = EndNow;
  sigemptyset(&alarmAction.sa_mask);
  ::sigaction(SIGALRM, &alarmAction, nullptr);

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  // A mask inherited from the starting program would keep the signals waiting for ever.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

  auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char byte;
    while (::read(gPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);
    // Every event loop of the main thread ends, and any opened later ends at once.
    QCoreApplication::exit(0);
  });
}

}  // namespace vellum
