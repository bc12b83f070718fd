// The wait shown while the office program works.
#include "authoring/word/OfficeWait.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "authoring/commands/CommandContext.h"
#include "authoring/word/OfficeLink.h"
#include "common/OptionStore.h"

namespace vellum {

OfficeWait::OfficeWait(CommandContext& c, const char* text) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (auto* w = qobject_cast<QMainWindow*>(c.window.DialogParent())) bar_ = w->statusBar();
  if (bar_) bar_->showMessage(QString::fromLatin1(text));
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

OfficeWait::~OfficeWait() {
  if (bar_) bar_->clearMessage();
  QApplication::restoreOverrideCursor();
}

namespace {

// The probe running in the background, and who waits for its answer. Used on the main thread only; the
// worker thread writes only its result.
struct BackgroundProbe {
  QThread* thread = nullptr;
  int generation = 0;
  std::shared_ptr<std::atomic<int>> result;
  std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;
  // A program ended by exit() (the X connection lost) never quits its loop: a probe still running is
  // stopped and waited for as this goes, before the statics it uses.
  ~BackgroundProbe() {
    if (!thread) return;
    SetOfficeRunsEnding(true);
    thread->wait();
  }
};

BackgroundProbe& Background() {
  static BackgroundProbe probe;
  return probe;
}

// Stores the answer of the probe that ended and tells those waiting for it.
void FinishProbe() {
  BackgroundProbe& b = Background();
  if (!b.thread) return;
  b.thread->wait();
  delete b.thread;
  b.thread = nullptr;
  const int kind = b.result->load();
  WriteOption("LastDetWordN", std::to_string(kind));
  auto waiting = std::move(b.waiting);
  b.waiting.clear();
  for (auto& [context, done] : waiting)
    if (context) done(kind > 0);
}

// At the program's end a probe still running is stopped and waited for, so that neither its thread nor
// the office program it started outlives the program; its answer is not kept (the next start probes).
void EndOfficeProbe() {
  BackgroundProbe& b = Background();
  if (!b.thread) return;
  SetOfficeRunsEnding(true);
  b.thread->wait();
  SetOfficeRunsEnding(false);
  delete b.thread;
  b.thread = nullptr;
  b.waiting.clear();
}

}  // namespace

bool OfficeProbeRunning() { return Background().thread != nullptr; }

void WaitForOfficeProbe() {
  BackgroundProbe& b = Background();
  while (b.thread && !b.thread->wait(20)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  FinishProbe();
}

void WhenOfficeKnown(QObject* context, std::function<void(bool)> done, bool helpViewerMode) {
  BackgroundProbe& b = Background();
  if (!b.thread && !OfficeProbePending(helpViewerMode)) {
    done(DetectOffice(helpViewerMode));
    return;
  }
  b.waiting.emplace_back(context, std::move(done));
  if (b.thread) return;
  b.result = std::make_shared<std::atomic<int>>(kOfficeAbsent);
  auto result = b.result;
  b.thread = QThread::create([result] { result->store(ProbeOffice()); });
  const int generation = ++b.generation;
  QObject::connect(b.thread, &QThread::finished, QCoreApplication::instance(), [generation] {
    if (Background().generation == generation) FinishProbe();
  });
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                   [generation] {
                     if (Background().generation == generation) EndOfficeProbe();
                   });
  b.thread->start();
}

bool DetectOfficeShowingWait(CommandContext& c) {
  if (OfficeProbeRunning()) {
    OfficeWait wait(c, kOfficeProbing);
    WaitForOfficeProbe();
    return DetectOffice(c.state.helpViewerMode);
  }
  if (!OfficeProbePending(c.state.helpViewerMode)) return DetectOffice(c.state.helpViewerMode);
  OfficeWait wait(c, kOfficeProbing);
  return DetectOffice(c.state.helpViewerMode);
}

}  // namespace vellum
