// TReadAhead: a read-only buffered view of a stream, filled at the position of the first read it misses.
#include "document/storage/TReadAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "document/storage/ObjectPool.h"
#include "document/storage/TKDXrecord.h"

namespace vellum {
namespace {

// The memory streams of a load's contents come from the object pool: a load makes them by the ten
// thousand, and a document frees them together with its objects.
class TLoadedStream final : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  static void* operator new(size_t size) { return ObjectPool::Allocate(size); }
  static void operator delete(void* p, size_t size) noexcept { ObjectPool::Release(p, size); }
};

// A block of n bytes for a run of contents that goes in no block of records: a small run (of a small
// e-book) has memory of its own; so has one longer than a block's room, whose whole huge pages are asked
// for as such where the system gives them: its fresh memory then comes in a few faults instead of one
// per page.
std::shared_ptr<uint8_t[]> ContentBlock(size_t n) {
  std::shared_ptr<uint8_t[]> block(new uint8_t[n]);
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  const auto at = reinterpret_cast<uintptr_t>(block.get());
  const uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1), to = (at + n) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // only a hint
  return block;
}

}  // namespace

// ---- runs read ahead

TRunReads::TRunReads(TStream& file, std::vector<Run> runs, bool aside) : file_(file), runs_(std::move(runs)) {
  size_t blocks = 0;
  for (const Run& r : runs_) blocks = std::max<size_t>(blocks, size_t(r.block) + 1);
  blocks_.assign(blocks, nullptr);
  if (auto* f = dynamic_cast<TFileStream*>(&file); aside && f && runs_.size() > 1) {
    fd_ = f->Descriptor();
    // Without a thread (none to be had) the runs are read as they are taken.
    if (fd_ >= 0) try {
        aside_ = true;
        thread_ = std::thread([this] { ReadAside(); });
      } catch (const std::system_error&) {
        aside_ = false;
      }
  }
}

void TRunReads::Stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

TRunReads::~TRunReads() {
  Stop();
  for (size_t b = handed_; b < blocks_.size(); ++b)
    if (blocks_[b]) TRecordBlock::Drop(blocks_[b]);
}

void TRunReads::Read(size_t i) {
  const Run& r = runs_[i];
  if (r.newBlock) blocks_[r.block] = TRecordBlock::Make(r.newBlock);
  uint8_t* to = blocks_[r.block] + r.offset;
  if (!aside_) {
    file_.Seek(r.at, SeekOrigin::Begin);
    file_.ReadBuffer(to, r.bytes);
    return;
  }
  // The thread reads at positions of its own: the load's other reads of the file go on beside it.
  for (size_t done = 0; done < r.bytes;) {
    const ssize_t n = ::pread(fd_, to + done, r.bytes - done, off_t(r.at + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EStreamError("Stream read error");
    done += size_t(n);
  }
}

void TRunReads::ReadAside() {
  for (size_t i = 0; i < runs_.size() && !stop_.load(std::memory_order_relaxed); ++i) {
    try {
      Read(i);
    } catch (...) {
      failure_ = std::current_exception();
      failed_ = i;
    }
    // After a failure nothing more is read: every run counts as done, the failed one and those after it
    // throwing when taken.
    done_.store(failure_ ? runs_.size() : i + 1, std::memory_order_release);
    done_.notify_one();
    if (failure_) return;
  }
}

uint8_t* TRunReads::Take(size_t i) {
  if (aside_) {
    for (size_t d = done_.load(std::memory_order_acquire); d <= i; d = done_.load(std::memory_order_acquire))
      done_.wait(d, std::memory_order_acquire);
    if (i >= failed_) std::rethrow_exception(failure_);
  } else {
    Read(i);
  }
  const Run& r = runs_[i];
  if (r.newBlock) handed_ = size_t(r.block) + 1;
  return blocks_[r.block] + r.offset;
}

TReadAhead::TReadAhead(TStream& base, int64_t size, size_t bufferSize)
    : base_(base), size_(size), buffer_(bufferSize) {}

int64_t TReadAhead::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t p = origin == SeekOrigin::Begin ? offset : origin == SeekOrigin::Current ? pos_ + offset : size_ + offset;
  if (p < 0) throw EStreamError("Stream seek error");
  pos_ = p;
  return pos_;
}

size_t TReadAhead::Read(void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n && pos_ < size_) {
    if (pos_ >= bufferStart_ && pos_ < bufferStart_ + static_cast<int64_t>(bufferLength_)) {
      const size_t at = static_cast<size_t>(pos_ - bufferStart_);
      const size_t k = std::min(n - done, bufferLength_ - at);
      std::memcpy(out + done, buffer_.data() + at, k);
      done += k;
      pos_ += static_cast<int64_t>(k);
      continue;
    }
    base_.Seek(pos_, SeekOrigin::Begin);
    if (n - done >= buffer_.size()) {
      const size_t k = base_.Read(out + done, n - done);
      done += k;
      pos_ += static_cast<int64_t>(k);
      break;
    }
    bufferStart_ = pos_;
    bufferLength_ = base_.Read(buffer_.data(), static_cast<size_t>(std::min<int64_t>(buffer_.size(), size_ - pos_)));
    if (bufferLength_ == 0) break;
  }
  return done;
}

