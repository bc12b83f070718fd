// TLZR: LZRW1/KH packing with a 4096-entry table of latest positions, and bounds-checked unpacking.
#include "document/protection/TLZR.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellum {

namespace {
constexpr uint8_t kStored = 128;
constexpr uint8_t kGroups = 64;
constexpr size_t kHashSize = 4096;
// The table keeps each position 4096 up, in 16 bits (a piece's positions reach 36863): half the room
// of whole words, so that the tables of two pieces sit in the first-level cache beside their input.
constexpr uint32_t kPositionBase = 4096;
// What a table slot holds before any position: 4096 before the first, so that no match is taken from it.
constexpr uint16_t kNoPosition = 0;
}  // namespace

TLZR::TLZR() {
  try {
    hash_ = std::make_unique_for_overwrite<uint16_t[]>(2 * kHashSize);
    slots_ = std::make_unique_for_overwrite<uint16_t[]>(2 * PieceSize);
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

void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Writes 24 bytes at to that repeat the d bytes before it (1 <= d <= 7), as a byte-by-byte copy from
// to - d makes them, without a loop: the d bytes are widened to whole words by one multiplication (each
// copy of the pattern lands in its own bytes, so nothing carries), each word starting at its own place
// in the pattern. Reads the 8 bytes from to - d, and the caller has room for all 24.
void RepeatShort(uint8_t* to, size_t d) {
  static constexpr uint64_t kMask[8] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF,
                                        0xFFFFFFFFFFFFFF};
  static constexpr uint64_t kSpread[8] = {0,
                                          0x0101010101010101ull,
                                          0x0001000100010001ull,
                                          1ull | 1ull << 24 | 1ull << 48,
                                          1ull | 1ull << 32,
                                          1ull | 1ull << 40,
                                          1ull | 1ull << 48,
                                          1ull | 1ull << 56};
  // Where in the pattern the bytes 8 and 16 after to fall, in bits.
  static constexpr uint8_t kAt8[8] = {0, 0, 0, 16, 0, 24, 16, 8}, kAt16[8] = {0, 0, 0, 8, 0, 8, 32, 16};
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t mask = kMask[d], spread = kSpread[d], base = Load64(to - d) & mask;
    const unsigned width = unsigned(8 * d);
    auto from = [&](unsigned at) { return (((base >> at) | (base << (width - at))) & mask) * spread; };
    Store64(to, base * spread);
    Store64(to + 8, from(kAt8[d]));
    Store64(to + 16, from(kAt16[d]));
  } else {
    const uint8_t* const from = to - d;
    for (size_t j = 0; j < 24; ++j) to[j] = from[j];
  }
}

#if defined(__SSE2__)
__m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Bit i is set when byte i of a and b are equal.
unsigned EqualBytes(__m128i a, __m128i b) { return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))); }
#endif

// The state of packing one piece. Step codes one item at a position with 24 bytes of input after it, so
// that it reads whole words without checking the end; Finish codes the last positions byte by byte,
// closes the control word and falls back to storing the piece when packing did not make it smaller.
class PieceCoder {
 public:
  PieceCoder(const uint8_t* src, uint8_t* dst, size_t n, uint16_t* hash, uint16_t* slots)
      : src_(src), ip_(src), end_(src + n), dst_(dst), op_(dst + 3), ctrlAt_(dst + 1), outLimit_(dst + n),
        hash_(hash), slots_(slots), n_(n) {
    std::fill_n(hash_, kHashSize, kNoPosition);
    dst_[0] = kGroups;
    if (n >= 24) {
      fastEnd_ = end_ - 24;
      // The table slots of all these positions first: they do not depend on the items chosen, so
      // finding the next item waits for one table read (the latest position) instead of the hash.
      const size_t count = size_t(fastEnd_ - src_) + 1;
      size_t q = 0;
#if defined(__SSE2__)
      // Sixteen positions at a time: the slot is bits 4..15 of the product, which only the product's low
      // 16 bits decide, so 16-bit lanes multiply exactly. The loads reach 17 bytes past q, within the piece.
      const __m128i zero = _mm_setzero_si128(), factor = _mm_set1_epi16(int16_t(uint16_t(40543)));
      for (; q + 16 <= count; q += 16) {
        const __m128i a = Load128(src_ + q), b = Load128(src_ + q + 1), c = Load128(src_ + q + 2);
        const __m128i keyLow = _mm_xor_si128(_mm_xor_si128(_mm_unpacklo_epi8(zero, a), _mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 4)),
                                             _mm_unpacklo_epi8(c, zero));
        const __m128i keyHigh = _mm_xor_si128(_mm_xor_si128(_mm_unpackhi_epi8(zero, a), _mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 4)),
                                              _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slots_ + q), _mm_srli_epi16(_mm_mullo_epi16(keyLow, factor), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slots_ + q + 8), _mm_srli_epi16(_mm_mullo_epi16(keyHigh, factor), 4));
      }
