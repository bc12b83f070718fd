// TReadAhead: reads another stream through a buffer of its following bytes, for many small reads at
// rising positions (the contents of a document being loaded).
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "document/storage/ObjectPool.h"
#include "document/storage/TKDXrecord.h"
#include "platform/Streams.h"

namespace vellum {

// Reading only: a read inside the buffer is a copy; one outside it fills the buffer from the base stream
// at that position (a read larger than the buffer goes straight to the base). Seeking costs nothing.
class TReadAhead : public TStream {
 public:
  TReadAhead(TStream& base, int64_t size, size_t bufferSize = size_t(1) << 18);
  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }
  // The n bytes at pos, in the buffer (read into it when they are not there), valid until the next call;
  // n must not exceed the buffer's size. The position moves past them. Throws EStreamError when they
  // are not all in the stream.
  const uint8_t* Peek(int64_t pos, size_t n);
  size_t BufferSize() const { return buffer_.size(); }

 private:
  TStream& base_;
  int64_t size_;
  std::vector<uint8_t> buffer_;
  int64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
  int64_t pos_ = 0;
};

// Runs of a file read one after the other into blocks of records, in the order they are taken. On a
// thread of its own (a large e-book), the reads go on ahead while the load works on the runs already
// read: the copies out of the system's cache and the work on the records are done side by side.
// Otherwise each run is read as it is taken.
class TRunReads {
 public:
  struct Run {
    int64_t at = 0;       // in the file
    size_t bytes = 0;
    uint32_t block = 0;   // the block it is read into, counted from 0
    size_t offset = 0;    // where in the block
    size_t newBlock = 0;  // more than 0: the run starts the block, made with room for this many bytes
  };
  // file: what the runs are read from; aside: read on a thread of their own, when the file is one the
  // system reads (a file stream).
  TRunReads(TStream& file, std::vector<Run> runs, bool aside);
  // A thread still reading stops after its run; blocks made and never handed out are let go.
  ~TRunReads();
  // No more runs are read: a thread still reading stops after its run and is waited for.
  void Stop();
  TRunReads(const TRunReads&) = delete;
  TRunReads& operator=(const TRunReads&) = delete;
  // The bytes of run i, once they are read (runs are taken in order, each once). A run that starts a
  // block hands the block over, held once as its maker holds it. Throws EStreamError when the run
  // cannot be read whole, std::bad_alloc when its block cannot be made.
  uint8_t* Take(size_t i);
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  void Read(size_t i);  // reads run i, making its block first where it starts one
  void ReadAside();      // the thread's work
  TStream& file_;
  int fd_ = -1;
  bool aside_ = false;  // read on the thread
  std::vector<Run> runs_;
  std::vector<uint8_t*> blocks_;  // each made by the run that starts it
  size_t handed_ = 0;             // blocks [0, handed_) were handed over
  std::atomic<size_t> done_{0};   // runs [0, done_) were read (or failed: failed_)
  std::atomic<bool> stop_{false};
  std::exception_ptr failure_;
  size_t failed_ = SIZE_MAX;      // the run that could not be read
  std::thread thread_;            // last: it starts once everything it uses is there
};

// The contents of a document being loaded that go into memory: gathered while the records are read, then
// read in runs, each run (ranges no more than a few kilobytes apart) with one read into one block. Each
// content becomes a memory stream viewing its bytes in the block; a stream copies them out before its
// first change, and the block goes with the last stream viewing it.
class TContentReads {
 public:
  // target receives the stream of the length bytes at start once they are read (it stays empty when
  // they cannot be read). The range must lie inside the file; target must stay where it is until
  // ReadAll.
  void Add(std::unique_ptr<TMemoryStream>* target, int64_t start, int64_t length) {
    ranges_.push_back({start, length, target});
  }
  // Reads every content added. leftover: room at the end of a block of the load's records, which the
  // first runs that fit in it fill before blocks of their own are made (its hold is let go here).
  void ReadAll(TStream& file, TRecordBlock::Room leftover = {});
  // Room for n contents before the first is added: grown by doubling, a large load's list would take
  // fresh memory again at each step, and copy what it holds.
  void Reserve(size_t n) { ranges_.reserve(n); }
  static constexpr size_t kRangeBytes = 3 * sizeof(int64_t);

 private:
  struct Range {
    int64_t start, length;
    std::unique_ptr<TMemoryStream>* target;
  };
  std::vector<Range, LoadListAllocator<Range>> ranges_;
  static_assert(sizeof(Range) == kRangeBytes);
};

}  // namespace vellum
