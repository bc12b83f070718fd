// The background spelling worker: checks on its own thread, reports through queued calls.
#include "textbox/spelling/TOvSpellThread.h"

#include <QMetaObject>
#include <algorithm>
#include <set>

namespace vellum {

namespace {
// The runs that exist, made and freed on the main thread.
std::set<TOvSpellThread*>& Runs() {
  static std::set<TOvSpellThread*> runs;
  return runs;
}
// Terminated runs whose workers may still be ending, with the object that started them.
std::vector<std::pair<std::unique_ptr<TOvSpellThread>, const QObject*>>& Retired() {
  static std::vector<std::pair<std::unique_ptr<TOvSpellThread>, const QObject*>> retired;
  return retired;
}
}  // namespace

TOvSpellThread::TOvSpellThread(FrameSetSpeller* speller, std::vector<Job> jobs, QObject* receiver, Report report)
    : raw_(speller), jobs_(std::move(jobs)), rawReceiver_(receiver), report_(std::move(report)) {
  Runs().insert(this);
}

TOvSpellThread::~TOvSpellThread() {
  Terminate();
  wait();
  Runs().erase(this);
}

void TOvSpellThread::TerminateAllOf(const FrameSetSpeller* speller) {
  for (TOvSpellThread* t : Runs())
    if (t->raw_ == speller) {
      t->Terminate();
      t->wait();
    }
}

void TOvSpellThread::Terminate() {
  std::lock_guard lock(postMutex_);
  stop_ = true;
  *cancelled_ = true;
}

void TOvSpellThread::Retire(std::unique_ptr<TOvSpellThread> run, const QObject* owner) {
  if (!run) return;
  run->Terminate();
  auto& retired = Retired();
  retired.erase(std::remove_if(retired.begin(), retired.end(), [](const auto& r) { return r.first->isFinished(); }),
                retired.end());
  retired.emplace_back(std::move(run), owner);
}

void TOvSpellThread::JoinRetired(const QObject* owner) {
  auto& retired = Retired();
  retired.erase(std::remove_if(retired.begin(), retired.end(),
                               [owner](const auto& r) { return r.second == owner || r.first->isFinished(); }),
                retired.end());
}

void TOvSpellThread::Deliver(int32_t id, std::vector<MisspeltSpan> spans) {
  // Nothing is posted once Terminate() has returned, and the receiver (on the main thread) joins this
  // worker before it goes; a call queued before that is dropped with the receiver or sees the cancelled
  // flag.
  std::lock_guard lock(postMutex_);
  if (stop_) return;
  auto cancelled = cancelled_;
  Report report = report_;
  QMetaObject::invokeMethod(
      rawReceiver_,
      [cancelled, report, id, spans = std::move(spans)]() mutable {
        if (!*cancelled) report(id, std::move(spans));
      },
      Qt::QueuedConnection);
}

void TOvSpellThread::run() {
  // The checker is the main thread's object; it stays while the page that started this run holds it,
  // and the page joins this worker first.
  for (Job& job : jobs_) {
    if (stop_) return;
    Deliver(job.id, raw_->MisspeltSpans(job.text, &stop_));
  }
  if (!stop_) Deliver(-1, {});
}

}  // namespace vellum
