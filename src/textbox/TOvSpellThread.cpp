// The background spelling worker: checks on its own thread, reports through queued calls.
#include "textbox/TOvSpellThread.h"

#include <QMetaObject>
#include <set>

namespace vellum {

namespace {
// The runs that exist, made and freed on the main thread.
std::set<TOvSpellThread*>& Runs() {
  static std::set<TOvSpellThread*> runs;
  return runs;
}
}  // namespace

TOvSpellThread::TOvSpellThread(FrameSetSpeller* speller, std::vector<Job> jobs, QObject* receiver, Report report)
    : raw_(speller), jobs_(std::move(jobs)), rawReceiver_(receiver), report_(std::move(report)) {
  Runs().insert(this);
}

TOvSpellThread::~TOvSpellThread() {
  Terminate();
  Runs().erase(this);
}

void TOvSpellThread::TerminateAllOf(const FrameSetSpeller* speller) {
  for (TOvSpellThread* t : Runs())
    if (t->raw_ == speller) t->Terminate();
}

void TOvSpellThread::Terminate() {
  stop_ = true;
  *cancelled_ = true;
  wait();
}

void TOvSpellThread::Deliver(int32_t id, std::vector<MisspeltSpan> spans) {
  // The receiver lives on the main thread, which joins this worker before it goes; the queued call is
  // dropped with it, and one that arrives after Terminate() sees the cancelled flag.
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