#endif
      for (; q < count; ++q) {
        const uint16_t key = uint16_t((src_[q] << 8) ^ (src_[q + 1] << 4) ^ src_[q + 2]);
        // Bits 4..15 of the product, multiplied unsigned (two 16-bit values would be multiplied as int).
        slots_[q] = uint16_t((uint32_t(key) * 40543u) >> 4 & 0xFFF);
      }
    }
  }

  bool Fast() const { return ip_ <= fastEnd_ && op_ <= outLimit_; }

  // Inlined at every level of optimisation: called, it keeps the coder's state in memory between items.
  [[gnu::always_inline]] void Step() {
    StartGroupIfFull();
    ++bits_;
    const uint8_t* const ip = ip_;
    const uint8_t c = ip[0];
#if defined(__SSE2__)
    const __m128i here = Load128(ip);
    // A run (16 or more equal bytes is one item) when bytes 0..14 each equal their next byte.
    const bool run = (EqualBytes(here, Load128(ip + 1)) & 0x7FFF) == 0x7FFF;
#else
    const bool run = ((Load64(ip) ^ Load64(ip + 1)) | (Load64(ip + 7) ^ Load64(ip + 8))) == 0;
#endif
    if (run) [[unlikely]] {
      PutRun(RunLength(ip, c, std::min<size_t>(4095, size_t(end_ - ip))), c);
      return;
    }
    const uint32_t at = uint32_t(ip - src_);
    uint16_t& slot = hash_[slots_[at]];
    const uint32_t offset = at + kPositionBase - slot;
    slot = uint16_t(at + kPositionBase);
    if (offset < 4096) {  // never-set slots hold a position 4096 or more before any
      const uint8_t* const from = ip - offset;
#if defined(__SSE2__)
      // The match length up to 18 without a branch: bytes 0..15 and 2..17 compared in two moves, and
      // bit 18 set so that a match of all 18 counts 18.
      const unsigned equal = EqualBytes(here, Load128(from)) | (EqualBytes(Load128(ip + 2), Load128(from + 2)) << 2);
      const size_t len = size_t(std::countr_zero(~equal | (1u << 18)));
#else
      const size_t l0 = FirstDifference(Load64(from) ^ Load64(ip));
      const size_t l1 = FirstDifference(Load64(from + 8) ^ Load64(ip + 8));
      const size_t l2 = FirstDifference(Load64(from + 16) ^ Load64(ip + 16));
      const size_t len = std::min<size_t>(18, l0 + (l0 == 8 ? l1 + (l1 == 8 ? l2 : 0) : 0));
#endif
      if (len >= 3) {
        PutCopy(offset, len);
        return;
      }
    }
    PutLiteral(c);
  }

  uint16_t Finish() {
    while (ip_ < end_ && op_ <= outLimit_) {
      StartGroupIfFull();
      ++bits_;
      const uint8_t c = ip_[0];
      const size_t left = size_t(end_ - ip_);
      const size_t run = RunLength(ip_, c, std::min<size_t>(4095, left));
      if (run >= 16) {
        PutRun(run, c);
        continue;
      }
      size_t len = 0, offset = 0;
      if (left > 2) {  // a match needs three bytes, so the last two positions neither hash nor match
        const uint32_t key = (uint32_t(ip_[0]) << 8) ^ (uint32_t(ip_[1]) << 4) ^ ip_[2];
        uint16_t& slot = hash_[((key * 40543u) >> 4) & 0xFFF];
        const uint32_t at = uint32_t(ip_ - src_) + kPositionBase;
        offset = size_t(at - slot);
        slot = uint16_t(at);
        if (offset < 4096) len = EqualPrefix(ip_ - offset, ip_, std::min<size_t>(18, left));
      }
      if (len >= 3) PutCopy(offset, len);
      else PutLiteral(c);
    }
    ctrl_ = (ctrl_ << (16 - bits_)) & 0xFFFF;
    ctrlAt_[0] = uint8_t(ctrl_ >> 8);
    ctrlAt_[1] = uint8_t(ctrl_);
    size_t out = size_t(op_ - dst_);
    if (out > n_) {
      dst_[0] = kStored;
      if (n_) std::memcpy(dst_ + 1, src_, n_);
      out = n_ + 1;
    }
    return uint16_t(out);
  }

 private:
  void StartGroupIfFull() {
    if (bits_ == 16) {
      ctrlAt_[0] = uint8_t(ctrl_ >> 8);
      ctrlAt_[1] = uint8_t(ctrl_);
      ctrlAt_ = op_;
      op_ += 2;
      bits_ = 0;
      ctrl_ = 0;
    }
  }
  void PutRun(size_t run, uint8_t c) {
    op_[0] = 0;
    op_[1] = uint8_t((run - 16) >> 8);
    op_[2] = uint8_t((run - 16) & 255);
    op_[3] = c;
    op_ += 4;
    ctrl_ = (ctrl_ << 1) | 1;
    ip_ += run;
  }
  void PutCopy(size_t offset, size_t len) {
    op_[0] = uint8_t(offset >> 4);
    op_[1] = uint8_t(((offset & 15) << 4) | (len - 3));
    op_ += 2;
    ctrl_ = (ctrl_ << 1) | 1;
    ip_ += len;
  }
  void PutLiteral(uint8_t c) {
    *op_++ = c;
    ctrl_ <<= 1;
    ip_ += 1;
  }

  const uint8_t* const src_;
  const uint8_t* ip_;
  const uint8_t* const end_;
  const uint8_t* fastEnd_ = nullptr;  // the last position Step may code; none below 24 bytes
  uint8_t* const dst_;
  uint8_t* op_;
  uint8_t* ctrlAt_;  // where the control word of the current group of 16 items goes
  const uint8_t* const outLimit_;  // items go on while op_ stays within n bytes
  uint16_t* const hash_;
  uint16_t* const slots_;
  const size_t n_;
  unsigned bits_ = 0;
  uint32_t ctrl_ = 0;
};

}  // namespace

