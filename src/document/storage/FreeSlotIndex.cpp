// FreeSlotIndex: a bit tree over slot numbers, answering the lowest marked slot by descending it.
#include "document/storage/FreeSlotIndex.h"

#include <bit>

namespace vellum {

void FreeSlotIndex::Grow(size_t slot) {
  // The bottom level doubles so that growing one slot at a time costs constant time per slot; the upper
  // levels are rebuilt from it.
  size_t words = levels_.empty() ? 1 : levels_[0].size();
  while (words * 64 <= slot) words *= 2;
  std::vector<uint64_t> bottom = levels_.empty() ? std::vector<uint64_t>() : std::move(levels_[0]);
  bottom.resize(words, 0);
  levels_.clear();
  levels_.push_back(std::move(bottom));
  while (levels_.back().size() > 1) {
    const std::vector<uint64_t>& below = levels_.back();
    std::vector<uint64_t> above((below.size() + 63) / 64, 0);
    for (size_t w = 0; w < below.size(); ++w)
      if (below[w]) above[w / 64] |= uint64_t(1) << (w % 64);
    levels_.push_back(std::move(above));
  }
}

void FreeSlotIndex::Mark(size_t slot) {
  if (levels_.empty() || slot >= levels_[0].size() * 64) Grow(slot);
  size_t at = slot;
  for (auto& level : levels_) {
    uint64_t& word = level[at / 64];
    const bool wasEmpty = word == 0;
    word |= uint64_t(1) << (at % 64);
    if (!wasEmpty) break;  // the levels above already show this word as non-zero
    at /= 64;
  }
}

void FreeSlotIndex::Unmark(size_t slot) {
  if (levels_.empty() || slot >= levels_[0].size() * 64) return;
  size_t at = slot;
  for (auto& level : levels_) {
    uint64_t& word = level[at / 64];
    word &= ~(uint64_t(1) << (at % 64));
    if (word != 0) break;  // still non-zero: the levels above stay as they are
    at /= 64;
  }
}

size_t FreeSlotIndex::First() const {
  if (levels_.empty()) return npos;
  size_t at = 0;
  for (size_t l = levels_.size(); l-- > 0;) {
    const uint64_t word = levels_[l][at];
    if (word == 0) return npos;
    at = at * 64 + static_cast<size_t>(std::countr_zero(word));
  }
  return at;
}

}  // namespace vellum
