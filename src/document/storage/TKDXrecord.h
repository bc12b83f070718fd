// The 668-byte persistent record of a document object, with little-endian field access.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/ByteFields.h"
#include "document/ObjectKinds.h"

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
  int16_t I16(int off) const { return bytefield::GetI16(At(off)); }
  void SetI16(int off, int16_t v) { bytefield::SetI16(At(off), v); }
  int32_t I32(int off) const { return bytefield::GetI32(At(off)); }
  void SetI32(int off, int32_t v) { bytefield::SetI32(At(off), v); }

  // A string[n] at off: one length byte and up to n characters; a stored length above n reads as n.
  std::string Str(int off, int n) const { return bytefield::GetShortStr(At(off), Room(off, n)); }
  // Longer texts are cut to n characters; the bytes after the text keep their values.
  void SetStr(int off, int n, const std::string& s) { bytefield::SetShortStr(At(off), Room(off, n), s); }

  bool operator==(const TKDXbytes& o) const { return bytes_ == o.bytes_; }

 protected:
  std::array<uint8_t, N> bytes_;

 private:
  uint8_t* At(int off) { return bytes_.data() + off; }
  const uint8_t* At(int off) const { return bytes_.data() + off; }
  // The characters a string[n] at off can hold without running past the record.
  static size_t Room(int off, int n) {
    const size_t rest = N - static_cast<size_t>(off) - 1;
    return static_cast<size_t>(n) < rest ? static_cast<size_t>(n) : rest;
  }
};

// An object's record; a new one is all 0xFF, as every reset starts.
class TKDXrecord : public TKDXbytes<kRecordBytes> {
 public:
  TKDXrecord() { Fill(0xFF); }
};

}  // namespace vellum
