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

// An object's record: 668 bytes, a new one all 0xFF. Most kinds store far fewer bytes than that, so only
// the bytes up to the last one set are held; every byte after them has one value (the fill). Data()
// gives all 668 bytes in one block and keeps them so: a pointer from it stays valid as long as the record
// (assignments and Fill write into the same block).
class TKDXrecord {
 public:
  TKDXrecord() = default;
  TKDXrecord(const TKDXrecord& o) { CopyFrom(o); }
  TKDXrecord(TKDXrecord&& o) noexcept : bytes_(o.bytes_), held_(o.held_), fill_(o.fill_) {
    o.bytes_ = nullptr;
    o.held_ = 0;
  }
  TKDXrecord& operator=(const TKDXrecord& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  TKDXrecord& operator=(TKDXrecord&& o) noexcept;
  ~TKDXrecord();

  void Fill(uint8_t b) {
    if (held_) std::memset(bytes_, b, held_);
    fill_ = b;
  }
  // The first n bytes (at most 668) from bytes, every later one fill.
  void Assign(const uint8_t* bytes, int n, uint8_t fill);

  // The n bytes at off set from bytes; the others keep their values.
  void SetBytes(int off, const uint8_t* bytes, int n) {
    if (n > 0) std::memcpy(Reach(off + n) + off, bytes, static_cast<size_t>(n));
  }
  // The first n bytes (at most 668) copied to out.
  void CopyTo(uint8_t* out, int n) const {
    const int held = n < held_ ? n : held_;
    if (held > 0) std::memcpy(out, bytes_, static_cast<size_t>(held));
    if (n > held) std::memset(out + held, fill_, static_cast<size_t>(n - held));
  }

  uint8_t* Data() { return Reach(kRecordBytes); }
  const uint8_t* Data() const { return Reach(kRecordBytes); }
  static constexpr int Size() { return kRecordBytes; }

  uint8_t U8(int off) const { return off < held_ ? bytes_[off] : fill_; }
  void SetU8(int off, uint8_t v) { Reach(off + 1)[off] = v; }
  int16_t I16(int off) const {
    return off + 2 <= held_ ? bytefield::GetI16(bytes_ + off) : static_cast<int16_t>(U8(off) | U8(off + 1) << 8);
  }
  void SetI16(int off, int16_t v) { bytefield::SetI16(Reach(off + 2) + off, v); }
  int32_t I32(int off) const {
    if (off + 4 <= held_) return bytefield::GetI32(bytes_ + off);
    return static_cast<int32_t>(uint32_t(U8(off)) | uint32_t(U8(off + 1)) << 8 | uint32_t(U8(off + 2)) << 16 |
                                uint32_t(U8(off + 3)) << 24);
  }
  void SetI32(int off, int32_t v) { bytefield::SetI32(Reach(off + 4) + off, v); }

  // A string[n] at off: one length byte and up to n characters; a stored length above n reads as n.
  std::string Str(int off, int n) const;
  // Longer texts are cut to n characters; the bytes after the text keep their values.
  void SetStr(int off, int n, const std::string& s);

  bool operator==(const TKDXrecord& o) const;

  // Asks the processor to fetch what freeing the record will touch (a pass freeing many records).
  void PrefetchForRelease() const;

 private:
  // The bytes [0, end) held in the block (end at most 668), which grows to hold them.
  uint8_t* Reach(int end) const { return end <= held_ ? bytes_ : Grow(end); }
  uint8_t* Grow(int end) const;
  void CopyFrom(const TKDXrecord& o);
  // The characters a string[n] at off can hold without running past the record.
  static int Room(int off, int n) { return n < kRecordBytes - off - 1 ? n : kRecordBytes - off - 1; }

  // Growing does not change what the record holds, so a const record may grow too (its Data() does).
  mutable uint8_t* bytes_ = nullptr;
  mutable uint16_t held_ = 0;  // bytes in the block
  uint8_t fill_ = 0xFF;        // the value of every byte from held_ on
};

}  // namespace vellum
