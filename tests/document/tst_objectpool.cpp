// The object pool: slots that do not overlap, reuse of freed slots, chunks given back, and the objects
// of a document taken from it.
#include <QtTest>

#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "document/KdxTestSupport.h"
#include "document/storage/DocumentHeader.h"
#include "document/storage/ObjectPool.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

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

  // Slots taken a run at a time are slots like the others: aligned, apart across several chunks, and
  // given back one by one or a run at a time (null entries skipped), after which their chunks go.
  void runsOfSlots() {
    for (size_t size : {size_t(1), size_t(112), size_t(296), ObjectPool::kLargest}) {
      const size_t before = ObjectPool::ChunkCount();
      std::vector<void*> slots(5000);
      ObjectPool::AllocateRun(size, slots.data(), slots.size());
      QVERIFY(ObjectPool::ChunkCount() >= before + 1);
      for (size_t i = 0; i < slots.size(); ++i) {
        QCOMPARE(reinterpret_cast<uintptr_t>(slots[i]) % alignof(std::max_align_t), uintptr_t(0));
        std::memset(slots[i], int(i & 0xFF), size);
      }
      for (size_t i = 0; i < slots.size(); ++i) {
        const auto* p = static_cast<const uint8_t*>(slots[i]);
        QVERIFY2(p[0] == uint8_t(i & 0xFF) && p[size - 1] == uint8_t(i & 0xFF), qPrintable(QString::number(size)));
      }
      for (size_t i = 1; i < slots.size(); i += 2) ObjectPool::Release(std::exchange(slots[i], nullptr), size);
      ObjectPool::ReleaseRun(slots.data(), slots.size());
      QVERIFY2(ObjectPool::ChunkCount() <= before + 1, qPrintable(QString::number(size)));
    }
  }

  // A run takes its fresh slots from chunks of their own when the chunk of its size with room was begun
  // by single slots: every slot of singles before, the run, and singles after is apart and keeps its
  // bytes, and once all are given back the chunks go but one.
  void runsAfterSingleSlots() {
    for (size_t size : {size_t(24), size_t(112), size_t(600)}) {
      const size_t before = ObjectPool::ChunkCount();
      std::vector<void*> slots;
      for (int i = 0; i < 100; ++i) slots.push_back(ObjectPool::Allocate(size));
      std::vector<void*> run(3000);
      ObjectPool::AllocateRun(size, run.data(), run.size());
      slots.insert(slots.end(), run.begin(), run.end());
      for (int i = 0; i < 100; ++i) slots.push_back(ObjectPool::Allocate(size));
      for (size_t i = 0; i < slots.size(); ++i) std::memset(slots[i], int(i & 0xFF), size);
      for (size_t i = 0; i < slots.size(); ++i) {
        const auto* p = static_cast<const uint8_t*>(slots[i]);
        QVERIFY2(p[0] == uint8_t(i & 0xFF) && p[size - 1] == uint8_t(i & 0xFF), qPrintable(QString::number(size)));
      }
      for (size_t i = 0; i < slots.size(); i += 2) ObjectPool::Release(std::exchange(slots[i], nullptr), size);
      ObjectPool::ReleaseRun(slots.data(), slots.size());
      QVERIFY2(ObjectPool::ChunkCount() <= before + 1, qPrintable(QString::number(size)));
    }
  }

  // A loaded document takes its objects and its contents' streams from the pool and gives every slot
  // back when it goes, and the blocks its records were read into; so does a load refused halfway through the pages (the contents of the first two
  // pages claim more than the file holds), the memory of the pages not made yet included.
  void loadedDocumentsGiveTheirSlotsBack() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("pool.kdx").toStdString();
    constexpr int kPages = 1500;
    {
      TKDXset doc;
      for (int i = 0; i < kPages; ++i) {
        TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
        page->SetName("page " + std::to_string(i));
        page->SetFirstStreamText("<Z S0 >text of page " + std::to_string(i) + '\0');
      }
      for (int i = 0; i < 3000; ++i) kdxtest::AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
      QVERIFY(doc.SaveToFile(path));
    }
    // After a first round the pool holds what it keeps between rounds; each further round leaves it so.
    auto rounds = [](int count, const std::function<void()>& round) {
      round();
      const size_t settled = ObjectPool::ChunkCount();
      for (int i = 0; i < count; ++i) round();
      return ObjectPool::ChunkCount() <= settled;
    };
    // A load ends by giving back the empty chunks kept from before it: the count starts without them.
    ObjectPool::GiveBackFreeSlabs(0);
    const size_t before = ObjectPool::ChunkCount();
    // The blocks the records were read into go with the document too (a few whole ones are kept
    // for the next load, the same few each time: counted once a first load has let them go).
    { TKDXset first; QVERIFY(first.LoadFromFile(path)); }
    const int64_t mapped = TRecordBlock::MappedBytes();
    QVERIFY(rounds(10, [&] {
      TKDXset loaded;
      QVERIFY(loaded.LoadFromFile(path));
      QVERIFY(std::as_const(*loaded.GetObject(keyword, 2999)).Record().Viewing());
      QCOMPARE(loaded.GetObject(keyword, 2999)->GetName(), std::string("keyword 2999"));
      QCOMPARE(kdxtest::FirstContent(loaded.GetObject(testoHtml, kPages - 1)),
               "<Z S0 >text of page " + std::to_string(kPages - 1) + '\0');
      // 4,500 objects of at least 128 bytes each fill more than the room one chunk of each size had left.
      QVERIFY(ObjectPool::ChunkCount() >= before + 3);
    }));
    QCOMPARE(TRecordBlock::MappedBytes(), mapped);

    // Pages are the first kind: their records start right after the kind table, position first and
    // length at 185, each relative to the end of the records.
    std::vector<uint8_t> bytes = kdxtest::FileBytes(path);
    const size_t records = DocumentHeader::kBytes + 26 * 12 + 4;
    int32_t recordsBytes = 0;
    std::memcpy(&recordsBytes, bytes.data() + records - 4, 4);
    const int32_t pageBytes = RecordSizeOfKind(testoHtml);
    const int32_t whole = static_cast<int32_t>(bytes.size() - records - size_t(recordsBytes));
    for (int page = 0; page < 2; ++page) {
      uint8_t* record = bytes.data() + records + size_t(page * pageBytes);
      std::memset(record, 0, 4);
      std::memcpy(record + 185, &whole, 4);
    }
    kdxtest::WriteBytes(path, bytes);
    QVERIFY(rounds(30, [&] {
      TKDXset refused;
      QVERIFY(!refused.LoadFromFile(path));
      QCOMPARE(refused.ObjectCount(testoHtml), 0);
    }));
    QCOMPARE(prompts.Texts(), std::vector<std::string>(31, "Error reading file: " + path));
  }

  // A large e-book opened again after the first opening has let go takes the memory its texts were read
  // into the first time: a load's blocks are kept for the next one even when there are more of them than
  // a program that never opened a large e-book keeps.
  void largeLoadsFindTheirMemoryAgain() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("large.kdx").toStdString();
    constexpr int kPages = 40;  // each text (1 MiB) fills a block of its own
    std::string text = "<Z S0 >" + std::string((size_t(1) << 20) - 8, 'w') + '\0';
    {
      TKDXset doc;
      for (int i = 0; i < kPages; ++i) {
        text[7] = char('A' + i % 26);
        kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(text);
      }
      QVERIFY(doc.SaveToFile(path));
    }
    {
      TKDXset first;
      QVERIFY(first.LoadFromFile(path));
    }
    const int64_t mapped = TRecordBlock::MappedBytes();
    QVERIFY(mapped >= int64_t(kPages) * int64_t(TRecordBlock::kBytes));
    {
      TKDXset again;
      QVERIFY(again.LoadFromFile(path));
      // Only the few records take fresh memory.
      QVERIFY(TRecordBlock::MappedBytes() < mapped + int64_t(TRecordBlock::kBytes));
      for (int i : {0, kPages / 2, kPages - 1}) {
        const std::string content = kdxtest::FirstContent(again.GetObject(testoHtml, i));
        QCOMPARE(content.size(), text.size());
        QCOMPARE(content[7], char('A' + i % 26));
        QCOMPARE(content[text.size() - 2], 'w');
      }
    }
    QCOMPARE(TRecordBlock::MappedBytes(), mapped);
  }

  // A large e-book's lists of objects grow past the load's (pages and keywords added after it), and the
  // e-book saved and read again holds every object in its place.
  void largeListsGrowAfterTheLoad() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("lists.kdx").toStdString();
    constexpr int kKeywords = 20000, kPages = 9000;
    {
      TKDXset doc;
      for (int i = 0; i < kKeywords; ++i) kdxtest::AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
      for (int i = 0; i < kPages; ++i) {
        TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
        page->SetName("page " + std::to_string(i));
        page->SetFirstStreamText("<Z S0 >text " + std::to_string(i) + '\0');
      }
      QVERIFY(doc.SaveToFile(path));
    }
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(path));
      for (int i = kKeywords; i < 2 * kKeywords; ++i)
        kdxtest::AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
      for (int i = kPages; i < kPages + 10; ++i) kdxtest::AddObject(doc, testoHtml)->SetName("page " + std::to_string(i));
      QVERIFY(doc.SaveToFile(path));
    }
    TKDXset read;
    QVERIFY(read.LoadFromFile(path));
    QCOMPARE(read.ObjectCount(keyword), 2 * kKeywords);
    QCOMPARE(read.ObjectCount(testoHtml), kPages + 10);
    for (int i : {0, kKeywords - 1, kKeywords, 2 * kKeywords - 1})
      QCOMPARE(read.GetObject(keyword, i)->GetName(), "keyword " + std::to_string(i));
    for (int i : {0, kPages - 1, kPages + 9}) QCOMPARE(read.GetObject(testoHtml, i)->GetName(), "page " + std::to_string(i));
    QCOMPARE(kdxtest::FirstContent(read.GetObject(testoHtml, kPages - 1)),
             "<Z S0 >text " + std::to_string(kPages - 1) + '\0');
  }

  // An e-book loaded again after the first one went finds the pool's memory of the first (no slab is
  // mapped afresh), and closing it for good gives the free slabs back to the system but a few.
  void freeSlabsServeTheNextLoadAndGoBackOnClose() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("slabs.kdx").toStdString();
    constexpr int kKeywords = 120000;  // objects and records for many slabs
    {
      TKDXset doc;
      for (int i = 0; i < kKeywords; ++i) kdxtest::AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
      QVERIFY(doc.SaveToFile(path));
    }
    ObjectPool::GiveBackFreeSlabs(0);
    const size_t before = ObjectPool::SlabCount();
    size_t loaded = 0;
    {
      TKDXset first;
      QVERIFY(first.LoadFromFile(path));
      loaded = ObjectPool::SlabCount();
      QVERIFY2(loaded >= before + 3, qPrintable(QString("%1 -> %2").arg(before).arg(loaded)));
    }
    QCOMPARE(ObjectPool::SlabCount(), loaded);  // kept for the next load
    {
      TKDXset again;
      QVERIFY(again.LoadFromFile(path));
      QCOMPARE(ObjectPool::SlabCount(), loaded);
      QCOMPARE(again.GetObject(keyword, kKeywords - 1)->GetName(), "keyword " + std::to_string(kKeywords - 1));
    }
    GiveBackClosedEbookMemory();
    QVERIFY2(ObjectPool::SlabCount() <= before + 2, qPrintable(QString::number(ObjectPool::SlabCount())));
    // Slots taken after that come from slabs again, and hold what is written into them.
    std::vector<void*> slots(3000);
    ObjectPool::AllocateRun(600, slots.data(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) std::memset(slots[i], int(i & 0xFF), 600);
    for (size_t i = 0; i < slots.size(); ++i) QCOMPARE(static_cast<uint8_t*>(slots[i])[599], uint8_t(i & 0xFF));
    ObjectPool::ReleaseRun(slots.data(), slots.size());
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
