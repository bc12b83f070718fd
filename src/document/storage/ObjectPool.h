// ObjectPool: memory for document objects, handed out in slots of one size from chunks of many slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vellum {

// Documents hold objects by the hundred thousand, made and freed one by one; taking each from the general
// allocator was a large part of loading a document. The pool carves slots of one size out of 128 KB
// chunks (each aligned to its size, so a slot's address names its chunk and the slot holds the object
// alone) and keeps each chunk's freed slots for its next allocations; a chunk whose slots are all free is
// given up unless it is the only one of its size with room left. Chunks lie sixteen to a 2 MB slab
// mapped as one huge page where the system gives them; a wholly free slab is kept for the next chunks
// while no more are free than were ever in use at once, and goes back to the system with
// GiveBackFreeSlabs. Sizes above kLargest go straight to the general
// allocator. Safe to use from several threads.
class ObjectPool {
 public:
  static constexpr size_t kLargest = 2048;
  static constexpr size_t kChunkBytes = size_t(128) << 10;

  // Memory for size bytes (aligned for any object); throws std::bad_alloc when there is none.
  static void* Allocate(size_t size);
  // Gives back memory from Allocate with the same size; nullptr is ignored.
  static void Release(void* p, size_t size) noexcept;
  // n pieces of memory for size bytes each (size at most kLargest) into out, taken under one hold of
  // the pool's lock: a load makes its objects by the thousand. Throws std::bad_alloc when there is no
  // memory (what was taken before is given back). Slots never handed out come only from slabs asked
  // for as huge pages.
  static void AllocateRun(size_t size, void** out, size_t n);
  // Gives back n pieces of memory from Allocate or AllocateRun, each of at most kLargest bytes, under one
  // hold of the lock; null entries are ignored.
  static void ReleaseRun(void* const* pieces, size_t n) noexcept;
  // Gives up the chunks with no slot in use and gives the wholly free slabs beyond reserve back to the
  // system (a closed e-book's memory), and counts the slabs in use from now on as the most ever in use.
  static void GiveBackFreeSlabs(size_t reserve);
  // The slabs the pool has mapped now, wholly free ones included.
  static size_t SlabCount();
  // The chunks the pool holds now.
  static size_t ChunkCount();
  // Asks the processor to fetch what releasing p will touch, ahead of a pass that releases many; with
  // size, the whole object of that many bytes (its destructor touches it).
  static void PrefetchForRelease(const void* p, size_t size = 1) {
    const char* c = static_cast<const char*>(p);
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kChunkBytes) - 1)), 1);
    for (size_t at = 0; at < size; at += 64) __builtin_prefetch(c + at, 1);
  }
};

void* AllocateLoadList(size_t bytes);
void FreeLoadList(void* p, size_t bytes) noexcept;

// While one lives, the lists a load makes on its thread (LoadListAllocator) share one mapping of at
// least bytes, asked for as huge pages, one after the other: each list in memory of its own would take
// fresh memory of its own, a huge page cleared whole for a list of a few kilobytes, or 4 KB pages that
// each cost a fault. A list that does not fit has memory of its own. Once the scope ends, the whole huge
// pages past the last list still in the mapping go back; the mapping goes with its last list.
class LoadListScope {
 public:
  explicit LoadListScope(size_t bytes);
  ~LoadListScope();
  LoadListScope(const LoadListScope&) = delete;
  LoadListScope& operator=(const LoadListScope&) = delete;

 private:
  void* region_ = nullptr;
  void* outer_ = nullptr;
};

// Memory of a list a load fills (its objects, its contents to read): from a LoadListScope's mapping
// where one is open, else from 64 KB on asked for as huge pages: its first writes then come in a fault a
// huge page instead of one each 4 KB page, which costs many times a huge page's share.
template <class T>
struct LoadListAllocator {
  using value_type = T;
  LoadListAllocator() = default;
  template <class U>
  LoadListAllocator(const LoadListAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLoadList(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeLoadList(p, n * sizeof(T)); }
  bool operator==(const LoadListAllocator&) const { return true; }
};

// Memory for count objects of size bytes (a load's objects of one kind, its contents' streams), taken
// from the pool a run at a time (one hold of its lock for many objects); what a run has left when they
// are made goes back.
class ObjectRuns {
 public:
  ObjectRuns(size_t size, int64_t count) : size_(size), left_(count) {}
  ~ObjectRuns() { ObjectPool::ReleaseRun(slots_ + next_, taken_ - next_); }
  ObjectRuns(const ObjectRuns&) = delete;
  ObjectRuns& operator=(const ObjectRuns&) = delete;
  // A T (of at most size bytes) made in memory of the run; the memory goes back when T's constructor
  // throws. T gives its memory back to the pool with the run's size.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (next_ == taken_) {
      const size_t n = size_t(left_ < 1 ? 1 : left_ < int64_t(kRun) ? left_ : int64_t(kRun));
      ObjectPool::AllocateRun(size_, slots_, n);
      taken_ = n, next_ = 0;
      left_ -= int64_t(n);
    }
    void* memory = slots_[next_++];
    try {
      return ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
      ObjectPool::Release(memory, size_);
      throw;
    }
  }

 private:
  static constexpr size_t kRun = 64;
  size_t size_;
  int64_t left_;
  void* slots_[kRun];
  size_t taken_ = 0, next_ = 0;
};

}  // namespace vellum
