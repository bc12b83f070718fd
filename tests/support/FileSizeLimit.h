// A limit on the size of the files this process writes, for a test of a write cut off half-way: a write
// past it fails (the signal it would raise is ignored), and the limit before comes back when it ends.
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace testfiles {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    set_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    set_ = set_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &before_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit before_{};
  bool set_ = false;
};

}  // namespace testfiles
