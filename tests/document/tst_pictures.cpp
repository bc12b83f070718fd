// Document pictures: decoding, transparency, extraction to the work folder, the shared picture cache,
// placed pictures of outside files, bitmaps and replacing a picture's content.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtTest>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "document/GifFixture.h"
#include "support/BigPng.h"
#include "document/KdxTestSupport.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A placeable metafile header for a picture of the given size in 1440ths of an inch.
std::vector<uint8_t> PlaceableWmf(int twipsWide, int twipsHigh) {
  Bytes b(40);
  b.i32(0, int64_t(0x9AC6CDD7u));
  b.i16(10, twipsWide);
  b.i16(12, twipsHigh);
  b.i16(14, 1440);
  b.i16(22, 1);
  b.i16(24, 9);
  return b.b;
}

// 44 bytes of metafile that declare the largest picture their header can state.
std::vector<uint8_t> HugeWmf() {
  Bytes b(44);
  b.i32(0, int64_t(0x9AC6CDD7u));
  b.i16(10, 32767);
  b.i16(12, 32767);
  b.i16(14, 1);  // one unit an inch
  b.i16(22, 1);
  b.i16(24, 9);
  return b.b;
}

// An enhanced metafile header whose frame is 10 km wide and high.
std::vector<uint8_t> HugeEmf() {
  Bytes b(88);
  b.i32(0, 1);
  b.i32(32, 1000000000);
  b.i32(36, 1000000000);
  b.i32(40, int64_t(0x464D4520u));
  return b.b;
}

TKDXoggetto* PictureObject(TKDXset& doc, const std::vector<uint8_t>& bytes, const std::string& fileName) {
  TKDXoggetto* o = AddObject(doc, immagine);
  o->SetFileName(fileName);
  o->SetFirstStream(std::make_unique<TMemoryStream>(bytes));
  return o;
}

TKDXoggetto* Placed(TKDXset& doc, int32_t pictureIndex) {
  TKDXoggetto* o = AddObject(doc, immagineNew);
  o->Record().SetI32(0, pictureIndex);
  return o;
}

}  // namespace

