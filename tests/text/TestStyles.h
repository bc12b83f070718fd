// A small style table for text tests: styles kept as owned 103-byte records.
#pragma once
#include <vector>

#include "text/StyleRecord.h"

namespace vellum::test {

class TestStyles : public StyleSource {
 public:
  std::vector<StyleRecord> styles;
  explicit TestStyles(int count = 1) : styles(static_cast<size_t>(count)) {}
  const uint8_t* StyleRecordBytes(int32_t i) const override {
    if (i < 0 || i >= static_cast<int32_t>(styles.size())) return nullptr;
    return styles[static_cast<size_t>(i)].data();
  }
  uint8_t* Rec(int i) { return styles[static_cast<size_t>(i)].data(); }
  BaseStyle Base(int i) const { return BaseStyle{this, i}; }
};

}  // namespace vellum::test
