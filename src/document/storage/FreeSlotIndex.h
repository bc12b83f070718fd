// FreeSlotIndex: the slots of one object list that may be free, with the lowest found in constant time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellum {

// A set of slot numbers kept as a tree of 64-bit words: level 0 holds one bit per slot, each higher level
// one bit per non-zero word of the level below, and the top level is a single word. Marking, unmarking
// and finding the lowest marked slot touch one word per level (four levels reach 16.7 million slots).
class FreeSlotIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  void Mark(size_t slot);
  void Unmark(size_t slot);
  // The lowest marked slot, or npos.
  size_t First() const;
  void Clear() { levels_.clear(); }

 private:
  void Grow(size_t slot);
  std::vector<std::vector<uint64_t>> levels_;  // levels_[0] is the bottom; levels_.back() has one word
};

}  // namespace vellum
