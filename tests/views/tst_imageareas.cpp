// The area table of placed pictures and the arithmetic of pictures and areas.
#include <QtTest>

#include "document/storage/TKDXrecord.h"
#include "views/objects/ImageAreas.h"

using namespace vellum;

namespace {
// The casts narrow silently, so callers must keep the four numbers within int16. The second field
// stays 0, which the comparisons with zones read back rely on.
TZonaRecord Zone(int32_t link, int l, int t, int w, int h) {
  return {link, 0, int16_t(l), int16_t(t), int16_t(w), int16_t(h)};
}
}  // namespace

class TstImageAreas : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The last listed area goes to entry 0; reading appends entries 29 down to 0; so a store, a reload and
  // a store give the same bytes, and every empty entry is -1 with 12 zero bytes.
  void tableOrderSurvivesStoreAndReload() {
    TKDXrecord record;
    // A fill that is neither 0 nor -1 tells bytes the writer cleared from bytes it never touched.
    record.Fill(0xAB);
    std::vector<AreaEntry> areas{{-1, Zone(7, 1, 2, 3, 4)}, {-1, Zone(8, 5, 6, 7, 8)}, {-1, Zone(9, 9, 9, 9, 9)}};
    WriteAreaTable(areas, record);
    // Writing also stores each area's entry number in its id: with three areas, index i gets entry
    // 2 - i.
    QCOMPARE(areas[0].id, 2);
    QCOMPARE(areas[2].id, 0);
    QCOMPARE(ReadZonaRecord(record.Data() + kAreaTableOffset).link, 9);
    QCOMPARE(ReadZonaRecord(record.Data() + kAreaTableOffset + 2 * kAreaEntryBytes), Zone(7, 1, 2, 3, 4));
    for (int e = 3; e < kMaxAreas; ++e) {
      const uint8_t* at = record.Data() + kAreaTableOffset + e * kAreaEntryBytes;
      QCOMPARE(ReadZonaRecord(at).link, -1);
      for (int k = 4; k < 16; ++k) QCOMPARE(at[k], uint8_t(0));
    }
    QCOMPARE(record.U8(kAreaTableOffset + kMaxAreas * kAreaEntryBytes), uint8_t(0xAB));  // nothing beyond

    std::vector<AreaEntry> read = ReadAreaTable(record);
    QCOMPARE(read.size(), size_t(3));
    QCOMPARE(read[0].zone.link, 7);
    QCOMPARE(read[2].zone.link, 9);
    QCOMPARE(read[2].id, 0);
    TKDXrecord again;
    // The fill must match the first record's, because the final comparison also covers the bytes
    // outside the table.
    again.Fill(0xAB);
    WriteAreaTable(read, again);
    QVERIFY(std::equal(record.Data(), record.Data() + kRecordBytes, again.Data()));
  }

  // An entry with link -1 is empty even between others; more than 30 areas are never written.
  void emptyEntriesAndTheLimit() {
    TKDXrecord record;
    record.Fill(0);
    // Entry 4 gets link -1 but keeps a non-zero rectangle (4, 0, 1, 1), so the link alone decides
    // that it is skipped.
    for (int e = 0; e < kMaxAreas; ++e) WriteZonaRecord(Zone(e == 4 ? -1 : e, e, 0, 1, 1), record.Data() + kAreaTableOffset + e * kAreaEntryBytes);
    QCOMPARE(ReadAreaTable(record).size(), size_t(29));
    // The 40 areas overwrite the table above, gap included, so the count rises from 29 to 30 and
    // stops there.
    std::vector<AreaEntry> many(40, AreaEntry{-1, Zone(1, 0, 0, 5, 5)});
    WriteAreaTable(many, record);
    QCOMPARE(ReadAreaTable(record).size(), size_t(30));
  }

  void scaling_data() {
    QTest::addColumn<QList<int>>("sizes");  // new w, new h, old w, old h
    QTest::addColumn<QList<int>>("zone");   // before
    QTest::addColumn<QList<int>>("expect");
    QTest::newRow("200x100 to 100x100") << QList<int>{100, 100, 200, 100} << QList<int>{20, 10, 40, 20}
                                        << QList<int>{10, 10, 20, 20};
    // 100/300 becomes 333 thousandths: 30 * 333 / 1000 = 9.99 gives 9, where a direct 30 * 100 /
    // 300 would give 10.
    QTest::newRow("thousandths truncate") << QList<int>{100, 100, 300, 100} << QList<int>{30, 0, 31, 7}
                                          << QList<int>{9, 0, 10, 7};
    // Each axis scales separately: x and width stay, while 50/100 halves y from 10 to 5 and height
    // from 20 to 10.
    QTest::newRow("old width 0 keeps x") << QList<int>{100, 50, 0, 100} << QList<int>{20, 10, 40, 20}
                                         << QList<int>{20, 5, 40, 10};
    // Even the smallest value overflows, 2 * 32767 = 65534, so all four must be clamped rather
    // than wrap to negative numbers.
    QTest::newRow("stays within int16") << QList<int>{32767, 32767, 1, 1} << QList<int>{2, 3, 30000, 4}
                                        << QList<int>{32767, 32767, 32767, 32767};
  }
  void scaling() {
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, zone);
    QFETCH(QList<int>, expect);
    // Scaling changes the vector in place and must leave the link alone. Each data list needs four
    // values, as they are indexed unchecked.
    std::vector<TZonaRecord> zones{Zone(1, zone[0], zone[1], zone[2], zone[3])};
    ScaleAreas(zones, sizes[0], sizes[1], sizes[2], sizes[3]);
    QCOMPARE(zones[0], Zone(1, expect[0], expect[1], expect[2], expect[3]));
  }

  void zoomAndNewAreaPlace() {
    QCOMPARE(ZoomedSide(200, 50), 100);
    // A first argument of 0 gives back the second. Below, 30000 * 400 / 100 = 120000 is capped at
    // 32767, and 3 * 10 / 100 rounds down to 0 but is raised to 1.
    QCOMPARE(ZoomedSide(0, 50), 50);
    QCOMPARE(ZoomedSide(30000, 400), 32767);
    QCOMPARE(ZoomedSide(3, 10), 1);
    int x = -1, y = -1;
    // 250 lies beyond the width of 200, so x becomes 200 - 10 = 190; likewise y = 140 becomes 100
    // - 10 = 90. A negative x resets both coordinates, even though y = 50 would fit.
    NewAreaPlace(250, 40, 200, 100, x, y);
    QCOMPARE(QPoint(x, y), QPoint(190, 40));
    NewAreaPlace(20, 140, 200, 100, x, y);
    QCOMPARE(QPoint(x, y), QPoint(20, 90));
    NewAreaPlace(-1, 50, 200, 100, x, y);
    QCOMPARE(QPoint(x, y), QPoint(0, 0));
  }

  void zoneBlock() {
    const TZonaRecord z = Zone(12, -3, 4, 50, 60);
    const std::vector<uint8_t> block = ZoneBlock(z);
    QCOMPARE(block.size(), size_t(20));
    QCOMPARE(block[0], uint8_t(2));
    QCOMPARE(ReadZoneBlock(block.data(), block.size()), std::optional<TZonaRecord>(z));
    QVERIFY(!ReadZoneBlock(block.data(), 19));
    std::vector<uint8_t> wrong = block;
    // Only the first byte differs from the valid block, so the refusal can come from nothing else.
    wrong[0] = 3;
    QVERIFY(!ReadZoneBlock(wrong.data(), wrong.size()));
    QVERIFY(!ReadZoneBlock(nullptr, 0));
  }

  void hint_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::newRow("no link") << "" << "Logo" << "Logo";
    // The name is appended to both sides of the bar separately, not once at the end.
    QTest::newRow("caption and hint") << "Page 3|Goes to page 3" << "Logo" << "Page 3 - Logo|Goes to page 3 - Logo";
    QTest::newRow("one part") << "www.example.org" << "Logo" << "www.example.org - Logo";
  }
  void hint() {
    QFETCH(QString, description);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QCOMPARE(QString::fromStdString(PictureHint(description.toStdString(), name.toStdString())), hint);
  }
};

// This main creates no GUI application, so slots added here must not use widgets or pixmaps.
QTEST_GUILESS_MAIN(TstImageAreas)
#include "tst_imageareas.moc"
