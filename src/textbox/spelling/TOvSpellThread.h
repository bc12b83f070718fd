// The background spelling run of a page view: a worker that checks the paragraph texts the page handed
// it and sends the misspelt words back to the page's main thread.
#pragma once
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "textbox/spelling/FrameSetSpeller.h"

namespace vellum {

class TOvSpellThread : public QThread {
 public:
  // One paragraph to check; id names it to the page.
  struct Job {
    int32_t id;
    std::string text;
  };
  // Called on the receiver's thread for every paragraph checked, then once at the end (id -1), unless
  // the receiver is gone; never called after Terminate() returned.
  using Report = std::function<void(int32_t id, std::vector<MisspeltSpan> spans)>;

  TOvSpellThread(FrameSetSpeller* speller, std::vector<Job> jobs, QObject* receiver, Report report);
  // Terminates and joins.
  ~TOvSpellThread() override;
  // Asks the worker to stop without waiting: no report is sent once this returns, and the worker ends
  // after the word it is checking.
  void Terminate();
  // Terminates, then joins the worker of every run using the checker (its destructor calls this
  // before it goes). Main thread only.
  static void TerminateAllOf(const FrameSetSpeller* speller);
  // A terminated run whose worker may still be ending is kept for its owner until JoinRetired.
  static void Retire(std::unique_ptr<TOvSpellThread> run, const QObject* owner);
  // Joins the owner's retired runs; ended ones of any owner are freed on the way.
  static void JoinRetired(const QObject* owner);

 protected:
  void run() override;

 private:
  void Deliver(int32_t id, std::vector<MisspeltSpan> spans);

  FrameSetSpeller* raw_;
  std::vector<Job> jobs_;
  QObject* rawReceiver_;
  Report report_;
  std::atomic<bool> stop_{false};
  // Held while a report is posted, so that Terminate() is never overtaken by one.
  std::mutex postMutex_;
  // Reports already queued check this flag on the receiver's thread before they run.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vellum