const uint8_t* TReadAhead::Peek(int64_t pos, size_t n) {
  if (pos < 0 || n > buffer_.size() || n > static_cast<uint64_t>(std::max<int64_t>(size_ - pos, 0)))
    throw EStreamError("Stream read error");
  if (pos < bufferStart_ || pos + static_cast<int64_t>(n) > bufferStart_ + static_cast<int64_t>(bufferLength_)) {
    base_.Seek(pos, SeekOrigin::Begin);
    bufferStart_ = pos;
    bufferLength_ = base_.Read(buffer_.data(), static_cast<size_t>(std::min<int64_t>(buffer_.size(), size_ - pos)));
    if (bufferLength_ < n) throw EStreamError("Stream read error");
  }
  pos_ = pos + static_cast<int64_t>(n);
  return buffer_.data() + (pos - bufferStart_);
}

void TContentReads::ReadAll(TStream& file, TRecordBlock::Room leftover) {
  // Runs of contents go into blocks of records, filled one after the other: a large run (a large
  // e-book's pages' texts come in runs as long as a block's room) into a block of its own, whose room
  // left the next runs fill, as they fill the room the load's last block of records left. A block holds
  // itself for the room it has left while it is the one being filled; an e-book opened after another
  // finds the blocks let go (they are kept for the next load) instead of fresh pages, each zeroed by the
  // system first.
  struct Leftover {
    TRecordBlock::Room room;
    ~Leftover() { Replace({}); }
    void Replace(TRecordBlock::Room next) {
      if (room.at) TRecordBlock::Drop(room.at);
      room = next;
    }
  } left{leftover};
  // Ranges this close together are read as one: reading the bytes between costs less than another read.
  constexpr int64_t kGap = 4096;
  constexpr size_t kTargetsAhead = 8;
  // A file this program saved holds the contents in the order of their records: mostly nothing to sort.
  const auto byStart = [](const Range& a, const Range& b) { return a.start < b.start; };
  if (!std::is_sorted(ranges_.begin(), ranges_.end(), byStart)) std::stable_sort(ranges_.begin(), ranges_.end(), byStart);
  // The streams come from the pool in runs, as the load's objects do.
  ObjectRuns streams(sizeof(TLoadedStream), int64_t(ranges_.size()));
  for (size_t first = 0; first < ranges_.size();) {
    const int64_t runStart = ranges_[first].start;
    int64_t runEnd = runStart + ranges_[first].length;
    // A run that starts with a range the room left holds ends where the room does.
    bool inLeftover = left.room.at && size_t(ranges_[first].length) <= left.room.bytes;
    const int64_t room = inLeftover ? int64_t(left.room.bytes) : int64_t(TRecordBlock::kRoom);
    size_t last = first + 1;
    // A run ends before a range that would take it past its block's room (a range longer than a block's
    // room stays a run of its own).
    for (; last < ranges_.size() && ranges_[last].start <= runEnd + kGap; ++last) {
      const int64_t end = std::max(runEnd, ranges_[last].start + ranges_[last].length);
      if (end - runStart > room) break;
      runEnd = end;
    }
    const size_t n = size_t(runEnd - runStart);
    try {
      if (!inLeftover && n > TRecordBlock::kRoom / 16 && n <= TRecordBlock::kRoom) {
        uint8_t* fresh = TRecordBlock::Make(n);  // a whole block, held once for the room it has
        left.Replace({fresh, TRecordBlock::RoomOf(fresh)});
        inLeftover = true;
      }
      std::shared_ptr<uint8_t[]> block;
      if (inLeftover) {
        // Held for the streams viewing the run; the deleter lets go of it with the last of them.
        TRecordBlock::Hold(left.room.at);
        block = std::shared_ptr<uint8_t[]>(left.room.at, [](uint8_t* p) { TRecordBlock::Drop(p); });
        left.room.at += n;
        left.room.bytes -= n;
      } else {
        block = ContentBlock(n);
      }
      file.Seek(runStart, SeekOrigin::Begin);
      file.ReadBuffer(block.get(), n);
      for (size_t i = first; i < last; ++i) {
        // The objects that take the streams were made long before: their fields are fetched ahead.
        if (i + kTargetsAhead < last) __builtin_prefetch(ranges_[i + kTargetsAhead].target, 1);
        const Range& r = ranges_[i];
        *r.target = std::unique_ptr<TMemoryStream>(streams.Make<TLoadedStream>(
            block, block.get() + (r.start - runStart), static_cast<size_t>(r.length)));
      }
    } catch (const EStreamError&) {
      // The file changed under the load: these contents stay empty, as a range outside the file does.
    }
    first = last;
  }
  ranges_.clear();
}

}  // namespace vellum
