// Helpers of the benchmarks: wall time on the monotonic clock, and generated text.
#pragma once
#include <algorithm>
#include <chrono>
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

// The middle value (the upper one of the two middle values for an even count); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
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
