// TLZR: the LZRW1/KH block coder that packs one piece of at most 32768 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace vellum {

class ELzrw1KHCompressor : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TLZR {
 public:
  static constexpr size_t PieceSize = 32768;
  // Room the compressor may use beyond n.
  static constexpr size_t Slack = 16;

  TLZR();  // ELzrw1KHCompressor("LZRW1KH : no memory for HASH table") when the table cannot be had

  // Packs n bytes (n <= PieceSize) into destination, which must hold n + Slack bytes; returns the
  // packed length (at most n + 1: a piece that does not shrink is stored). Bytes of destination past the
  // packed length (within n + Slack) may be overwritten.
  uint16_t Compress(const uint8_t* source, uint8_t* destination, size_t n);
  // Packs two pieces side by side, each exactly as Compress packs it alone (n1, n2 <= PieceSize; each
  // destination holds its n + Slack bytes); returns the packed lengths in packed[0] and packed[1]. Two
  // independent codings interleaved keep the processor busy while each waits on its own table reads.
  void CompressTwo(const uint8_t* source1, uint8_t* destination1, size_t n1, const uint8_t* source2,
                   uint8_t* destination2, size_t n2, uint16_t packed[2]);
  // Unpacks a block of packed length p into destination, which holds capacity bytes. Returns the
  // unpacked length, or -1 when the block is malformed: an item cut off by the end of the block, a copy
  // that reaches before the start of the output, or output beyond capacity. Bytes of destination past
  // the unpacked length (within capacity) may be overwritten.
  // next, when given, is where the caller will unpack the following block (capacity bytes of its own
  // memory, neither read nor written here): it is brought into the cache along the way, so that
  // preparing it (a memory stream clears the bytes it grows by) does not wait on main memory.
  static int64_t Decompress(const uint8_t* source, uint8_t* destination, size_t p, size_t capacity,
                            const uint8_t* next = nullptr);

 private:
  // Room for two pieces at once: each piece's table of the latest position of each hashed three bytes,
  // and the table slot of each of its positions. Both are written before they are read.
  std::unique_ptr<uint16_t[]> hash_;
  std::unique_ptr<uint16_t[]> slots_;
};

}  // namespace vellum
