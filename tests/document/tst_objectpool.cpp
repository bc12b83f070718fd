// The object pool: slots that do not overlap, reuse of freed slots, chunks given back, and the objects
// of a document taken from it.
#include <QtTest>

#include <cstring>
#include <thread>
#include <vector>

#include "document/storage/ObjectPool.h"
#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"

using namespace vellum;

class TstObjectPool : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Slots of every size class are aligned and apart: each keeps the bytes written into it while others
  // of its size are taken and given back around it, and a freed slot is handed out again.
  void slotsKeepTheirBytes() {
    for (size_t size : {size_t(1), size_t(16), size_t(17), size_t(800), ObjectPool::kLargest, ObjectPool::kLargest + 1}) {
      std::vector<uint8_t*> slots;
      for (int i = 0; i < 600; ++i) {
        auto* p = static_cast<uint8_t*>(ObjectPool::Allocate(size));
        QCOMPARE(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), uintptr_t(0));
        std::memset(p, i & 0xFF, size);
        slots.push_back(p);
      }
      for (size_t i = 0; i < slots.size(); i += 2) ObjectPool::Release(slots[i], size);
      for (size_t i = 0; i < slots.size(); i += 2) slots[i] = static_cast<uint8_t*>(ObjectPool::Allocate(size));
      for (size_t i = 0; i < slots.size(); i += 2) std::memset(slots[i], int(i & 0xFF), size);
      for (size_t i = 0; i < slots.size(); ++i) {
        const auto expected = uint8_t(i & 0xFF);
        QVERIFY2(slots[i][0] == expected && slots[i][size - 1] == expected, qPrintable(QString::number(size)));
      }
      if (size <= ObjectPool::kLargest) {  // the slot given back last is the next one handed out
        ObjectPool::Release(slots[3], size);
        QCOMPARE(static_cast<uint8_t*>(ObjectPool::Allocate(size)), slots[3]);
      }
      for (uint8_t* p : slots) ObjectPool::Release(p, size);
    }
  }

  // Chunks whose slots are all free go back, except one per size with room.
  void emptyChunksGoBack() {
    const size_t before = ObjectPool::ChunkCount();
    std::vector<void*> slots;
    for (int i = 0; i < 2000; ++i) slots.push_back(ObjectPool::Allocate(1000));
    QVERIFY(ObjectPool::ChunkCount() >= before + 10);
    for (void* p : slots) ObjectPool::Release(p, 1000);
    QVERIFY(ObjectPool::ChunkCount() <= before + 1);
  }

  // Document objects of both classes live in the pool and give their memory back when deleted.
  void documentObjectsComeFromThePool() {
    const size_t before = ObjectPool::ChunkCount();
    std::vector<std::unique_ptr<TKDXoggetto>> objects;
    // Enough of them to fill ten chunks and more, small as objects are.
    constexpr int kObjects = 12000;
    for (int i = 0; i < kObjects; ++i) {
      if (i % 2) objects.push_back(std::make_unique<TKDXtesto>());
      else objects.push_back(std::make_unique<TKDXoggetto>());
      objects.back()->SetIndex(i);
    }
    QVERIFY(ObjectPool::ChunkCount() >= before + 10);
    for (int i = 0; i < kObjects; ++i) QCOMPARE(objects[size_t(i)]->Index(), i);
    objects.clear();
    QVERIFY(ObjectPool::ChunkCount() <= before + 2);
  }

  // Threads taking and giving back slots at once never get the same slot.
  void threadsShareThePool() {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t, &failures] {
        std::vector<uint8_t*> mine;
        for (int round = 0; round < 20; ++round) {
          for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<uint8_t*>(ObjectPool::Allocate(96));
            std::memset(p, t, 96);
            mine.push_back(p);
          }
          for (uint8_t* p : mine)
            if (p[0] != t || p[95] != t) ++failures;
          for (uint8_t* p : mine) ObjectPool::Release(p, 96);
          mine.clear();
        }
      });
    }
    for (auto& th : threads) th.join();
    QCOMPARE(failures.load(), 0);
  }
};

QTEST_GUILESS_MAIN(TstObjectPool)
#include "tst_objectpool.moc"
