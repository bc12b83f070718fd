// The LZRW1/KH block format coded the plain way, one byte and one item at a time: the yardstick the
// block coder's output and unpacking are compared with.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzrw1ref {

// Packs n bytes (at most 32768); returns the packed block.
inline std::vector<uint8_t> Pack(const uint8_t* src, size_t n) {
  std::vector<int> hash(4096, -1);
  // The loop tests out only before an item, and one pass adds at most 2 control and 4 item bytes;
  // the slack takes that overshoot.
  std::vector<uint8_t> dst(n + 32, 0);
  dst[0] = 64;
  size_t ctrlPos = 1, out = 3, p = 0;
  unsigned bits = 0, ctrl = 0;
  while (p < n && out <= n) {
    // After 16 items the control word goes into the two bytes reserved ahead of them, and the next
    // two are reserved.
    if (bits == 16) {
      dst[ctrlPos] = uint8_t(ctrl >> 8);
      dst[ctrlPos + 1] = uint8_t(ctrl);
      ctrlPos = out;
      out += 2;
      bits = ctrl = 0;
    }
    size_t run = 1;
    while (run < 4095 && p + run < n && src[p + run] == src[p]) ++run;
    // A run of 300 stores 300 - 16 = 284 as 0, 0x01, 0x1C and the byte. The cap of 4095 keeps the
    // second byte at 0x0F or less, so Unpack() reads offset 0 and knows a run.
    if (run >= 16) {
      const uint8_t item[4] = {0, uint8_t((run - 16) >> 8), uint8_t(run - 16), src[p]};
      for (uint8_t b : item) dst[out++] = b;
      ctrl = (ctrl << 1) | 1;
      p += run;
    } else {
      size_t len = 0, cand = 0;
      if (p + 2 < n) {
        const unsigned h = (((((unsigned(src[p]) << 4) ^ src[p + 1]) << 4) ^ src[p + 2]) * 40543u >> 4) & 0xFFF;
        // The distance must fit 12 bits. Different triples can share a slot, so the bytes
        // themselves are compared below.
        if (hash[h] != -1 && p - size_t(hash[h]) < 4096) {
          cand = size_t(hash[h]);
          while (len < 18 && p + len < n && src[cand + len] == src[p + len]) ++len;
        }
        hash[h] = int(p);
      }
      if (len >= 3) {
        // Distance 100 and length 5 become 0x06, 0x42: 12 bits of distance, then length less 3.
        dst[out++] = uint8_t((p - cand) >> 4);
        dst[out++] = uint8_t((((p - cand) & 15) << 4) | (len - 3));
        ctrl = (ctrl << 1) | 1;
        p += len;
      } else {
        dst[out++] = src[p++];
        ctrl <<= 1;
      }
    }
    ++bits;
  }
  // Moves a partly filled word to the top, where reading starts: items 1, 0, 1 give 0xA000.
  ctrl = (ctrl << (16 - bits)) & 0xFFFF;
  dst[ctrlPos] = uint8_t(ctrl >> 8);
  dst[ctrlPos + 1] = uint8_t(ctrl);
  // Packing that does not fit in n bytes is dropped for a plain copy behind the marker 128; empty
  // input also ends here, as one byte.
  if (out > n) {
    dst[0] = 128;
    std::copy(src, src + n, dst.begin() + 1);
    out = n + 1;
  }
  dst.resize(out);
  return dst;
}

// Unpacks a block; -1 for a malformed one (an item cut off, a copy before the start, more than capacity).
inline int64_t Unpack(const uint8_t* src, size_t p, std::vector<uint8_t>& out, size_t capacity) {
  out.clear();
  if (p < 2) return 0;
  if (src[0] == 128) {
    if (p - 1 > capacity) return -1;
    out.assign(src + 1, src + p);
    return int64_t(out.size());
  }
  if (p < 3) return 0;
  size_t in = 3;
  unsigned ctrl = (unsigned(src[1]) << 8) | src[2], left = 16;
  while (in < p) {
    if (left == 0) {
      if (in + 2 > p) return -1;
      ctrl = (unsigned(src[in]) << 8) | src[in + 1];
      in += 2;
      left = 16;
      // A control word with no items after it ends the block normally.
      if (in >= p) break;
    }
    const bool copy = ctrl & 0x8000;
    ctrl = (ctrl << 1) & 0xFFFF;
    --left;
    if (!copy) {
      if (out.size() >= capacity) return -1;
      out.push_back(src[in++]);
      continue;
    }
    if (in + 2 > p) return -1;
    const size_t offset = (size_t(src[in]) << 4) | (src[in + 1] >> 4);
    if (offset != 0) {
      const size_t len = (src[in + 1] & 15) + 3;
      if (offset > out.size() || out.size() + len > capacity) return -1;
      // Goes byte by byte because the source may overlap what is being written: after "ab", offset
      // 2 and length 5 append "ababa".
      for (size_t k = 0; k < len; ++k) out.push_back(out[out.size() - offset]);
      in += 2;
    } else {
      if (in + 4 > p) return -1;
      const size_t len = ((size_t(src[in + 1]) << 8) | src[in + 2]) + 16;
      if (out.size() + len > capacity) return -1;
      out.insert(out.end(), len, src[in + 3]);
      in += 4;
    }
  }
  return int64_t(out.size());
}

}  // namespace lzrw1ref
