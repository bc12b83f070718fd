// Frame size arithmetic.
#include "views/frames/FrameSizes.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
}  // namespace

std::vector<int32_t> ArrangeFrameSizes(std::vector<FrameSizeRule>& rules, int32_t space) {
  std::vector<int32_t> sizes(rules.size(), 0);
  if (rules.empty() || space <= 0) return sizes;

  int64_t fixed = 0;
  for (const auto& r : rules) fixed += r.sizeKind == 1 ? std::max(r.pixels, 0) : (r.sizeKind == 0 || r.sizeKind == 2 ? 5 : 0);
  if (fixed > space) {
    for (auto& r : rules)
      if (r.sizeKind == 1) r.pixels = static_cast<int32_t>(int64_t(std::max(r.pixels, 0)) * space / fixed);
  }

  int64_t remaining = space;
  double percentTotal = 0;
  int32_t restCount = 0;
  for (size_t i = 0; i < rules.size(); ++i) {
    FrameSizeRule& r = rules[i];
    switch (r.sizeKind) {
      case 0: percentTotal += r.percent; break;
      case 1:
        r.percent = static_cast<int32_t>(int64_t(r.pixels) * 100 / space);
        remaining -= r.pixels;
        sizes[i] = std::max(r.pixels, 0);
        break;
      case 2: ++restCount; break;
      default: break;
    }
  }
  // The percents asked for; when they do not fit beside the rest children, percentTotal is cut to
  // what is left so that each rest child still gets 1 % of the space.
  const double percentSum = percentTotal;
  if ((restCount + percentTotal) * 0.01 * space > static_cast<double>(remaining))
    percentTotal = static_cast<double>(remaining) / space * 100 - restCount;
  int32_t restSize = 0;
  if (restCount > 0) {
    restSize = RoundHalfEven(static_cast<double>(remaining) - percentTotal * 0.01 * space) / restCount;
    remaining -= int64_t(restSize) * restCount;
  }
  for (size_t i = 0; i < rules.size(); ++i) {
    const FrameSizeRule& r = rules[i];
    if (r.sizeKind == 0)
      // Percent children share what is left in proportion to what they asked for, so together they
      // never reach past the parent.
      sizes[i] = percentSum > 0 ? RoundHalfEven(static_cast<double>(remaining) * r.percent / percentSum) : 0;
    else if (r.sizeKind == 2)
      sizes[i] = restSize;
    sizes[i] = std::max(sizes[i], 0);
  }
  return sizes;
}

int32_t FrameSizePercent(int32_t size, int32_t parentExtent, int32_t bars) {
  const int32_t room = parentExtent - bars;
  return room > 0 ? size * 100 / room : 100;
}

}  // namespace vellum