uint16_t TLZR::Compress(const uint8_t* src, uint8_t* dst, size_t n) {
  PieceCoder piece(src, dst, std::min(n, PieceSize), hash_.get(), slots_.get());
  while (piece.Fast()) piece.Step();
  return piece.Finish();
}

void TLZR::CompressTwo(const uint8_t* src1, uint8_t* dst1, size_t n1, const uint8_t* src2, uint8_t* dst2, size_t n2,
                       uint16_t packed[2]) {
  PieceCoder a(src1, dst1, std::min(n1, PieceSize), hash_.get(), slots_.get());
  PieceCoder b(src2, dst2, std::min(n2, PieceSize), hash_.get() + kHashSize, slots_.get() + PieceSize);
  // Each step of one waits mostly on its own table and input reads, which the other's step overlaps.
  while (a.Fast() && b.Fast()) {
    a.Step();
    b.Step();
  }
  while (a.Fast()) a.Step();
  while (b.Fast()) b.Step();
  packed[0] = a.Finish();
  packed[1] = b.Finish();
}

namespace {

// A whole group of 16 items reads at most 64 bytes, and 24 from the last one's start; it writes at most 16
// copies of 18 bytes and 24 from the last one's start. With that room left on both sides the group's
// items need no checks of the ends.
constexpr size_t kGroupIn = 96, kGroupOut = 16 * 18 + 24;

// Unpacks the items of one group whose bits are at the top of bits (a stop bit below them, see
// Decompress), moving ip, op and bits along; false for a malformed item. A run that leaves less than
// kGroupOut of room ends the group early. nearStart: the output holds fewer than 4096 bytes, so a copy
// may reach before its start (out holds 24 or more bytes here); further on no offset can.
template <bool nearStart>
[[gnu::always_inline]] inline bool UnpackGroup(const uint8_t*& ipAt, uint8_t*& opAt, uint64_t& bitsAt, uint8_t* dst,
                                               size_t capacity) {
  const uint8_t* ip = ipAt;
  uint8_t* op = opAt;
  uint64_t bits = bitsAt;
  bool ok = true;
  do {
    const size_t item = (size_t(ip[0]) << 8) | ip[1];  // a copy's offset and length, if it is one
    const size_t offset = item >> 4, len = (item & 15) + 3;
    const uint64_t copy = bits >> 63;
    bits <<= 1;
    const uintptr_t mask = uintptr_t(0) - copy;
    // Runs (offset 0), copies that overlap their own bytes and, near the start, copies from before it;
    // a literal's side is all ones, so it never comes this way.
    const bool rare = nearStart ? offset - len > ((size_t(op - dst) - len) | ~mask) : (offset | ~mask) < len;
    if (rare) [[unlikely]] {
      const size_t out = size_t(op - dst);
      if (offset == 0) {
        const size_t run = (((item & 255) << 8) | ip[2]) + 16;
        if (run > capacity - out) {
          ok = false;
          break;
        }
        std::memset(op, ip[3], run);
        op += run;
        ip += 4;
        if (capacity - out - run < kGroupOut) break;  // the rest of the group item by item
        continue;
      }
      if (nearStart && offset > out) {
        ok = false;
        break;
      }
      if (offset < 8) {
        RepeatShort(op, offset);  // a short pattern repeated (the group has room for 24)
      } else {
        // Each word read lies before the one written, so the repeat comes out right.
        const uint8_t* const from = op - offset;
        std::memcpy(op, from, 8);
        std::memcpy(op + 8, from + 8, 8);
        std::memcpy(op + 16, from + 16, 8);
      }
      op += len;
      ip += 2;
      continue;
    }
    // Literals and copies alike move 24 bytes from their source without a branch (which would follow
    // the text and be mispredicted often; the source is chosen by the mask): a literal from the block, a
    // copy from the output. All 24 are read before any is written: the item's own bytes lie before op
    // (its offset is at least its length); the bytes past the item are overwritten by the next ones or
    // lie past the result.
    const uintptr_t literalAt = uintptr_t(ip);
    const uint8_t* const from =
        reinterpret_cast<const uint8_t*>(literalAt ^ ((literalAt ^ (uintptr_t(op) - offset)) & mask));
    uint8_t moved[24];
    std::memcpy(moved, from, 16);
    std::memcpy(moved + 16, from + 16, 8);
    std::memcpy(op, moved, 16);
    std::memcpy(op + 16, moved + 16, 8);
    op += 1 + (mask & (len - 1));
    ip += 1 + copy;
  } while (bits << 1);
  ipAt = ip;
  opAt = op;
  bitsAt = bits;
  return ok;
}

}  // namespace

