// TLZR: LZRW1/KH packing with a 4096-entry table of latest positions, and bounds-checked unpacking.
#include "document/uLZR.h"

#include <algorithm>
#include <bit>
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

namespace {

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How many of the first bytes of a and b are equal, at most limit; eight at a time where there is room.
size_t EqualPrefix(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t len = 0;
  for (; len + 8 <= limit; len += 8) {
    const uint64_t x = Load64(a + len) ^ Load64(b + len);
    if (x) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
      return len + size_t(bits / 8);
    }
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// The length of the run of c from p (p itself included), at most limit.
size_t RunLength(const uint8_t* p, uint8_t c, size_t limit) {
  if (limit < 2 || p[1] != c) return 1;  // most positions: no run at all
  const uint64_t pattern = 0x0101010101010101ull * c;
  size_t len = 2;
  for (; len + 8 <= limit; len += 8) {
    const uint64_t x = Load64(p + len) ^ pattern;
    if (x) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
      return len + size_t(bits / 8);
    }
  }
  while (len < limit && p[len] == c) ++len;
  return len;
}

}  // namespace

uint16_t TLZR::Compress(const uint8_t* src, uint8_t* dst, size_t n) {
  if (n > PieceSize) n = PieceSize;
  int16_t* const hash = hash_.data();
  std::fill_n(hash, 4096, int16_t(-1));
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
    const size_t run = RunLength(src + p, c, std::min<size_t>(4095, n - p));

    if (run >= 16) {
      dst[out] = 0;
      dst[out + 1] = uint8_t((run - 16) >> 8);
      dst[out + 2] = uint8_t((run - 16) & 255);
      dst[out + 3] = c;
      out += 4;
      ctrl = (ctrl << 1) | 1;
      p += run;
    } else {
      size_t len = 0, candidate = 0;
      // A match needs three bytes, so the last two positions neither hash nor match.
      if (p + 2 < n) {
        const uint32_t key = ((((uint32_t(c) << 4) ^ src[p + 1]) << 4) ^ src[p + 2]);
        const unsigned h = ((key * 40543u) >> 4) & 0xFFF;
        const int16_t entry = hash[h];
        hash[h] = int16_t(p);
        if (entry != -1 && p - size_t(entry) < 4096) {
          candidate = size_t(entry);
          len = EqualPrefix(src + candidate, src + p, std::min<size_t>(18, n - p));
        }
      }
      if (len >= 3) {
        const size_t offset = p - candidate;
        dst[out] = uint8_t(offset >> 4);
        dst[out + 1] = uint8_t(((offset & 15) << 4) | (len - 3));
        out += 2;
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
  uint32_t ctrl = (uint32_t(src[1]) << 8) | src[2];  // the items' bits left in it, next one at bit 15
  unsigned left = 16;
  while (in < p) {
    if (left == 0) {
      if (in + 2 > p) return -1;
      ctrl = (uint32_t(src[in]) << 8) | src[in + 1];
      in += 2;
      left = 16;
      if (in >= p) break;
    }
    if (!(ctrl & 0x8000)) {
      // The literals up to the next copy item of this group (or the end of the block) in one move.
      const unsigned zeros = ctrl == 0 ? 16u : unsigned(std::countl_zero(uint16_t(ctrl)));
      const size_t k = std::min<size_t>(std::min(zeros, left), p - in);
      if (k > capacity - out) return -1;
      if (in + 16 <= p && capacity - out >= 16) std::memcpy(dst + out, src + in, 16);
      else std::memcpy(dst + out, src + in, k);
      in += k;
      out += k;
      left -= unsigned(k);
      ctrl = (ctrl << k) & 0xFFFF;
      continue;
    }
    ctrl = (ctrl << 1) & 0xFFFF;
    --left;
    if (in + 2 > p) return -1;
    const unsigned b0 = src[in], b1 = src[in + 1];
    const size_t offset = (b0 << 4) | (b1 >> 4);
    if (offset != 0) {
      const size_t len = (b1 & 15) + 3;
      if (offset > out || len > capacity - out) return -1;
      const uint8_t* from = dst + out - offset;
      uint8_t* to = dst + out;
      if (offset >= 8 && capacity - out >= 24) {
        // Eight bytes at a time: each word read lies before the one written, so repeats come out right;
        // the bytes past len are overwritten later or lie past the result.
        std::memcpy(to, from, 8);
        std::memcpy(to + 8, from + 8, 8);
        std::memcpy(to + 16, from + 16, 8);
      } else if (offset >= len) {
        std::memcpy(to, from, len);
      } else {
        for (size_t j = 0; j < len; ++j) to[j] = from[j];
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
