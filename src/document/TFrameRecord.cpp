// Frame records and the bounded reader of frame layouts.
#include "document/TFrameRecord.h"

#include <algorithm>

namespace vellum {

// Sets up frame records and reads them from a layout stream whose header states the record size.
// That size goes to a FrameRecordReader, where NextIsChildOf looks ahead at the parent id and
// ReadOver consumes one record at a time, up to the frame limit.
TFrameRecord::TFrameRecord() {
  Fill(0);
  SetParentId(-1);
  SetScroll(true);
  SetPage(-1);
  SetPercent(100);
  SetSplitterColor(kClBtnFace);
  SetBorder(true);
  SetPixels(20);
  SetBarWidth(3);
  SetSizeKind(szPercent);
}

void TFrameRecord::ApplyShortRecordDefaults() {
  SetSizeKind(szPercent);
  SetPixels(20);
  SetBorder(false);
  // The legacy bytes decide the bar width, so they are read before being cleared below.
  SetBarWidth(LegacyA() == 0 && LegacyB() == 0 ? 0 : 3);
  SetSplitterColor(kClBtnFace);
  SetU8(29, 0);
  SetU8(30, 0);
}

bool FrameRecordReader::ReadOver(TFrameRecord& rec) {
  if (!SizeAcceptable() || count_ >= kMaxFrameCount) return false;
  if (stream_.Remaining() < size_) return false;
  // A declared size of 70 reads 58 bytes and skips 12; a size of 40 overwrites the first 40 and
  // leaves the rest to the defaults.
  const int32_t take = std::min(size_, kFrameRecordSize);
  stream_.ReadBuffer(rec.Data(), static_cast<size_t>(take));
  if (size_ > take) stream_.Seek(size_ - take, SeekOrigin::Current);
  if (size_ < kFrameRecordSize) rec.ApplyShortRecordDefaults();
  ++count_;
  return true;
}

bool FrameRecordReader::NextIsChildOf(int32_t parentId) {
  if (!SizeAcceptable() || count_ >= kMaxFrameCount) return false;
  if (stream_.Remaining() < size_) return false;
  const int64_t at = stream_.Position();
  uint8_t head[8];
  stream_.ReadBuffer(head, sizeof head);
  stream_.SetPosition(at);
  return bytefield::GetI32(head + 4) == parentId;
}

void WriteFrameSetHeader(TStream& s) {
  s.WriteI32(kFrameSetMagic);
  s.WriteI32(kFrameRecordSize);
}

bool ReadFrameSetHeader(TStream& s, int32_t& recordSize) {
  if (s.Remaining() < 8) return false;
  if (s.ReadI32() != kFrameSetMagic) return false;
  recordSize = s.ReadI32();
  return true;
}

}  // namespace vellum
