// ObjectPool: chunks of slots, each slot led by the address of its chunk.
#include "document/storage/ObjectPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELLUM_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUM_POOL_POISON 1
#endif
#endif
#ifdef VELLUM_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace vellum {

namespace {

constexpr size_t kChunkBytes = size_t(120) << 10;  // below the 128 KB from which the C library maps memory apart
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kClasses = ObjectPool::kLargest / kAlign + 2;  // by slot size, head included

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

// The head of a chunk; its slots follow.
struct Chunk {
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
// Each slot starts with the address of its chunk; the object follows, aligned like the slot.
constexpr size_t kSlotHead = kAlign;
uint8_t* Chunk::Slots() { return reinterpret_cast<uint8_t*>(this) + kFirstSlot; }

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

struct Pool {
  SpinLock mutex;
  Chunk* withRoom[kClasses] = {};
  size_t chunks = 0;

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

}  // namespace

namespace {

// A slot of slot bytes (head included), the pool's lock held.
void* TakeSlot(Pool& pool, size_t slot) {
  Chunk* c = pool.withRoom[slot / kAlign];
  if (!c) {
    // Aligned to a cache line, so that an object of a whole number of lines spans no more of them.
    void* memory = std::aligned_alloc(kLine, kChunkBytes);
    if (!memory) throw std::bad_alloc();
    c = new (memory) Chunk;
    c->slot = slot;
    c->capacity = (kChunkBytes - kFirstSlot) / slot;
    ++pool.chunks;
    pool.Link(c);
  }
  uint8_t* object;
  if (c->freed) {
    object = static_cast<uint8_t*>(c->freed);
    Unpoison(object, slot - kSlotHead);
    std::memcpy(&c->freed, object, sizeof(void*));
  } else {
    uint8_t* head = c->Slots() + c->handedOut++ * slot;
    std::memcpy(head, &c, sizeof(c));
    object = head + kSlotHead;
  }
  ++c->live;
  if (!c->freed && c->handedOut == c->capacity) pool.Unlink(c);
  return object;
}

// Gives back the slot at p, the pool's lock held.
void GiveSlot(Pool& pool, void* p) noexcept {
  Chunk* c;
  std::memcpy(&c, static_cast<uint8_t*>(p) - kSlotHead, sizeof(c));
  std::memcpy(p, &c->freed, sizeof(void*));
  c->freed = p;
  Poison(p, c->slot - kSlotHead);
  --c->live;
  if (!c->listed) pool.Link(c);
  // An empty chunk goes unless it is the only one of its size with room (a document that makes and
  // frees one object over and over would otherwise take and return a chunk each time).
  if (c->live == 0 && (c->prev || c->next)) {
    pool.Unlink(c);
    --pool.chunks;
    Unpoison(c, kChunkBytes);
    c->~Chunk();
    std::free(c);
  }
}

}  // namespace

void* ObjectPool::Allocate(size_t size) {
  if (size > kLargest) return ::operator new(size);
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  return TakeSlot(pool, kSlotHead + SlotSize(size));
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
  const size_t slot = kSlotHead + SlotSize(size);
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  size_t i = 0;
  try {
    for (; i < n; ++i) out[i] = TakeSlot(pool, slot);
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

size_t ObjectPool::ChunkCount() {
  Pool& pool = ThePool();
  std::lock_guard<SpinLock> lock(pool.mutex);
  return pool.chunks;
}

}  // namespace vellum
