// The compact per-character records against a plain array of records: random edits from fixed seeds,
// every field and the format in force at a position compared after each; a long paragraph's records stay small.
#include <QtTest>

#include <random>

#include "text/CharRecords.h"
#include "text/TKDXparag.h"

using namespace vellum;

namespace {

bool Same(const TKDXcharRec& a, const TKDXcharRec& b) {
  return a.layoutWidth == b.layoutWidth && a.width == b.width && a.height == b.height && a.ascent == b.ascent &&
         a.format == b.format && a.object == b.object && a.link == b.link;
}

// Values drawn from a few, so that runs form and merge; now and then a width one byte cannot hold.
TKDXcharRec RandomRecord(std::mt19937& g) {
  auto pick = [&](std::initializer_list<int32_t> v) { return *(v.begin() + g() % v.size()); };
  TKDXcharRec r;
  r.layoutWidth = pick({0, 7, 10, 7, 254, 255, 256, 70000, -3});
  r.width = r.layoutWidth + pick({0, 0, 0, 4});
  r.height = pick({12, 12, 30});
  r.ascent = pick({10, 10, 24, 0});
  r.format = pick({-1, -1, -1, 0, 1});
  r.object = pick({-1, -1, -1, -1, 2});
  r.link = pick({-1, -1, 5, 0x6F000001});
  return r;
}

}  // namespace

