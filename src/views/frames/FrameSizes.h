// Frame size arithmetic: how a divided frame shares its space among its children.
#pragma once
#include <cstdint>
#include <vector>

namespace vellum {

// A child's size rule as its frame record keeps it (size kinds: 0 percent, 1 pixels, 2 the rest).
struct FrameSizeRule {
  uint8_t sizeKind = 0;
  int32_t percent = 100;
  int32_t pixels = 20;
};

// The children's sizes along the split direction in space pixels (the parent's width or height less
// its splitters). Pixel children that do not fit together are shrunk in proportion, and every pixel
// child's percent is set from its pixels: both are written back into rules. Percent children share
// what pixel and rest children leave, rest children an equal part of what percents leave; rounding
// goes to the nearest integer, halves to even. No size is negative, and no space, percent sum or
// fixed total of 0 divides anything.
std::vector<int32_t> ArrangeFrameSizes(std::vector<FrameSizeRule>& rules, int32_t space);

// A child's size in percent of its parent's space after its splitter moved: size x 100 div (extent -
// bars); 100 when the parent has no room left beside its bars.
int32_t FrameSizePercent(int32_t size, int32_t parentExtent, int32_t bars);

}  // namespace vellum
