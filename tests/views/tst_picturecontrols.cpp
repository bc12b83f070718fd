// The picture controls of the picture dialogs: showing, animating, loading by name and converting.
#include <QtTest>

#include "document/GifFixture.h"
#include "document/KdxTestSupport.h"
#include "document/pictures/PictureCodecs.h"
#include "views/objects/TKDXpictureDisplay.h"

using namespace vellum;
using namespace kdxtest;

class TstPictureControls : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  PictureRef Animated() {
    const std::vector<uint8_t> gif = giffixture::AnimatedGif(8, 6, {1, 3});
    auto p = std::make_shared<TKDXpicture>();
    p->LoadFromBytes(gif.data(), gif.size());
    return p;
  }

 private Q_SLOTS:
  // An animated GIF plays unless it is shown as a background; a still picture never plays.
  void animationFollowsTheBackgroundSwitch() {
    TKDXpictureDisplay display;
    display.resize(20, 20);
    display.ShowPicture(Animated());
    QVERIFY(display.Animating());
    display.SetShowAsSfondo(true);
    QVERIFY(!display.Animating());
    display.SetShowAsSfondo(false);
    QVERIFY(display.Animating());
    const std::vector<uint8_t> still = giffixture::AnimatedGif(8, 6, {1});
    auto p = std::make_shared<TKDXpicture>();
    QVERIFY(p->LoadFromBytes(still.data(), still.size()));
    display.ShowPicture(p);
    QVERIFY(!display.Animating());
    display.ShowPicture(nullptr);
    QVERIFY(!display.Animating());
  }

  // The frames change while it plays, and nothing is painted while a GIF file is rewritten.
  void paintsFramesAndNothingDuringARewrite() {
    TKDXpictureDisplay display;
    display.resize(8, 6);
    display.ShowPicture(Animated());
    QSet<QRgb> seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen.insert(display.grab().toImage().pixel(3, 2)), seen.size() >= 2), 10000);
    QVERIFY(seen.contains(qRgb(255, 0, 0)) || seen.contains(qRgb(0, 0, 255)));
    GifRewriteActive = true;
    QImage blank = display.grab().toImage();
    GifRewriteActive = false;
    QVERIFY(blank.pixel(3, 2) != qRgb(255, 0, 0) && blank.pixel(3, 2) != qRgb(0, 0, 255));
  }

  void imageByNameSizesItself() {
    TAImage image;
    const std::string file = dir_.filePath("a.gif").toStdString();
    WriteBytes(file, giffixture::AnimatedGif(13, 7, {1}));
    image.SetImageNameL(file);
    QCOMPARE(image.size(), QSize(13, 7));
    QVERIFY(image.Picture().HasGraphic());
    image.SetImageNameL(dir_.filePath("missing.gif").toStdString());
    QVERIFY(!image.Picture().HasGraphic());
    image.SetImageNameL("/dev/zero");
    QVERIFY(!image.Picture().HasGraphic());
  }

  // GIF with the bottom-left colour transparent, or JPEG of a quality; the target shows the new file.
  void savingConverted() {
    QImage source(10, 4, QImage::Format_RGB32);
    source.fill(qRgb(255, 255, 0));
    source.setPixel(0, 3, qRgb(0, 0, 255));
    const std::string png = dir_.filePath("s.png").toStdString();
    source.save(QString::fromStdString(png));
    TAImage image, target;
    image.SetImageNameL(png);
    const std::string gif = dir_.filePath("out.gif").toStdString();
    QVERIFY(image.SaveConverted(target, true, gif, 0, true));
    QCOMPARE(target.ImageNameL(), gif);
    QCOMPARE(target.Picture().Format(), PictureFormat::Gif);
    QVERIFY(target.Picture().GifTransparent());
    QCOMPARE(qAlpha(target.Picture().Image().pixel(0, 3)), 0);
    QCOMPARE(qAlpha(target.Picture().Image().pixel(5, 1)), 255);

    const std::string jpeg = dir_.filePath("out.jpg").toStdString();
    QVERIFY(image.SaveConverted(target, false, jpeg, 90, false));
    QCOMPARE(target.Picture().Format(), PictureFormat::Jpeg);
    QCOMPARE(target.size(), QSize(10, 4));
    // Saving again under the same name loads the new file.
    QVERIFY(image.SaveConverted(target, true, jpeg, 0, false));
    QCOMPARE(target.Picture().Format(), PictureFormat::Gif);

    TAImage empty;
    QVERIFY(!empty.SaveConverted(target, true, dir_.filePath("none.gif").toStdString(), 0, false));
  }
};

QTEST_MAIN(TstPictureControls)
#include "tst_picturecontrols.moc"
