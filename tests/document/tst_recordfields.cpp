// Record fields by name: each accessor writes exactly the stored layout, leaves every other byte alone and
// reads the stored bytes back; a record holding few bytes reads as all of them; the window description of a
// special link, byte for byte.
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>
#include <vector>

#include "common/WindowDescription.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kOther = 0x5A;  // the bytes no field of a case owns

// Bytes at an offset of the record, as the document file stores them.
struct Stored {
  int at;
  Bytes bytes;
};

struct Case {
  const char* name;
  std::vector<Stored> layout;
  std::function<void(TKDXrecord&)> write;
  std::function<bool(const TKDXrecord&)> readsBack;
};

template <class Fields>
Case FieldsCase(const char* name, Fields value, std::vector<Stored> layout) {
  return {name, std::move(layout), [value](TKDXrecord& r) { value.WriteTo(r); },
          [value](const TKDXrecord& r) { return Fields::ReadFrom(r) == value; }};
}

Bytes Repeat(int count, const Bytes& item) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), item.begin(), item.end());
  return out;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    const Bytes none = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<Case> c;
    c.push_back(FieldsCase("colours of a reset page", PageColours{-1, 0, 0xFF0000, 255, 0xC0C0C0, 0xFF},
                           {{85, none}, {89, {0, 0, 0, 0}}, {93, {0, 0, 0xFF, 0}}, {97, {0xFF, 0, 0, 0}},
                            {101, {0xC0, 0xC0, 0xC0, 0}}, {288, {0xFF}}}));
    c.push_back(FieldsCase("system colours, picture 3, fixed background",
                           PageColours{3, int32_t(0x80000008), 0x123456, 0xABCDEF, int32_t(0x8000000F), 1},
                           {{85, {3, 0, 0, 0}}, {89, {8, 0, 0, 0x80}}, {93, {0x56, 0x34, 0x12, 0}},
                            {97, {0xEF, 0xCD, 0xAB, 0}}, {101, {0x0F, 0, 0, 0x80}}, {288, {1}}}));

    PageKeywords empty;
    empty.slot.fill(PageKeywords::Empty);
    c.push_back(FieldsCase("keywords: every slot empty", empty, {{105, Repeat(20, none)}}));
    PageKeywords full;
    Bytes fullBytes;
    for (int i = 0; i < 20; ++i) {
      full.slot[size_t(i)] = 0x01020300 + i;
      fullBytes.insert(fullBytes.end(), {uint8_t(i), 3, 2, 1});
    }
    c.push_back(FieldsCase("keywords: every slot full", full, {{105, fullBytes}}));
    PageKeywords ends = empty;
    ends.slot.front() = 0;
    ends.slot.back() = 0xFFFFFF;
    Bytes endsBytes = {0, 0, 0, 0};
    const Bytes middle = Repeat(18, none);
    endsBytes.insert(endsBytes.end(), middle.begin(), middle.end());
    endsBytes.insert(endsBytes.end(), {0xFF, 0xFF, 0xFF, 0});
    c.push_back(FieldsCase("keywords: first and last slot", ends, {{105, endsBytes}}));

    c.push_back(FieldsCase("timed change: none", TimedChange{0, -1}, {{221, {0, 0}}, {227, none}}));
    c.push_back(FieldsCase("timed change: 3 s to page 4", TimedChange{3, 4}, {{221, {3, 0}}, {227, {4, 0, 0, 0}}}));
    c.push_back(FieldsCase("timed change: longest delay, a link as target", TimedChange{32767, 0x01000002},
                           {{221, {0xFF, 0x7F}}, {227, {2, 0, 0, 1}}}));

    c.push_back(FieldsCase("header and footer: the document's", HeaderFooter{-1, -1}, {{231, none}, {235, none}}));
    c.push_back(FieldsCase("header and footer: none", HeaderFooter{-2, -2},
                           {{231, {0xFE, 0xFF, 0xFF, 0xFF}}, {235, {0xFE, 0xFF, 0xFF, 0xFF}}}));
    c.push_back(FieldsCase("header and footer: pages 12 and 300", HeaderFooter{12, 300},
                           {{231, {12, 0, 0, 0}}, {235, {0x2C, 1, 0, 0}}}));

    c.push_back(FieldsCase("special link: reset", SpecialLinkRecord{0, -1, -1, 0xFF, 0xFF, "Ov"},
                           {{4, {0}}, {9, none}, {13, none}, {17, {0xFF}}, {18, {0xFF}}, {19, {2, 'O', 'v'}}}));
    c.push_back(FieldsCase("special link: popup at an anchor of a local page",
                           SpecialLinkRecord{1, 7, 0x6F000003, 1, 4, "Help_1"},
                           {{4, {1}}, {9, {7, 0, 0, 0}}, {13, {3, 0, 0, 0x6F}}, {17, {1}}, {18, {4}},
                            {19, {6, 'H', 'e', 'l', 'p', '_', '1'}}}));
    Bytes longest = {19};
    for (char ch = 'a'; ch <= 's'; ++ch) longest.push_back(uint8_t(ch));
    c.push_back(FieldsCase("special link: closing the main window, a name of 19 characters",
                           SpecialLinkRecord{2, -2, -1, 0, 0, "abcdefghijklmnopqrs"},
                           {{4, {2}}, {9, {0xFE, 0xFF, 0xFF, 0xFF}}, {13, none}, {17, {0}}, {18, {0}}, {19, longest}}));
    c.push_back(FieldsCase("special link: no name", SpecialLinkRecord{3, -1, -1, 0, 0, ""},
                           {{4, {3}}, {9, none}, {13, none}, {17, {0}}, {18, {0}}, {19, {0}}}));
    return c;
  }();
  return cases;
}

