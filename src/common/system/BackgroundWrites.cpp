// One worker thread, started with the first queued write, runs the writes in the order they came; at the
// end of the process it finishes what is queued before it goes.
#include "common/system/BackgroundWrites.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vellum {
namespace {

class Writer {
 public:
  ~Writer() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Queue(std::function<void()> work) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queue_.push_back(std::move(work));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
  }

  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == thread_.get_id()) return;
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with nothing left
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      try {
        work();
      } catch (...) {
        // A write that failed leaves what it wrote to as it was; the next one still runs.
      }
      work = nullptr;
      lock.lock();
      busy_ = false;
      if (queue_.empty()) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

void WriteInBackground(std::function<void()> work) { TheWriter().Queue(std::move(work)); }

void FinishBackgroundWrites() { TheWriter().Finish(); }

}  // namespace vellum
