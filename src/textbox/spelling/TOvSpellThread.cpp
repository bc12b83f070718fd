// The background spelling worker: checks on its own thread, reports through queued calls.
#include "textbox/spelling/TOvSpellThread.h"

#include <QMetaObject>
#include <algorithm>
#include <set>

namespace vellum {

namespace {
// The runs that exist and the terminated ones still kept for their owners, made and freed on the main
// thread. One object, so that both lists go together: a program ended by exit() (the X connection lost)
// frees its statics without closing its windows, and the retired runs freed then still find the list
// of runs. Going, it stops and joins every worker first, so none still checks while the program's
// other statics are freed.
struct SpellRuns {
  std::set<TOvSpellThread*> runs;
  std::vector<std::pair<std::unique_ptr<TOvSpellThread>, const QObject*>> retired;
  ~SpellRuns();
};
// Set when the lists have gone: a run freed later (a page freed by another static) finds them no more.
bool gRunsGone = false;

SpellRuns& Runs() {
  static SpellRuns lists;
  return lists;
}

SpellRuns::~SpellRuns() {
  gRunsGone = true;
  for (TOvSpellThread* t : runs) t->Terminate();
  for (TOvSpellThread* t : runs) t->wait();
  retired.clear();
}
}  // namespace

TOvSpellThread::TOvSpellThread(FrameSetSpeller* speller, std::vector<Job> jobs, QObject* receiver, Report report)
    : raw_(speller), jobs_(std::move(jobs)), rawReceiver_(receiver), report_(std::move(report)) {
  if (!gRunsGone) Runs().runs.insert(this);
}

TOvSpellThread::~TOvSpellThread() {
  Terminate();
  wait();
  if (!gRunsGone) Runs().runs.erase(this);
}

void TOvSpellThread::TerminateAllOf(const FrameSetSpeller* speller) {
  if (gRunsGone) return;  // every worker was joined then
  for (TOvSpellThread* t : Runs().runs)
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
  if (gRunsGone) return;  // the program is ending: the run is joined and freed here
  auto& retired = Runs().retired;
  retired.erase(std::remove_if(retired.begin(), retired.end(), [](const auto& r) { return r.first->isFinished(); }),
                retired.end());
  retired.emplace_back(std::move(run), owner);
}

void TOvSpellThread::JoinRetired(const QObject* owner) {
  if (gRunsGone) return;
  auto& retired = Runs().retired;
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
