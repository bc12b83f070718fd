// A slow disk for the background writes: while one of these is held, whatever is queued with
// WriteInBackground waits behind it, so a test sees what the program does before its writes land.
#pragma once
#include <chrono>
#include <future>
#include <thread>

#include "common/system/BackgroundWrites.h"

namespace vellum::testsupport {

class HeldBackgroundWrites {
 public:
  HeldBackgroundWrites() {
    WriteInBackground([gate = gate_.get_future().share()] { gate.wait(); });
  }
  ~HeldBackgroundWrites() {
    Release();
    if (later_.joinable()) later_.join();
    FinishBackgroundWrites();
  }
  HeldBackgroundWrites(const HeldBackgroundWrites&) = delete;
  HeldBackgroundWrites& operator=(const HeldBackgroundWrites&) = delete;

  // The held writes go on now; Finish waits until they are done.
  void Release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }
  void Finish() {
    Release();
    FinishBackgroundWrites();
  }
  // They go on after a while, from another thread: for a test whose next call waits for them.
  void ReleaseAfter(std::chrono::milliseconds wait) {
    if (released_) return;
    released_ = true;
    later_ = std::thread([this, wait] {
      std::this_thread::sleep_for(wait);
      gate_.set_value();
    });
  }

 private:
  std::promise<void> gate_;
  bool released_ = false;
  std::thread later_;
};

}  // namespace vellum::testsupport
