// The picture dialogs on their own: the image chooser's three sources (a BMP converted into the work
// folder and the copy gone on close, several files at once, an equal picture reused, another e-book's
// picture), its tabs per mode, the clip art, the folder box and the icon views of the disk list; the picture properties' sizes in percent and the new placement they make.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "authoring/ProgramFolders.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include <QFile>
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimmagini.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/LinkAddress.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

// A picture of w x h in two colours, saved in the format of the name's extension.
std::string WritePicture(const QTemporaryDir& dir, const char* name, int w, int h, QColor colour = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  for (int x = 0; x < w; ++x) image.setPixelColor(x, 0, Qt::blue);
  const std::string path = dir.filePath(name).toStdString();
  if (!image.save(QString::fromStdString(path))) return {};
  return path;
}

PictureFormat StoredFormat(const TKDXoggetto& image) {
  const TMemoryStream* s = image.FirstMemoryStream();
  return s ? SniffPictureFormat(s->Bytes().data(), s->Bytes().size()) : PictureFormat::None;
}

// The dialog's disk list reads its folder in the background: waits until it lists the file.
bool WaitListed(TFimmagini& d, const std::string& file) {
  const auto listed = [&] {
    const auto e = d.DiskList().Entries();
    return std::find(e.begin(), e.end(), file) != e.end();
  };
  return QTest::qWaitFor(listed, 5000);
}

}  // namespace

class TstPictureDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A "clipart" box left checked by an earlier run would move the disk list of every dialog made here.
  void initTestCase() { WriteOption("ClipImg", "0"); }

  // A BMP found on disk is converted to GIF in the work folder (to JPEG when asked); OK makes an image
  // of the converted bytes that is not yet in the e-book; closing deletes the converted file.
  void bmpConvertedInWorkFolder() {
    QTemporaryDir dir;
    const std::string bmp = WritePicture(dir, "photo.bmp", 40, 30);
    TKDXset doc;
    TFimmagini d(doc);
    d.Mode = 3;
    d.InitialFile = bmp;
    d.FormShow();
    QVERIFY(!d.TabShown(TFimmagini::AlbumTab) && !d.TabShown(TFimmagini::OtherTab));
    QCOMPARE(d.ActiveTab(), TFimmagini::DiskTab);
    QTRY_COMPARE(d.SelectedDiskFiles(), std::vector<std::string>{bmp});
    QVERIFY(d.ConversionShown());
    const std::string gif = d.ConvertedFile();
    QCOMPARE(fs::path(gif).parent_path().string(), doc.GetWorkFolder());
    QCOMPARE(fs::path(gif).extension().string(), std::string(".gif"));
    QVERIFY(fs::exists(gif));

    d.SetConvertToGif(false);
    const std::string jpg = d.ConvertedFile();
    QCOMPARE(fs::path(jpg).extension().string(), std::string(".jpg"));
    QVERIFY(!fs::exists(gif));
    d.SetConvertToGif(true);

    QVERIFY(d.OkEnabled());
    QVERIFY(d.TakeChoice());
    std::unique_ptr<TKDXoggetto> chosen(d.ChosenImage);
    QVERIFY(chosen && !chosen->Registered());
    QVERIFY(d.ChosenImages.empty());
    QCOMPARE(StoredFormat(*chosen), PictureFormat::Gif);
    QCOMPARE(chosen->Record().I16(85), int16_t(40));
    QCOMPARE(chosen->Record().I16(87), int16_t(30));
    const std::string converted = d.ConvertedFile();
    QVERIFY(fs::exists(converted));
    d.FormClose();
    QVERIFY(!fs::exists(converted));
    QVERIFY(fs::exists(bmp));
    // The image holds the converted bytes itself.
    PictureRef picture = chosen->GetPicture();
    QVERIFY(picture && picture->Width() == 40 && picture->Format() == PictureFormat::Gif);
  }

  // "Clipart" shows the clip-art folder; the folder box goes up from there; "Big icons" shows the same
  // entries as icons, a click on one previews it and OK takes it; "List" brings the details back with
  // the selection kept.
  void clipartFolderBoxAndIconViews() {
    QTemporaryDir dir;
    const std::string clip = dir.filePath("Clipart").toStdString();
    fs::create_directory(clip);
    const std::string star = WritePicture(dir, "Clipart/star.png", 32, 24);
    TKDXset doc;
    TFimmagini d(doc);
    d.ClipartFolder = clip;
    d.Mode = 0;
    d.SetDiskFolder(QDir::homePath().toStdString());
    d.FormShow();
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.ActiveTab(), TFimmagini::DiskTab);

    QTest::mouseClick(d.findChild<QPushButton*>("BClipart"), Qt::LeftButton);
    QCOMPARE(d.DiskList().Directory(), clip);
    QVERIFY(WaitListed(d, star));
    TOvFileComboBox& folders = d.DiskFolderBox();
    QCOMPARE(folders.currentData().toString().toStdString(), clip);

    QTest::mouseClick(d.findChild<QPushButton*>("BBigIcons"), Qt::LeftButton);
    QCOMPARE(d.DiskViewStyle(), TFimmagini::ViewStyle::Icons);
    auto* icons = qobject_cast<QListView*>(&d.DiskView());
    QVERIFY(icons && icons->isVisible() && !d.DiskList().isVisible());
    QCOMPARE(icons->viewMode(), QListView::IconMode);
    QModelIndex starIndex;
    for (int r = 0; r < icons->model()->rowCount(icons->rootIndex()); ++r) {
      const QModelIndex i = icons->model()->index(r, 0, icons->rootIndex());
      if (d.DiskList().ItemFileName(i) == star) starIndex = i;
    }
    QVERIFY(starIndex.isValid());
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualRect(starIndex).center());
    QCOMPARE(d.SelectedDiskFiles(), std::vector<std::string>{star});
    QVERIFY(d.OkEnabled());

    QTest::mouseClick(d.findChild<QPushButton*>("BSmallIcons"), Qt::LeftButton);
    QCOMPARE(icons->viewMode(), QListView::ListMode);
    QTest::mouseClick(d.findChild<QPushButton*>("BDetails"), Qt::LeftButton);
    QVERIFY(d.DiskList().isVisible() && !icons->isVisible());
    QCOMPARE(&d.DiskView(), static_cast<QAbstractItemView*>(&d.DiskList()));
    QCOMPARE(d.SelectedDiskFiles(), std::vector<std::string>{star});

    QTest::mouseClick(d.findChild<QPushButton*>("BOk"), Qt::LeftButton);
    QCOMPARE(d.result(), 1);
    std::unique_ptr<TKDXoggetto> chosen(d.ChosenImage);
    QVERIFY(chosen);
    QCOMPARE(chosen->Record().I16(85), int16_t(32));
    QCOMPARE(StoredFormat(*chosen), PictureFormat::Png);

    // One level up in the folder box: the list shows the folder holding the clip art.
    d.show();
    folders.setFocus();
    QTest::keyClick(&folders, Qt::Key_Up);
    QCOMPARE(d.DiskList().Directory(), dir.path().toStdString());
    QCOMPARE(folders.currentData().toString(), dir.path());
    d.FormClose();
  }

  // Without clip art the dialog offers to download it: Yes opens the address in the browser, No opens
  // nothing. The "clipart" box is remembered and, checked, shows the clip art as the dialog is made.
  void clipartMissingAndRemembered() {
    QTemporaryDir dir;
    std::vector<QUrl> opened;
    SetDesktopOpener([&opened](const QUrl& url) { opened.push_back(url); });
    {
      ScriptedPrompts prompts;
      TKDXset doc;
      TFimmagini d(doc);
      d.ClipartFolder = dir.filePath("none").toStdString();
      d.SetDiskFolder(dir.path().toStdString());
      d.FormShow();
      auto* button = d.findChild<QPushButton*>("BClipart");
      prompts.QueueAnswer(PromptAnswer::No);
      QTest::mouseClick(button, Qt::LeftButton);
      QVERIFY(opened.empty());
      prompts.QueueAnswer(PromptAnswer::Yes);
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Clip art not found. Download clip art?",
                                                          "Clip art not found. Download clip art?"}));
      QCOMPARE(opened.size(), size_t(1));
      QCOMPARE(opened.front().scheme(), QString("https"));
      QCOMPARE(d.DiskList().Directory(), dir.path().toStdString());

      d.ClipartFolder = dir.path().toStdString() + "/clip";
      fs::create_directory(d.ClipartFolder);
      d.SetDiskFolder(QDir::homePath().toStdString());
      d.findChild<QCheckBox*>("CBclipart")->click();
      QCOMPARE(d.DiskList().Directory(), d.ClipartFolder);
      d.FormClose();
      QCOMPARE(ReadOption("ClipImg"), std::string("1"));
    }
    SetDesktopOpener(nullptr);
    {
      // The new dialog shows the clip art beside the program, or asks about it when there is none.
      ScriptedPrompts prompts;
      std::error_code ec;
      const bool shipped = fs::is_directory(ProgramFolders::Current().clipart, ec);
      if (!shipped) prompts.QueueAnswer(PromptAnswer::No);
      TKDXset doc;
      TFimmagini d(doc);
      QCOMPARE(prompts.Texts().size(), size_t(shipped ? 0 : 1));
      if (shipped) QCOMPARE(d.DiskList().Directory(), ProgramFolders::Current().clipart);
      auto* box = d.findChild<QCheckBox*>("CBclipart");
      QVERIFY(box->isChecked());
      box->click();
      d.FormClose();
      QCOMPARE(ReadOption("ClipImg"), std::string("0"));
    }
  }

  // Web pictures are taken as they are; a file that is no picture leaves OK off.
  void webPicturesTakenAsTheyAre() {
    QTemporaryDir dir;
    const std::string png = WritePicture(dir, "a.png", 8, 8);
    const std::string jpeg = WritePicture(dir, "b.JPEG", 8, 8);
    const std::string bad = dir.filePath("c.gif").toStdString();
    std::ofstream(bad) << "not a picture";
    TKDXset doc;
    TFimmagini d(doc);
    d.Mode = 2;
    d.SetDiskFolder(dir.path().toStdString());
    d.FormShow();
    QVERIFY(WaitListed(d, bad));
    struct Case {
      std::string file;
      bool ok;
      PictureFormat stored;
    };
    for (const Case& c : {Case{png, true, PictureFormat::Png}, Case{jpeg, true, PictureFormat::Jpeg}, Case{bad, false, PictureFormat::None}}) {
      QVERIFY(d.SelectDiskFiles({c.file}));
      QVERIFY(!d.ConversionShown());
      QVERIFY(d.ConvertedFile().empty());
      QCOMPARE(d.OkEnabled(), c.ok);
      QCOMPARE(d.TakeChoice(), c.ok);
      if (!c.ok) continue;
      std::unique_ptr<TKDXoggetto> chosen(d.ChosenImage);
      QCOMPARE(StoredFormat(*chosen), c.stored);
    }
  }

  // Three files at once: all three, in the list's order, the last one as ChosenImage; a file equal to a
  // picture of the e-book gives that picture, the others are new.
  void severalFilesAndAnEqualOneReused() {
    QTemporaryDir dir;
    const std::string a = WritePicture(dir, "a.png", 10, 10, Qt::green);
    const std::string b = WritePicture(dir, "b.bmp", 12, 10, Qt::yellow);
    const std::string c = WritePicture(dir, "c.jpg", 14, 10, Qt::cyan);
    TKDXset doc;
    TKDXoggetto* existing = doc.AddImageFile(a);
    QVERIFY(existing && existing->Registered());
    TFimmagini d(doc);
    d.Mode = 0;
    d.SetDiskFolder(dir.path().toStdString());
    d.FormShow();
    QCOMPARE(d.ActiveTab(), TFimmagini::AlbumTab);  // the album has a picture
    d.SetActiveTab(TFimmagini::DiskTab);
    QVERIFY(WaitListed(d, c));
    QVERIFY(d.SelectDiskFiles({a, b, c}));
    QVERIFY(!d.ConversionShown());
    QVERIFY(d.TakeChoice());
    // In the list's order (by type): the BMP, the JPEG, the PNG.
    QCOMPARE(d.ChosenImages.size(), size_t(3));
    QCOMPARE(d.ChosenImage, d.ChosenImages[2]);
    QCOMPARE(d.ChosenImages[2], existing);
    for (int i : {0, 1}) QVERIFY(!d.ChosenImages[i]->Registered());
    QCOMPARE(StoredFormat(*d.ChosenImages[0]), PictureFormat::Gif);
    QCOMPARE(d.ChosenImages[0]->Record().I16(85), int16_t(12));
    QCOMPARE(d.ChosenImages[1]->Record().I16(85), int16_t(14));
    delete d.ChosenImages[0];
    delete d.ChosenImages[1];
  }

  // Another e-book's picture is copied across; one equal to a picture of the open e-book gives that one.
  void pictureOfAnotherEbook() {
    QTemporaryDir dir;
    const std::string p = WritePicture(dir, "p.png", 9, 9, Qt::magenta);
    const std::string q = WritePicture(dir, "q.png", 7, 7, Qt::darkGreen);
    const std::string otherFile = dir.filePath("other.kdx").toStdString();
    {
      TKDXset other;
      QVERIFY(other.AddImageFile(p) && other.AddImageFile(q));
      QVERIFY(other.SaveToFile(otherFile));
    }
    TKDXset doc;
    TKDXoggetto* mine = doc.AddImageFile(q);
    TFimmagini d(doc);
    d.Mode = 2;
    d.FormShow();
    QVERIFY(!d.TabShown(TFimmagini::AlbumTab));
    d.SetActiveTab(TFimmagini::OtherTab);
    QVERIFY(!d.OpenOtherDocument(dir.filePath("missing.kdx").toStdString()));
    QVERIFY(d.OpenOtherDocument(otherFile));
    QCOMPARE(d.OtherList().topLevelItemCount(), 2);
    std::vector<TKDXoggetto*> taken;
    for (int i = 0; i < 2; ++i) {
      d.OtherList().setCurrentItem(d.OtherList().topLevelItem(i));
      QVERIFY(d.OkEnabled());
      QVERIFY(d.TakeChoice());
      taken.push_back(d.ChosenImage);
    }
    d.FormClose();  // the other e-book goes; the copies stay whole
    const auto copy = std::find_if(taken.begin(), taken.end(), [&](TKDXoggetto* o) { return o != mine; });
    QVERIFY(copy != taken.end() && std::count(taken.begin(), taken.end(), mine) == 1);
    QVERIFY(!(*copy)->Registered());
    QCOMPARE((*copy)->Owner(), &doc);
    PictureRef picture = (*copy)->GetPicture();
    QVERIFY(picture && picture->Width() == 9);
    delete *copy;
  }

  // The tabs follow the mode: the album only in mode 1 (its picture preselected), all three again in
  // mode 0, the disk tab first when the album is empty.
  void tabsPerMode() {
    QTemporaryDir dir;
    TKDXset doc;
    TFimmagini d(doc);
    d.Mode = 0;
    d.FormShow();
    QCOMPARE(d.ActiveTab(), TFimmagini::DiskTab);
    TKDXoggetto* image = doc.AddImageFile(WritePicture(dir, "x.png", 5, 5));
    d.Mode = 3;
    d.FormShow();
    d.Mode = 1;
    d.InitialImage = image->Number();
    d.FormShow();
    QVERIFY(d.TabShown(TFimmagini::AlbumTab) && !d.TabShown(TFimmagini::DiskTab) && !d.TabShown(TFimmagini::OtherTab));
    QCOMPARE(d.AlbumList().SelectedObject(), image);
    QVERIFY(d.OkEnabled());
    QVERIFY(d.TakeChoice());
    QCOMPARE(d.ChosenImage, image);
    d.Mode = 0;
    d.FormShow();
    for (auto t : {TFimmagini::AlbumTab, TFimmagini::DiskTab, TFimmagini::OtherTab}) QVERIFY(d.TabShown(t));
    QCOMPARE(d.ActiveTab(), TFimmagini::AlbumTab);
  }

  // Choosing an album picture by OK leaves its record as it was unless the user changed the GIF
  // transparency box; a change marks the e-book modified, so closing asks (the dialog that asked for the
  // picture may be cancelled afterwards, as Insert > Table... is).
  void albumChoiceChangesOnlyWhatTheBoxChanged_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<int>("after");
    QTest::addRow("PNG stored transparent") << "p.png" << -1 << false << -1;
    QTest::addRow("PNG stored opaque") << "p.png" << -2 << false << -2;
    QTest::addRow("GIF left as it was") << "t.gif" << -1 << false << -1;
    QTest::addRow("GIF box turned off") << "t.gif" << -1 << true << -2;
  }
  void albumChoiceChangesOnlyWhatTheBoxChanged() {
    QFETCH(QString, file);
    QFETCH(int, stored);
    QFETCH(bool, toggle);
    QFETCH(int, after);
    QTemporaryDir dir;
    std::string path;
    if (file.endsWith(".gif")) {
      // One transparent pixel.
      static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff,
                                          '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
      path = dir.filePath(file).toStdString();
      QFile out(QString::fromStdString(path));
      QVERIFY(out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(gif), sizeof gif) == qint64(sizeof gif));
    } else {
      path = WritePicture(dir, "p.png", 5, 5);
    }
    TKDXset doc;
    TKDXoggetto* image = doc.AddImageFile(path);
    QVERIFY(image);
    image->Record().SetI32(170, stored);
    doc.Modified = false;
    TFimmagini d(doc);
    d.Mode = 1;
    d.InitialImage = image->Number();
    d.FormShow();
    QCOMPARE(d.AlbumList().SelectedObject(), image);
    auto* box = d.findChild<QCheckBox*>("CBtransI");
    QVERIFY(box);
    QCOMPARE(box->isEnabled(), file.endsWith(".gif"));
    if (toggle) box->click();
    QVERIFY(d.TakeChoice());
    QCOMPARE(d.ChosenImage, image);
    QCOMPARE(std::as_const(*image).Record().I32(170), int32_t(after));
    QCOMPARE(doc.Modified, stored != after);
  }

  // Percent over a natural width of 201: 50 % stores 100; switching back to pixels shows 100 again. A
  // natural side of 0 gives 0, not a division by nothing.
  void sizesInPercent() {
    QTemporaryDir dir;
    TKDXset doc;
    TKDXoggetto* image = doc.AddImageFile(WritePicture(dir, "wide.png", 201, 50));
    std::unique_ptr<TKDXoggetto> placed(doc.AddImmagineNew(image));
    TFPropImm d(doc);
    d.PlacedImage = placed.get();
    d.FormShow();
    QCOMPARE(d.SizeX().Value(), 201);
    QVERIFY(d.ReplacePageShown());
    d.Percent().setChecked(true);
    QCOMPARE(d.SizeX().Value(), 100);
    d.SizeX().SetValue(50);
    d.SizeY().SetValue(50);
    d.AltText().setText("a wide one");
    d.Position().setCurrentIndex(2);
    d.Border().setChecked(true);
    QVERIFY(d.FormOk());
    QCOMPARE(d.PlacedImage, placed.get());
    const TKDXrecord& r = placed->Record();
    QCOMPARE(r.I16(19), int16_t(100));
    QCOMPARE(r.I16(21), int16_t(25));
    QCOMPARE(r.U8(23), uint8_t(1));
    QCOMPARE(r.U8(13), uint8_t(5));
    QCOMPARE(r.U8(14), uint8_t(1));
    QCOMPARE(r.Str(28, 32), std::string("a wide one"));
    d.FormClose();
    d.FormShow();
    QVERIFY(d.Percent().isChecked());
    QCOMPARE(d.SizeX().Value(), 49);  // 100 * 100 / 201
    d.Percent().setChecked(false);
    QCOMPARE(d.SizeX().Value(), 98);
    QCOMPARE(PercentOfSide(30, 0), 0);
    QCOMPARE(SideOfPercent(50, 0), 0);
    d.FormClose();
  }

  // A new placement of a picture not yet in the e-book: OK registers the picture and makes a placement
  // (not registered: the opener inserts it) at the natural size, low-resolution picture and the
  // position byte filled; the replace page is not offered for an unregistered picture.
  void newPlacement() {
    QTemporaryDir dir;
    TKDXset doc;
    TKDXoggetto* low = doc.AddImageFile(WritePicture(dir, "low.png", 4, 3));
    TKDXoggetto* picture = doc.NewImageFromFile(WritePicture(dir, "new.png", 33, 22));
    QVERIFY(picture && !picture->Registered());
    TFPropImm d(doc);
    d.NewPlacementImage = picture;
    d.ChooseImage = [low](uint8_t mode, int32_t) { return mode == 0 ? low : nullptr; };
    d.FormShow();
    QVERIFY(!d.ReplacePageShown());
    QCOMPARE(d.Position().currentText(), QString("Center"));
    d.AddLowRes();
    QCOMPARE(d.LowResImage(), low);
    QVERIFY(d.FormOk());
    std::unique_ptr<TKDXoggetto> placed(d.PlacedImage);
    QVERIFY(placed && !placed->Registered() && placed->Kind() == immagineNew);
    QVERIFY(picture->Registered());
    const TKDXrecord& r = placed->Record();
    QCOMPARE(r.I32(0), picture->Index());
    QCOMPARE(r.I32(5), low->Index());
    QCOMPARE(r.I32(9), int32_t(-1));
    QCOMPARE(r.I16(15), int16_t(33));
    QCOMPARE(r.I16(19), int16_t(33));
    QCOMPARE(r.I16(21), int16_t(22));
    QCOMPARE(r.U8(13), uint8_t(4));
    d.FormClose();
    QCOMPARE(doc.ObjectCount(immagine), 2);
  }

  // "Replace" puts the new picture's content into the registered one, so every placement shows it.
  void replaceThroughout() {
    QTemporaryDir dir;
    TKDXset doc;
    TKDXoggetto* image = doc.AddImageFile(WritePicture(dir, "old.png", 10, 10));
    std::unique_ptr<TKDXoggetto> placed(doc.AddImmagineNew(image));
    TKDXoggetto* replacement = doc.NewImageFromFile(WritePicture(dir, "new.png", 60, 40, Qt::black));
    int relayouts = 0;
    TFPropImm d(doc);
    d.PlacedImage = placed.get();
    d.ChooseImage = [&](uint8_t mode, int32_t) { return mode == 2 ? replacement : nullptr; };
    d.Relayout = [&] { ++relayouts; };
    d.FormShow();
    QVERIFY(d.ReplacePageShown());
    QVERIFY(d.Replace());
    QCOMPARE(relayouts, 1);
    QCOMPARE(d.ShownImage(), image);
    QCOMPARE(image->GetPicture()->Width(), 60);
    QCOMPARE(d.SizeX().Value(), 60);
    QVERIFY(d.FormOk());
    QCOMPARE(placed->Record().I16(19), int16_t(60));
    d.FormClose();
  }
};

QTEST_MAIN(TstPictureDialogs)
#include "tst_picturedialogs.moc"
