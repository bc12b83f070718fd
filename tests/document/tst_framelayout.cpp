// Frame layouts: frame records read from outside bytes into plain nodes, and the HTML frameset.
#include <QtTest>

#include "document/FrameSetHtml.h"
#include "document/TNonVisCornice.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {

TFrameRecord Frame(int32_t id, int32_t parent, const std::string& name, uint8_t splitKind, int32_t page,
                   uint8_t sizeKind = szPercent, int32_t percent = 100) {
  TFrameRecord r;
  r.SetOwnId(id);
  r.SetParentId(parent);
  r.SetName(name);
  r.SetSplitKind(splitKind);
  r.SetPage(page);
  r.SetSizeKind(sizeKind);
  r.SetPercent(percent);
  return r;
}

// The records one after the other, each cut or padded to size bytes.
TMemoryStream Records(const std::vector<TFrameRecord>& records, int size = kFrameRecordSize) {
  TMemoryStream s;
  for (const auto& r : records) {
    std::vector<uint8_t> b(r.Data(), r.Data() + kFrameRecordSize);
    b.resize(static_cast<size_t>(size), 0xAB);
    s.WriteBuffer(b.data(), b.size());
  }
  s.SetPosition(0);
  return s;
}

std::string Html(const TNonVisCornice& top, FrameHtmlTargets* targets = nullptr,
                 std::vector<TKDXoggetto*>* objects = nullptr) {
  TMemoryStream out;
  int32_t count = 0;
  top.WriteHtml(out, targets, count, objects);
  if (count != out.Size()) return "count " + std::to_string(count) + " != " + std::to_string(out.Size());
  return out.AsString();
}

// Shape of a tree as text: name(children...).
std::string Shape(const TNonVisCornice& n) {
  std::string s = n.Record.Name();
  if (n.Children().empty()) return s;
  s += "(";
  for (size_t i = 0; i < n.Children().size(); ++i) s += (i ? "," : "") + Shape(*n.Children()[i]);
  return s + ")";
}

// The two-row layout: a 30 % top frame showing page 1 over a rest frame showing page 5.
std::vector<TFrameRecord> TwoRows() {
  TFrameRecord root = Frame(100, -1, "Pag5", skColFirst, 5);
  root.SetDivided(true);
  return {root, Frame(101, 100, "Top", skRowFirst, 1, szPercent, 30), Frame(102, 100, "Pag5", skRowRest, 5, szRest)};
}

struct Targets : FrameHtmlTargets {
  std::string TargetFileName(TKDXoggetto& o, int mode) override {
    return "book_" + std::to_string(o.Index()) + "m" + std::to_string(mode) + ".htm";
  }
};

}  // namespace

