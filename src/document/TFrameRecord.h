// The 58-byte frame record of a frame layout, and the reading and writing of frame-set streams.
#pragma once
#include <cstdint>
#include <string>

#include "document/storage/TKDXrecord.h"
#include "platform/Streams.h"

namespace vellum {

constexpr int32_t kFrameRecordSize = 58;
constexpr int32_t kFrameSetMagic = 4660;  // 0x1234, the first int32 of a frame-set stream
// Record sizes a reader accepts. A record must at least hold the two ids; a larger declared size than
// 58 is read as 58 bytes and the rest skipped.
constexpr int32_t kMinFrameRecordSize = 8;
constexpr int32_t kMaxFrameRecordSize = 4096;
// Limits of a layout read from outside bytes: frames nested deeper than this are read as leaves, and
// a read stops after this many frames.
constexpr int kMaxFrameDepth = 32;
constexpr int kMaxFrameCount = 128;

constexpr uint32_t kClBtnFace = 0x8000000F;

// Split kinds: the frame's place in its parent and the direction of its own children.
enum : uint8_t { skRowFirst = 0, skColFirst = 1, skRowRest = 3, skColRest = 5 };
// Size kinds.
enum : uint8_t { szPercent = 0, szPixels = 1, szRest = 2 };

class TFrameRecord : public TKDXbytes<kFrameRecordSize> {
 public:
  // The record of a new frame (identity 0, parent -1, scroll, border, 100 %, bar width 3).
  TFrameRecord();

  int32_t OwnId() const { return I32(0); }
  void SetOwnId(int32_t v) { SetI32(0, v); }
  int32_t ParentId() const { return I32(4); }
  void SetParentId(int32_t v) { SetI32(4, v); }
  std::string Name() const { return Str(8, 19); }
  void SetName(const std::string& s) { SetStr(8, 19, s); }
  uint8_t SplitKind() const { return U8(28); }
  void SetSplitKind(uint8_t v) { SetU8(28, v); }
  uint8_t LegacyA() const { return U8(29); }
  uint8_t LegacyB() const { return U8(30); }
  bool Scroll() const { return U8(31) != 0; }
  void SetScroll(bool v) { SetU8(31, v ? 1 : 0); }
  bool Divided() const { return U8(32) != 0; }
  void SetDivided(bool v) { SetU8(32, v ? 1 : 0); }
  bool Resizable() const { return U8(33) != 0; }
  void SetResizable(bool v) { SetU8(33, v ? 1 : 0); }
  int32_t Page() const { return I32(34); }
  void SetPage(int32_t v) { SetI32(34, v); }
  int32_t Percent() const { return I32(38); }
  void SetPercent(int32_t v) { SetI32(38, v); }
  uint32_t SplitterColor() const { return static_cast<uint32_t>(I32(46)); }
  void SetSplitterColor(uint32_t v) { SetI32(46, static_cast<int32_t>(v)); }
  bool Border() const { return U8(51) != 0; }
  void SetBorder(bool v) { SetU8(51, v ? 1 : 0); }
  int32_t Pixels() const { return I32(52); }
  void SetPixels(int32_t v) { SetI32(52, v); }
  uint8_t BarWidth() const { return U8(56); }
  void SetBarWidth(uint8_t v) { SetU8(56, v); }
  uint8_t SizeKind() const { return U8(57); }
  void SetSizeKind(uint8_t v) { SetU8(57, v); }

  // What a record shorter than 58 bytes lacks: percent sizing, 20 pixels, no border, the standard
  // splitter colour and a bar of 3 pixels, or none when both legacy bytes are 0.
  void ApplyShortRecordDefaults();
};

// Reads the frame records of a layout from a stream the program did not write. Each read takes the
// declared size from the stream: min(size, 58) bytes over the record, the rest skipped. A record cut
// short by the end of the stream is not read.
class FrameRecordReader {
 public:
  FrameRecordReader(TStream& stream, int32_t recordSize) : stream_(stream), size_(recordSize) {}
  bool SizeAcceptable() const { return size_ >= kMinFrameRecordSize && size_ <= kMaxFrameRecordSize; }
  int32_t RecordSize() const { return size_; }
  // Reads the next record over rec (short records also get their defaults); false at the end, on an
  // unacceptable size or once the frame limit is reached.
  bool ReadOver(TFrameRecord& rec);
  // Whether a whole next record is there and names parentId as its parent; the position stays.
  bool NextIsChildOf(int32_t parentId);
  int Count() const { return count_; }

 private:
  TStream& stream_;
  int32_t size_;
  int count_ = 0;
};

// Header of a frame-set stream.
void WriteFrameSetHeader(TStream& s);
// Reads the magic and the record size; false (position past what was read) when the magic is wrong or
// the stream is too short.
bool ReadFrameSetHeader(TStream& s, int32_t& recordSize);

}  // namespace vellum
