// Helpers of the benchmarks: wall time on the monotonic clock, and generated text.
#pragma once
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The shortest of rounds runs of f, in seconds.
template <class F>
double BestSeconds(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, SecondsSince(t0));
  }
  return best;
}

// The time of one run of f, in seconds.
template <class F>
double Seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return SecondsSince(t0);
}

// The anchor of a save: the bytes written to a new file beside the target with one write, synced,
// renamed over the target and the folder synced, the steps every save of ours takes; false on a failure.
inline bool WriteBesideAndRename(const std::string& target, const void* data, size_t size) {
  const std::string temp = target + ".anchor-tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, static_cast<const char*>(data) + done, size - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  const bool ok = done == size && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

// n bytes of fresh memory asked for as 2 MB pages where the system gives them, as the project's blocks
// of records and long contents ask for theirs (only a hint): an anchor that keeps what it reads takes the
// same care over page faults. Never given back (a load keeps what it read); nullptr if none.
inline char* HugePageMemory(size_t n) {
  constexpr size_t kHuge = size_t(2) << 20;
  const size_t room = (std::max<size_t>(n, 1) + kHuge - 1) / kHuge * kHuge;
  void* m = ::mmap(nullptr, room + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t from = reinterpret_cast<uintptr_t>(m), at = (from + kHuge - 1) & ~(uintptr_t(kHuge) - 1);
  (void)::madvise(reinterpret_cast<void*>(at), room, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(at);
}

// The middle value (the upper one of the two middle values for an even count); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The times of two sides measured round by round, the sides taking turns (which goes first alternates),
// so that a busy moment of a shared machine falls on both alike.
struct Turns {
  std::vector<double> ours, anchor;
};
template <class A, class B>
Turns TakeTurns(int rounds, A&& ours, B&& anchor) {
  Turns t;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      t.ours.push_back(Seconds(ours));
      t.anchor.push_back(Seconds(anchor));
    } else {
      t.anchor.push_back(Seconds(anchor));
      t.ours.push_back(Seconds(ours));
    }
  }
  return t;
}

// The median, lowest and highest of the round-by-round ratios of a to b.
struct Ratio {
  double median = 0, low = 0, high = 0;
};
inline Ratio RatioOf(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
  if (r.empty()) return {};
  return {Median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end())};
}
inline Ratio RatioOf(const Turns& t) { return RatioOf(t.ours, t.anchor); }

// One line: the median ratio and its range beside the goal (at most goal), met or MISSED.
inline void PrintRatio(const std::string& what, const Ratio& r, double goal) {
  std::printf("  ratio %s: %.2f (range %.2f-%.2f), goal <= %.2g: %s\n", what.c_str(), r.median, r.low, r.high, goal,
              r.median <= goal ? "met" : "MISSED");
}
// The same for a ratio without a goal (reported beside the others).
inline void PrintRatio(const std::string& what, const Ratio& r) {
  std::printf("  ratio %s: %.2f (range %.2f-%.2f), no goal\n", what.c_str(), r.median, r.low, r.high);
}

// The load average of the machine, beside the figures measured under it.
inline void PrintLoad() {
  double load[3] = {0, 0, 0};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = load[1] = load[2] = 0;
    std::fclose(f);
  }
  std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// The text of paragraph i of the benchmarks' generated pages: 30 to 69 words of a fixed list, with
// kerning pairs and capitals among them.
inline std::string ParagraphText(int i) {
  static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,", "sed",
                                "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna",
                                "aliqua.", "Wave", "AVATAR", "Tokyo"};
  std::string s;
  const int n = 30 + (i * 7) % 40;
  for (int w = 0; w < n; ++w) {
    if (w) s += ' ';
    s += words[(i * 31 + w * 17) % 22];
  }
  return s;
}

}  // namespace bench