class TstFrameLayout : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void twoRowFramesetHtml() {
    TMemoryStream s = Records(TwoRows());
    TNonVisCornice top;
    QVERIFY(top.LoadFromStream(s, kFrameRecordSize));
    QCOMPARE(Shape(top), std::string("Pag5(Top,Pag5)"));
    QCOMPARE(Html(top), std::string("<FRAMESET ROWS=30%,* BORDER=3 FRAMESPACING=3 >\r\n"
                                    "<FRAME NAME=\"Top\" SRC=\"$00000001\" SCROLLING=auto NORESIZE>\r\n"
                                    "<FRAME NAME=\"Pag5\" SRC=\"$00000005\" SCROLLING=auto NORESIZE>\r\n"
                                    "</FRAMESET>\r\n"));
  }

  // Inner framesets are named, pixel sizes have no unit, and the leaf flags show.
  void nestedFramesetsAndLeafFlags() {
    auto recs = TwoRows();
    recs[2].SetDivided(true);
    recs[2].SetBarWidth(6);
    TFrameRecord left = Frame(103, 102, "Left", skColFirst, 2, szPixels);
    left.SetPixels(120);
    left.SetScroll(false);
    left.SetBorder(false);
    TFrameRecord right = Frame(104, 102, "Right", skColRest, 3, szRest);
    right.SetResizable(true);
    right.SetName("R\"x<");
    recs.push_back(left);
    recs.push_back(right);
    TMemoryStream s = Records(recs);
    TNonVisCornice top;
    QVERIFY(top.LoadFromStream(s, kFrameRecordSize));
    QCOMPARE(Html(top), std::string("<FRAMESET ROWS=30%,* BORDER=3 FRAMESPACING=3 >\r\n"
                                    "<FRAME NAME=\"Top\" SRC=\"$00000001\" SCROLLING=auto NORESIZE>\r\n"
                                    "<FRAMESET NAME=\"Pag5\" COLS=120,* BORDER=6 FRAMESPACING=6 >\r\n"
                                    "<FRAME NAME=\"Left\" SRC=\"$00000002\" SCROLLING=no FRAMEBORDER=no NORESIZE>\r\n"
                                    "<FRAME NAME=\"R&quot;x&lt;\" SRC=\"$00000003\" SCROLLING=auto >\r\n"
                                    "</FRAMESET>\r\n"
                                    "</FRAMESET>\r\n"));
  }

  // With a converter the sources are the exported pages' names and the pages are collected.
  void exportNamesFramePages() {
    TKDXset doc;
    for (int i = 0; i < 6; ++i) kdxtest::AddObject(doc, testoHtml);
    TMemoryStream s = Records(TwoRows());
    TNonVisCornice top;
    top.Document = &doc;
    QVERIFY(top.LoadFromStream(s, kFrameRecordSize));
    QCOMPARE(top.Children()[1]->Document, &doc);
    Targets targets;
    std::vector<TKDXoggetto*> pages;
    const std::string html = Html(top, &targets, &pages);
    QVERIFY(html.find("<FRAME NAME=\"Top\" SRC=\"book_1m1.htm\" SCROLLING") != std::string::npos);
    QVERIFY(html.find("SRC=\"book_5m1.htm\"") != std::string::npos);
    QCOMPARE(pages.size(), size_t(2));
    QCOMPARE(pages[0], doc.GetObject(testoHtml, 1));
  }

  // A record whose parent is not the frame being read ends its children, and what follows is not read.
  void foreignParentEndsTheChildren() {
    auto recs = TwoRows();
    recs.insert(recs.begin() + 2, Frame(200, 999, "Lost", skRowRest, 7));
    TMemoryStream s = Records(recs);
    TNonVisCornice top;
    QVERIFY(top.LoadFromStream(s, kFrameRecordSize));
    QCOMPARE(Shape(top), std::string("Pag5(Top)"));
  }

  // Declared record sizes: shorter records get the defaults of older layouts, longer ones have their
  // tail skipped, and sizes outside what a record can be are refused.
  void recordSizes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("reads");
    QTest::newRow("58") << 58 << true;
    QTest::newRow("50 short") << 50 << true;
    QTest::newRow("8 ids only") << 8 << true;
    QTest::newRow("80 long") << 80 << true;
    QTest::newRow("7") << 7 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -58 << false;
    QTest::newRow("huge") << 0x7FFFFFFF << false;
  }
  void recordSizes() {
    QFETCH(int, size);
    QFETCH(bool, reads);
    TMemoryStream s = Records(TwoRows(), std::clamp(size, 0, 200));
    TNonVisCornice top;
    QCOMPARE(top.LoadFromStream(s, size), reads);
    if (!reads) return;
    QCOMPARE(top.Children().size(), size_t(2));
    const TFrameRecord& first = top.Children()[0]->Record;
    if (size < kFrameRecordSize) {
      QCOMPARE(int(first.BarWidth()), 0);  // both legacy bytes 0
      QVERIFY(!first.Border());
      QCOMPARE(int(first.SizeKind()), int(szPercent));
      QCOMPARE(first.Pixels(), 20);
    } else {
      QCOMPARE(first.Name(), std::string("Top"));
      QCOMPARE(first.Percent(), 30);
      QCOMPARE(int(first.BarWidth()), 3);
    }
  }

  void shortRecordWithLegacyBytesKeepsABar() {
    TFrameRecord r = TwoRows()[0];
    r.SetU8(29, 1);
    r.SetU8(30, 0);
    TMemoryStream s = Records({r}, 50);
    TNonVisCornice top;
    QVERIFY(top.LoadFromStream(s, 50));
    QCOMPARE(int(top.Record.BarWidth()), 3);
    QCOMPARE(int(top.Record.LegacyA()), 0);
  }

  // Records that name themselves as parent would nest without end: depth and count stay bounded, and a
  // record cut by the end of the stream is not read.
  void selfParentedRecordsStayBounded() {
    std::vector<TFrameRecord> recs(kMaxFrameCount + 50, Frame(5, 5, "Loop", skRowFirst, 0));
    TMemoryStream s = Records(recs);
    s.SetSize(s.Size() - 1);
    TNonVisCornice top;
    QVERIFY(top.LoadFromStream(s, kFrameRecordSize));
    int depth = 0, count = 1;
    std::function<void(const TNonVisCornice&, int)> walk = [&](const TNonVisCornice& n, int d) {
      depth = std::max(depth, d);
      for (const auto& c : n.Children()) {
        ++count;
        walk(*c, d + 1);
      }
    };
    walk(top, 1);
    QVERIFY(depth <= kMaxFrameDepth);
    QCOMPARE(count, kMaxFrameCount);
  }

  void streamHeader() {
    TMemoryStream s;
    WriteFrameSetHeader(s);
    s.SetPosition(0);
    int32_t size = 0;
    QVERIFY(ReadFrameSetHeader(s, size));
    QCOMPARE(size, kFrameRecordSize);
    TMemoryStream wrong;
    wrong.WriteI32(4661);
    wrong.WriteI32(58);
    wrong.SetPosition(0);
    QVERIFY(!ReadFrameSetHeader(wrong, size));
    TMemoryStream cut;
    cut.WriteI32(kFrameSetMagic);
    cut.SetPosition(0);
    QVERIFY(!ReadFrameSetHeader(cut, size));
  }

  // The document writes a frame-layout object's frameset with the record size the object keeps.
  void frameLayoutObjectWritesItsFrameset() {
    TKDXset doc;
    TKDXoggetto* map = kdxtest::AddObject(doc, mappaFrame);
    TMemoryStream recs = Records(TwoRows(), 50);
    map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
    map->Record().SetI32(kFrameLayoutRecordSizeField, 50);
    TMemoryStream out;
    WriteFrameSetHtml(*map, out);
    QCOMPARE(out.AsString(), std::string("<FRAMESET ROWS=30%,100% BORDER=0 FRAMESPACING=0 >\r\n"
                                         "<FRAME NAME=\"Top\" SRC=\"$00000001\" SCROLLING=auto FRAMEBORDER=no NORESIZE>\r\n"
                                         "<FRAME NAME=\"Pag5\" SRC=\"$00000005\" SCROLLING=auto FRAMEBORDER=no NORESIZE>\r\n"
                                         "</FRAMESET>\r\n"));
    map->Record().SetI32(kFrameLayoutRecordSizeField, 3);  // a damaged size writes nothing
    TMemoryStream none;
    WriteFrameSetHtml(*map, none);
    QCOMPARE(none.Size(), int64_t(0));
  }
};

QTEST_GUILESS_MAIN(TstFrameLayout)
#include "tst_framelayout.moc"
