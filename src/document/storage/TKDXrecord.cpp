// TKDXrecord: the held bytes of a record in one block of the object pool, grown as later bytes are set.
#include "document/storage/TKDXrecord.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "document/storage/ObjectPool.h"

namespace vellum {

// ---- blocks of records

namespace {

struct BlockHead {
  std::atomic<long> viewers;
  size_t room;    // bytes after the head
  size_t mapped;  // bytes of the block's mapping, the head included
};

std::atomic<int64_t> gMappedBytes{0};

BlockHead& HeadOf(const uint8_t* p) {
  return *reinterpret_cast<BlockHead*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(TRecordBlock::kBytes) - 1));
}

// Whole blocks let go, kept for the next load: one that opens a large e-book again after another finds
// memory already given to the process instead of taking fresh pages (each zeroed by the system first).
// As many are kept as the process ever had whole blocks in use at once (at least a few): a program that
// opened a large e-book keeps the room for the next one, one that never did keeps little. Once a load has ended,
// or an e-book closed for good, what is still kept beyond a few goes back (GiveBackClosedEbookMemory).
class KeptBlocks {
 public:
  static constexpr size_t kLeast = 16;
  void* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (blocks_.empty()) return nullptr;
    void* block = blocks_.back();
    blocks_.pop_back();
    return block;
  }
  bool Keep(void* block) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (blocks_.size() >= std::max(kLeast, most_)) return false;
    try {
      blocks_.push_back(block);
    } catch (...) {
      return false;
    }
    return true;
  }
  // Takes out the blocks kept beyond reserve.
  std::vector<void*> TakeBeyond(size_t reserve) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<void*> out;
    while (blocks_.size() > reserve) {
      out.push_back(blocks_.back());
      blocks_.pop_back();
    }
    blocks_.shrink_to_fit();
    return out;
  }
  // A whole block was made (or taken) for use; inUse: the whole blocks in use now.
  void NoteInUse(size_t inUse) {
    std::lock_guard<std::mutex> lock(mutex_);
    most_ = std::max(most_, inUse);
  }

 private:
  std::mutex mutex_;
  std::vector<void*> blocks_;
  size_t most_ = 0;  // the most whole blocks in use at once so far
};

std::atomic<size_t> gWholeInUse{0};

// Whole blocks still kept once an e-book was closed and none opened in its place.
constexpr size_t kKeptAfterClose = 4;

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: records may go in other static destructors
  return *kept;
}

}  // namespace

