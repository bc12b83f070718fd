// A writer thread for long exports: chunks of output handed over as they are made go to a file while the
// next ones are made.
#pragma once
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Streams.h"

namespace vellum {

// Writes the chunks the export hands over on a thread of its own, so that the text of the next pages is
// made while the last ones go to the file, and lets the system start putting each written chunk on the
// disk, so that the closing sync has little left to wait for. One chunk waits at most; the buffers change
// hands by swapping. A write error is raised to the export at its next hand-over or at Finish.
class ChunkWriter {
 public:
  explicit ChunkWriter(TFileStream& stream) : stream_(stream), thread_([this] { Run(); }) {}
  ~ChunkWriter() { Stop(); }
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Takes the chunk's bytes; chunk is an empty buffer afterwards.
  void Put(std::string& chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !full_ || error_; });
    if (error_) std::rethrow_exception(error_);
    std::swap(pending_, chunk);
    full_ = true;
    changed_.notify_all();
    chunk.clear();
  }
  // Every chunk written; raises the first write error.
  void Finish() {
    Stop();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Run() {
    std::string writing;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return full_ || done_; });
        if (!full_) return;
        std::swap(writing, pending_);
        full_ = false;
        changed_.notify_all();
      }
      try {
        stream_.WriteBytes(writing);
        stream_.StartWriteback();
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::current_exception();
        changed_.notify_all();
        return;
      }
      writing.clear();
    }
  }

  TFileStream& stream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  bool full_ = false, done_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace vellum
