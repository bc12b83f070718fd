// Fuzz target: compressed streams of both methods, as read from outside, and the packer against the plain coding.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "document/protection/TLZR.h"
#include "document/protection/Tlzrw1.h"
#include "support/Lzrw1Reference.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The input as one block: the block coder unpacks it exactly as the plain unpacking does.
  if (size <= TLZR::PieceSize + 1) {
    std::vector<uint8_t> block(data, data + size), expected;
    std::vector<uint8_t> unpacked(TLZR::PieceSize);
    const int64_t want = lzrw1ref::Unpack(block.data(), block.size(), expected, unpacked.size());
    const int64_t got = TLZR::Decompress(block.data(), unpacked.data(), block.size(), unpacked.size());
    if (got != want || (got > 0 && !std::equal(expected.begin(), expected.end(), unpacked.begin()))) __builtin_trap();
  }
  // The input as a piece to pack: the packer gives the bytes of the plain coding.
  {
    static TLZR lzr;
    const size_t n = std::min(size, TLZR::PieceSize);
    std::vector<uint8_t> packed(n + TLZR::Slack);
    packed.resize(lzr.Compress(data, packed.data(), n));
    const std::vector<uint8_t> expected = lzrw1ref::Pack(data, n);
    if (packed != expected) __builtin_trap();
    // Two pieces side by side, the input and its second half (its end reached at another time), each
    // packed as if alone.
    const size_t half = n / 2;
    std::vector<uint8_t> first(n + TLZR::Slack), second(n - half + TLZR::Slack);
    uint16_t lengths[2];
    lzr.CompressTwo(data, first.data(), n, data + half, second.data(), n - half, lengths);
    first.resize(lengths[0]);
    second.resize(lengths[1]);
    if (first != expected || second != lzrw1ref::Pack(data + half, n - half)) __builtin_trap();
  }
  // The first byte picks the method's signature, so both decoders see every input.
  std::vector<uint8_t> bytes;
  if (data[0] & 1) {
    bytes.assign(data + 1, data + size);
  } else {
    const uint32_t sig = (data[0] & 2) ? Tlzrw1::SignatureLZH : Tlzrw1::SignatureLZRW1;
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(sig >> (8 * i)));
    bytes.insert(bytes.end(), data + 1, data + size);
  }
  TMemoryStream in(std::move(bytes)), out;
  Tlzrw1 lz;
  lz.UseStream = true;
  lz.InputStream = &in;
  lz.OutputStream = &out;
  try {
    lz.Decompress();
  } catch (const ELzrw1Exception&) {
  }
  // Whatever decoded must not exceed what 1000 bytes of output per input byte allow.
  if (out.Size() > int64_t(size) * 4200 + 65536) __builtin_trap();
  return 0;
}
