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

// Blocks of records read from a document file: a load reads the stored records of many objects into one
// block, and each record views its bytes there until it changes. A block is aligned to its size, so the
// block a record's bytes lie in is found from their address; it goes with the last record viewing it.
class TRecordBlock {
 public:
  static constexpr size_t kBytes = size_t(2) << 20;  // a block's size and alignment: one huge page
  static constexpr size_t kHead = 64;                  // the count of its viewers, before the bytes
  static constexpr size_t kRoom = kBytes - kHead;      // bytes of records a block holds at most

  // Room left at the end of a block, held once for whoever fills it.
  struct Room {
    uint8_t* at = nullptr;
    size_t bytes = 0;
  };
  // The bytes of a new block with room for n bytes (n <= kRoom), held once by its maker; throws
  // std::bad_alloc when there is no memory. Whole blocks let go are kept for the next load, as many as
  // the process ever had in use at once.
  static uint8_t* Make(size_t n);
  // The room of the block Make(n) makes: a whole block's above a sixteenth of it, else n.
  static constexpr size_t RoomFor(size_t n) { return n > kRoom / 16 ? kRoom : n; }
  // count more viewers of the block that p lies in.
  static void Hold(const uint8_t* p, long count = 1);
  // count viewers less; the block is let go with its last one.
  static void Drop(const uint8_t* p, long count = 1) noexcept;
  // The viewers of the block that p lies in (the maker included while it holds it).
  static long Viewers(const uint8_t* p);
  // The bytes of records the block that p lies in holds at most (kRoom, or less for a small block).
  static size_t RoomOf(const uint8_t* p);
  // The bytes of memory all blocks take now (those kept for the next load included): blocks are mapped
  // apart from the C library's allocator, whose counters do not see them.
  static int64_t MappedBytes();
  // Whole blocks kept for the next load beyond `reserve` go back to the system at once (an e-book was
  // closed, and no load is under way that would take them).
  static void GiveBackKept(size_t reserve);
};

// After a large e-book was closed (for good, or replaced by the load of another once that load has
// ended): the blocks kept for a next load go back to the system but a few, as does the C library's free
// heap.
void GiveBackClosedEbookMemory();

// An object's record: 668 bytes, a new one all 0xFF. Most kinds store far fewer bytes than that, so only
// the bytes up to the last one set are held; every byte after them has one value (the fill). A record
// read from a document file may view its stored bytes in the block the load read them into (View); it
// takes a block of its own before any of its bytes change. Data() gives all 668 bytes in one block of the
// record's own and keeps them so: a pointer from it stays valid as long as the record (assignments and
// Fill write into the same block).
class TKDXrecord {
 public:
  TKDXrecord() = default;
  TKDXrecord(const TKDXrecord& o) { CopyFrom(o); }
  TKDXrecord(TKDXrecord&& o) noexcept : bytes_(o.bytes_), held_(o.held_), fill_(o.fill_), viewing_(o.viewing_) {
    o.bytes_ = nullptr;
    o.held_ = 0;
    o.viewing_ = false;
    o.inPlace_ = false;
  }
  TKDXrecord& operator=(const TKDXrecord& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  TKDXrecord& operator=(TKDXrecord&& o) noexcept;
  ~TKDXrecord();

  void Fill(uint8_t b) {
    if (viewing_) Release();
    if (held_) std::memset(bytes_, b, held_);
    fill_ = b;
  }
  // The first n bytes (at most 668) from bytes, every later one fill.
  void Assign(const uint8_t* bytes, int n, uint8_t fill);
  // The first n bytes (1 to 668) are the n at bytes, which lie in a TRecordBlock and are viewed there
  // (not copied) until the record changes; every later byte is 0xFF. The record takes over one viewer
  // of the block counted by the caller (TRecordBlock::Hold).
  void View(const uint8_t* bytes, int n);
  // The record's bytes are viewed in a block of records, not held in a block of its own.
  bool Viewing() const { return viewing_; }
  // While the load that read a viewed record's bytes brings them up to date (before anything else sees
  // the record, and no other record views those bytes), changes inside the viewed bytes go into the
  // block instead of a block of the record's own; a change past them still takes one.
  void ChangeViewedInPlace(bool inPlace) { inPlace_ = inPlace && viewing_; }

  // The n bytes at off set from bytes; the others keep their values.
  void SetBytes(int off, const uint8_t* bytes, int n) {
    if (n > 0) std::memcpy(Reach(off + n) + off, bytes, static_cast<size_t>(n));
  }
  // The first n bytes where they lie, when the record holds them all (none of them is the fill); else
  // nullptr. Valid until the record changes.
  const uint8_t* Held(int n) const { return n <= held_ ? bytes_ : nullptr; }
  // The first n bytes (at most 668) copied to out.
  void CopyTo(uint8_t* out, int n) const {
    const int held = n < held_ ? n : held_;
    if (held > 0) std::memcpy(out, bytes_, static_cast<size_t>(held));
    if (n > held) std::memset(out + held, fill_, static_cast<size_t>(n - held));
  }

  uint8_t* Data() { return viewing_ ? Grow(kRecordBytes) : Reach(kRecordBytes); }
  const uint8_t* Data() const { return viewing_ ? Grow(kRecordBytes) : Reach(kRecordBytes); }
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
  // A viewed record takes a block of its own first.
  uint8_t* Reach(int end) const { return end <= held_ && (!viewing_ || inPlace_) ? bytes_ : Grow(end); }
  uint8_t* Grow(int end) const;
  // Lets go of the bytes (a block of its own or the view of a block of records): nothing is held after.
  void Release() const noexcept;
  void CopyFrom(const TKDXrecord& o);
  // The characters a string[n] at off can hold without running past the record.
  static int Room(int off, int n) { return n < kRecordBytes - off - 1 ? n : kRecordBytes - off - 1; }

  // Growing does not change what the record holds, so a const record may grow too (its Data() does).
  mutable uint8_t* bytes_ = nullptr;
  mutable uint16_t held_ = 0;  // bytes in the block
  uint8_t fill_ = 0xFF;        // the value of every byte from held_ on
  mutable bool viewing_ = false;  // bytes_ lies in a TRecordBlock shared with other records
  mutable bool inPlace_ = false;  // viewed bytes may change where they lie (ChangeViewedInPlace)
};

}  // namespace vellum
