// TLZR: LZRW1/KH packing with a 4096-entry table of latest positions, and bounds-checked unpacking.
#include "document/uLZR.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vellum {

namespace {
constexpr uint8_t kStored = 128;
constexpr uint8_t kGroups = 64;
}  // namespace

TLZR::TLZR() {
  try {
    hash_.resize(4096);
  } catch (const std::bad_alloc&) {
    throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
  }
}

uint16_t TLZR::Compress(const uint8_t* src, uint8_t* dst, size_t n) {
  if (n > PieceSize) n = PieceSize;
  std::fill(hash_.begin(), hash_.end(), int16_t(-1));
  dst[0] = kGroups;
  size_t ctrlPos = 1, out = 3, p = 0;
  unsigned bits = 0;
  uint32_t ctrl = 0;

  while (p < n && out <= n) {
    if (bits == 16) {
      dst[ctrlPos] = uint8_t(ctrl >> 8);
      dst[ctrlPos + 1] = uint8_t(ctrl);
      ctrlPos = out;
      out += 2;
      bits = 0;
      ctrl = 0;
    }
    const uint8_t c = src[p];
    size_t run = 1;
    const size_t runLimit = std::min<size_t>(4095, n - p);
    while (run < runLimit && src[p + run] == c) ++run;

    if (run >= 16) {
      dst[out++] = 0;
      dst[out++] = uint8_t((run - 16) >> 8);
      dst[out++] = uint8_t((run - 16) & 255);
      dst[out++] = c;
      ctrl = (ctrl << 1) | 1;
      p += run;
    } else {
      size_t len = 0, candidate = 0;
      // A match needs three bytes, so the last two positions neither hash nor match.
      if (p + 2 < n) {
        const uint32_t key = ((((uint32_t(c) << 4) ^ src[p + 1]) << 4) ^ src[p + 2]);
        const unsigned h = ((key * 40543u) >> 4) & 0xFFF;
        const int16_t entry = hash_[h];
        hash_[h] = int16_t(p);
        if (entry != -1 && p - size_t(entry) < 4096) {
          candidate = size_t(entry);
          const size_t limit = std::min<size_t>(18, n - p);
          while (len < limit && src[candidate + len] == src[p + len]) ++len;
        }
      }
      if (len >= 3) {
        const size_t offset = p - candidate;
        dst[out++] = uint8_t(offset >> 4);
        dst[out++] = uint8_t(((offset & 15) << 4) | (len - 3));
        ctrl = (ctrl << 1) | 1;
        p += len;
      } else {
        dst[out++] = c;
        ctrl <<= 1;
        p += 1;
      }
    }
    ++bits;
  }
  ctrl = (ctrl << (16 - bits)) & 0xFFFF;
  dst[ctrlPos] = uint8_t(ctrl >> 8);
  dst[ctrlPos + 1] = uint8_t(ctrl);

  if (out > n) {
    dst[0] = kStored;
    if (n) std::memcpy(dst + 1, src, n);
    out = n + 1;
  }
  return uint16_t(out);
}

int64_t TLZR::Decompress(const uint8_t* src, uint8_t* dst, size_t p, size_t capacity) {
  if (p < 2) return 0;
  if (src[0] == kStored) {
    if (p - 1 > capacity) return -1;
    std::memcpy(dst, src + 1, p - 1);
    return int64_t(p - 1);
  }
  if (p < 3) return 0;  // a control word and no items
  size_t in = 3, out = 0;
  unsigned ctrl = (unsigned(src[1]) << 8) | src[2];
  unsigned left = 16;
  while (in < p) {
    if (left == 0) {
      if (in + 2 > p) return -1;
      ctrl = (unsigned(src[in]) << 8) | src[in + 1];
      in += 2;
      left = 16;
      if (in >= p) break;
    }
    const bool item = ctrl & 0x8000;
    ctrl <<= 1;
    --left;
    if (!item) {
      if (out >= capacity) return -1;
      dst[out++] = src[in++];
      continue;
    }
    if (in + 2 > p) return -1;
    const unsigned b0 = src[in], b1 = src[in + 1];
    const size_t offset = (b0 << 4) | (b1 >> 4);
    if (offset != 0) {
      const size_t len = (b1 & 15) + 3;
      if (offset > out || len > capacity - out) return -1;
      const uint8_t* from = dst + out - offset;
      uint8_t* to = dst + out;
      if (offset >= len) {
        std::memcpy(to, from, len);
      } else {
        for (size_t k = 0; k < len; ++k) to[k] = from[k];
      }
      out += len;
      in += 2;
    } else {
      if (in + 4 > p) return -1;
      const size_t len = ((b1 << 8) | src[in + 2]) + 16;
      if (len > capacity - out) return -1;
      std::memset(dst + out, src[in + 3], len);
      out += len;
      in += 4;
    }
  }
  return int64_t(out);
}

}  // namespace vellum
