// ObjectPool: memory for document objects, handed out in slots of one size from chunks of many slots.
#pragma once
#include <cstddef>

namespace vellum {

// Documents hold objects by the hundred thousand, made and freed one by one; taking each from the general
// allocator was a large part of loading a document. The pool carves slots of one size out of 128 KB
// chunks (each slot led by 16 bytes that name its chunk) and keeps each chunk's freed slots for its next
// allocations; a chunk whose slots are all free is given up unless it is the only one of its size with
// room left. Chunks lie sixteen to a 2 MB slab mapped as one huge page where the system gives them; a
// wholly free slab is kept for the next chunks while no more are free than were ever in use at once,
// and goes back to the system with GiveBackFreeSlabs. Sizes above kLargest go straight to the general
// allocator. Safe to use from several threads.
class ObjectPool {
 public:
  static constexpr size_t kLargest = 2048;

  // Memory for size bytes (aligned for any object); throws std::bad_alloc when there is none.
  static void* Allocate(size_t size);
  // Gives back memory from Allocate with the same size; nullptr is ignored.
  static void Release(void* p, size_t size) noexcept;
  // n pieces of memory for size bytes each (size at most kLargest) into out, taken under one hold of
  // the pool's lock: a load makes its objects by the thousand. Throws std::bad_alloc when there is no
  // memory (what was taken before is given back).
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
    __builtin_prefetch(c - alignof(std::max_align_t), 1);
    for (size_t at = 0; at < size; at += 64) __builtin_prefetch(c + at, 1);
  }
};

}  // namespace vellum
