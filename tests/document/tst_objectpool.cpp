// The object pool: slots that do not overlap, reuse of freed slots, chunks given back, and the objects
// of a document taken from it.
#include <QtTest>

#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "document/KdxTestSupport.h"
#include "document/storage/DocumentHeader.h"
#include "document/storage/ObjectPool.h"
#include "document/storage/TKDXrecord.h"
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

  // A load's lists share one mapping while its scope lives, one after the other; a list that does not fit
  // has memory of its own. Once the scope ends, the whole huge pages past the last list still in it go
  // back, and the mapping goes with its last list, whichever goes last; a list that grows past its room
  // moves out with its values.
  void loadListsShareOneMapping() {
    using List = std::vector<uint64_t, LoadListAllocator<uint64_t>>;
    constexpr size_t kHuge = size_t(2) << 20;
    const auto isMapped = [](const void* p) {
      const auto page = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095);
      return ::msync(reinterpret_cast<void*>(page), 4096, MS_ASYNC) == 0;
    };
    for (const bool smallFirst : {true, false}) {
      std::vector<List> lists(3);
      List large, outside;
      const uint8_t* base = nullptr;
      {
        LoadListScope scope(3 * kHuge);
        lists[0].reserve(1000);
        lists[1].reserve(10);
        lists[2].reserve(20000);
        large.reserve(kHuge / 8);          // fits after them
        outside.reserve(4 * kHuge / 8);    // does not fit in what is left
        base = reinterpret_cast<const uint8_t*>(lists[0].data());
        const uint8_t* end = base;
        for (const List* l : {&lists[0], &lists[1], &lists[2], &large}) {
          const auto* at = reinterpret_cast<const uint8_t*>(l->data());
          QVERIFY(at >= end && at + l->capacity() * 8 <= base + 3 * kHuge);
          end = at + l->capacity() * 8;
        }
        const auto* out = reinterpret_cast<const uint8_t*>(outside.data());
        QVERIFY(out + outside.capacity() * 8 <= base || out >= base + 3 * kHuge);
        for (size_t k = 0; k < lists.size(); ++k)
          for (size_t i = 0; i < lists[k].capacity(); ++i) lists[k].push_back(k * 100000 + i);
        large.assign(kHuge / 8, 7);
        outside.assign(4 * kHuge / 8, 9);
        List().swap(large);
        QVERIFY(isMapped(base + 2 * kHuge));  // nothing goes while the load goes on
      }
      QVERIFY(isMapped(base));
      QVERIFY(!isMapped(base + kHuge));  // past the last list still in it
      QVERIFY(!isMapped(base + 2 * kHuge));
      for (size_t i = 0, n = 3 * lists[1].capacity(); i < n; ++i) lists[1].push_back(i);  // moves out
      QVERIFY(reinterpret_cast<const uint8_t*>(lists[1].data()) >= base + kHuge ||
              reinterpret_cast<const uint8_t*>(lists[1].data()) < base);
      QCOMPARE(lists[1][9], uint64_t(100009));
      for (size_t k = 0; k < lists.size(); ++k)
        for (size_t i = 0; i < 10; ++i) QCOMPARE(lists[k][i], k * 100000 + i);
      QCOMPARE(outside.back(), uint64_t(9));
      if (smallFirst) {
        List().swap(lists[0]);
        QVERIFY(isMapped(base));
        List().swap(lists[2]);
      } else {
        List().swap(lists[2]);
        QVERIFY(isMapped(base));
        List().swap(lists[0]);
      }
      // Kept whole for the next load, which finds it; closing an e-book gives it back.
      QVERIFY(isMapped(base));
      {
        LoadListScope scope(kHuge / 2);
        List next;
        next.reserve(1000);
        QCOMPARE(reinterpret_cast<const uint8_t*>(next.data()), base);
      }
      GiveBackClosedEbookMemory();
      QVERIFY(!isMapped(base));
    }
  }

  // The contents of a large e-book fill the room its last block of records leaves and the room each
  // other's blocks leave: every page reads back with its own text, a text changed after the load changes
  // that page alone, and the e-book saved and read again holds them all.
  void contentsShareBlocksWithRecords() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("shared.kdx").toStdString();
    constexpr int kPages = 4000;
    const auto textOf = [](int i) {
      // Mostly short texts, every 97th as long as a good part of a block.
      const size_t length = i % 97 == 0 ? size_t(300000) + size_t(i) * 37 : size_t(20 + i % 300);
      std::string body(length, char('a' + i % 26));
      return "<Z S0 >" + std::to_string(i) + body + '\0';
    };
    {
      TKDXset doc;
      for (int i = 0; i < kPages; ++i) {
        TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
        page->SetName("page " + std::to_string(i));
        page->SetFirstStreamText(textOf(i));
      }
      QVERIFY(doc.SaveToFile(path));
    }
    const auto changed = [&](int i) { return i == 1 || i == 97 || i == kPages - 1; };
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(path));
      for (int i = 0; i < kPages; ++i) QCOMPARE(kdxtest::FirstContent(doc.GetObject(testoHtml, i)), textOf(i));
      for (int i = 0; i < kPages; ++i)
        if (changed(i)) doc.GetObject(testoHtml, i)->SetFirstStreamText("<Z S0 >changed " + std::to_string(i) + '\0');
      for (int i = 0; i < kPages; ++i)
        if (!changed(i)) QCOMPARE(kdxtest::FirstContent(doc.GetObject(testoHtml, i)), textOf(i));
      QVERIFY(doc.SaveToFile(path));
    }
    TKDXset read;
    QVERIFY(read.LoadFromFile(path));
    for (int i = 0; i < kPages; ++i) {
      QCOMPARE(read.GetObject(testoHtml, i)->GetName(), "page " + std::to_string(i));
      QCOMPARE(kdxtest::FirstContent(read.GetObject(testoHtml, i)),
               changed(i) ? "<Z S0 >changed " + std::to_string(i) + '\0' : textOf(i));
    }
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
