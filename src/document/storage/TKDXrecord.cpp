// TKDXrecord: the held bytes of a record in one block of the object pool, grown as later bytes are set.
#include "document/storage/TKDXrecord.h"

#include <algorithm>

#include "document/storage/ObjectPool.h"

namespace vellum {

namespace {

// Blocks come from the object pool: a document loads and frees them by the hundred thousand, as it does
// its objects.
uint8_t* TakeBlock(int size) { return static_cast<uint8_t*>(ObjectPool::Allocate(static_cast<size_t>(size))); }
void GiveBack(uint8_t* block, int size) { ObjectPool::Release(block, static_cast<size_t>(size)); }
// The pool hands out multiples of 16 bytes: a block holds all of them.
int BlockSize(int n) { return std::min((n + 15) / 16 * 16, kRecordBytes); }

}  // namespace

TKDXrecord::~TKDXrecord() { GiveBack(bytes_, held_); }

void TKDXrecord::PrefetchForRelease() const {
  if (bytes_ && held_ <= ObjectPool::kLargest) ObjectPool::PrefetchForRelease(bytes_);
}

TKDXrecord& TKDXrecord::operator=(TKDXrecord&& o) noexcept {
  if (this == &o) return *this;
  if (held_ == kRecordBytes) {
    // A block handed out by Data() stays where it is.
    std::copy_n(o.bytes_, o.held_, bytes_);
    std::fill(bytes_ + o.held_, bytes_ + kRecordBytes, o.fill_);
    fill_ = o.fill_;
    return *this;
  }
  GiveBack(bytes_, held_);
  bytes_ = o.bytes_;
  held_ = o.held_;
  fill_ = o.fill_;
  o.bytes_ = nullptr;
  o.held_ = 0;
  return *this;
}

void TKDXrecord::CopyFrom(const TKDXrecord& o) {
  if (held_ < o.held_) {
    // Only a record that never handed out its block is smaller than another, so it may move.
    GiveBack(bytes_, held_);
    bytes_ = nullptr;
    held_ = 0;
    held_ = static_cast<uint16_t>(BlockSize(o.held_));
    bytes_ = TakeBlock(held_);
  }
  std::copy_n(o.bytes_, o.held_, bytes_);
  std::fill(bytes_ + o.held_, bytes_ + held_, o.fill_);
  fill_ = o.fill_;
}

void TKDXrecord::Assign(const uint8_t* bytes, int n, uint8_t fill) {
  n = std::clamp(n, 0, kRecordBytes);
  fill_ = fill;
  if (held_ < n) {
    GiveBack(bytes_, held_);
    bytes_ = nullptr;
    held_ = 0;
    held_ = static_cast<uint16_t>(BlockSize(n));
    bytes_ = TakeBlock(held_);
  }
  std::copy_n(bytes, n, bytes_);
  std::fill(bytes_ + n, bytes_ + held_, fill);
}

uint8_t* TKDXrecord::Grow(int end) const {
  // A record that grows once tends to grow again: it takes half as much again, in steps of 16 bytes.
  const int size = BlockSize(std::max(end, held_ + held_ / 2));
  uint8_t* block = TakeBlock(size);
  if (held_) std::copy_n(bytes_, held_, block);
  std::fill(block + held_, block + size, fill_);
  GiveBack(bytes_, held_);
  bytes_ = block;
  held_ = static_cast<uint16_t>(size);
  return bytes_;
}

std::string TKDXrecord::Str(int off, int n) const {
  const int room = Room(off, n);
  if (off + 1 + room <= held_) return bytefield::GetShortStr(bytes_ + off, static_cast<size_t>(room));
  const int len = std::min<int>(U8(off), room);
  std::string s(static_cast<size_t>(len), '\0');
  for (int i = 0; i < len; ++i) s[static_cast<size_t>(i)] = static_cast<char>(U8(off + 1 + i));
  return s;
}

void TKDXrecord::SetStr(int off, int n, const std::string& s) {
  const int room = Room(off, n);
  const int len = std::min<int>(static_cast<int>(s.size()), room);
  bytefield::SetShortStr(Reach(off + 1 + len) + off, static_cast<size_t>(room), s);
}

bool TKDXrecord::operator==(const TKDXrecord& o) const {
  const TKDXrecord& shorter = held_ <= o.held_ ? *this : o;
  const TKDXrecord& longer = held_ <= o.held_ ? o : *this;
  const int common = shorter.held_;
  if (common && std::memcmp(bytes_, o.bytes_, static_cast<size_t>(common)) != 0) return false;
  for (int i = common; i < longer.held_; ++i)
    if (longer.bytes_[i] != shorter.fill_) return false;
  return longer.held_ == kRecordBytes || longer.fill_ == shorter.fill_;
}

}  // namespace vellum
