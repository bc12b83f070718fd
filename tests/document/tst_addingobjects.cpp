// Adding stored files, pictures, placed pictures, links and other documents' custom objects and images.
#include <QImage>
#include <QtTest>
#include <filesystem>

#include "document/KdxTestSupport.h"
#include "document/pictures/MetafileSize.h"
#include "document/pictures/PictureCodecs.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;
namespace fs = std::filesystem;
// Lets QFETCH and addColumn carry byte vectors; metafileSizes needs it for its bytes column.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {
QImage Picture(int w, int h, QRgb colour, bool transparentCorner = false) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(colour);
  // One fully transparent pixel is enough to make the encoded GIF count as transparent in
  // samePictureTwiceIsReused.
  if (transparentCorner) img.setPixel(0, 0, qRgba(0, 0, 0, 0));
  return img;
}

// Returns the path written, or an empty string, with no file made, when encoding fails.
std::string WriteGif(const QString& path, const QImage& img) {
  std::vector<uint8_t> bytes;
  if (!EncodeGif(img, bytes)) return std::string();
  WriteBytes(path.toStdString(), bytes);
  return path.toStdString();
}

void Put(std::vector<uint8_t>& b, size_t at, int64_t v, int bytes) {
  // Growing fills with zeros, so offsets that a caller skips read as 0. Writing a single 0 at the
  // last offset therefore sets the total length.
  if (b.size() < at + bytes) b.resize(at + bytes);
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(uint64_t(v) >> (8 * i));
}

// A placeable WMF header with its bounding box and units per inch, then a plain WMF header.
std::vector<uint8_t> PlaceableWmf(int left, int top, int right, int bottom, int perInch) {
  std::vector<uint8_t> b;
  Put(b, 0, 0x9AC6CDD7, 4);
  const int fields[] = {left, top, right, bottom, perInch};
  // The five 16-bit fields land at offsets 6, 8, 10, 12 and 14. Negative coordinates keep their
  // two's complement bytes, so -32768 is stored as 00 80.
  for (int i = 0; i < 5; ++i) Put(b, 6 + 2 * i, fields[i], 2);
  Put(b, 22, 1, 2);   // memory metafile
  Put(b, 24, 9, 2);   // header words
  Put(b, 26, 0x300, 2);
  // Stretches the buffer to 40 bytes: 22 for the placeable part and 18 for the plain header after
  // it.
  Put(b, 39, 0, 1);
  return b;
}

// An EMF header whose frame (hundredths of a millimetre) is given.
std::vector<uint8_t> Emf(int left, int top, int right, int bottom) {
  std::vector<uint8_t> b;
  Put(b, 0, 1, 4);
  Put(b, 4, 108, 4);
  const int frame[] = {left, top, right, bottom};
  // The frame takes offsets 24 to 39 as four 32-bit values; bytes 8 to 23 before it stay zero.
  for (int i = 0; i < 4; ++i) Put(b, 24 + 4 * i, frame[i], 4);
  Put(b, 40, 0x464D4520, 4);
  // Brings the buffer to 108 bytes, the header size written at offset 4.
  Put(b, 107, 0, 1);
  return b;
}

bool IsHex6Gif(const std::string& name) {
  // The length test has to come first, since substr(8) throws on a name shorter than eight
  // characters. Twelve is "ed", six digits and ".gif".
  if (name.size() != 12 || name.rfind("ed", 0) != 0 || name.substr(8) != ".gif") return false;
  for (char c : name.substr(2, 6))
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}
}  // namespace

