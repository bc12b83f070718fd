// TLZR: the LZRW1/KH block coder that packs one piece of at most 32768 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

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
  // Unpacks a block of packed length p into destination, which holds capacity bytes. Returns the
  // unpacked length, or -1 when the block is malformed: an item cut off by the end of the block, a copy
  // that reaches before the start of the output, or output beyond capacity. Bytes of destination past
  // the unpacked length (within capacity) may be overwritten.
  static int64_t Decompress(const uint8_t* source, uint8_t* destination, size_t p, size_t capacity);

 private:
  std::vector<int32_t> hash_;    // the latest position of each hashed three bytes
  std::vector<uint16_t> slots_;  // the table slot of each position of the piece
};

}  // namespace vellum
