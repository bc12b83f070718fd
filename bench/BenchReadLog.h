// The ranges of a file a load reads, recorded from the load's own reads, so that an anchor can read
// exactly those. The document's reads go through stdio's fread, and a large load's records through pread
// on a thread of their own: both are taken here. Include this header in one file of a benchmark program
// only (a program that only reads the ranges back defines BENCH_READLOG_FILES_ONLY first, and keeps the
// C library's own).
#pragma once
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace readlog {
struct Range {
  int64_t at;
  size_t length;
};
inline ino_t file = 0;  // the file whose reads are recorded (0: none)
inline std::vector<Range> ranges;
inline FILE* last = nullptr;
inline bool lastIsFile = false;
inline std::mutex mutex;  // the ranges are recorded from two threads

// The ranges of path that load() reads, in its order.
template <class F>
std::vector<Range> RangesReadBy(const std::string& path, F&& load) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  ranges.clear();
  last = nullptr;
  file = st.st_ino;
  load();
  file = 0;
  last = nullptr;
  return std::move(ranges);
}

inline void WriteRangesFile(const std::string& rangesPath, const std::vector<Range>& list) {
  std::ofstream(rangesPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(list.data()), std::streamsize(list.size() * sizeof(Range)));
}

inline std::vector<Range> ReadRangesFile(const std::string& rangesPath) {
  std::vector<Range> list;
  std::ifstream in(rangesPath, std::ios::binary);
  Range r{};
  while (in.read(reinterpret_cast<char*>(&r), sizeof r)) list.push_back(r);
  return list;
}
}  // namespace readlog

#ifndef BENCH_READLOG_FILES_ONLY
extern "C" size_t fread(void* buffer, size_t size, size_t n, FILE* f) {
  using Fn = size_t (*)(void*, size_t, size_t, FILE*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fread"));
  if (readlog::file == 0) return real(buffer, size, n, f);
  if (f != readlog::last) {
    struct stat st {};
    readlog::last = f;
    readlog::lastIsFile = ::fstat(fileno(f), &st) == 0 && st.st_ino == readlog::file;
  }
  if (!readlog::lastIsFile) return real(buffer, size, n, f);
  const int64_t at = ftello(f);
  const size_t got = real(buffer, size, n, f);
  if (got) {
    std::lock_guard<std::mutex> lock(readlog::mutex);
    readlog::ranges.push_back({at, got * size});
  }
  return got;
}

namespace readlog {
inline ssize_t LoggedPread(const char* name, int fd, void* buffer, size_t n, off_t at) {
  using Fn = ssize_t (*)(int, void*, size_t, off_t);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
  const ssize_t got = real(fd, buffer, n, at);
  struct stat st {};
  if (file != 0 && got > 0 && ::fstat(fd, &st) == 0 && st.st_ino == file) {
    std::lock_guard<std::mutex> lock(mutex);
    ranges.push_back({int64_t(at), size_t(got)});
  }
  return got;
}
}  // namespace readlog

extern "C" ssize_t pread(int fd, void* buffer, size_t n, off_t at) { return readlog::LoggedPread("pread", fd, buffer, n, at); }
extern "C" ssize_t pread64(int fd, void* buffer, size_t n, off_t at) {
  return readlog::LoggedPread("pread64", fd, buffer, n, at);
}
#endif