TKDXrecord RecordOf(const std::vector<Stored>& layout) {
  TKDXrecord r;
  r.Fill(kOther);
  for (const Stored& s : layout) std::memcpy(r.Data() + s.at, s.bytes.data(), s.bytes.size());
  return r;
}

// The offset of the first byte in which the records differ, -1 when none does.
int FirstDifference(const TKDXrecord& a, const TKDXrecord& b) {
  for (int i = 0; i < TKDXrecord::Size(); ++i)
    if (a.U8(i) != b.U8(i)) return i;
  return -1;
}

}  // namespace

class TstRecordFields : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void fieldsMatchTheStoredLayout_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << int(i);
  }
  void fieldsMatchTheStoredLayout() {
    QFETCH(int, row);
    const Case& c = Cases()[size_t(row)];
    const TKDXrecord stored = RecordOf(c.layout);
    TKDXrecord written;
    written.Fill(kOther);
    c.write(written);
    QCOMPARE(FirstDifference(written, stored), -1);
    QVERIFY(c.readsBack(stored));
  }

  // However few bytes a record holds, it reads and compares as all 668 of them: each step gives the same
  // bytes as on a record whose whole block was taken first, and a block handed out by Data() stays put.
  void recordReadsAsAllItsBytes() {
    std::vector<uint8_t> stored(90);  // a short record as a file stores it
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 7);
    const std::vector<std::function<void(TKDXrecord&)>> steps = {
        [&](TKDXrecord& r) { r.Assign(stored.data(), 90, 0xFF); },
        [](TKDXrecord& r) { r.SetI32(88, 0x11223344); },  // across the end of the held bytes
        [](TKDXrecord& r) { r.SetStr(120, 79, "a name"); },
        [](TKDXrecord& r) { r.Fill(0); },
        [](TKDXrecord& r) { r.SetI16(666, 0x0102); },
        [&](TKDXrecord& r) {
          TKDXrecord shorter;
          shorter.Assign(stored.data(), 40, 0);
          r = shorter;
        },
        [](TKDXrecord& r) {
          TKDXrecord fresh;
          fresh.SetStr(5, 71, "moved");
          r = std::move(fresh);
        },
    };
    TKDXrecord whole, compact;
    const uint8_t* block = whole.Data();
    for (const auto& step : steps) {
      step(whole);
      step(compact);
      QCOMPARE(FirstDifference(whole, compact), -1);
      QVERIFY(whole == compact && compact == whole);
      QCOMPARE(compact.Str(85, 20), whole.Str(85, 20));
      QCOMPARE(compact.I32(88), whole.I32(88));
      QCOMPARE(static_cast<const void*>(whole.Data()), static_cast<const void*>(block));
    }
    QCOMPARE(std::memcmp(block, compact.Data(), size_t(kRecordBytes)), 0);
    TKDXrecord changed = compact;
    changed.SetU8(600, 1);
    QVERIFY(!(changed == compact) && !(compact == changed));
  }

  // A record read from a file views its bytes in the block they were read into: whatever changes it, it
  // takes a block of its own first and reads as a record that copied its bytes would; the block and the
  // other records viewing it keep what was read, and the block goes with its last viewer.
  void viewedRecordCopiesBeforeItsFirstChange_data() {
    QTest::addColumn<int>("step");
    const char* names[] = {"a byte",       "a string",      "across the viewed bytes' end", "fill",
                           "copy assigned", "move assigned", "assigned bytes",               "whole block asked for",
                           "copy of it changed", "moved away, then changed"};
    for (int i = 0; i < int(std::size(names)); ++i) QTest::newRow(names[i]) << i;
  }
  void viewedRecordCopiesBeforeItsFirstChange() {
    QFETCH(int, step);
    std::vector<uint8_t> stored(90);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 7);
    uint8_t* block = TRecordBlock::Make(2 * stored.size());
    std::copy(stored.begin(), stored.end(), block);
    std::copy(stored.begin(), stored.end(), block + stored.size());
    const std::vector<uint8_t> read(block, block + 2 * stored.size());
    // Each step on a record; the result is compared with the same step on a record that copied the bytes.
    const std::vector<std::function<TKDXrecord(TKDXrecord&)>> steps = {
        [](TKDXrecord& r) { r.SetU8(4, 3); return std::move(r); },
        [](TKDXrecord& r) { r.SetStr(5, 71, "renamed"); return std::move(r); },
        [](TKDXrecord& r) { r.SetI32(88, 0x11223344); return std::move(r); },
        [](TKDXrecord& r) { r.Fill(0); return std::move(r); },
        [](TKDXrecord& r) {
          TKDXrecord other;
          other.SetStr(5, 71, "other");
          r = other;
          return std::move(r);
        },
        [](TKDXrecord& r) {
          TKDXrecord other;
          other.SetStr(5, 71, "other");
          r = std::move(other);
          return std::move(r);
        },
        [](TKDXrecord& r) {
          const uint8_t bytes[3] = {1, 2, 3};
          r.Assign(bytes, 3, 0);
          return std::move(r);
        },
        [](TKDXrecord& r) {
          r.Data()[10] = 0x55;
          return std::move(r);
        },
        [](TKDXrecord& r) {
          TKDXrecord copy = r;
          copy.SetU8(20, 9);
          return copy;
        },
        [](TKDXrecord& r) {
          TKDXrecord moved = std::move(r);
          moved.SetU8(20, 9);
          return moved;
        },
    };
    {
      TKDXrecord viewing, neighbour, copied;
      TRecordBlock::Hold(block, 2);  // the two records that view it
      viewing.View(block, int(stored.size()));
      neighbour.View(block + stored.size(), int(stored.size()));
      copied.Assign(stored.data(), int(stored.size()), 0xFF);
      QVERIFY(viewing.Viewing() && viewing == copied);
      QCOMPARE(TRecordBlock::Viewers(block), 3L);
      const TKDXrecord fromView = steps[size_t(step)](viewing);
      const TKDXrecord fromCopy = steps[size_t(step)](copied);
      QCOMPARE(FirstDifference(fromView, fromCopy), -1);
      QVERIFY(!fromView.Viewing());
      QVERIFY(std::equal(read.begin(), read.end(), block));
      TKDXrecord expected;
      expected.Assign(stored.data(), int(stored.size()), 0xFF);
      QCOMPARE(FirstDifference(neighbour, expected), -1);
      QVERIFY(neighbour.Viewing());
    }
    QCOMPARE(TRecordBlock::Viewers(block), 1L);  // only its maker, which lets it go
    TRecordBlock::Drop(block);
  }

  // A longer window name is cut to 19 characters and never reaches the stream fields after it.
  void specialLinkNameIsCut() {
    TKDXrecord r;
    r.Fill(kOther);
    SpecialLinkRecord link;
    link.windowName = std::string(25, 'w');
    link.WriteTo(r);
    QCOMPARE(int(r.U8(19)), 19);
    QCOMPARE(SpecialLinkRecord::ReadFrom(r).windowName, std::string(19, 'w'));
    for (int at = 39; at < 47; ++at) QCOMPARE(int(r.U8(at)), int(kOther));
  }

  // A record whose name length byte is out of range (a reset fill of 0xFF) reads 19 characters; writing
  // it back with another target changes the target only.
  void specialLinkKeepsAStoredNameWhenOnlyTheTargetChanges() {
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> o(kdxtest::NewObject(doc, speclink));
    TKDXrecord& r = o->Record();
    r.SetU8(19, 0xFF);
    const TKDXrecord before = r;
    SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(r);
    QCOMPARE(link.windowName.size(), size_t(19));
    link.target = 0x12;
    link.WriteTo(r);
    QCOMPARE(r.I32(13), 0x12);
    r.SetI32(13, before.I32(13));
    QCOMPARE(FirstDifference(r, before), -1);
  }

  // The description in a popup's first stream: every field read from its bytes and written back to the
  // same 22 bytes; reserved bytes come back 0 and any non-zero flag as 1.
  void windowDescriptionOfAllBytes_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("written");
    const QByteArray fields("\x02\x01\xFF\xFF\x80\x02\xE0\x01\xFF\x7F\x00\x80", 12);
    const QByteArray flags("\x00\x01\x00\x01\x01\x01\x01\x01\x01\x01", 10);
    QTest::newRow("every field given") << fields + flags << fields + flags;
    QTest::newRow("reserved bytes and flags out of range")
        << fields + QByteArray("\x07\x02\x09\xFF\x01\x01\x01\x01\x01\x80", 10) << fields + flags;
  }
  void windowDescriptionOfAllBytes() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, written);
    QCOMPARE(int(stored.size()), WindowDescription::RecordSize);
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> popup(kdxtest::NewObject(doc, speclink));
    SpecialLinkRecord fields = SpecialLinkRecord::ReadFrom(popup->Record());
    fields.subType = SpecialLinkRecord::Jump;
    fields.targetWindow = SpecialLinkRecord::Popup;
    fields.WriteTo(popup->Record());
    popup->SetFirstStreamText(stored.toStdString());
    QVERIFY(SpecialLinkRecord::ReadFrom(popup->Record()).DescribesWindow());

    WindowDescription d;
    QVERIFY(d.ReadFrom(*popup->FirstMemoryStream()));
    QCOMPARE(d.left, int16_t(0x0102));
    QCOMPARE(d.top, int16_t(-1));
    QCOMPARE(d.width, int16_t(640));
    QCOMPARE(d.height, int16_t(480));
    QCOMPARE(d.screenX, int16_t(32767));
    QCOMPARE(d.screenY, int16_t(-32768));
    QVERIFY(d.dependent && d.fullScreen && d.locationBar && d.menuBar && d.resizable && d.scrollBars &&
            d.statusBar && d.toolBar);
    TMemoryStream out;
    d.WriteTo(out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.Bytes().data()), int(out.Bytes().size())), written);
  }
};

QTEST_GUILESS_MAIN(TstRecordFields)
#include "tst_recordfields.moc"
