// Document objects: records and their upgrades, accessors, the serialised record, copies and comparisons.
#include <QtTest>

#include "common/ByteFields.h"
#include "document/KdxTestSupport.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;

// Checks single document objects by writing raw bytes at fixed record offsets, passing them
// through the read, assign and stream calls, and comparing fields afterwards. Most tests start
// from a local document and take objects from NewObject; an object given a slot with Register is
// left to the document, while an unregistered one is deleted by the test or lives on the stack.
// The data-driven tests pair a "_data" table with the method of the same name, which runs once per
// row. ScriptedPrompts records the message boxes, so a test can demand an exact text or none at
// all.
class TstKdxObjects : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A short record reads into the first bytes over 0xFF, then the kind's upgrade runs.
  void shortRecordUpgrades() {
    TKDXset doc;
    doc.Header().SetDocVersion(9);
    // Kind and owner are set before the read because the bytes are interpreted by kind. The result
    // is a unique_ptr, so objects go at the end of their block, before the document they point to.
    auto read = [&doc](int kind, Bytes stored) {
      auto* o = new TKDXoggetto;
      o->SetOwner(&doc);
      o->SetKind(kind);
      o->ReadRecord(stored.b.data(), int(stored.b.size()));
      return std::unique_ptr<TKDXoggetto>(o);
    };
    {
      // The last stored offset is 241, so 242 and 300 must show the 0xFF fill. The -1 values at
      // 223 to 235 lie inside the stored zeros, so they can come only from the upgrade and not
      // from the fill.
      Bytes p(242, 0);
      p.b[4] = 0;
      auto page = read(testoHtml, p);
      QCOMPARE(page->Record().I16(191), int16_t(1033));
      QCOMPARE(int(page->Record().U8(195)), 1);
      // The expected 8 is not the document's version, which was set to 9 above.
      QCOMPARE(page->GetVersion(), 8);
      QCOMPARE(page->Record().I16(221), int16_t(5));
      for (int off : {223, 227, 231, 235}) QCOMPARE(page->Record().I32(off), -1);
      QCOMPARE(int(page->Record().U8(194)), 0);
      QCOMPARE(int(page->Record().U8(241)), 0);
      QCOMPARE(int(page->Record().U8(242)), 0xFF);  // beyond the stored bytes
      QCOMPARE(int(page->Record().U8(300)), 0xFF);
      Bytes full(292, 0);
      full.b[195] = 2;
      QCOMPARE(int(read(testoHtml, full)->Record().U8(195)), 2);  // a current record is left alone
    }
    {
      // The 50 one-byte values at 97 to 146 must come out as 16-bit values at 97 + 2 * i. For i =
      // 49 the value 50 moves from byte 146 to bytes 195 and 196. The ranges overlap, so widening
      // in place has to run from the last value down: writing i = 1 first would overwrite the
      // bytes of i = 2 and i = 3.
      Bytes t(219, 0);
      for (int i = 0; i < 50; ++i) t.b[size_t(97 + i)] = uint8_t(i + 1);
      auto table = read(tabellaHtml, t);
      QCOMPARE(int(table->Record().U8(219)), 1);
      QCOMPARE(table->Record().I16(56), int16_t(300));
      QCOMPARE(int(table->Record().U8(55)), 1);
      for (int i = 0; i < 50; ++i) {
        QCOMPARE(int(table->Record().U8(5 + i)), 0);  // proportional
        QCOMPARE(int(table->Record().I16(97 + 2 * i)), i + 1);
      }
    }
    {
      // Offset 186 is inside both records, so the fill plays no part: -1 shows that the 194-byte
      // record was upgraded, and 0 that the 203-byte one was not.
      Bytes b(194, 0);
      QCOMPARE(read(bottoneCGI, b)->Record().I16(186), int16_t(-1));
      Bytes b2(203, 0);
      QCOMPARE(read(bottoneCGI, b2)->Record().I16(186), int16_t(0));
    }
    {
      // Status 4 marks this stored file as live; the name test further down shows that a free slot
      // would keep its path as it is.
      Bytes f(92, 0);
      f.b[4] = 4;
      f.str(5, "c:\\data\\x.zip");
      auto file = read(genLink, f);
      QCOMPARE(file->GetFileName(), std::string("x.zip"));
      QCOMPARE(file->GetVersion(), 8);
      // The stored bytes end at 665. Field 662 was stored as 0 and must become -1, while byte 666
      // would be 0xFF from the fill and must be set to 0.
      Bytes pic(666, 0);
      pic.str(94, "/tmp/p.gif");
      auto picture = read(immagine, pic);
      QCOMPARE(picture->GetFileName(), std::string("p.gif"));
      QCOMPARE(picture->Record().I32(662), -1);
      QCOMPARE(int(picture->Record().U8(666)), 0);
      QCOMPARE(picture->GetVersion(), 8);
    }
    // A record longer than 668 bytes reads only 668.
    Bytes huge(1000, 0x11);
    QCOMPARE(int(read(formato, huge)->Record().U8(667)), 0x11);
  }

  // Kind 1 rows use the text column and kind 24 rows the source column; the other one is a dummy.
  // Status is given before and after the read, since for links the upgrade derives it from the
  // start of the text.
  void linkAndMediaUpgrades_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("statusAfter");
    QTest::addColumn<int>("sourceAfter");
    QTest::newRow("web link") << 1 << 4 << "http://x" << 0 << 7 << 0;
    // The prefix is compared with case, so capitals leave the status at 4 where the row above
    // turns it into 7.
    QTest::newRow("capitals keep status") << 1 << 4 << "HTTP://x" << 0 << 4 << 0;
    QTest::newRow("document link") << 1 << 4 << "zettar:b.kdx" << 0 << 6 << 0;
    QTest::newRow("mail link") << 1 << 0 << "mailto:a@b" << 0 << 8 << 0;
    QTest::newRow("text shorter than the prefix") << 1 << 4 << "http" << 0 << 4 << 0;
    QTest::newRow("already typed") << 1 << 5 << "http://x" << 0 << 5 << 0;
    // A bare index becomes a full object number with the kind in the top byte: index 7 with kind 3
    // gives 0x3000007. The rows below cover the values that must stay: -1, a number that already
    // has a kind, and status 5.
    QTest::newRow("sound index") << 24 << 1 << "" << 7 << 1 << 0x3000007;
    QTest::newRow("no source") << 24 << 1 << "" << -1 << 1 << -1;
    QTest::newRow("custom instance") << 24 << 6 << "" << 0x0C000002 << 6 << 0x0C000002;
    QTest::newRow("html object") << 24 << 5 << "" << 7 << 5 << 7;
  }
  void linkAndMediaUpgrades() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(int, source);
    QFETCH(int, statusAfter);
    QFETCH(int, sourceAfter);
    // Kind 24 is the only other kind in the table, so 46 bytes stands for it. Both layouts keep
    // the status at offset 4.
    Bytes r(size_t(kind == 1 ? 133 : 46), 0);
    r.b[4] = uint8_t(status);
    if (kind == 1) r.str(5, text.toStdString());
    else r.i32(17, source);
    TKDXoggetto o;
    o.SetKind(kind);
    o.ReadRecord(r.b.data(), int(r.b.size()));
    QCOMPARE(int(o.Status()), statusAfter);
    if (kind == 24) QCOMPARE(o.Record().I32(17), sourceAfter);

    // Read as a load reads it, viewed in a block of records beside another record: the same result; the
    // upgrade changes the record where it lies (no block of its own), the neighbour keeps what was read,
    // and a change after the read takes a block of the record's own.
    uint8_t* block = TRecordBlock::Make(2 * r.b.size());
    std::copy(r.b.begin(), r.b.end(), block);
    std::copy(r.b.begin(), r.b.end(), block + r.b.size());
    {
      TKDXoggetto viewed, neighbour;
      viewed.SetKind(kind);
      neighbour.SetKind(kind);
      // Both views are counted before either object reads, one hold per object. Once the two
      // objects are gone the count must be back at 1, which is the test's own hold, given up by
      // the Drop at the end.
      TRecordBlock::Hold(block, 2);
      viewed.ReadRecord(block, int(r.b.size()), true);
      // std::as_const selects the const access to the record, so the comparison is a plain read.
      // Changes go through the non-const Record(), which is what the write of 99 below uses.
      QVERIFY(std::as_const(viewed).Record() == std::as_const(o).Record());
      QVERIFY(std::as_const(viewed).Record().Viewing());
      QVERIFY(std::equal(r.b.begin(), r.b.end(), block + r.b.size()));
      viewed.Record().SetU8(4, 99);
      QVERIFY(!std::as_const(viewed).Record().Viewing());
      // The block still holds the upgraded status and not 99, so the write went to the object's
      // own copy.
      QCOMPARE(int(block[4]), statusAfter);
      // The second half of the block was checked to be unchanged above, so this read starts from
      // the stored bytes and must reach the same result by itself.
      neighbour.ReadRecord(block + r.b.size(), int(r.b.size()), true);
      QVERIFY(std::as_const(neighbour).Record() == std::as_const(o).Record());
    }
    QCOMPARE(TRecordBlock::Viewers(block), 1L);
    TRecordBlock::Drop(block);
  }

  // Each row gives the status of a freed object and that of a new one, which differ by kind. For
  // kind 3 a live object has 4 and a free one 5; for kind 9 it is 2 and 1, so no single value
  // means "deleted" for all kinds.
  void resetAndLiveStatus_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("freeStatus");
    QTest::addColumn<int>("liveStatus");
    const int rows[][3] = {{0, 3, 0},  {1, 5, 4},  {3, 5, 4},  {5, 3, 0},  {8, 0, 2},  {9, 1, 2},  {10, 0, 1},
                           {11, 0, 1}, {12, 0, 1}, {13, 0, 7}, {16, 0, 1}, {17, 0, 1}, {20, 0, 1}, {24, 0, 1}};
    for (auto& r : rows) QTest::addRow("kind %d", r[0]) << r[0] << r[1] << r[2];
  }
  // A new object must be live and a reset one deleted, each with the status of its row. The object
  // was never given a slot, so the test deletes it.
  void resetAndLiveStatus() {
    QFETCH(int, kind);
    QFETCH(int, freeStatus);
    QFETCH(int, liveStatus);
    TKDXset doc;
    TKDXoggetto* o = NewObject(doc, kind);
    QCOMPARE(int(o->Status()), liveStatus);
    QVERIFY(!o->IsDeleted());
    o->ResetToDefaults();
    QCOMPARE(int(o->Status()), freeStatus);
    QVERIFY(o->IsDeleted());
    delete o;
  }

  void defaultsAndNames() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* a = NewObject(doc, testoHtml);
    TKDXoggetto* b = NewObject(doc, testoHtml);
    // Only the difference between the two numbers can be tested, because objects made by earlier
    // tests have already moved the counter. The number starts at position 9, after "Untitled "
    // with its space.
    const std::string ta = a->GetName(), tb = b->GetName();
    QVERIFY(ta.rfind("Untitled ", 0) == 0);
    QCOMPARE(std::stoi(tb.substr(9)), std::stoi(ta.substr(9)) + 1);  // one counter for the whole process
    // A new page holds 8 bytes: the 7 characters of the style tag and a terminating zero that
    // belongs to the content.
    QCOMPARE(a->FirstMemoryStream()->AsString(), std::string("<Z S0 >", 7) + '\0');
    a->SetName(std::string(100, 'x'));
    QCOMPARE(a->GetName(), std::string(71, 'x'));
    QCOMPARE(a->Record().I32(101), 0xC0C0C0);
    QCOMPARE(a->Record().I32(196), doc.Header().DocVersion());
    delete a;
    delete b;

    TKDXoggetto* table = NewObject(doc, tabellaHtml);
    // The cast is needed because 0x80000014 does not fit a positive 32-bit signed value and the
    // field is read as signed.
    QCOMPARE(table->Record().I32(211), int32_t(0x80000014u));
    QCOMPARE(int(table->Record().U8(219)), 2);
    QCOMPARE(int(table->TableAlignment()), 0);
    // A stored alignment of 7 must be reported as 2 and not handed on as it is.
    table->Record().SetU8(95, 7);
    QCOMPARE(int(table->TableAlignment()), 2);
    delete table;

    TKDXoggetto* style = NewObject(doc, stileParagrafo);
    QCOMPARE(style->Record().Str(39, 32), std::string("Times New Roman"));
    QCOMPARE(style->Record().I16(94), int16_t(-32000));
    QCOMPARE(int(style->Record().U8(200)), 0);  // a style is filled with 0, not 0xFF
    delete style;

    // The target has to be registered before the rows are built, because they copy its number and
    // the number contains its slot.
    TKDXoggetto* target = NewObject(doc, testoHtml);
    target->SetName("Target page");
    target->Register(-1);
    // Each row is a kind, a status, a window byte used by speclink alone, a numeric argument and
    // the name expected from them. The same target gives "Target page" with window 0 but "--" with
    // window 6, and an argument of -1 gives an empty name.
    struct Row { int kind; int sub; int window; int32_t arg; const char* name; } rows[] = {
        {speclink, 1, 0, target->Number(), "Target page"},
        {speclink, 1, 6, target->Number(), "--"},
        {speclink, 2, 0, 0, "Close window: Ov"},
        {speclink, 5, 0, 0, "next page"},
        {shortObj, 13, 0, target->Number(), "Target page"},
        {shortObj, 13, 0, -1, ""},
        {shortObj, 14, 0, 12, "Anchor: a12"},
        {shortObj, 21, 0, target->Number(), "Image reference: Target page"},
        {shortObj, 28, 0, 3, "File #3"},
    };
    for (const Row& r : rows) {
      TKDXoggetto* o = NewObject(doc, r.kind);
      o->SetStatus(uint8_t(r.sub));
      // The argument sits at offset 13 in a speclink and at offset 5 in a shortObj. The status set
      // above decides whether it is taken as an object number or as a plain number, as in "Anchor:
      // a12".
      if (r.kind == speclink) {
        o->Record().SetU8(18, uint8_t(r.window));
        o->Record().SetI32(13, r.arg);
      } else {
        o->Record().SetI32(5, r.arg);
      }
      QCOMPARE(o->GetName(), std::string(r.name));
      delete o;
    }
    TKDXoggetto* tree = NewObject(doc, shortObj);
    tree->SetStatus(10);
    // This name comes from the first stream, with its character entities decoded: "&lt;b&gt;"
    // reads as "<b>".
    tree->SetFirstStreamText("a &lt;b&gt; &amp; c");
    QCOMPARE(tree->GetName(), std::string("a <b> & c"));
    delete tree;
    QVERIFY(prompts.Records().empty());
  }

  // A placed picture refers to its picture by index at offset 0, a media object by full number at
  // offset 17. An index of -1 gives no picture and no message, even with a path set; a number of 0
  // gives no picture and exactly one message.
  void pictureLinks() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* pic = NewObject(doc, immagine);
    pic->Register(-1);
    TKDXoggetto* placed = NewObject(doc, immagineNew);
    placed->Record().SetI32(0, -1);
    placed->SetPath("/tmp/outside.png");
    QVERIFY(!placed->GetPictureObject());
    // Index() is usable only because the picture was registered first.
    placed->Record().SetI32(0, pic->Index());
    QCOMPARE(placed->GetPictureObject(), pic);
    QCOMPARE(int(placed->GetAlign()), 0xFF);
    QCOMPARE(int(pic->GetAlign()), 4);
    delete placed;
    TKDXoggetto* media = NewObject(doc, multiMedia);
    media->Record().SetI32(17, pic->Number());
    QCOMPARE(media->GetPictureObject(), pic);
    media->Record().SetI32(17, 0);
    QVERIFY(!media->GetPictureObject());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"bug in aux"});
    delete media;
  }

  // Pins the serialised form byte by byte, then reads it back whole, without streams, cut short,
  // with false lengths and into an object of another kind.
  void objectRecord() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* o = NewObject(doc, speclink);
    o->SetIndex(5);
    o->SetPath("p");
    TMemoryStream plain;
    o->SaveToStream(plain);
    // The layout is index (4), kind (1), record (668), path length (4), path (1 here) and three
    // part lengths (12), 690 bytes in all. The path length is therefore at 673 and the path at
    // 677. The record is written at its full 668 bytes whatever the kind needs.
    Bytes expected(4 + 1 + 668 + 4 + 1 + 12, 0);
    expected.i32(0, 5);
    expected.b[4] = speclink;
    std::copy_n(o->Record().Data(), 668, expected.b.begin() + 5);
    expected.i32(673, 1);
    expected.b[677] = 'p';
    QCOMPARE(plain.Bytes(), expected.b);  // no streams: three zeros after the path

    o->SetFirstStream(Mem("one"));
    o->SetSecondStream(Mem("second"));
    TMemoryStream full;
    o->SaveToStream(full);
    TKDXoggetto copy;
    // Saving leaves the position at the end, so the stream has to be rewound before each load.
    full.SetPosition(0);
    copy.LoadFromStream(full);
    QCOMPARE(int(copy.Kind()), int(speclink));
    QCOMPARE(copy.Index(), 5);
    QCOMPARE(copy.Path(), std::string("p"));
    QVERIFY(copy.Record() == o->Record());
    QCOMPARE(Content(copy), std::string("one"));
    QCOMPARE(Second(copy), std::string("second"));

    // A part of length 0 leaves the current stream in place.
    plain.SetPosition(0);
    copy.LoadFromStream(plain);
    QCOMPARE(Content(copy), std::string("one"));

    // Lengths that run past the end are refused before anything is allocated.
    for (size_t cut : {size_t(3), size_t(600), full.Bytes().size() - 3}) {
      TMemoryStream shortened(std::vector<uint8_t>(full.Bytes().begin(), full.Bytes().begin() + long(cut)));
      TKDXoggetto t;
      QVERIFY_THROWS_EXCEPTION(EStreamError, t.LoadFromStream(shortened));
      QVERIFY(!t.HasFirstStream() && !t.SecondStream());
    }
    Bytes hostile = expected;
    // 0x7FFFFFFF is positive as a signed value, so a test for negative lengths would let it pass;
    // it has to be compared with the bytes that remain.
    hostile.i32(673, 0x7FFFFFFF);
    TMemoryStream h(hostile.b);
    QVERIFY_THROWS_EXCEPTION(EStreamError, copy.LoadFromStream(h));
    Bytes badKind = expected;
    badKind.b[4] = 200;
    TMemoryStream k(badKind.b);
    QVERIFY_THROWS_EXCEPTION(EStreamError, copy.LoadFromStream(k));

    // A registered object of another kind takes the stored one after an error box.
    TKDXoggetto* link = NewObject(doc, internetLink);
    link->Register(-1);
    full.SetPosition(0);
    link->LoadFromStream(full);
    // The message is compared as single bytes: \xf2 is one character, and the escape ends at the
    // space because a space is not a hex digit.
    QCOMPARE(prompts.Texts(), std::vector<std::string>{
        "In un TKDXoggetto registrato si pu\xf2 caricare solo un TKDXoggetto dello stesso tipo!"});
    // The stored index was 5, but a registered object keeps the slot it already has.
    QCOMPARE(link->Index(), 0);
    delete o;
  }

  // File names of stored files and pictures that come from a file or a serialised record name files,
  // never folders: a path keeps its last component, "." and ".." take a made-up name. Free slots keep
  // their bytes.
  void storedNamesReadAsBareNames_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("kept");  // empty: a made-up name
    for (int kind : {int(genLink), int(zipLink), int(immagine)}) {
      const QByteArray k = QByteArray::number(kind);
      QTest::newRow(k + " plain") << kind << "x.zip" << "x.zip";
      QTest::newRow(k + " climbs out") << kind << "../../x.zip" << "x.zip";
      QTest::newRow(k + " absolute") << kind << "/etc/x.zip" << "x.zip";
      QTest::newRow(k + " backslashes") << kind << "c:\\dir\\x.zip" << "x.zip";
      QTest::newRow(k + " parent folder") << kind << ".." << "";
      QTest::newRow(k + " this folder") << kind << "." << "";
      QTest::newRow(k + " ends in a parent") << kind << "a\\.." << "";
    }
  }
  // Sends each stored name through both ways in, a raw record with an owner and a serialised
  // record without one, and expects the same bare name from each. A third read with the free
  // status must leave the bytes alone.
  void storedNamesReadAsBareNames() {
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(QString, kept);
    const bool picture = kind == immagine;
    const size_t at = picture ? 94 : 5;
    // These match the status table above: a picture is live at 0 and free at 3, a stored file live
    // at 4 and free at 5.
    const uint8_t live = picture ? 0 : 4, free = picture ? 3 : 5;
    // QCOMPARE and QVERIFY2 return from the function they stand in, which here is the lambda. A
    // failed check marks the test as failed, but the lines after the call still run.
    auto check = [&](const std::string& name) {
      if (!kept.isEmpty()) QCOMPARE(QString::fromStdString(name), kept);
      else QVERIFY2(QRegularExpression("^ed[0-9a-f]{6}$").match(QString::fromStdString(name)).hasMatch(), name.c_str());
    };
    TKDXset doc;
    Bytes record(size_t(RecordSizeOfKind(kind)), 0);
    record.b[4] = live;
    record.str(at, stored.toStdString());
    TKDXoggetto read;
    read.SetOwner(&doc);
    read.SetKind(kind);
    read.ReadRecord(record.b.data(), int(record.b.size()));
    check(read.GetFileName());

    // The serialised record, as the clipboard and text clips carry it.
    Bytes serial(4 + 1 + 668 + 4 + 12, 0);
    // The index stays 0 and the record starts at offset 5, right after the kind. The zeros after
    // it stand for an empty path and three empty parts.
    serial.b[4] = uint8_t(kind);
    std::copy(record.b.begin(), record.b.end(), serial.b.begin() + 5);
    TMemoryStream s(serial.b);
    TKDXoggetto loaded;
    loaded.LoadFromStream(s);
    check(loaded.GetFileName());

    if (kind == zipLink) return;  // an old stored file has no free slots
    record.b[4] = free;
    TKDXoggetto freeSlot;
    freeSlot.SetKind(kind);
    freeSlot.ReadRecord(record.b.data(), int(record.b.size()));
    QCOMPARE(QString::fromStdString(freeSlot.Record().Str(int(at), picture ? 75 : 79)), stored);
  }

  // Assigning a picture does not copy its kind: the target becomes a placed picture that points at
  // the source by index. Other kinds, such as the link at the end, are copied as they are, record
  // and streams.
  void assignPictureMakesPlacedPicture() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* pic = NewObject(doc, immagine);
    pic->SetName("A rather long picture name over 32 chars");
    pic->Record().SetI16(85, 40);
    pic->Record().SetI16(87, 30);
    pic->Record().SetU8(89, 5);
    pic->SetFirstStream(Mem("GIF"));
    pic->Register(-1);
    TKDXoggetto* other = NewObject(doc, immagine);
    other->Register(-1);
    TKDXoggetto placed;
    // The first Assign fills the object from another picture, so the second one also shows that
    // index, name and size are replaced.
    placed.Assign(*other);
    QCOMPARE(int(placed.Kind()), int(immagineNew));
    QCOMPARE(placed.Record().I32(0), 1);
    QCOMPARE(int(placed.Record().U8(73)), 0xFF);  // no old areas: the area table is cleared
    placed.Assign(*pic);
    QCOMPARE(placed.Record().I32(0), 0);
    QCOMPARE(int(placed.Status()), 1);
    QCOMPARE(int(placed.GetAlign()), 5);
    QCOMPARE(placed.Record().I16(19), int16_t(40));
    // The size moves from offsets 85 and 87 of the picture to 19 and 21 of the placed one, and the
    // alignment of 5 is taken over too.
    QCOMPARE(placed.Record().I16(21), int16_t(30));
    QCOMPARE(placed.Record().I32(24), 0xFF0000);
    // The name is cut to 32 characters, so the space after "over" is its last one and has to stay
    // in the expected text.
    QCOMPARE(placed.GetName(), std::string("A rather long picture name over "));
    QCOMPARE(placed.Record().I32(5), -1);
    QCOMPARE(placed.Record().I32(69), -1);
    QVERIFY(!placed.FirstMemoryStream());  // the picture's bytes stay with the picture
    QCOMPARE(placed.GetPictureObject(), pic);

    // Old areas of a converted clickable picture are carried over.
    pic->Record().SetI32(662, 2);
    // The area table starts at 182 in the picture and at 73 in the placed picture, so the first
    // entry must turn up there.
    pic->Record().SetI32(182, 0x0A000001);
    placed.Assign(*pic);
    QCOMPARE(placed.Record().I32(73), 0x0A000001);

    TKDXoggetto link;
    TKDXoggetto* source = NewObject(doc, internetLink);
    source->SetSecondStream(Mem("attrs"));
    link.Assign(*source);
    QCOMPARE(int(link.Kind()), int(internetLink));
    QCOMPARE(Second(link), std::string("attrs"));
    QVERIFY(link.Record() == source->Record());
    delete source;
    QVERIFY(prompts.Records().empty());
  }

  void sameContentAndStyle() {
    ScriptedPrompts prompts;
    const std::string path = QDir::temp().filePath("kdx-same-style.kdx").toStdString();
    TKDXset doc;
    auto picture = [&doc](const std::string& bytes) {
      TKDXoggetto* p = NewObject(doc, immagine);
      p->SetFirstStream(Mem(bytes));
      p->Register(-1);
      return p;
    };
    TKDXoggetto* a = picture("ABCD");
    TKDXoggetto* b = picture("ABCE");
    TKDXoggetto* c = picture("ABCD");
    QVERIFY(!a->SameContent(*b));  // same length, other bytes
    QVERIFY(a->SameContent(*c));
    TKDXoggetto* link = NewObject(doc, internetLink);
    QVERIFY(!a->SameContent(*link));
    // Both a and c hold "ABCD"; the search must return the other object, not the one it was given.
    QCOMPARE(doc.FindEqualObject(*c), a);
    c->ResetToDefaults();
    QVERIFY(!a->SameContent(*c));  // a free slot never matches
    delete link;

    TKDXoggetto* s1 = NewObject(doc, stileParagrafo);
    s1->SetName("Mine");
    s1->Register(-1);
    QVERIFY(doc.SaveToFile(path));
    // A style read from the file equals a fresh one with the same attributes.
    TKDXoggetto* loaded = doc.GetObject(stileParagrafo, 2);
    TKDXoggetto* fresh = NewObject(doc, stileParagrafo);
    QVERIFY(loaded->SameStyle(*fresh));
    QVERIFY(loaded->SameContent(*fresh));
    // Slot 2 matches as well, but the search returns the lowest slot that does.
    QCOMPARE(doc.FindEqualStyle(*fresh), doc.GetObject(stileParagrafo, 0));
    fresh->Record().SetI16(72, 14);
    QVERIFY(!loaded->SameStyle(*fresh));
    // The value goes back to 12 first, so that the font name is the only difference in the checks
    // that follow.
    fresh->Record().SetI16(72, 12);
    fresh->Record().SetStr(39, 32, "Arial");
    QVERIFY(loaded->SameStyle(*fresh));
    QVERIFY(!loaded->SameContent(*fresh));  // the font name counts for content
    QVERIFY(doc.GetObject(stileParagrafo, 0)->SameContent(*fresh));  // ...except for the two built-in styles
    delete fresh;
    std::remove(path.c_str());
  }

  void valuesAndReferences() {
    TKDXset doc;
    TKDXoggetto* v = NewObject(doc, dbloc);
    QVERIFY(v->SetValue("Name", "line1\r\nline2"));
    QVERIFY(v->SetValue("other", "x"));
    // Name and value are separate lines. The name is stored in lower case, and a line break inside
    // the value is stored as the bytes 2 and 3, because a real one would end the value.
    QCOMPARE(v->FirstMemoryStream()->AsString(), std::string("name\r\nline1\x02\x03line2\r\nother\r\nx\r\n"));
    QCOMPARE(v->GetValue("NAME"), std::string("line1\r\nline2"));
    // An empty value removes the pair. Doing so for a name that is not there also returns true and
    // changes nothing.
    QVERIFY(v->SetValue("name", ""));
    QVERIFY(v->SetValue("missing", ""));
    QCOMPARE(v->FirstMemoryStream()->AsString(), std::string("other\r\nx\r\n"));
    QCOMPARE(v->GetValue("name"), std::string());
    TKDXoggetto* page = NewObject(doc, testoHtml);
    QVERIFY(!page->SetValue("a", "b"));
    delete page;
    delete v;

    TKDXoggetto* file = NewObject(doc, genLink);
    file->Register(-1);
    TKDXoggetto* proto = NewObject(doc, custom);
    Bytes list(12, 0);
    // The list begins with its length in bytes, not in entries: 8 stands for the two 4-byte object
    // numbers after it.
    list.i32(0, 8);
    list.i32(4, 0x03000007);
    list.i32(8, file->Number());
    proto->SetFirstStream(std::make_unique<TMemoryStream>(list.b));
    proto->Register(-1);
    QCOMPARE(int(proto->RefersTo(file->Number())), 13);
    QCOMPARE(int(proto->RefersTo(0x03000001)), 0);
    std::vector<TKDXoggetto*> users;
    doc.CustomObjectsReferring(*file, users);
    QCOMPARE(users, std::vector<TKDXoggetto*>{proto});
    list.i32(0, 0x7FFFFFF0);  // a count past the stream is limited to it
    proto->SetFirstStream(std::make_unique<TMemoryStream>(list.b));
    QCOMPARE(int(proto->RefersTo(file->Number())), 13);
  }

  void attachingTwiceAndFreeSlots() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* o = NewObject(doc, speclink);
    o->SetFirstStream(Mem("x"));
    TMemoryStream file(std::vector<uint8_t>(100, 1));
    // The object already has a first stream, so attaching must report it and keep the "x".
    o->AttachStreams(file, 0, 100, 0);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error: the object is not free!"});
    QCOMPARE(Content(*o), std::string("x"));
    delete o;

    // Ranges are checked against the file: at or past the end, or running over it, give no stream.
    struct Case { int32_t pos, len; bool stream; } cases[] = {
        {0, 10, true}, {90, 10, true}, {90, 11, false}, {100, 1, false}, {-1, 5, false}, {5, -3, false}, {5, 0, false}};
    for (const Case& c : cases) {
      TKDXoggetto* s = NewObject(doc, shortObj);
      s->Record().SetI32(0, c.pos);
      s->Record().SetI32(13, c.len);
      s->Record().SetI32(20, c.pos);
      s->Record().SetI32(24, c.len);
      s->AttachStreams(file, 0, 100, 0);
      QCOMPARE(s->FirstMemoryStream() != nullptr, c.stream);
      QCOMPARE(s->SecondStream() != nullptr, c.stream);
      delete s;
    }
  }

  // Content positions are 32-bit in the file: content that would end past 2 GiB of contents is refused
  // with an error instead of being stored at a wrapped position.
  void contentPastTheLastStorablePosition_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("second");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("stored");
    // The end of the content must fit too: with 6 bytes, a start of last - 6 ends at 2147483647
    // and is stored, while last - 5 ends one past it. The column is 64-bit so that these sums do
    // not wrap in the test itself.
    const qint64 last = INT32_MAX;
    QTest::newRow("first stream ends at the last position") << int(genLink) << false << last - 6 << true;
    QTest::newRow("first stream one byte further") << int(genLink) << false << last - 5 << false;
    QTest::newRow("first stream starts past it") << int(genLink) << false << last + 100 << false;
    QTest::newRow("second stream ends at the last position") << int(shortObj) << true << last - 6 << true;
    QTest::newRow("second stream one byte further") << int(shortObj) << true << last - 5 << false;
  }
  void contentPastTheLastStorablePosition() {
    QFETCH(int, kind);
    QFETCH(bool, second);
    QFETCH(qint64, start);
    QFETCH(bool, stored);
    // Stands for the contents of a huge document: it counts the bytes and keeps none.
    struct FarStream : TStream {
      int64_t pos;
      explicit FarStream(int64_t p) : pos(p) {}
      size_t Read(void*, size_t) override { return 0; }
      size_t Write(const void*, size_t n) override { pos += int64_t(n); return n; }
      int64_t Seek(int64_t offset, SeekOrigin origin) override {
        // Current and End are treated alike, since the end of this stream is always where the last
        // write stopped.
        pos = origin == SeekOrigin::Begin ? offset : pos + offset;
        return pos;
      }
    } variable(start);
    TKDXset doc;
    TKDXoggetto* o = NewObject(doc, kind);
    o->Register(-1);
    if (second) o->SetSecondStream(Mem("abcdef"));
    else o->SetFirstStream(Mem("abcdef"));
    const StreamFields f = StreamFieldsOfKind(kind);
    const int posField = second ? f.pos2 : f.pos1, lenField = second ? f.len2 : f.len1;
    TMemoryStream records;
    std::vector<std::string> errors;
    o->WriteObject(records, variable, &errors);
    // The record is written at full length even when its content is refused; only the length field
    // becomes 0.
    QCOMPARE(records.Size(), int64_t(RecordSizeOfKind(kind)));
    const uint8_t* r = records.Memory();
    const int32_t len = bytefield::GetI32(r + lenField);
    if (stored) {
      QVERIFY(errors.empty());
      QCOMPARE(bytefield::GetI32(r + posField), int32_t(start));
      QCOMPARE(len, 6);
      QCOMPARE(variable.pos, start + 6);
    } else {
      QCOMPARE(errors, std::vector<std::string>{"Content too large: " + o->GetName()});
      QCOMPARE(len, 0);
      QCOMPARE(variable.pos, start);  // nothing is counted as written
    }
  }

  // A save that fails for an object its record cannot hold names the object and the page it is on;
  // the document stays as it was and saves once the object is smaller.
  void contentTooLargeNamesTheObjectAndItsPage() {
    QTemporaryDir dir;
    const std::string file = dir.filePath("big.kdx").toStdString();
    TKDXset doc;
    doc.NewDocument();
    TKDXoggetto* table = AddObject(doc, tabellaHtml);
    // One 4-byte entry above the limit. The same table with exactly kMaxTableCells entries must
    // save at the end of the test.
    table->SetFirstStream(Mem(std::string(size_t(kMaxTableCells) * 4 + 4, '\xff')));
    TKDXoggetto* page = AddObject(doc, testoHtml);
    page->SetName("Price list");
    char ref[16];
    std::snprintf(ref, sizeof ref, "<$%08x>", unsigned(table->Number()));
    // The page refers to the table by its number in hex, and that reference is what lets the
    // message name the page.
    page->SetFirstStreamText(std::string("<Z S0 >before") + ref + "<Z S1 >cell<T>" + '\0');
    QVERIFY(!doc.SaveToFile(file));
    QCOMPARE(doc.WriteErrors.size(), size_t(1));
    const std::string& e = doc.WriteErrors[0];
    QVERIFY2(e.find("the table (number " + std::to_string(table->Index()) + ") on page \"Price list\"") != std::string::npos, e.c_str());
    table->SetFirstStream(Mem(std::string(size_t(kMaxTableCells) * 4, '\xff')));
    QVERIFY(doc.SaveToFile(file));
  }
};

// Runs without a display, as no window is needed. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstKdxObjects)
#include "tst_kdxobjects.moc"