uint8_t* TRecordBlock::Make(size_t n) {
  static_assert(sizeof(BlockHead) <= kHead);
  if (n > kRoom) throw std::bad_alloc();
  // A block as large as a run of a large e-book's records has the whole room, and may be one kept; so
  // has the last, shorter block of such a load: a huge page comes in one fault where its 4 KB pages would
  // come in one each, each costing many times a huge page's share, and a kept one is memory the process
  // already has. Only a small e-book's block is exactly as large as it needs.
  void* block = n > kRoom / 16 ? Kept().Take() : nullptr;
  const bool whole = block || n > kRoom / 16;
  if (!block) {
    // Mapped apart, exactly as large as it needs (an aligned allocation from the C library would take
    // up to twice that): a mapping with room to align is cut down to the block.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t room = RoomFor(n);
    const size_t mapped = (kHead + room + page - 1) / page * page;
    void* m = ::mmap(nullptr, mapped + kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t from = reinterpret_cast<uintptr_t>(m), at = (from + kBytes - 1) & ~(uintptr_t(kBytes) - 1);
    if (at > from) ::munmap(m, at - from);
    if (from + kBytes > at) ::munmap(reinterpret_cast<void*>(at + mapped), from + kBytes - at);
    block = reinterpret_cast<void*>(at);
    // A whole block is fresh memory taken in one go: as a huge page where the system gives them, it comes
    // in one fault instead of one a page (only a hint).
    if (whole) ::madvise(block, kBytes, MADV_HUGEPAGE);
    new (block) BlockHead{{0}, room, mapped};
    gMappedBytes.fetch_add(int64_t(mapped), std::memory_order_relaxed);
  }
  if (whole) Kept().NoteInUse(gWholeInUse.fetch_add(1, std::memory_order_relaxed) + 1);
  static_cast<BlockHead*>(block)->viewers.store(1, std::memory_order_relaxed);
  return static_cast<uint8_t*>(block) + kHead;
}

void TRecordBlock::Hold(const uint8_t* p, long count) { HeadOf(p).viewers.fetch_add(count, std::memory_order_relaxed); }

void TRecordBlock::Drop(const uint8_t* p, long count) noexcept {
  BlockHead& head = HeadOf(p);
  if (head.viewers.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  if (head.room == kRoom) {
    gWholeInUse.fetch_sub(1, std::memory_order_relaxed);
    // Kept as it is, its huge page whole: pages marked free for the system to take would be split into
    // 4 KB pages, each costing a fault of its own when the next load writes it, and a load's own
    // end gives what is kept beyond a few back (GiveBackClosedEbookMemory).
    if (Kept().Keep(&head)) return;
  }
  const size_t mapped = head.mapped;
  gMappedBytes.fetch_sub(int64_t(mapped), std::memory_order_relaxed);
  head.~BlockHead();
  ::munmap(&head, mapped);
}

int64_t TRecordBlock::MappedBytes() { return gMappedBytes.load(std::memory_order_relaxed); }

void TRecordBlock::GiveBackKept(size_t reserve) {
  for (void* block : Kept().TakeBeyond(reserve)) {
    auto* head = static_cast<BlockHead*>(block);
    const size_t mapped = head->mapped;
    gMappedBytes.fetch_sub(int64_t(mapped), std::memory_order_relaxed);
    head->~BlockHead();
    ::munmap(block, mapped);
  }
}

void GiveBackClosedEbookMemory() {
  // A few blocks stay for the next e-book opened (their pages the system's to take back meanwhile).
  TRecordBlock::GiveBackKept(kKeptAfterClose);
  ObjectPool::GiveBackFreeSlabs(2);
  // What the closed e-book's objects and texts took from the C library lies free in its heap: the pages
  // of it go back to the system.
  ::malloc_trim(0);
}

long TRecordBlock::Viewers(const uint8_t* p) { return HeadOf(p).viewers.load(std::memory_order_relaxed); }

size_t TRecordBlock::RoomOf(const uint8_t* p) { return HeadOf(p).room; }

// ---- records

namespace {

// Blocks come from the object pool: a document loads and frees them by the hundred thousand, as it does
// its objects.
uint8_t* TakeBlock(int size) { return static_cast<uint8_t*>(ObjectPool::Allocate(static_cast<size_t>(size))); }
void GiveBack(uint8_t* block, int size) { ObjectPool::Release(block, static_cast<size_t>(size)); }
// The pool hands out multiples of 16 bytes: a block holds all of them.
int BlockSize(int n) { return std::min((n + 15) / 16 * 16, kRecordBytes); }

}  // namespace

TKDXrecord::~TKDXrecord() { Release(); }

void TKDXrecord::Release() const noexcept {
  if (viewing_) TRecordBlock::Drop(bytes_);
  else GiveBack(bytes_, held_);
  bytes_ = nullptr;
  held_ = 0;
  viewing_ = false;
  inPlace_ = false;
}

void TKDXrecord::PrefetchForRelease() const {
  if (viewing_) __builtin_prefetch(&HeadOf(bytes_), 1);
  else if (bytes_ && held_ <= ObjectPool::kLargest) ObjectPool::PrefetchForRelease(bytes_);
}

TKDXrecord& TKDXrecord::operator=(TKDXrecord&& o) noexcept {
  if (this == &o) return *this;
  if (held_ == kRecordBytes && !viewing_) {
    // A block handed out by Data() stays where it is.
    std::copy_n(o.bytes_, o.held_, bytes_);
    std::fill(bytes_ + o.held_, bytes_ + kRecordBytes, o.fill_);
    fill_ = o.fill_;
    return *this;
  }
  Release();
  bytes_ = o.bytes_;
  held_ = o.held_;
  fill_ = o.fill_;
  viewing_ = o.viewing_;
  o.bytes_ = nullptr;
  o.held_ = 0;
  o.viewing_ = false;
  o.inPlace_ = false;
  return *this;
}

void TKDXrecord::CopyFrom(const TKDXrecord& o) {
  if (held_ < o.held_ || viewing_) {
    // Only a record that never handed out its block is smaller than another, so it may move.
    Release();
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
  if (held_ < n || viewing_) {
    Release();
    held_ = static_cast<uint16_t>(BlockSize(n));
    bytes_ = TakeBlock(held_);
  }
  std::copy_n(bytes, n, bytes_);
  std::fill(bytes_ + n, bytes_ + held_, fill);
}

void TKDXrecord::View(const uint8_t* bytes, int n) {
  if (bytes_) Release();
  bytes_ = const_cast<uint8_t*>(bytes);  // never written through while viewing_
  held_ = static_cast<uint16_t>(std::clamp(n, 1, kRecordBytes));
  fill_ = 0xFF;
  viewing_ = true;
}

uint8_t* TKDXrecord::Grow(int end) const {
  // A record that grows once tends to grow again: it takes half as much again, in steps of 16 bytes. A
  // viewed record that is about to change takes a block of its own as large as what it viewed.
  const int size = BlockSize(std::max(end, viewing_ ? int(held_) : held_ + held_ / 2));
  uint8_t* block = TakeBlock(size);
  const int held = held_;
  if (held) std::copy_n(bytes_, held, block);
  std::fill(block + held, block + size, fill_);
  Release();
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
