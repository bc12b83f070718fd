// ObjectPool: chunks of slots, each chunk aligned to its size so that a slot's address names it.
#include "document/storage/ObjectPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELLUM_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUM_POOL_POISON 1
#endif
#endif
#ifdef VELLUM_POOL_POISON
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace vellum {

namespace {

void DropSpareListRegion() noexcept;

// Chunks come sixteen at a time from slabs of one huge page (2 MB, aligned), mapped apart and asked for
// as a huge page where the system gives them: a large load's fresh memory then comes in one fault a slab
// instead of one for every 4 KB page.
constexpr size_t kChunkBytes = ObjectPool::kChunkBytes;
constexpr size_t kSlabBytes = size_t(2) << 20;
constexpr size_t kChunksPerSlab = kSlabBytes / kChunkBytes;
static_assert(kChunksPerSlab <= 32);
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kClasses = ObjectPool::kLargest / kAlign + 1;  // by slot size

// Freed slots are marked unaddressable in sanitized builds, so a use after release is still reported.
void Poison(void* p, size_t n) {
#ifdef VELLUM_POOL_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
void Unpoison(void* p, size_t n) {
#ifdef VELLUM_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

struct Slab;

// The head of a chunk; its slots follow.
struct Chunk {
  Slab* slab = nullptr;    // the slab it lies in
  Chunk* prev = nullptr;  // neighbours among the chunks of its size that have room
  Chunk* next = nullptr;
  bool listed = false;
  size_t slot = 0;         // bytes of one slot
  size_t capacity = 0;     // slots in the chunk
  size_t handedOut = 0;    // slots [0, handedOut) were given out at least once
  size_t live = 0;         // slots in use
  void* freed = nullptr;   // released slots, each holding the address of the next

  uint8_t* Slots();
};

constexpr size_t kLine = 64;
constexpr size_t kFirstSlot = (sizeof(Chunk) + kLine - 1) / kLine * kLine;
static_assert(kChunkBytes % kLine == 0);
uint8_t* Chunk::Slots() { return reinterpret_cast<uint8_t*>(this) + kFirstSlot; }
// Chunks lie on multiples of their size inside slabs aligned to theirs: a slot's chunk is found from its
// address, and a slot holds its object alone.
static_assert(kSlabBytes % kChunkBytes == 0);
Chunk* ChunkOf(void* p) { return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kChunkBytes) - 1)); }

// The pool's lock: a load takes and frees objects by the hundred thousand on one thread, where a system
// mutex costs more than the pool's own work; another thread waiting for it yields.
class SpinLock {
 public:
  void lock() {
    while (taken_.exchange(true, std::memory_order_acquire))
      while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

// A slab of kChunksPerSlab chunks; its own bookkeeping lies apart from it.
struct Slab {
  Slab* prev = nullptr;  // neighbours in its list: slabs in use with a free chunk, or wholly free ones
  Slab* next = nullptr;
  uint8_t* base = nullptr;
  uint32_t free = 0;  // bit i: chunk i is free
  bool hugePage = false;  // asked for as a huge page
  static constexpr uint32_t kAllFree = kChunksPerSlab == 32 ? ~uint32_t(0) : (uint32_t(1) << kChunksPerSlab) - 1;
};

struct Pool {
  SpinLock mutex;
  Chunk* withRoom[kClasses] = {};
  size_t chunks = 0;
  Slab* slabsWithRoom = nullptr;  // slabs in use with a free chunk
  Slab* emptySlabs = nullptr;     // slabs whose chunks are all free, kept for the next chunks
  size_t slabs = 0;               // slabs mapped
  size_t emptyCount = 0;          // of them wholly free
  size_t mostSlabsInUse = 0;      // the most slabs with a chunk in use at once so far

  static void LinkSlab(Slab*& head, Slab* s) {
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
  }
  static void UnlinkSlab(Slab*& head, Slab* s) {
    if (s->prev) s->prev->next = s->next;
    else head = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
  }

  void Link(Chunk* c) {
    Chunk*& head = withRoom[c->slot / kAlign];
    c->prev = nullptr;
    c->next = head;
    if (head) head->prev = c;
    head = c;
    c->listed = true;
  }
  void Unlink(Chunk* c) {
    Chunk*& head = withRoom[c->slot / kAlign];
    if (c->prev) c->prev->next = c->next;
    else head = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
    c->listed = false;
  }
};

// Never destroyed: objects may be freed by other static destructors at exit.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

size_t SlotSize(size_t size) { return (size == 0 ? kAlign : (size + kAlign - 1) / kAlign * kAlign); }

// Unmaps a slab taken out of its list.
void UnmapSlab(Pool& pool, Slab* s) noexcept {
#ifdef VELLUM_POOL_POISON
  __lsan_unregister_root_region(s->base, kSlabBytes);
#endif
  ::munmap(s->base, kSlabBytes);
  --pool.slabs;
  delete s;
}

// A fresh slab, mapped on a huge page's boundary (a mapping with room to align is cut down to it); huge:
// asked for as a huge page.
Slab* MapSlab(Pool& pool, bool huge) {
  auto* s = new Slab;
  void* m = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    delete s;
    throw std::bad_alloc();
  }
  const uintptr_t from = reinterpret_cast<uintptr_t>(m), at = (from + kSlabBytes - 1) & ~(uintptr_t(kSlabBytes) - 1);
  if (at > from) ::munmap(m, at - from);
  ::munmap(reinterpret_cast<void*>(at + kSlabBytes), from + kSlabBytes - at);
  s->base = reinterpret_cast<uint8_t*>(at);
  s->hugePage = huge;
  if (huge) ::madvise(s->base, kSlabBytes, MADV_HUGEPAGE);  // only a hint
#ifdef VELLUM_POOL_POISON
  // The objects in it hold the only pointers to memory of the C library.
  __lsan_register_root_region(s->base, kSlabBytes);
#endif
  s->free = Slab::kAllFree;
  ++pool.slabs;
  return s;
}

// The memory of a fresh chunk, from a slab in use where one has room; hugeOnly: from a slab asked for as
// a huge page.
void* TakeChunk(Pool& pool, bool hugeOnly) {
  // A slab in use before a wholly free one, so that free ones can go back.
  Slab* s = pool.slabsWithRoom;
  while (s && hugeOnly && !s->hugePage) s = s->next;
  if (!s) {
    for (s = pool.emptySlabs; s && hugeOnly && !s->hugePage;) s = s->next;
    if (s) {
      Pool::UnlinkSlab(pool.emptySlabs, s);
      --pool.emptyCount;
    } else {
      // The first slab (a start-up, a small e-book) touches a few 4 KB pages where a huge page would be
      // cleared whole on its first write; the slabs beside it, and every slab a load fills, ask for huge
      // pages.
      s = MapSlab(pool, hugeOnly || pool.slabs > 0);
    }
    Pool::LinkSlab(pool.slabsWithRoom, s);
    pool.mostSlabsInUse = std::max(pool.mostSlabsInUse, pool.slabs - pool.emptyCount);
  }
  const unsigned i = unsigned(std::countr_zero(s->free));
  s->free &= ~(uint32_t(1) << i);
  if (!s->free) Pool::UnlinkSlab(pool.slabsWithRoom, s);
  void* memory = s->base + i * kChunkBytes;
  new (memory) Chunk;
  static_cast<Chunk*>(memory)->slab = s;
  return memory;
}

// A wholly free slab stays for the next chunks while no more are free than were ever in use at once (a
// large e-book opened again finds its memory), its huge page whole: pages marked free for the system to
// take would be split into 4 KB pages, each costing a fault of its own on its next write.
// GiveBackFreeSlabs gives what is kept beyond a few back.
void GiveChunk(Pool& pool, Chunk* c) noexcept {
  Slab* s = c->slab;
  const unsigned i = unsigned((reinterpret_cast<uint8_t*>(c) - s->base) / kChunkBytes);
  c->~Chunk();
  if (!s->free) Pool::LinkSlab(pool.slabsWithRoom, s);
  s->free |= uint32_t(1) << i;
  if (s->free != Slab::kAllFree) return;
  Pool::UnlinkSlab(pool.slabsWithRoom, s);
  if (pool.emptyCount >= std::max<size_t>(1, pool.mostSlabsInUse)) {
    UnmapSlab(pool, s);
    return;
  }
  Pool::LinkSlab(pool.emptySlabs, s);
  ++pool.emptyCount;
}

}  // namespace

namespace {

// A slot of slot bytes, the pool's lock held. run: one of many a load is taking, which takes slots never
// handed out only in huge pages: in 4 KB pages each page costs a fault of its own on its first write, many
// times a huge page's share.
void* TakeSlot(Pool& pool, size_t slot, bool run = false) {
  Chunk* c = pool.withRoom[slot / kAlign];
  if (!c || (run && !c->freed && !c->slab->hugePage)) {
    // A chunk of 4 KB pages passed by stays listed behind the new one, for single slots.
    c = static_cast<Chunk*>(TakeChunk(pool, run));
    c->slot = slot;
    c->capacity = (kChunkBytes - kFirstSlot) / slot;
    ++pool.chunks;
    pool.Link(c);
  }
  uint8_t* object;
  if (c->freed) {
    object = static_cast<uint8_t*>(c->freed);
    Unpoison(object, slot);
    std::memcpy(&c->freed, object, sizeof(void*));
  } else {
    object = c->Slots() + c->handedOut++ * slot;
  }
  ++c->live;
  if (!c->freed && c->handedOut == c->capacity) pool.Unlink(c);
  return object;
}

// Gives back the slot at p, the pool's lock held.
void GiveSlot(Pool& pool, void* p) noexcept {
  Chunk* c = ChunkOf(p);
  std::memcpy(p, &c->freed, sizeof(void*));
  c->freed = p;
  Poison(p, c->slot);
  --c->live;
  if (!c->listed) pool.Link(c);
  // An empty chunk goes unless it is the only one of its size with room (a document that makes and
  // frees one object over and over would otherwise take and return a chunk each time).
  if (c->live == 0 && (c->prev || c->next)) {
    pool.Unlink(c);
    --pool.chunks;
    Unpoison(c, kChunkBytes);
    GiveChunk(pool, c);
  }
}

}  // namespace

void* ObjectPool::Allocate(size_t size) {
  if (size > kLargest) return ::operator new(size);
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  return TakeSlot(pool, SlotSize(size));
}

void ObjectPool::Release(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  GiveSlot(pool, p);
}

void ObjectPool::AllocateRun(size_t size, void** out, size_t n) {
  if (size > kLargest) throw std::bad_alloc();
  const size_t slot = SlotSize(size);
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  size_t i = 0;
  try {
    for (; i < n; ++i) out[i] = TakeSlot(pool, slot, true);
  } catch (...) {
    while (i > 0) GiveSlot(pool, out[--i]);
    throw;
  }
}

void ObjectPool::ReleaseRun(void* const* pieces, size_t n) noexcept {
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  for (size_t i = 0; i < n; ++i)
    if (pieces[i]) GiveSlot(pool, pieces[i]);
}

void ObjectPool::GiveBackFreeSlabs(size_t reserve) {
  DropSpareListRegion();  // the lists' spare mapping goes too
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  // The empty chunk each size keeps goes too: it would hold a whole slab.
  for (Chunk*& head : pool.withRoom)
    for (Chunk* c = head; c;) {
      Chunk* next = c->next;
      if (c->live == 0) {
        pool.Unlink(c);
        --pool.chunks;
        Unpoison(c, kChunkBytes);
        GiveChunk(pool, c);
      }
      c = next;
    }
  while (pool.emptyCount > reserve) {
    Slab* s = pool.emptySlabs;
    Pool::UnlinkSlab(pool.emptySlabs, s);
    --pool.emptyCount;
    UnmapSlab(pool, s);
  }
  pool.mostSlabsInUse = pool.slabs - pool.emptyCount;
}

namespace {
constexpr size_t kHugeListFrom = size_t(64) << 10;

// Whole huge pages for bytes, mapped apart on a huge page's boundary (a mapping with room to align is
// cut down to it) and asked for as huge pages.
void* MapHugeRoom(size_t room) {
  void* m = ::mmap(nullptr, room + kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t from = reinterpret_cast<uintptr_t>(m), at = (from + kSlabBytes - 1) & ~(uintptr_t(kSlabBytes) - 1);
  if (at > from) ::munmap(m, at - from);
  ::munmap(reinterpret_cast<void*>(at + room), from + kSlabBytes - at);
  ::madvise(reinterpret_cast<void*>(at), room, MADV_HUGEPAGE);  // only a hint
  return reinterpret_cast<void*>(at);
}

// The mapping a LoadListScope's lists share. Lists are few and seldom made or freed after their load:
// one lock and a short search serve every region.
struct ListRegion {
  uint8_t* base = nullptr;
  size_t mapped = 0;  // bytes still mapped from base (the tail goes back when the scope ends)
  size_t used = 0;    // bytes handed out from base, one list after the other
  bool open = true;   // its scope still lives
  std::vector<std::pair<size_t, size_t>> lists;  // [start, end) of each list still in it
};

std::mutex& RegionsLock() {
  static std::mutex* m = new std::mutex;  // never destroyed: lists may go in other static destructors
  return *m;
}
std::vector<ListRegion*>& Regions() {
  static auto* regions = new std::vector<ListRegion*>;
  return *regions;
}
thread_local ListRegion* tOpenRegion = nullptr;
// The last region whose lists all went, kept whole for the next load (a large e-book opened again after
// another finds its lists' memory instead of fresh pages) until a closed e-book's memory goes back; the
// lock held.
ListRegion* gSpareRegion = nullptr;

void UnmapRegion(ListRegion* r) noexcept {
#ifdef VELLUM_POOL_POISON
  if (r->mapped) __lsan_unregister_root_region(r->base, r->mapped);
#endif
  if (r->mapped) ::munmap(r->base, r->mapped);
  delete r;
}

// Once the region's scope has ended: unmaps what of it lies past its last list, in whole huge pages, and
// once no list is left in it keeps it as the spare or unmaps it; the lock held.
void TrimRegion(ListRegion* r) noexcept {
  if (r->open) return;
  if (r->lists.empty()) {
    auto& all = Regions();
    all.erase(std::find(all.begin(), all.end(), r));
    if (gSpareRegion) UnmapRegion(gSpareRegion);
    gSpareRegion = r;
    return;
  }
  size_t end = 0;
  for (const auto& l : r->lists) end = std::max(end, l.second);
  const size_t keep = (end + kSlabBytes - 1) / kSlabBytes * kSlabBytes;
  if (keep < r->mapped) {
#ifdef VELLUM_POOL_POISON
    __lsan_unregister_root_region(r->base, r->mapped);
    __lsan_register_root_region(r->base, keep);
#endif
    ::munmap(r->base + keep, r->mapped - keep);
    r->mapped = keep;
  }
}

void DropSpareListRegion() noexcept {
  std::lock_guard<std::mutex> lock(RegionsLock());
  if (gSpareRegion) UnmapRegion(gSpareRegion);
  gSpareRegion = nullptr;
}

}  // namespace

LoadListScope::LoadListScope(size_t bytes) {
  outer_ = tOpenRegion;
  if (bytes == 0) return;
  const size_t room = (bytes + kSlabBytes - 1) / kSlabBytes * kSlabBytes;
  std::unique_ptr<ListRegion> region;
  {
    std::lock_guard<std::mutex> lock(RegionsLock());
    if (gSpareRegion && gSpareRegion->mapped >= room) {
      region.reset(gSpareRegion);
      region->used = 0;
      region->open = true;
    } else if (gSpareRegion) {
      UnmapRegion(gSpareRegion);
    }
    gSpareRegion = nullptr;
  }
  if (!region) {
    region = std::make_unique<ListRegion>();
    region->mapped = room;
    region->base = static_cast<uint8_t*>(MapHugeRoom(room));
#ifdef VELLUM_POOL_POISON
    // The lists in it may hold the only pointers to memory of the C library.
    __lsan_register_root_region(region->base, region->mapped);
#endif
  }
  {
    std::lock_guard<std::mutex> lock(RegionsLock());
    Regions().push_back(region.get());
  }
  tOpenRegion = region.release();
  region_ = tOpenRegion;
}

LoadListScope::~LoadListScope() {
  if (auto* r = static_cast<ListRegion*>(region_)) {
    std::lock_guard<std::mutex> lock(RegionsLock());
    r->open = false;
    TrimRegion(r);
  }
  tOpenRegion = static_cast<ListRegion*>(outer_);
}

void* AllocateLoadList(size_t bytes) {
  if (ListRegion* r = tOpenRegion) {
    std::lock_guard<std::mutex> lock(RegionsLock());
    const size_t at = (r->used + 63) / 64 * 64;  // each list on a line of its own
    if (at <= r->mapped && r->mapped - at >= bytes) {
      r->used = at + bytes;
      r->lists.emplace_back(at, at + bytes);
      return r->base + at;
    }
  }
  if (bytes < kHugeListFrom) return ::operator new(bytes);
  return MapHugeRoom((bytes + kSlabBytes - 1) / kSlabBytes * kSlabBytes);
}

void FreeLoadList(void* p, size_t bytes) noexcept {
  {
    std::lock_guard<std::mutex> lock(RegionsLock());
    const auto at = static_cast<uint8_t*>(p);
    for (ListRegion* r : Regions()) {
      if (at < r->base || at >= r->base + r->mapped) continue;
      const size_t start = size_t(at - r->base);
      const auto l = std::find_if(r->lists.begin(), r->lists.end(), [&](const auto& x) { return x.first == start; });
      if (l != r->lists.end()) r->lists.erase(l);
      TrimRegion(r);
      return;
    }
  }
  if (bytes < kHugeListFrom) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, (bytes + kSlabBytes - 1) / kSlabBytes * kSlabBytes);
}

size_t ObjectPool::SlabCount() {
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  return pool.slabs;
}

size_t ObjectPool::ChunkCount() {
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  return pool.chunks;
}

}  // namespace vellum