class TstPictures : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private Q_SLOTS:
  // Every stored format decodes to its picture; metafiles become a placeholder of the header's size.
  void decodingByFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    std::vector<uint8_t> gif;
    QVERIFY(EncodeGif(Filled(7, 5, qRgb(255, 0, 0)), gif));
    std::vector<uint8_t> jpeg;
    QVERIFY(EncodeJpeg(Filled(9, 4, qRgb(0, 0, 255)), 80, jpeg));
    auto qb = [](const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); };
    QTest::newRow("gif") << qb(gif) << int(PictureFormat::Gif) << QSize(7, 5);
    QTest::newRow("jpeg") << qb(jpeg) << int(PictureFormat::Jpeg) << QSize(9, 4);
    QTest::newRow("bmp") << qb(Encoded(Filled(3, 8, qRgb(0, 255, 0)), "BMP")) << int(PictureFormat::Bmp) << QSize(3, 8);
    QTest::newRow("png") << qb(Encoded(Filled(6, 6, qRgb(1, 2, 3)), "PNG")) << int(PictureFormat::Png) << QSize(6, 6);
    QTest::newRow("placeable wmf") << qb(PlaceableWmf(1440, 720)) << int(PictureFormat::Metafile) << QSize(96, 48);
    QTest::newRow("wmf without header") << QByteArray("\x01\x00\x09\x00\x00\x03", 6) << int(PictureFormat::Metafile)
                                        << QSize(32, 32);
    // The size limit holds for metafiles too, before their placeholder is drawn.
    QTest::newRow("wmf declaring 32767 x 32767") << qb(HugeWmf()) << int(PictureFormat::None) << QSize();
    QTest::newRow("emf declaring 32767 x 32767") << qb(HugeEmf()) << int(PictureFormat::None) << QSize();
    QTest::newRow("garbage") << QByteArray("not a picture at all") << int(PictureFormat::None) << QSize();
    QTest::newRow("cut gif") << qb(gif).left(12) << int(PictureFormat::None) << QSize();
    QTest::newRow("empty") << QByteArray() << int(PictureFormat::None) << QSize();
  }
  void decodingByFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QSize, size);
    TKDXpicture p;
    const bool ok = p.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    QCOMPARE(ok, format != int(PictureFormat::None));
    QCOMPARE(int(p.Format()), format);
    QCOMPARE(p.HasGraphic(), ok);
    if (ok) QCOMPARE(QSize(p.Width(), p.Height()), size);
  }

  // A metafile's placeholder costs no image of the size its header declares: the 44 bytes of a
  // 6000 x 6000 metafile keep only a small stand-in, and the placeholder (a white box with its
  // diagonals) is drawn where it is painted, at the size it is shown.
  void metafilePlaceholderDrawnWhenPainted() {
    std::vector<uint8_t> wmf = HugeWmf();
    Bytes b(44);
    b.b = wmf;
    b.i16(10, 6000);
    b.i16(12, 6000);
    b.i16(14, 96);
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(b.b.data(), b.b.size()));
    QCOMPARE(QSize(p.Width(), p.Height()), QSize(6000, 6000));
    QVERIFY(p.Image().width() <= kMetafileStandInSide && p.Image().height() <= kMetafileStandInSide);
    QImage shown(120, 80, QImage::Format_RGB32);
    shown.fill(qRgb(0, 0, 255));
    {
      QPainter painter(&shown);
      p.Draw(painter, QRectF(10, 10, 61, 61));
    }
    QCOMPARE(shown.pixel(5, 5), qRgb(0, 0, 255));        // outside the target: untouched
    QCOMPARE(shown.pixel(10, 30), qRgb(128, 128, 128));  // its frame
    QCOMPARE(shown.pixel(25, 50), qRgb(255, 255, 255));  // inside, off the diagonals
    QCOMPARE(shown.pixel(40, 40), qRgb(128, 128, 128));  // where the diagonals cross
    QCOMPARE(shown.pixel(100, 40), qRgb(0, 0, 255));
    // Over the limit of pixels a picture may declare: refused, with the reason.
    const std::vector<uint8_t> huge = HugeWmf();
    QVERIFY(!p.LoadFromBytes(huge.data(), huge.size()));
    QVERIFY2(p.Refusal().find("too large: 32767 x 32767") != std::string::npos, p.Refusal().c_str());
  }

  // Tiles keep their grid from the origin, whether the painter tiles a bitmap in one call or a
  // metafile's placeholder is drawn tile by tile.
  void tilesFollowTheirOrigin() {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 255, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(two.save(&buffer, "PNG"));
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size())));
    QImage shown(40, 4, QImage::Format_RGB32);
    shown.fill(qRgb(0, 0, 255));
    {
      QPainter painter(&shown);
      p.DrawTiles(painter, QRect(5, 0, 30, 4), QPoint(3, 0));  // the grid starts at x = 3: red on odd x
    }
    QCOMPARE(shown.pixel(4, 2), qRgb(0, 0, 255));  // left of the area: untouched
    for (int x = 5; x < 35; ++x) QCOMPARE(shown.pixel(x, 2), x % 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
    QCOMPARE(shown.pixel(35, 2), qRgb(0, 0, 255));
  }

  // A picture of more pixels than are decoded whole comes out reduced, and drawn at its own size.
  void largePngDecodedReduced() {
    const std::string png = bigpng::Png(8000, 8000, 200, 30, 40);
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    QCOMPARE(QSize(p.Width(), p.Height()), QSize(8000, 8000));
    const QImage& image = p.Image();
    QVERIFY2(!image.isNull(), p.Refusal().c_str());
    QVERIFY(int64_t(image.width()) * image.height() <= kMaxDecodedPicturePixels);
    QCOMPARE(image.width(), image.height());
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(200, 30, 40));
    QVERIFY(p.HasGraphic());
    QVERIFY(p.Refusal().empty());
  }

  // A JPEG is measured from its header when loaded and decoded on first use, its pixels (grey ones too)
  // as 32-bit RGB, the form a window paints without converting them.
  void jpegDecodedOnFirstUse() {
    QImage grey(10, 6, QImage::Format_Grayscale8);
    grey.fill(128);
    const std::vector<uint8_t> bytes = Encoded(grey, "JPEG");
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(bytes.data(), bytes.size()));
    QCOMPARE(QSize(p.Width(), p.Height()), QSize(10, 6));
    QCOMPARE(p.Image().format(), QImage::Format_RGB32);
    QVERIFY(std::abs(qGray(p.Image().pixel(4, 3)) - 128) <= 2);
  }

  // giflib's first frame agrees with Qt's reading; frames are counted and only animations keep bytes.
  void gifFramesAndTheGiflibDecoder() {
    const std::vector<uint8_t> animated = giffixture::AnimatedGif(5, 4, {1, 3, 1});
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(animated.data(), animated.size()));
    QCOMPARE(p.FrameCount(), 3);
    QCOMPARE(p.AnimationBytes().size(), qsizetype(animated.size()));
    const QImage first = DecodeGifFirstFrame(animated.data(), animated.size(), QSize(5, 4));
    QCOMPARE(first.size(), QSize(5, 4));
    QCOMPARE(first.pixel(2, 1), qRgb(255, 0, 0));
    QCOMPARE(first.pixel(0, 3), qRgb(0, 255, 0));  // the corner pixel
    QCOMPARE(p.Image().convertToFormat(QImage::Format_RGB32).pixel(2, 1), qRgb(255, 0, 0));

    const std::vector<uint8_t> still = giffixture::AnimatedGif(5, 4, {2});
    TKDXpicture s;
    QVERIFY(s.LoadFromBytes(still.data(), still.size()));
    QCOMPARE(s.FrameCount(), 1);
    QVERIFY(s.AnimationBytes().isEmpty());

    // A canvas larger than the picture, or bytes cut short, decode to nothing.
    QVERIFY(DecodeGifFirstFrame(animated.data(), animated.size(), QSize(6, 4)).isNull());
    QVERIFY(DecodeGifFirstFrame(animated.data(), 20, QSize(5, 4)).isNull());
  }

  // A GIF obeys the limits of the other pictures: measured from its blocks when loaded, decoded reduced
  // past the decoding limit (line by line, never at its full size) and refused past the upper limit; a
  // frame larger than its picture is refused before any reader decodes it, one reaching past the edge
  // is clipped.
  void gifLimits() {
    // A 12 x 10 picture of red (index 1) with a green corner, and its image descriptor's offset.
    const std::vector<uint8_t> base = giffixture::AnimatedGif(12, 10, {1});
    size_t desc = 13 + 12;
    while (desc < base.size() && base[desc] != 0x2C) ++desc;
    QVERIFY(desc + 9 < base.size());
    const auto patched = [&](int screenW, int screenH, int left, int frameW, int frameH) {
      std::vector<uint8_t> b = base;
      const auto put16 = [&](size_t at, int v) {
        b[at] = uint8_t(v & 0xFF);
        b[at + 1] = uint8_t(v >> 8);
      };
      put16(6, screenW);
      put16(8, screenH);
      put16(desc + 1, left);
      put16(desc + 5, frameW);
      put16(desc + 7, frameH);
      return b;
    };
    // 6000 x 6000: taken at its size and decoded reduced (the small frame in its top-left corner).
    const std::vector<uint8_t> large = patched(6000, 6000, 0, 12, 10);
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(large.data(), large.size()));
    QCOMPARE(QSize(p.Width(), p.Height()), QSize(6000, 6000));
    QVERIFY(p.GifTransparent());  // most of the picture lies outside its frame
    const QImage& reduced = p.Image();
    QVERIFY2(!reduced.isNull(), p.Refusal().c_str());
    QVERIFY(int64_t(reduced.width()) * reduced.height() <= kMaxDecodedPicturePixels);
    QCOMPARE(reduced.width(), reduced.height());
    QCOMPARE(reduced.pixel(1, 1), qRgb(255, 0, 0));
    QCOMPARE(qAlpha(reduced.pixel(reduced.width() - 1, reduced.height() - 1)), 0);
    // Past the upper limit: refused with the chooser's message, nothing decoded.
    const std::vector<uint8_t> huge = patched(9000, 9000, 0, 12, 10);
    QVERIFY(!p.LoadFromBytes(huge.data(), huge.size()));
    QVERIFY2(p.Refusal().find("too large: 9000 x 9000") != std::string::npos, p.Refusal().c_str());
    // A frame of 65535 x 65535 on a 100 x 100 picture: refused, by the picture and by giflib alike.
    const std::vector<uint8_t> giant = patched(100, 100, 0, 65535, 65535);
    QVERIFY(!p.LoadFromBytes(giant.data(), giant.size()));
    QVERIFY2(p.Refusal().find("a frame of it is larger than the picture (100 x 100 pixels)") != std::string::npos,
             p.Refusal().c_str());
    QVERIFY(DecodeGifFirstFrame(giant.data(), giant.size(), QSize(100, 100)).isNull());
    std::vector<uint8_t> rewritten;
    QVERIFY(!SetGifTransparencyInBytes(giant, true, rewritten));
    // A frame reaching past the right edge is clipped: columns 8 to 11 show its first four.
    const std::vector<uint8_t> shifted = patched(12, 10, 8, 12, 10);
    QVERIFY(p.LoadFromBytes(shifted.data(), shifted.size()));
    const QImage clipped = p.Image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(clipped.size(), QSize(12, 10));
    QCOMPARE(qAlpha(clipped.pixel(7, 5)), 0);
    QCOMPARE(clipped.pixel(8, 5), qRgb(255, 0, 0));
    QCOMPARE(clipped.pixel(11, 5), qRgb(255, 0, 0));
    QCOMPARE(clipped.pixel(8, 9), qRgb(0, 255, 0));  // the frame's corner pixel
  }

  // Reduced and interlaced decoding by giflib agrees with Qt's reader of the whole picture.
  void gifDecodedReducedAgreesWithQt() {
    QImage pattern(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) pattern.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    std::vector<uint8_t> gif;
    QVERIFY(EncodeGif(pattern, gif));
    QImage qt;
    QVERIFY(qt.loadFromData(gif.data(), int(gif.size()), "GIF"));
    qt = qt.convertToFormat(QImage::Format_RGB32);
    const QImage whole = DecodeGifFirstFrame(gif.data(), gif.size(), QSize(64, 48));
    QCOMPARE(whole.convertToFormat(QImage::Format_RGB32), qt);
    const QImage half = DecodeGifFirstFrame(gif.data(), gif.size(), QSize(32, 24));
    QCOMPARE(half.size(), QSize(32, 24));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) QCOMPARE(half.pixel(x, y), qt.pixel(x * 2, y * 2));
  }

  // The decoded pictures of a page keep within their budget: ten pictures of 6000 x 6000 drawn at their
  // size hold no more than the budget, the ones drawn longest ago are let go and decoded again when
  // drawn, and a picture drawn small is decoded small.
  void decodedPicturesKeepToTheirBudget() {
    std::vector<uint8_t> gif = giffixture::AnimatedGif(12, 10, {1});
    gif[6] = uint8_t(6000 & 0xFF);
    gif[7] = uint8_t(6000 >> 8);
    gif[8] = gif[6];
    gif[9] = gif[7];
    const int64_t before = DecodedPictureBytes();
    std::vector<std::unique_ptr<TKDXpicture>> page;
    QImage view(200, 100, QImage::Format_RGB32);
    for (int i = 0; i < 10; ++i) {
      page.push_back(std::make_unique<TKDXpicture>());
      QVERIFY(page.back()->LoadFromBytes(gif.data(), gif.size()));
      QPainter painter(&view);
      page.back()->Draw(painter, QRectF(0, 0, 6000, 6000));
      QVERIFY(DecodedPictureBytes() <= kDecodedPictureBudget);
    }
    QVERIFY(DecodedPictureBytes() >= kMaxDecodedPicturePixels * 4);
    QCOMPARE(view.pixel(1, 1), qRgb(255, 0, 0));
    {
      view.fill(Qt::white);
      QPainter painter(&view);
      page.front()->Draw(painter, QRectF(0, 0, 6000, 6000));  // let go earlier, decoded again
    }
    QCOMPARE(view.pixel(1, 1), qRgb(255, 0, 0));
    QVERIFY(DecodedPictureBytes() <= kDecodedPictureBudget);
    page.clear();
    QCOMPARE(DecodedPictureBytes(), before);
    // Drawn at 200 x 200, the picture is decoded at an eighth of its reduced size.
    TKDXpicture small;
    QVERIFY(small.LoadFromBytes(gif.data(), gif.size()));
    {
      QPainter painter(&view);
      small.Draw(painter, QRectF(0, 0, 200, 200));
    }
    QVERIFY(DecodedPictureBytes() - before <= kMaxDecodedPicturePixels * 4 / 64);
    QCOMPARE(view.pixel(0, 0), qRgb(255, 0, 0));
  }

  // Pictures of every kind are measured by the frame their decoder makes, before anything is decoded,
  // and decoded within the budget: an icon whose directory says 256 x 256 and whose entry is a PNG of
  // 5000 x 5000 is that large, reduced by halves when decoded (through the PNG reader) and counted; one
  // of 9000 x 9000 is refused; a bitmap and an icon of its own kind are decoded only when drawn.
  void everyKindIsMeasuredByItsFrameAndCounted_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");     // invalid: refused
    QTest::addColumn<QSize>("decoded");  // the pixels held once the picture is asked for
    QTest::addColumn<QString>("refusal");
    const auto qtBytes = [](int w, int h, const char* format) {
      QImage image(w, h, QImage::Format_ARGB32);
      image.fill(qRgb(200, 10, 10));
      QByteArray b;
      QBuffer buffer(&b);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, format);
      return b;
    };
    QTest::newRow("icon holding a 5000 x 5000 PNG")
        << QByteArray::fromStdString(bigpng::IconHolding(bigpng::Png(5000, 5000, 200, 10, 10))) << QSize(5000, 5000)
        << QSize(2500, 2500) << "";
    QTest::newRow("icon holding a 9000 x 9000 PNG")
        << QByteArray::fromStdString(bigpng::IconHolding(bigpng::HeaderOnly(9000, 9000))) << QSize() << QSize()
        << "The picture is too large: 9000 x 9000 pixels";
    QTest::newRow("icon of bitmaps") << qtBytes(32, 32, "ICO") << QSize(32, 32) << QSize(32, 32) << "";
    QTest::newRow("bitmap") << qtBytes(300, 200, "BMP") << QSize(300, 200) << QSize(300, 200) << "";
  }
  void everyKindIsMeasuredByItsFrameAndCounted() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QSize, decoded);
    QFETCH(QString, refusal);
    const int64_t before = DecodedPictureBytes();
    TKDXpicture p;
    const bool loaded = p.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    QCOMPARE(loaded, size.isValid());
    if (!loaded) {
      QVERIFY2(QString::fromStdString(p.Refusal()).startsWith(refusal), p.Refusal().c_str());
      QCOMPARE(DecodedPictureBytes(), before);
      return;
    }
    QCOMPARE(QSize(p.Width(), p.Height()), size);
    QCOMPARE(p.FrameCount(), 1);
    QCOMPARE(DecodedPictureBytes(), before);  // measured, nothing decoded yet
    const QImage& image = p.Image();
    QCOMPARE(image.size(), decoded);
    QCOMPARE(DecodedPictureBytes() - before, int64_t(decoded.width()) * decoded.height() * 4);
    QCOMPARE(qRed(image.pixel(decoded.width() / 2, decoded.height() / 2)), 200);
  }

  // The rewrite keeps every pixel and block of a GIF made the way other programs make them: an
  // interlaced frame, a frame with its own colour map, a comment split over two sub-blocks. Switched on
  // and off again, each frame decodes as the original did; switched on, only the corner's colour is
  // clear.
  void gifTransparencyRewriteKeepsEveryPixel() {
    std::vector<uint8_t> original;
    int error = 0;
    GifFileType* gif = EGifOpen(&original, [](GifFileType* g, const GifByteType* d, int n) {
      auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
      v->insert(v->end(), d, d + n);
      return n;
    }, &error);
    QVERIFY(gif);
    GifColorType global[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    GifColorType local[4] = {{10, 20, 30}, {200, 100, 0}, {0, 100, 200}, {250, 250, 250}};
    ColorMapObject* globalMap = GifMakeMapObject(4, global);
    ColorMapObject* localMap = GifMakeMapObject(4, local);
    EGifSetGifVersion(gif, true);
    const int w = 9, h = 13;
    QCOMPARE(EGifPutScreenDesc(gif, w, h, 2, 0, globalMap), GIF_OK);
    EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 5, "first");
    EGifPutExtensionBlock(gif, 6, "second");
    EGifPutExtensionTrailer(gif);
    // Each row its own pattern, so rows written out of order show.
    auto pixel = [](int frame, int x, int y) { return GifPixelType((x + 2 * y + frame) % 4); };
    std::vector<GifPixelType> line(w);
    for (int frame = 0; frame < 2; ++frame) {
      QCOMPARE(EGifPutImageDesc(gif, 0, 0, w, h, frame == 0, frame == 1 ? localMap : nullptr), GIF_OK);
      std::vector<int> order;
      if (frame == 0) {
        const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = first[pass]; y < h; y += step[pass]) order.push_back(y);
      } else {
        for (int y = 0; y < h; ++y) order.push_back(y);
      }
      for (int y : order) {
        for (int x = 0; x < w; ++x) line[size_t(x)] = pixel(frame, x, y);
        QCOMPARE(EGifPutLine(gif, line.data(), w), GIF_OK);
      }
    }
    GifFreeMapObject(globalMap);
    GifFreeMapObject(localMap);
    QCOMPARE(EGifCloseFile(gif, &error), GIF_OK);

    auto frames = [](const std::vector<uint8_t>& bytes) {
      QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
      QBuffer buffer(&data);
      QImageReader reader(&buffer, "GIF");
      QList<QImage> all;
      for (QImage f; reader.read(&f);) all.append(f.convertToFormat(QImage::Format_ARGB32));
      return all;
    };
    const QList<QImage> before = frames(original);
    QCOMPARE(before.size(), 2);
    QCOMPARE(before[0].pixel(3, 5), qRgb(255, 0, 0));        // index (3 + 10) % 4 in the global map
    QCOMPARE(before[1].pixel(3, 5), qRgb(0, 100, 200));      // index (3 + 10 + 1) % 4 in its own map

    std::vector<uint8_t> on, off;
    QVERIFY(SetGifTransparencyInBytes(original, true, on));
    QVERIFY(SetGifTransparencyInBytes(on, false, off));
    for (const auto& f : giffixture::ReadTransparency(off)) QVERIFY(!f.on);
    QCOMPARE(frames(off), before);
    // The comment keeps both its sub-blocks, in order.
    const QByteArray rewritten(reinterpret_cast<const char*>(off.data()), qsizetype(off.size()));
    QVERIFY(rewritten.startsWith("GIF89a"));
    QVERIFY(rewritten.contains(QByteArray("\x21\xfe\x05" "first" "\x06" "second" "\x00", 16)));

    const QList<QImage> clear = frames(on);
    QCOMPARE(clear.size(), 2);
    for (int frame = 0; frame < 2; ++frame) {
      const GifPixelType corner = pixel(frame, 0, h - 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // The second frame's clear pixels show the first frame under them.
          const bool shouldClear = pixel(frame, x, y) == corner;
          if (frame == 0) QCOMPARE(qAlpha(clear[0].pixel(x, y)) == 0, shouldClear);
          if (!shouldClear) QCOMPARE(clear[frame].pixel(x, y), before[frame].pixel(x, y));
        }
    }
  }

  // Switching transparency marks every frame with its bottom-left pixel's index and writes the file
  // back; a one-pixel-high frame keeps its index; switching off clears the mark; the picture notices.
  void gifTransparencyWrittenBack() {
    const std::string file = dir_.filePath("t.gif").toStdString();
    WriteBytes(file, giffixture::AnimatedGif(6, 3, {1, 3}, /*corner*/ 2));
    TKDXpicture p;
    p.SetImageNameL(file);
    QVERIFY(p.HasGraphic());
    QVERIFY(PictureIsOpaque(&p));
    QVERIFY(p.ApplyTransparency(true));
    QVERIFY(!GifRewriteActive);
    auto frames = giffixture::ReadTransparency(FileBytes(file));
    QCOMPARE(frames.size(), size_t(2));
    for (const auto& f : frames) {
      QVERIFY(f.on);
      QCOMPARE(f.index, 2);
    }
    QVERIFY(!PictureIsOpaque(&p));
    QVERIFY(p.ApplyTransparency(false));
    for (const auto& f : giffixture::ReadTransparency(FileBytes(file))) QVERIFY(!f.on);
    QVERIFY(PictureIsOpaque(&p));

    const std::string thin = dir_.filePath("thin.gif").toStdString();
    WriteBytes(thin, giffixture::AnimatedGif(6, 1, {1}));
    QVERIFY(SetGifTransparency(thin, true));
    frames = giffixture::ReadTransparency(FileBytes(thin));
    QCOMPARE(frames.size(), size_t(1));
    QVERIFY(frames[0].on);
    QCOMPARE(frames[0].index, 255);  // as written before: no transparent colour had been chosen

    // Not a GIF: nothing is written.
    const std::string text = dir_.filePath("not.gif").toStdString();
    WriteBytes(text, {'G', 'I', 'F', '8', '9', 'a'});
    QVERIFY(!SetGifTransparency(text, true));
    QCOMPARE(FileBytes(text).size(), size_t(6));
    QVERIFY(!GifRewriteActive);
    TKDXpicture jpeg;
    std::vector<uint8_t> j;
    QVERIFY(EncodeJpeg(Filled(2, 2, qRgb(9, 9, 9)), 90, j));
    QVERIFY(jpeg.LoadFromBytes(j.data(), j.size()));
    QVERIFY(!jpeg.ApplyTransparency(true));  // only GIFs loaded from a named file
  }

  void opacity() {
    QVERIFY(PictureIsOpaque(nullptr));
    TKDXpicture empty;
    QVERIFY(PictureIsOpaque(&empty));
    const std::vector<uint8_t> wmf = PlaceableWmf(100, 100);
    TKDXpicture meta;
    QVERIFY(meta.LoadFromBytes(wmf.data(), wmf.size()));
    QVERIFY(!PictureIsOpaque(&meta));
    QImage holes(4, 4, QImage::Format_ARGB32);
    holes.fill(qRgba(0, 0, 0, 0));
    const std::vector<uint8_t> png = Encoded(holes, "PNG");
    TKDXpicture p;
    QVERIFY(p.LoadFromBytes(png.data(), png.size()));
    QVERIFY(PictureIsOpaque(&p));  // only GIFs are judged by their transparency
  }

  // Outside paths are opened only when they name a regular readable file: never a FIFO, a device or a
  // folder (a FIFO without a writer would otherwise hang the program).
  void outsidePathsOnlyRegularFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("fifo") << dir_.filePath("pipe.gif");
    QTest::newRow("device") << QString("/dev/zero");
    QTest::newRow("folder") << dir_.path();
    QTest::newRow("missing") << dir_.filePath("none.gif");
  }
  void outsidePathsOnlyRegularFiles() {
    QFETCH(QString, path);
    ::mkfifo(dir_.filePath("pipe.gif").toLocal8Bit().constData(), 0600);
    const auto start = std::chrono::steady_clock::now();
    TKDXpicture p;
    p.SetImageNameL(path.toStdString());
    QVERIFY(!p.HasGraphic());
    TKDXset doc;
    TKDXoggetto* placed = Placed(doc, -1);
    placed->SetPath(path.toStdString());
    QVERIFY(!placed->GetPicture());
    QVERIFY(!placed->OwnPicture());
    TKDXoggetto* stored = AddObject(doc, immagine);
    stored->SetPath(path.toStdString());
    TMemoryStream out;
    QVERIFY(!stored->SaveContentToFile(dir_.filePath("copy.gif").toStdString()));
    QVERIFY(!QFile::exists(dir_.filePath("copy.gif")));
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(30));
  }

  // A placed picture of an outside regular file holds its own picture; its mouse-over picture comes from
  // the picture object it names.
  void placedPictureOfAnOutsideFile() {
    TKDXset doc;
    const std::string file = dir_.filePath("outside.png").toStdString();
    WriteBytes(file, Encoded(Filled(11, 3, qRgb(5, 5, 5)), "PNG"));
    TKDXoggetto* placed = Placed(doc, -1);
    placed->SetPath(file);
    PictureRef own = placed->GetPicture();
    QVERIFY(own);
    QCOMPARE(own->Image().size(), QSize(11, 3));
    QCOMPARE(placed->OwnPicture(), own);
    QCOMPARE(own->ImageNameL(), file);
    QCOMPARE(doc.CachedPictureCount(), 0);  // own pictures are not the document's

    TKDXoggetto* over = PictureObject(doc, Encoded(Filled(4, 4, qRgb(1, 1, 1)), "PNG"), "over.png");
    QVERIFY(!placed->MouseOverPicture());
    placed->Record().SetI32(9, over->Index());
    QVERIFY(placed->MouseOverPicture());
    QCOMPARE(placed->MouseOverPicture()->Width(), 4);
    QVERIFY(!over->MouseOverPicture());
  }

  // The content goes to a file of the work folder under the bare stored name, the first stream is
  // dropped and later uses read that file; a failure says so and answers empty.
  void extractionToTheWorkFolder() {
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::vector<uint8_t> png = Encoded(Filled(5, 2, qRgb(200, 0, 0)), "PNG");
    TKDXoggetto* pic = PictureObject(doc, png, "..\\..\\evil.png");
    const std::string path = pic->ExtractFile();
    QCOMPARE(fs::path(path).parent_path().string(), doc.GetWorkFolder());
    QCOMPARE(fs::path(path).filename().string(), std::string("evil.png"));
    QCOMPARE(FileBytes(path), png);
    QVERIFY(!pic->HasFirstStream());
    QCOMPARE(pic->Path(), path);
    QCOMPARE(pic->ExtractFile(), path);  // reused

    // Later reads come from the work folder.
    WriteBytes(path, Encoded(Filled(8, 8, qRgb(0, 0, 200)), "PNG"));
    PictureRef shown = pic->GetPicture();
    QVERIFY(shown);
    QCOMPARE(shown->Image().size(), QSize(8, 8));
    QCOMPARE(pic->Record().I16(85), int16_t(8));
    QCOMPARE(pic->Record().I16(87), int16_t(8));
    QCOMPARE(Content(*pic).size(), FileBytes(path).size());

    // A second picture of the same stored name gets another name.
    TKDXoggetto* twin = PictureObject(doc, png, "evil.png");
    const std::string other = twin->ExtractFile();
    QVERIFY(other != path);
    QCOMPARE(fs::path(other).parent_path().string(), doc.GetWorkFolder());

    // The work folder has gone and a file stands in its place: nothing can be written there.
    TKDXoggetto* third = PictureObject(doc, png, "third.png");
    fs::remove_all(doc.GetWorkFolder());
    WriteBytes(doc.GetWorkFolder(), {1});
    QCOMPARE(third->ExtractFile(), std::string());
    QCOMPARE(third->Path(), std::string());
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].rfind("Cannot write the file " + doc.GetWorkFolder() + "/", 0) == 0, prompts.Texts()[0].c_str());
    QVERIFY(!third->GetPicture());
    QCOMPARE(prompts.Texts().size(), size_t(2));
    fs::remove(doc.GetWorkFolder());
  }

  // A picture whose bytes the e-book file no longer holds is reported as a damaged e-book, not as a
  // disk short of space.
  void damagedBookPictureNamesTheDamage() {
    ScriptedPrompts prompts;
    const std::string file = dir_.filePath("damaged.kdx").toStdString();
    {
      TKDXset doc;
      doc.NewDocument();
      PictureObject(doc, Encoded(Filled(300, 200, qRgb(1, 2, 3)), "BMP"), "wide.bmp");
      QVERIFY(doc.SaveToFile(file));
    }
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(file));
    fs::resize_file(file, fs::file_size(file) - 100000);  // the end of the picture's bytes is cut off
    QVERIFY(!doc.GetObject(immagine, 0)->GetPicture());
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(prompts.Texts()[0], "The e-book is damaged: the content of \"wide.bmp\" cannot be read from " + file + ".");
  }

  // The cache keeps at most MaxCacheImg pictures while many holders show more than that; a picture the
  // cache let go stays valid for its holders, and is loaded again on its next use.
  void cacheBoundWhileViewsHoldMore() {
    TKDXset doc;
    doc.MaxCacheImg = 3;
    std::vector<TKDXoggetto*> pics;
    for (int i = 0; i < 24; ++i)
      pics.push_back(PictureObject(doc, Encoded(Filled(i + 1, 2, qRgb(i, 0, 0)), "PNG"), "p" + std::to_string(i) + ".png"));
    std::vector<std::vector<PictureRef>> views(8);
    for (int round = 0; round < 3; ++round) {
      for (size_t v = 0; v < views.size(); ++v) {
        for (size_t k = 0; k < 4; ++k) {
          const size_t i = (v * 3 + k + size_t(round) * 5) % pics.size();
          views[v].push_back(pics[i]->GetPicture());
          QVERIFY(views[v].back());
          QVERIFY(doc.CachedPictureCount() <= 3);
        }
      }
    }
    for (const auto& held : views)
      for (const PictureRef& p : held) {
        QVERIFY(p->HasGraphic());
        QCOMPARE(p->Image().height(), 2);
        QCOMPARE(p->Image().pixel(0, 0), qRgb(p->Image().width() - 1, 0, 0));
      }
    const PictureRef before = pics[0]->GetPicture();
    for (int i = 1; i < 5; ++i) pics[size_t(i)]->GetPicture();
    QVERIFY(!doc.CachedPicture(pics[0]));
    const PictureRef again = pics[0]->GetPicture();
    QVERIFY(again && again != before);
    QCOMPARE(again->Image().size(), before->Image().size());
    doc.ClearImageCache();
    QCOMPARE(before->Width(), 1);  // still valid for its holder
  }

  // A placed picture's size comes from its picture object's record once measured: a picture that left a
  // one-picture cache for room is not read again, while a replaced picture, its undo and a cleared cache
  // are measured anew.
  void sizeMeasuredOnceUntilThePictureChanges() {
    ScriptedPrompts prompts;
    TKDXset doc;
    doc.MaxCacheImg = 1;
    TKDXoggetto* pic = PictureObject(doc, Encoded(Filled(5, 4, qRgb(0, 0, 0)), "PNG"), "a.png");
    TKDXoggetto* other = PictureObject(doc, Encoded(Filled(3, 3, qRgb(0, 0, 0)), "PNG"), "b.png");
    TKDXoggetto* placed = AddObject(doc, immagineNew);
    placed->Record().SetI32(0, pic->Index());
    const int32_t index = pic->Index();
    auto live = [&] { return doc.GetObject(immagine, index); };
    auto measured = [&] {
      other->GetPicture();  // takes the cache's only place first
      QVERIFY(!doc.CachedPicture(live()));
      placed->MeasurePicture();
    };
    auto size = [&] { return QSize(live()->Record().I16(85), live()->Record().I16(87)); };
    measured();
    QCOMPARE(size(), QSize(5, 4));

    auto* source = NewObject(doc, immagine);
    source->SetFirstStream(std::make_unique<TMemoryStream>(Encoded(Filled(7, 3, qRgb(0, 9, 0)), "PNG")));
    QVERIFY(pic->ReplaceImage(source));
    measured();
    QCOMPARE(size(), QSize(7, 3));

    doc.UndoHistory().Undo();  // the earlier picture object comes back in the same slot
    measured();
    QCOMPARE(size(), QSize(5, 4));

    // Its extracted file changed behind the document's back: the known size is kept, not read again,
    // until the document lets go of its pictures.
    QVERIFY(!live()->Path().empty());
    WriteBytes(live()->Path(), Encoded(Filled(9, 9, qRgb(0, 0, 0)), "PNG"));
    measured();
    QCOMPARE(size(), QSize(5, 4));
    doc.ClearImageCache();
    measured();
    QCOMPARE(size(), QSize(9, 9));
  }

  void bitmapOnWhite() {
    TKDXset doc;
    QImage holes(3, 2, QImage::Format_ARGB32);
    holes.fill(qRgba(0, 0, 0, 0));
    holes.setPixel(1, 1, qRgb(0, 0, 255));
    TKDXoggetto* pic = PictureObject(doc, Encoded(holes, "PNG"), "h.png");
    TKDXoggetto* placed = Placed(doc, pic->Index());
    QVERIFY(placed->GetPicture());
    QCOMPARE(doc.CachedPictureCount(), 1);
    const std::string target = dir_.filePath("saved.gif").toStdString();
    QVERIFY(placed->SaveImageAsBitmap(target));
    QCOMPARE(doc.CachedPictureCount(), 0);
    QImage saved(dir_.filePath("saved.bmp"));
    QCOMPARE(saved.size(), QSize(3, 2));
    QCOMPARE(saved.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(saved.pixel(1, 1), qRgb(0, 0, 255));
    QVERIFY(!QFile::exists(dir_.filePath("saved.gif")));
    TKDXoggetto* page = AddObject(doc, internetLink);
    QVERIFY(!page->SaveImageAsBitmap(target));
  }

  // The picture takes the source's content with one snapshot step beforehand; the outside file it
  // showed before stays where it is; a non-picture refuses.
  void replacingAPicture() {
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string outside = dir_.filePath("keep.png").toStdString();
    WriteBytes(outside, Encoded(Filled(2, 2, qRgb(0, 0, 0)), "PNG"));
    TKDXoggetto* pic = AddObject(doc, immagine);
    pic->SetName("Logo");
    pic->SetPath(outside);
    QCOMPARE(pic->GetPicture()->Width(), 2);
    std::vector<std::string> steps;
    doc.RecordObjectSnapshot = [&](TKDXoggetto& o, const std::string& caption) {
      QCOMPARE(&o, pic);
      QCOMPARE(o.GetPicture()->Width(), 2);  // taken before the change
      steps.push_back(caption);
    };
    doc.Header().SetDocVersion(41);
    auto* source = NewObject(doc, immagine);
    source->SetName("Logo");
    source->SetFirstStream(std::make_unique<TMemoryStream>(Encoded(Filled(7, 3, qRgb(0, 9, 0)), "PNG")));
    QVERIFY(pic->ReplaceImage(source));  // frees the unregistered source
    QCOMPARE(steps, std::vector<std::string>{"Modify image Logo"});
    QCOMPARE(pic->GetVersion(), 41);
    QVERIFY(!doc.CachedPicture(pic));
    QCOMPARE(pic->GetPicture()->Image().size(), QSize(7, 3));
    QVERIFY(fs::exists(outside));
    QCOMPARE(FileBytes(outside).empty(), false);

    TKDXoggetto* link = AddObject(doc, internetLink);
    QVERIFY(!link->ReplaceImage(pic));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"ReplaceContent called improperly..."});
    QCOMPARE(steps.size(), size_t(1));
  }

  // Without a hook of its own the document keeps the whole picture as an undo step: undoing the
  // replacement shows the earlier picture again in the same slot.
  void replacedPictureIsTakenBack() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* pic = PictureObject(doc, Encoded(Filled(2, 2, qRgb(0, 0, 0)), "PNG"), "a.png");
    const int32_t index = pic->Index();
    QCOMPARE(pic->GetPicture()->Width(), 2);
    auto* source = NewObject(doc, immagine);
    source->SetFirstStream(std::make_unique<TMemoryStream>(Encoded(Filled(7, 3, qRgb(0, 9, 0)), "PNG")));
    QVERIFY(pic->ReplaceImage(source));
    QCOMPARE(pic->GetPicture()->Width(), 7);
    QCOMPARE(doc.UndoHistory().UndoSteps().back().caption, "Modify image " + pic->GetName());
    doc.UndoHistory().Undo();
    TKDXoggetto* back = doc.GetObject(immagine, index);
    QVERIFY(back && back->GetPicture());
    QCOMPARE(back->GetPicture()->Image().size(), QSize(2, 2));
  }

  // A picture goes to the clipboard as its picture clip (version 3) and as a picture; other kinds say so.
  void pictureToTheClipboard() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* pic = PictureObject(doc, Encoded(Filled(6, 4, qRgb(0, 0, 255)), "PNG"), "b.png");
    pic->CopyImageToClipboard();
    TMemoryStream clip;
    QVERIFY(OvClipboard().GetStream(kClipPictureFormat, clip) > 4);
    clip.SetPosition(0);
    QCOMPARE(clip.ReadI32(), 3);
    QImage image;
    OvClipboard().GetAnyPicture(image);
    QCOMPARE(image.size(), QSize(6, 4));
    QVERIFY(prompts.Texts().empty());
    TKDXoggetto* link = AddObject(doc, internetLink);
    link->CopyImageToClipboard();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Allowed only for pictures"});
  }
};

QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
