// The 668-byte persistent record of a document object, with little-endian field access.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "document/uKDXkinds.h"

namespace vellum {

// N bytes with little-endian integers and length-prefixed strings at byte offsets.
template <size_t N>
class TKDXbytes {
 public:
  void Fill(uint8_t b) { bytes_.fill(b); }

  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  static constexpr int Size() { return static_cast<int>(N); }

  uint8_t U8(int off) const { return bytes_[static_cast<size_t>(off)]; }
  void SetU8(int off, uint8_t v) { bytes_[static_cast<size_t>(off)] = v; }
  int16_t I16(int off) const {
    return static_cast<int16_t>(bytes_[static_cast<size_t>(off)] | (bytes_[static_cast<size_t>(off) + 1] << 8));
  }
  void SetI16(int off, int16_t v) {
    bytes_[static_cast<size_t>(off)] = static_cast<uint8_t>(v);
    bytes_[static_cast<size_t>(off) + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  int32_t I32(int off) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[static_cast<size_t>(off + i)];
    return static_cast<int32_t>(v);
  }
  void SetI32(int off, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_[static_cast<size_t>(off + i)] = static_cast<uint8_t>(u >> (8 * i));
  }

  // A string[n] at off: one length byte and up to n characters; a stored length above n reads as n.
  std::string Str(int off, int n) const {
    size_t len = bytes_[static_cast<size_t>(off)];
    if (len > static_cast<size_t>(n)) len = static_cast<size_t>(n);
    if (static_cast<size_t>(off) + 1 + len > bytes_.size()) len = bytes_.size() - static_cast<size_t>(off) - 1;
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + off + 1, len);
  }
  // Longer texts are cut to n characters; the bytes after the text keep their values.
  void SetStr(int off, int n, const std::string& s) {
    size_t len = s.size() < static_cast<size_t>(n) ? s.size() : static_cast<size_t>(n);
    if (static_cast<size_t>(off) + 1 + len > bytes_.size()) len = bytes_.size() - static_cast<size_t>(off) - 1;
    bytes_[static_cast<size_t>(off)] = static_cast<uint8_t>(len);
    std::memcpy(bytes_.data() + off + 1, s.data(), len);
  }

  bool operator==(const TKDXbytes& o) const { return bytes_ == o.bytes_; }

 protected:
  std::array<uint8_t, N> bytes_;
};

// An object's record; a new one is all 0xFF, as every reset starts.
class TKDXrecord : public TKDXbytes<kRecordBytes> {
 public:
  TKDXrecord() { Fill(0xFF); }
};

}  // namespace vellum