// Builds small files with the helpers above, adds them to TKDXset documents, and checks the
// resulting objects through their raw record offsets, stream bytes and working copies. Each test
// makes its own documents and folders, so none depends on another having run. A slot whose name
// ends in _data fills the table for the slot of the same name, which Qt Test then runs once per
// row.
class TstAddingObjects : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void samePictureTwiceIsReused() {
    QTemporaryDir dir;
    TKDXset doc;
    const std::string gif = WriteGif(dir.filePath("logo.gif"), Picture(7, 5, qRgb(200, 10, 10), true));
    QVERIFY(!gif.empty());
    TKDXoggetto* first = doc.AddImageFile(gif);
    QVERIFY(first && first->Registered());
    // Compares pointers: the second add must hand back the very same object, and the count after
    // it stays at 1.
    QCOMPARE(doc.AddImageFile(gif), first);
    QCOMPARE(doc.ObjectCount(immagine), 1);
    QCOMPARE(first->GetName(), std::string("logo"));
    QCOMPARE(first->GetFileName(), std::string("logo.gif"));
    QCOMPARE(int(first->Status()), 0);  // a GIF
    QCOMPARE(first->Record().I32(170), -1);  // transparent
    // The record holds the width at offset 85 and the height at 87; offset 174 holds the size of
    // the stored bytes.
    QCOMPARE(int(first->Record().I16(85)), 7);
    QCOMPARE(int(first->Record().I16(87)), 5);
    QCOMPARE(first->Record().I32(174), int32_t(fs::file_size(gif)));
    QCOMPARE(Content(*first), std::string(reinterpret_cast<const char*>(FileBytes(gif).data()), fs::file_size(gif)));
  }

  // Two different files with the same name: the second takes a made-up name and its own working copy.
  void nameClashes() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    TKDXset doc;
    const std::string a = WriteGif(dir.filePath("a/logo.gif"), Picture(3, 3, qRgb(1, 2, 3)));
    // The name differs from the first only in case, which still has to count as a clash.
    const std::string b = WriteGif(dir.filePath("b/LOGO.gif"), Picture(4, 4, qRgb(9, 9, 9)));
    TKDXoggetto* one = doc.AddImageFile(a);
    TKDXoggetto* two = doc.AddImageFile(b);
    QVERIFY(one && two && one != two);
    QCOMPARE(one->GetFileName(), std::string("logo.gif"));
    QVERIFY2(IsHex6Gif(two->GetFileName()), two->GetFileName().c_str());

    TKDXoggetto* f1 = doc.AddFileObject(a);
    TKDXoggetto* f2 = doc.AddFileObject(b);
    QVERIFY(f1 && f2);
    QCOMPARE(int(f1->Status()), 4);
    QVERIFY(IsHex6Gif(f1->GetFileName()));  // the pictures hold "logo.gif" already
    QVERIFY(IsHex6Gif(f2->GetFileName()));
    QVERIFY(f1->GetFileName() != f2->GetFileName());
    // The two sources are different files, so each stored object needs a working copy of its own,
    // placed directly in the work folder.
    QVERIFY(f1->Path() != f2->Path());
    QCOMPARE(fs::path(f1->Path()).parent_path(), fs::path(doc.GetWorkFolder()));
    QCOMPARE(FileBytes(f2->Path()), FileBytes(b));
    QCOMPARE(f2->Index(), f1->Index() + 1);
  }

  // A random source that keeps giving a taken name cannot make the search run forever.
  void madeUpNameSearchEnds() {
    TKDXset doc;
    // Takes both the wanted name and the one that a random value of 5 leads to, so neither can be
    // the answer.
    for (const char* n : {"a.gif", "ed000005.gif"}) AddObject(doc, genLink)->Record().SetStr(5, 79, n);
    doc.NameRandom = [] { return 5u; };
    QCOMPARE(doc.UniqueEmbeddedFileName("/x/a.gif"), std::string("ed000000.gif"));
  }

  void fileTypes() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    TKDXset doc;
    const QString png = dir.filePath("p.png");
    QVERIFY(Picture(2, 2, qRgb(1, 1, 1)).save(png, "PNG"));
    // A PNG is stored as it is (pages made elsewhere use them most).
    TKDXoggetto* p = doc.AddImageFile(png.toStdString());
    QVERIFY(p);
    QCOMPARE(int(p->Status()), 1);
    QCOMPARE(int(p->Record().I16(85)), 2);
    // Skips the first byte of the PNG signature, which is not a letter.
    QCOMPARE(Content(*p).substr(1, 3), std::string("PNG"));
    QCOMPARE(doc.AddImageFile(dir.filePath("missing.gif").toStdString()), nullptr);
    // A bitmap becomes a GIF; the converted copy does not stay in the work folder.
    const QString bmp = dir.filePath("Photo.BMP");
    QVERIFY(Picture(6, 4, qRgb(0, 128, 255)).save(bmp, "BMP"));
    TKDXoggetto* pic = doc.AddImageFile(bmp.toStdString());
    QVERIFY(pic);
    // Only the extension changes; the capital in the stem is kept.
    QCOMPARE(pic->GetFileName(), std::string("Photo.gif"));
    QCOMPARE(int(pic->Status()), 0);
    QImage back;
    const std::string bytes = Content(*pic);
    QVERIFY(back.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "GIF"));
    QCOMPARE(back.size(), QSize(6, 4));
    // A picture of one colour must come through the GIF palette exactly, so the comparison needs
    // no tolerance.
    QCOMPARE(back.pixel(3, 2), qRgb(0, 128, 255));
    // This also covers the PNG added earlier: its content is in the object's stream, not in a work
    // file.
    QVERIFY(fs::is_empty(doc.GetWorkFolder()));
    // A JPEG is stored as it is.
    const QString jpg = dir.filePath("j.jpg");
    std::vector<uint8_t> jpeg;
    QVERIFY(EncodeJpeg(Picture(8, 8, qRgb(50, 60, 70)), 80, jpeg));
    WriteBytes(jpg.toStdString(), jpeg);
    TKDXoggetto* j = doc.AddImageFile(jpg.toStdString());
    QVERIFY(j);
    QCOMPARE(int(j->Status()), 1);
    // The value is -2 for this JPEG, where the transparent GIF in samePictureTwiceIsReused has -1.
    QCOMPARE(j->Record().I32(170), -2);
    QCOMPARE(int(j->Record().I16(85)), 8);
  }

  void metafileSizes_data() {
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stated");
    // 1440 units at 1440 per inch is one inch, or 96 pixels; 720 units is half of that, 48.
    QTest::newRow("placeable, 1440 per inch") << PlaceableWmf(0, 0, 1440, 720, 1440) << QSize(96, 48) << true;
    // Right and bottom lie before left and top, so the distance counts: 2000 units at 1000 per
    // inch is 2 inches, 192 pixels, and 1000 units gives 96.
    QTest::newRow("placeable, box reversed") << PlaceableWmf(100, 50, -1900, -950, 1000) << QSize(192, 96) << true;
    // The width works out at 65535 pixels and is held to 32767, the largest signed 16-bit value;
    // the height of 10 is unaffected.
    QTest::newRow("placeable, huge") << PlaceableWmf(-32768, 0, 32767, 10, 96) << QSize(32767, 10) << true;
    // Without units per inch there is nothing to divide by, so no size is stated.
    QTest::newRow("placeable, no units") << PlaceableWmf(0, 0, 10, 10, 0) << QSize(0, 0) << false;
    std::vector<uint8_t> plain = PlaceableWmf(0, 0, 10, 10, 96);
    // Drops the 22 placeable bytes and leaves the plain header alone.
    plain.erase(plain.begin(), plain.begin() + 22);
    QTest::newRow("plain WMF states none") << plain << QSize(0, 0) << false;
    // 2540 hundredths of a millimetre is 25.4 mm, one inch, so 96 pixels; 1270 gives 48.
    QTest::newRow("EMF frame") << Emf(0, 0, 2540, 1270) << QSize(96, 48) << true;
    std::vector<uint8_t> cut = Emf(0, 0, 2540, 1270);
    // The frame at offsets 24 to 39 is still there, but the header is incomplete and must be
    // refused.
    cut.resize(60);
    QTest::newRow("EMF cut short") << cut << QSize(0, 0) << false;
    QTest::newRow("empty") << std::vector<uint8_t>{} << QSize(0, 0) << false;
  }
  void metafileSizes() {
    QFETCH(std::vector<uint8_t>, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, stated);
    // Starting from -1 shows that the function sets both sizes to 0 itself when it returns false.
    int w = -1, h = -1;
    QCOMPARE(MetafileSize(bytes.data(), bytes.size(), w, h), stated);
    QCOMPARE(QSize(w, h), size);
  }

  // A metafile added as a picture keeps the size its header states.
  void metafilePicture() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    TKDXset doc;
    const std::string wmf = dir.filePath("chart.WMF").toStdString();
    // 2000 units at 1000 per inch is 2 inches, 192 pixels wide, and 1000 units is 96 high.
    WriteBytes(wmf, PlaceableWmf(0, 0, 2000, 1000, 1000));
    TKDXoggetto* pic = doc.AddImageFile(wmf);
    QVERIFY(pic);
    QCOMPARE(int(pic->Record().I16(85)), 192);
    QCOMPARE(int(pic->Record().I16(87)), 96);
    const std::string emf = dir.filePath("plain.emf").toStdString();
    std::vector<uint8_t> bytes = Emf(0, 0, 0, 0);
    bytes[0] = 2;  // not a header record: no size stated
    WriteBytes(emf, bytes);
    TKDXoggetto* unsized = doc.AddImageFile(emf);
    // A metafile without a stated size is still added, as an object of its own with width 0.
    QVERIFY(unsized && unsized != pic);
    QCOMPARE(int(unsized->Record().I16(85)), 0);
  }

  void linkKinds_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::newRow("mail") << "mailto:someone" << 8;
    QTest::newRow("web") << "http://x.org" << 7;
    QTest::newRow("document") << "zettar:b.kdx" << 6;
    QTest::newRow("ftp keeps the initial") << "ftp:host" << 4;
    // Prefixes match by exact case, so this gets the same status as a scheme that is not
    // recognised.
    QTest::newRow("capitals keep the initial") << "HTTP://x" << 4;
  }
  void linkKinds() {
    QFETCH(QString, url);
    QFETCH(int, status);
    TKDXset doc;
    // The new link is not registered, so the caller owns it and has to delete it.
    std::unique_ptr<TKDXoggetto> link(doc.NewLinkObject(url.toStdString()));
    QCOMPARE(int(link->Status()), status);
    QCOMPARE(QString::fromStdString(link->GetName()), url);
    QVERIFY(!link->Registered());
  }

  void placedPictures() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    TKDXset doc, other;
    const std::string gif = WriteGif(dir.filePath("cat.gif"), Picture(10, 20, qRgb(5, 5, 5)));
    TKDXoggetto* pic = doc.AddImageFile(gif);
    // Set on the picture before it is placed, because the placed object copies this value into its
    // own record at offset 73.
    pic->Record().SetI32(182, 0x0A000001);  // first clickable area
    std::unique_ptr<TKDXoggetto> placed(doc.AddImmagineNew(pic));
    const TKDXrecord& r = placed->Record();
    // Offset 0 links the placed picture to its source by index; -1, as checked below, means it has
    // none.
    QCOMPARE(r.I32(0), pic->Index());
    QCOMPARE(r.I32(73), 0x0A000001);
    QCOMPARE(r.Str(28, 32), std::string("cat"));
    QCOMPARE(int(r.I16(15)), 10);
    QCOMPARE(int(r.I16(21)), 20);
    QCOMPARE(int(r.U8(13)), 4);
    std::unique_ptr<TKDXoggetto> empty(doc.AddImmagineNew(nullptr));
    QCOMPARE(empty->Record().I32(0), -1);
    QCOMPARE(int(empty->Record().I16(19)), 100);
    // A picture can only be placed in the document that holds it; otherwise the result is null and
    // one message is shown.
    QCOMPARE(other.AddImmagineNew(pic), nullptr);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Different KDXset in AddImmagineNew!"});
  }

  void importImage() {
    QTemporaryDir dir;
    TKDXset doc, other;
    const std::string gif = WriteGif(dir.filePath("i.gif"), Picture(3, 2, qRgb(5, 6, 7)));
    TKDXoggetto* source = other.AddImageFile(gif);
    std::unique_ptr<TKDXoggetto> copy(doc.ImportImageObject(*source));
    QVERIFY(copy && !copy->Registered());
    QCOMPARE(Content(*copy), Content(*source));
    // Ownership is given up before registering, or the unique_ptr would later delete an object
    // that the document lists.
    TKDXoggetto* mine = copy.release();
    mine->Register(-1);
    QCOMPARE(doc.ImportImageObject(*source), mine);  // now an equal one exists
    // An object of another type is not an image and gives null.
    QCOMPARE(doc.ImportImageObject(*AddObject(other, keyword)), nullptr);
  }

  void importCustomObject() {
    QTemporaryDir dir;
    TKDXset doc, other;
    const std::string gif = WriteGif(dir.filePath("res.gif"), Picture(2, 2, qRgb(1, 1, 1)));
    TKDXoggetto* file = other.AddFileObject(gif);
    TKDXoggetto* proto = AddObject(other, custom);
    proto->SetName("Gallery");
    Bytes first(0);
    // The stream opens with the byte length of the number list, 8 for two 32-bit object numbers;
    // the text after the list is free content.
    first.appendI32(8);
    first.appendI32(file->Number());
    first.appendI32(0x03000055);  // names nothing
    first.append(std::string("defs"));
    proto->SetFirstStream(std::make_unique<TMemoryStream>(first.b));
    proto->SetSecondStream(Mem("attrs"));

    TKDXoggetto* out = nullptr;
    // The result tells what happened: 2 for a new object, 1 for an existing one taken as it is, 3
    // for an existing one imported again by force.
    QCOMPARE(doc.ImportCustomObject(*proto, out, false), 2);
    QVERIFY(out && out->Registered());
    QCOMPARE(out->GetName(), std::string("Gallery"));
    TKDXoggetto* stored = doc.GetObject(genLink, 0);
    QVERIFY(stored);
    QCOMPARE(FileBytes(stored->Path()), FileBytes(gif));
    // The list keeps its length, but the file's number becomes that of the copy in this document
    // and the unknown number becomes 0. The text after it is unchanged.
    Bytes expected(0);
    expected.appendI32(8);
    expected.appendI32(stored->Number());
    expected.appendI32(0);
    expected.append(std::string("defs"));
    QCOMPARE(Content(*out), std::string(expected.b.begin(), expected.b.end()));
    QCOMPARE(Second(*out), std::string("attrs"));

    // The same name again: taken as it is without force; with force the stored file is reused.
    TKDXoggetto* again = nullptr;
    QCOMPARE(doc.ImportCustomObject(*proto, again, false), 1);
    QCOMPARE(again, out);
    QCOMPARE(doc.ObjectCount(genLink), 1);
    QCOMPARE(doc.ImportCustomObject(*proto, again, true), 3);
    // A forced import must not store the equal file a second time, nor add a second object of the
    // same name.
    QCOMPARE(doc.ObjectCount(genLink), 1);
    QCOMPARE(doc.ObjectCount(custom), 1);
  }

  // Replacing the content of a stored file never deletes a file outside the work folder.
  void previousCopyOutsideStays() {
    QTemporaryDir dir;
    TKDXset doc;
    const std::string outside = dir.filePath("keep.txt").toStdString();
    const std::string src = dir.filePath("new.txt").toStdString();
    WriteBytes(outside, {'k'});
    WriteBytes(src, {'n'});
    TKDXoggetto* f = doc.AddFileObject(src);
    const std::string firstCopy = f->Path();
    // Passing an existing object replaces its content and returns that same object instead of
    // adding one.
    QVERIFY(doc.AddFileObject(src, f) == f);
    QVERIFY(!fs::exists(firstCopy));  // the old working copy went
    // Makes the object point to a file outside the work folder, so the next replacement finds it
    // as the previous copy.
    f->SetPath(outside);
    QVERIFY(doc.AddFileObject(src, f) == f);
    QVERIFY(fs::exists(outside));
    QCOMPARE(doc.ObjectCount(genLink), 1);
  }
};

// Runs with a core application only, so tests here can use QImage but no widgets or windows.
QTEST_GUILESS_MAIN(TstAddingObjects)
#include "tst_addingobjects.moc"