int64_t TLZR::Decompress(const uint8_t* src, uint8_t* dst, size_t p, size_t capacity, const uint8_t* next) {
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
    if (left == 16 && p - in >= kGroupIn && capacity - out >= kGroupOut && out >= 24) {
      // A group writes about as many bytes as a cache line holds: one line of the next block per group
      // reaches it in step with this one.
      if (next) __builtin_prefetch(next + out, 1);
      const uint8_t* ip = src + in;
      uint8_t* op = dst + out;
      // The items' bits from the top, and below them a stop bit that reaches the top once all 16 are
      // taken (its place tells how many were).
      constexpr uint64_t kStop = uint64_t(1) << 47;
      uint64_t bits = (uint64_t(ctrl) << 48) | kStop;
      if (!(out < 4096 ? UnpackGroup<true>(ip, op, bits, dst, capacity) : UnpackGroup<false>(ip, op, bits, dst, capacity)))
        return -1;
      const unsigned done = unsigned(std::countr_zero(bits)) - 47;
      ctrl = uint32_t((bits ^ (kStop << done)) >> 48);
      left = 16 - done;
      in = size_t(ip - src);
      out = size_t(op - dst);
      continue;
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
        std::memcpy(to, from, 8);
        std::memcpy(to + 8, from + 8, 8);
        std::memcpy(to + 16, from + 16, 8);
      } else if (offset >= len) {
        std::memcpy(to, from, len);
      } else if (capacity - out >= 24) {
        RepeatShort(to, offset);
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
