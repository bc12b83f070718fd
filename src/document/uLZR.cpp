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
constexpr size_t kHashSize = 4096;
// What a table slot holds before any position: far enough back that no match is taken from it.
constexpr int32_t kNoPosition = -4096;
}  // namespace

TLZR::TLZR() {
  try {
    hash_.resize(kHashSize);
    slots_.resize(PieceSize);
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

// How many bytes at the start of two words loaded from memory are equal, given their XOR: 8 when all are.
size_t FirstDifference(uint64_t x) {
  return size_t(std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x)) / 8;
}

// How many of the first bytes of a and b are equal, at most limit; eight at a time where there is room.
size_t EqualPrefix(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t len = 0;
  for (; len + 8 <= limit; len += 8) {
    const uint64_t x = Load64(a + len) ^ Load64(b + len);
    if (x) return len + FirstDifference(x);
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
    if (x) return len + FirstDifference(x);
  }
  while (len < limit && p[len] == c) ++len;
  return len;
}

}  // namespace

uint16_t TLZR::Compress(const uint8_t* src, uint8_t* dst, size_t n) {
  if (n > PieceSize) n = PieceSize;
  int32_t* const hash = hash_.data();
  std::fill_n(hash, kHashSize, kNoPosition);
  dst[0] = kGroups;
  uint8_t* ctrlAt = dst + 1;  // where the control word of the current group of 16 items goes
  uint8_t* op = dst + 3;
  const uint8_t* const outLimit = dst + n;  // items go on while op stays within n bytes
  const uint8_t* ip = src;
  const uint8_t* const end = src + n;
  unsigned bits = 0;
  uint32_t ctrl = 0;

  auto startGroupIfFull = [&] {
    if (bits == 16) {
      ctrlAt[0] = uint8_t(ctrl >> 8);
      ctrlAt[1] = uint8_t(ctrl);
      ctrlAt = op;
      op += 2;
      bits = 0;
      ctrl = 0;
    }
  };
  auto putRun = [&](size_t run, uint8_t c) {
    op[0] = 0;
    op[1] = uint8_t((run - 16) >> 8);
    op[2] = uint8_t((run - 16) & 255);
    op[3] = c;
    op += 4;
    ctrl = (ctrl << 1) | 1;
    ip += run;
  };
  auto putCopy = [&](size_t offset, size_t len) {
    op[0] = uint8_t(offset >> 4);
    op[1] = uint8_t(((offset & 15) << 4) | (len - 3));
    op += 2;
    ctrl = (ctrl << 1) | 1;
    ip += len;
  };
  auto putLiteral = [&](uint8_t c) {
    *op++ = c;
    ctrl <<= 1;
    ip += 1;
  };
  // The table slot of the three bytes at q, after swapping in q's position; returns the earlier position.
  auto swapPosition = [&](const uint8_t* q) {
    const uint32_t key = (uint32_t(q[0]) << 8) ^ (uint32_t(q[1]) << 4) ^ q[2];
    int32_t& slot = hash[((key * 40543u) >> 4) & 0xFFF];
    const int32_t earlier = slot;
    slot = int32_t(q - src);
    return earlier;
  };

  // Positions with 24 bytes of input after them: every read below stays inside the piece without a
  // check. The choice between a copy and a literal is computed, not branched on (it follows the text
  // and would be mispredicted half of the time): both items' bytes are written and the output moves on
  // by the length of the chosen one, so a literal leaves one byte past it that the next item overwrites.
  if (n >= 24) {
    const uint8_t* const fastEnd = end - 24;
    // The table slots of all these positions first: they do not depend on the items chosen, and a
    // copy's end then waits for one load less before the next item can begin.
    uint16_t* const slots = slots_.data();
    const size_t fastCount = size_t(fastEnd - src) + 1;
    for (size_t q = 0; q < fastCount; ++q) {
      const uint16_t key = uint16_t((src[q] << 8) ^ (src[q + 1] << 4) ^ src[q + 2]);
      slots[q] = uint16_t(uint16_t(key * uint16_t(40543)) >> 4);
    }
    while (ip <= fastEnd && op <= outLimit) {
      startGroupIfFull();
      const uint8_t c = ip[0];
      // The first 16 bytes are equal (a run of 16 or more is one item) exactly when bytes 0..8 and
      // 7..15 each equal their next byte.
      if (((Load64(ip) ^ Load64(ip + 1)) | (Load64(ip + 7) ^ Load64(ip + 8))) == 0) {
        putRun(RunLength(ip, c, std::min<size_t>(4095, size_t(end - ip))), c);
        ++bits;
        continue;
      }
      const int32_t at = int32_t(ip - src);
      int32_t& slot = hash[slots[at]];
      const uint32_t offset = uint32_t(at - slot);
      slot = at;
      if (offset < 4096) {  // never-set slots hold a position 4096 or more before any
        const uint8_t* from = ip - offset;
        const size_t l0 = FirstDifference(Load64(from) ^ Load64(ip));
        if (l0 >= 3) {
          // The length without further branches: a word without a difference counts 8.
          const size_t l1 = FirstDifference(Load64(from + 8) ^ Load64(ip + 8));
          const size_t l2 = FirstDifference(Load64(from + 16) ^ Load64(ip + 16));
          const size_t len = l0 + (l0 == 8 ? l1 + (l1 == 8 ? l2 : 0) : 0);
          putCopy(offset, len < 18 ? len : 18);
          ++bits;
          continue;
        }
      }
      putLiteral(c);
      ++bits;
    }
  }
  // The last positions, each read checked against the end.
  while (ip < end && op <= outLimit) {
    startGroupIfFull();
    const uint8_t c = ip[0];
    const size_t left = size_t(end - ip);
    const size_t run = RunLength(ip, c, std::min<size_t>(4095, left));
    if (run >= 16) {
      putRun(run, c);
    } else {
      size_t len = 0, offset = 0;
      if (left > 2) {  // a match needs three bytes, so the last two positions neither hash nor match
        offset = size_t(int32_t(ip - src) - swapPosition(ip));
        if (offset < 4096) len = EqualPrefix(ip - offset, ip, std::min<size_t>(18, left));
      }
      if (len >= 3) putCopy(offset, len);
      else putLiteral(c);
    }
    ++bits;
  }
  ctrl = (ctrl << (16 - bits)) & 0xFFFF;
  ctrlAt[0] = uint8_t(ctrl >> 8);
  ctrlAt[1] = uint8_t(ctrl);

  size_t out = size_t(op - dst);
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