class TstCharRecords : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void randomEditsMatchAPlainArray_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned s : {1u, 2u, 3u, 17u, 99u, 2024u}) QTest::newRow(qPrintable(QString::number(s))) << s;
  }
  void randomEditsMatchAPlainArray() {
    QFETCH(unsigned, seed);
    std::mt19937 g(seed);
    CharRecords recs;
    std::vector<TKDXcharRec> model(1);
    // Readers kept over the edits, as layout keeps them while it measures inline objects.
    auto keptHeight = recs.HeightReader();
    auto keptLink = recs.LinkReader();
    for (int step = 0; step < 3000; ++step) {
      const auto n = static_cast<int32_t>(model.size());
      const int32_t i = static_cast<int32_t>(g() % static_cast<unsigned>(n));
      switch (g() % 10) {
        case 0: {  // insert, often at the end as loading does
          const int32_t at = g() % 2 ? n : i;
          const TKDXcharRec r = RandomRecord(g);
          recs.Insert(at, r);
          model.insert(model.begin() + at, r);
          break;
        }
        case 1: {  // several at once, as undoing a deletion puts them back
          std::vector<TKDXcharRec> rs(1 + g() % 5);
          for (TKDXcharRec& r : rs) r = RandomRecord(g);
          recs.InsertRecords(i, rs);
          model.insert(model.begin() + i, rs.begin(), rs.end());
          break;
        }
        case 2: {
          const TKDXcharRec r = RandomRecord(g);
          recs.Set(i, r);
          model[static_cast<size_t>(i)] = r;
          break;
        }
        case 3: {  // one field at a time
          const TKDXcharRec r = RandomRecord(g);
          TKDXcharRec& m = model[static_cast<size_t>(i)];
          switch (g() % 6) {
            case 0: recs.SetLayoutWidth(i, r.layoutWidth), m.layoutWidth = m.width = r.layoutWidth; break;
            case 1: recs.SetWidth(i, r.width), m.width = r.width; break;
            case 2: recs.SetHeight(i, r.height), m.height = r.height; break;
            case 3: recs.SetAscent(i, r.ascent), m.ascent = r.ascent; break;
            case 4: recs.SetFormat(i, r.format), m.format = r.format; break;
            default: recs.SetObject(i, r.object), m.object = r.object; break;
          }
          break;
        }
        case 4: {  // links and objects over a range
          const int32_t to = i + static_cast<int32_t>(g() % static_cast<unsigned>(n - i + 1));
          const int32_t v = RandomRecord(g).link;
          recs.SetLinks(i, to, v);
          recs.SetObjects(i, to, -1);
          for (int32_t k = i; k < to; ++k) model[static_cast<size_t>(k)].link = v, model[static_cast<size_t>(k)].object = -1;
          break;
        }
        case 5: {  // erase, keeping at least one record
          if (n < 2) break;
          const int32_t to = i + static_cast<int32_t>(g() % static_cast<unsigned>(std::min(n - 1 - i, 40) + 1));
          recs.Erase(i, to);
          model.erase(model.begin() + i, model.begin() + to);
          break;
        }
        case 6: {  // the tail, as splitting a paragraph takes it
          if (g() % 8) break;
          recs = recs.Tail(i);
          model.erase(model.begin(), model.begin() + i);
          break;
        }
        case 9: {  // characters appended at once, as reading markup takes them
          const int32_t k = 1 + static_cast<int32_t>(g() % 6);
          std::vector<int32_t> widths;
          for (int32_t j = 0; j < k; ++j) widths.push_back(RandomRecord(g).layoutWidth);
          const TKDXcharRec r = RandomRecord(g);
          recs.AppendRun(widths.data(), k, r.height, r.ascent);
          for (int32_t j = 0; j < k; ++j) {
            TKDXcharRec& m = model.back();
            m.layoutWidth = m.width = widths[static_cast<size_t>(j)];
            m.height = r.height;
            m.ascent = r.ascent;
            TKDXcharRec next;
            next.link = m.link;
            model.push_back(next);
          }
          break;
        }
        case 7:
          if (g() % 4 == 0) {
            recs.ResetWidths();
            for (auto& m : model) m.width = m.layoutWidth;
          }
          break;
        default:
          if (g() % 16 == 0) {
            recs.ClearFormats();
            for (auto& m : model) m.format = -1;
          }
          break;
      }
      QCOMPARE(recs.size(), model.size());
      for (int32_t k = 0; k < static_cast<int32_t>(model.size()); ++k)
        if (!Same(recs[static_cast<size_t>(k)], model[static_cast<size_t>(k)]))
          QFAIL(qPrintable(QString("step %1: record %2 of %3 differs").arg(step).arg(k).arg(model.size())));
      // The objects visited run by run are those of the records, in a range of them.
      const auto size = static_cast<int32_t>(model.size());
      const int32_t from = static_cast<int32_t>(g() % static_cast<unsigned>(size));
      const int32_t to = from + static_cast<int32_t>(g() % static_cast<unsigned>(size - from + 1));
      std::vector<std::pair<int32_t, int32_t>> visited, expected;
      recs.ForEachObject(from, to, [&](int32_t k, int32_t o) { visited.emplace_back(k, o); });
      for (int32_t k = from; k < to; ++k)
        if (model[static_cast<size_t>(k)].object != -1) expected.emplace_back(k, model[static_cast<size_t>(k)].object);
      if (visited != expected) QFAIL(qPrintable(QString("step %1: objects of [%2, %3) differ").arg(step).arg(from).arg(to)));
      // The last format at or before a record that passes a test (only format 0, or 0 and 1), looked up
      // run by run, is the one a walk back over the records finds; a position past the end looks from the
      // end record.
      for (const int32_t formats : {1, 2}) {
        const auto own = [&](int32_t f) { return f >= 0 && f < formats; };
        for (const int32_t at : {from, to, size + 3}) {
          int32_t walked = -1;
          for (int32_t k = std::min(at, size - 1); k >= 0; --k)
            if (own(model[static_cast<size_t>(k)].format)) {
              walked = model[static_cast<size_t>(k)].format;
              break;
            }
          const int32_t looked = recs.LastFormatAtOrBefore(at, own);
          if ((own(looked) ? looked : -1) != walked)
            QFAIL(qPrintable(QString("step %1: the format in force at %2 of %3 differs").arg(step).arg(at).arg(size)));
        }
      }
      // A kept reader reads what the records hold now, here and a little further on.
      for (const int32_t k : {from, std::min(from + 1, size - 1), std::min(from + 50, size - 1)}) {
        if (keptHeight.At(k) != model[static_cast<size_t>(k)].height || keptLink.At(k) != model[static_cast<size_t>(k)].link)
          QFAIL(qPrintable(QString("step %1: a kept reader reads record %2 of %3 wrong").arg(step).arg(k).arg(size)));
      }
    }
    // The sequential readers agree with the records.
    auto ascent = recs.AscentReader();
    auto object = recs.ObjectReader();
    for (int32_t k = 0; k < static_cast<int32_t>(model.size()); ++k) {
      QCOMPARE(ascent.At(k), model[static_cast<size_t>(k)].ascent);
      QCOMPARE(object.At(k), model[static_cast<size_t>(k)].object);
    }
  }

  // A paragraph of a million characters in a few looks costs a few bytes a character, not a record each.
  void aLongParagraphStaysSmall() {
    ParagraphBox box;
    TKDXparag p(&box);
    for (int i = 0; i < 1000000; ++i) p.AppendChar(static_cast<unsigned char>(i % 8 == 7 ? ' ' : 'a' + i % 8), 7 + i % 3, 12, 10);
    p.Records().SetLinks(1000, 2000, 5);
    QCOMPARE(p.Records().size(), size_t(1000001));
    QCOMPARE(p.Records()[500].layoutWidth, 7 + 500 % 3);
    QCOMPARE(p.Records()[1500].link, 5);
    QCOMPARE(p.Records()[2000].link, -1);
    QCOMPARE(p.Records()[999999].height, 12);
    QCOMPARE(p.Records().back().height, 0);  // the end record is measured when a character comes
    QVERIFY(p.Records().RunsHeld() < 20);
  }
};

QTEST_APPLESS_MAIN(TstCharRecords)
#include "tst_charrecords.moc"
