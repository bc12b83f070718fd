// Pictures in the authoring window, through the real dialogs answered by a stand-in user: Insert >
// Image... (Ctrl+I) places two files chosen at once in their order; a dropped picture goes through the
// chooser and the picture properties to the caret, a pasted bitmap through its conversion and the
// properties; the Image menu's properties resize the picture (one undo step) and its area commands add
// and delete a clickable area; the album (F12) deletes a picture through the deletion dialog, and Undo
// puts it back. Image > Edit... hands the picture to the program the desktop opens its type with (a
// script here) and takes its result back, into this placement or into the stored picture. The effect
// programs registered by the user are run from their buttons' menus.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "dialogs/options/OptionDialogs.h"
#include "dialogs/options/TFopzProg.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFeditImg.h"
#include "dialogs/pictures/TFimgFromClip.h"
#include "dialogs/pictures/TFimmagini.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/ModalDialogs.h"
#include "platform/RegistryStore.h"
#include "platform/Streams.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "support/BigPng.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/UndoRoutes.h"
#include "authoring/SampleEbook.h"

using namespace vellum;

namespace {

std::string WritePicture(const QTemporaryDir& dir, const char* name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(w, h, 90));
  const std::string path = dir.filePath(name).toStdString();
  return image.save(QString::fromStdString(path)) ? path : std::string();
}

// The pictures of the box, left to right.
std::vector<TMyyImage*> Pictures(TKDXbox& box) {
  std::vector<TMyyImage*> views;
  for (TMyyImage* v : box.findChildren<TMyyImage*>())
    if (v->Model()) views.push_back(v);
  std::sort(views.begin(), views.end(), [](TMyyImage* a, TMyyImage* b) { return a->x() < b->x(); });
  return views;
}

int NaturalWidthOf(TMyyImage& view) {
  TKDXoggetto* picture = view.Model()->GetPictureObject();
  return picture ? picture->Record().I16(85) : -1;
}

void ClickOk(QDialog& d, const char* name = nullptr) {
  QPushButton* ok = nullptr;
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if ((name && b->objectName() == name) || (!name && b->text() == "&Ok")) ok = b;
  QVERIFY(ok);
  ok->click();
}

// Makes a script the desktop's application for the type: it notes its arguments in "args", waits a
// little and copies "next.bin" (both in tools) over the file it is given.
void InstallTestEditor(const QTemporaryDir& tools, const char* mimeType) {
  const QString script = tools.filePath("editor.sh");
  std::ofstream(script.toStdString()) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << tools.filePath("args").toStdString()
                                      << "'\nsleep 0.3\ncp '" << tools.filePath("next.bin").toStdString() << "' \"$1\"\n";
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString data = qEnvironmentVariable("XDG_DATA_HOME"), config = qEnvironmentVariable("XDG_CONFIG_HOME");
  QVERIFY(QDir().mkpath(data + "/applications") && QDir().mkpath(config));
  std::ofstream((data + "/applications/vellum-test-editor.desktop").toStdString())
      << "[Desktop Entry]\nType=Application\nName=Test editor\nExec=" << script.toStdString() << " %f\n";
  std::ofstream((config + "/mimeapps.list").toStdString())
      << "[Default Applications]\n" << mimeType << "=vellum-test-editor.desktop\n";
}

// The image chooser answered on its disk tab with files of the folder, then OK.
void ChooseFromDisk(QDialog& d, const QTemporaryDir& folder, const std::vector<std::string>& files) {
  auto* chooser = dynamic_cast<TFimmagini*>(&d);
  QVERIFY(chooser);
  chooser->SetActiveTab(TFimmagini::DiskTab);
  chooser->SetDiskFolder(folder.path().toStdString());
  QTRY_VERIFY(chooser->SelectDiskFiles(files));
  ClickOk(d, "BOk");
}

// Insert > Image... with files of the folder chosen on the chooser's disk tab.
void InsertFromDisk(TMainForm& w, const QTemporaryDir& folder, const std::vector<std::string>& files) {
  SetModalAnswerer([&folder, files](QDialog& d) { ChooseFromDisk(d, folder, files); });
  w.Action(CommandId::InsertImage)->trigger();
  QCoreApplication::processEvents();
}

// The authoring window as the program starts it without a file on its command line, with the dialog
// packages given installed, shown on file; a stand-in user answers its prompts.
StartRequest StartedRequest() {
  const StartRequest request = ParseCommandLine({});
  AuthoringStartup(request);
  return request;
}

struct PictureWindow {
  ScriptedPrompts prompts;
  const StartRequest request = StartedRequest();
  TMainForm w{request};
  bool shown = false;
  PictureWindow(const std::string& file, std::initializer_list<void (*)(DialogServices&)> packages) {
    for (auto install : packages) install(w.Services());
    shown = ShowWindowOnFile(w, file);
  }
};

// The window's page box with the caret after its first six characters, or nullptr.
TKDXbox* CaretInFirstBox(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  if (!box) return nullptr;
  box->setFocus();
  box->SelectRange({0, 6}, {0, 6});
  w.RefreshCommandState();
  return box;
}

// The sample e-book with its picture placed three times at sizes the author gave: twice on the page of
// pictures (120 x 80 and 64 x 44), once on the cover (200 x 150); the picture's own size is 160 x 110.
// The placements' sizes in the order given, read from a saved e-book.
const std::vector<QSize> kAuthorSizes{{120, 80}, {64, 44}, {200, 150}};

bool WriteSizedPlacementsBook(const std::string& path, std::vector<ObjectNumber>& placements) {
  if (!WriteSampleEbook(path)) return false;
  TKDXset doc;
  if (!doc.LoadFromFile(path)) return false;
  TKDXoggetto* first = doc.GetObject(immagineNew, 0);
  TKDXoggetto* cover = doc.GetObject(testoHtml, 0);
  TKDXoggetto* picturePage = doc.GetObject(testoHtml, 2);
  if (!first || !cover || !picturePage) return false;
  placements = {first->Number()};
  for (TKDXoggetto* page : {picturePage, cover}) {
    TKDXoggetto* placed = kdxtest::AddObject(doc, immagineNew);
    placed->Record() = first->Record();
    std::string text = kdxtest::FirstContent(page);
    text.insert(text.find('\0'), "<Z S0 >Again " + kdxtest::ObjectMarker(placed) + " here.");
    page->SetFirstStreamText(text);
    placements.push_back(placed->Number());
  }
  for (size_t i = 0; i < placements.size(); ++i) {
    TKDXrecord& r = doc.ObjectByNumber(placements[i])->Record();
    r.SetI16(19, int16_t(kAuthorSizes[i].width()));
    r.SetI16(21, int16_t(kAuthorSizes[i].height()));
  }
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

// The shown sizes of the placements named, and the picture's own size, as a saved e-book holds them.
QString SavedSizes(const std::string& path, const std::vector<ObjectNumber>& placements) {
  TKDXset doc;
  if (!doc.LoadFromFile(path)) return "<does not load>";
  QStringList out;
  for (ObjectNumber n : placements) {
    const TKDXoggetto* o = doc.ObjectByNumber(n);
    if (!o) return "<a placement is gone>";
    out << QString("%1x%2 of %3x%4").arg(o->Record().I16(19)).arg(o->Record().I16(21)).arg(o->Record().I16(15)).arg(o->Record().I16(17));
  }
  TKDXoggetto* picture = doc.GetObject(immagine, 0);
  const PictureRef shown = picture ? picture->GetPicture() : nullptr;
  out << (shown ? QString("picture %1x%2").arg(shown->Width()).arg(shown->Height()) : QString("no picture"));
  return out.join(", ");
}

// The picture selected, Image > Properties... > "Replace image in whole hypertext" with the file other;
// then the placement's properties and the replacement, one undo step, undone by the route.
template <typename Sizes>
void ReplaceByProperties(TMainForm& w, TMyyImage* picture, const QString& route, const QTemporaryDir& folder,
                       const std::string& other, const Sizes& viewSizes) {
  int chooserShown = 0;
  QCOMPARE(w.Editor()->ActiveControl(), static_cast<QWidget*>(picture));
  SetModalAnswerer([&](QDialog& d) {
    if (dynamic_cast<TFimmagini*>(&d)) {
      ++chooserShown;
      ChooseFromDisk(d, folder, {other});
      return;
    }
    auto* props = dynamic_cast<TFPropImm*>(&d);
    QVERIFY(props);
    auto* tabs = d.findChild<QTabWidget*>();
    QWidget* page = d.findChild<QWidget*>("TSsostituisci");
    QVERIFY(tabs && page && tabs->isTabVisible(tabs->indexOf(page)));
    tabs->setCurrentWidget(page);
    d.findChild<QPushButton*>("BVisImmagineRimpiazzante")->click();
    QCOMPARE(chooserShown, 1);
    auto* replace = d.findChild<QPushButton*>("BRImpiazza");
    QVERIFY(replace->isEnabled());
    replace->click();
    QCOMPARE(props->SizeX().Value(), 50);
    ClickOk(d);
  });
  const size_t steps = w.Document().UndoHistory().UndoSteps().size();
  QVERIFY(ChooseMenuItem(w, CommandId::ImageProperties));
  QCoreApplication::processEvents();
  SetModalAnswerer({});
  QTRY_COMPARE(viewSizes(), QString("50x30 50x30"));

  // The placement's properties and the replacement are one step.
  QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps + 1);
  QCOMPARE(w.Document().UndoHistory().UndoSteps().back().caption, std::string("Image properties"));
  QVERIFY(UndoSteps(w, route, 1));
}

}  // namespace

class TstPictureCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QTemporaryDir pictures_;
  std::string page_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(!StartAuthoringHomeWithSample(home_, "book.kdx").empty());
    WriteOption("LastFile", "");
    page_ = home_.path().toStdString() + "/page.html";
    std::ofstream(page_) << "<html><body><p>before</p></body></html>";
  }

  void cleanup() { SetModalAnswerer({}); }

  void insertDropPropertiesAndAreas() {
    const std::string a = WritePicture(pictures_, "a.png", 30, 20);
    const std::string b = WritePicture(pictures_, "b.bmp", 50, 20);
    const std::string dropped = WritePicture(pictures_, "dropped.png", 70, 40);
    PictureWindow win(page_, {InstallPictureDialogs, InstallAlbumDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);

    // Insert > Image...: both files chosen at once on the disk tab.
    int shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      auto* chooser = dynamic_cast<TFimmagini*>(&d);
      QVERIFY(chooser);
      QCOMPARE(int(chooser->Mode), 4);
      ChooseFromDisk(d, pictures_, {a, b});
    });
    QAction* insert = w.Action(CommandId::InsertImage);
    QCOMPARE(insert->shortcut(), QKeySequence("Ctrl+I"));
    QVERIFY(insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 1);
    std::vector<TMyyImage*> views = Pictures(*box);
    QCOMPARE(views.size(), size_t(2));
    QCOMPARE(NaturalWidthOf(*views[0]), 30);
    QCOMPARE(NaturalWidthOf(*views[1]), 50);
    for (TMyyImage* v : views) QVERIFY(v->Model()->GetPictureObject()->Registered());
    QVERIFY(w.State().modified);

    // A dropped picture: the chooser opens on it, then the properties of the new placement.
    shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      if (auto* chooser = dynamic_cast<TFimmagini*>(&d)) {
        QCOMPARE(int(chooser->Mode), 3);
        QTRY_COMPARE(chooser->SelectedDiskFiles(), std::vector<std::string>{dropped});
        ClickOk(d, "BOk");
      } else if (auto* props = dynamic_cast<TFPropImm*>(&d)) {
        QCOMPARE(props->SizeX().Value(), 70);
        props->AltText().setText("dropped");
        ClickOk(d);
      } else {
        QFAIL("an unexpected dialog");
      }
    });
    box->setFocus();
    w.Editor()->OnDropFile(w.Editor(), QStringList{QString::fromStdString(dropped)}, box);
    QCoreApplication::processEvents();
    QCOMPARE(shown, 2);
    views = Pictures(*box);
    QCOMPARE(views.size(), size_t(3));
    const auto placed = std::find_if(views.begin(), views.end(), [](TMyyImage* v) { return NaturalWidthOf(*v) == 70; });
    QVERIFY(placed != views.end());
    TMyyImage* picture = *placed;
    QCOMPARE(picture->Model()->Record().Str(28, 32), std::string("dropped"));

    // A bitmap on the clipboard pasted into the text: converted, then placed through the properties.
    QImage clip(44, 33, QImage::Format_RGB32);
    clip.fill(Qt::darkBlue);
    OvClipboard().PutPicture(clip);
    shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      if (auto* fromClip = dynamic_cast<TFimgFromClip*>(&d)) {
        QVERIFY(!fromClip->TempFile().empty());
        QCOMPARE(fromClip->FromSizeText(), QString::number(44 * 33 * 2));
        ClickOk(d);
      } else if (auto* props = dynamic_cast<TFPropImm*>(&d)) {
        QCOMPARE(props->SizeX().Value(), 44);
        ClickOk(d);
      } else {
        QFAIL("an unexpected dialog");
      }
    });
    box->setFocus();
    box->SelectRange({0, 0}, {0, 0});
    w.RefreshCommandState();
    w.Action(CommandId::EditPaste)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 2);
    views = Pictures(*box);
    QCOMPARE(views.size(), size_t(4));
    QVERIFY(std::any_of(views.begin(), views.end(), [](TMyyImage* v) { return NaturalWidthOf(*v) == 44; }));

    // Image > Properties...: 50 percent, one undo step.
    w.Editor()->SetActiveControl(picture);
    w.RefreshCommandState();
    SetModalAnswerer([&](QDialog& d) {
      auto* props = dynamic_cast<TFPropImm*>(&d);
      QVERIFY(props);
      QCOMPARE(props->AltText().text(), QString("dropped"));
      props->Percent().setChecked(true);
      props->SizeX().SetValue(50);
      props->SizeY().SetValue(50);
      ClickOk(d);
    });
    QAction* properties = w.Action(CommandId::ImageProperties);
    QVERIFY(properties->isEnabled());
    properties->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(picture->Model()->Record().I16(19), int16_t(35));
    QCOMPARE(picture->Model()->Record().I16(21), int16_t(20));
    QTRY_COMPARE(picture->width(), 35);
    w.Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    views = Pictures(*box);
    QVERIFY(std::any_of(views.begin(), views.end(), [](TMyyImage* v) {
      return NaturalWidthOf(*v) == 70 && v->Model()->Record().I16(19) == 70;
    }));

    // The area commands of the Image menu and tool bar.
    picture = *std::find_if(views.begin(), views.end(), [](TMyyImage* v) { return NaturalWidthOf(*v) == 70; });
    w.Editor()->SetActiveControl(picture);
    w.RefreshCommandState();
    w.Action(CommandId::AddClickArea)->trigger();
    QCOMPARE(picture->Areas().size(), size_t(1));
    TMyyZona* area = picture->Areas().front();
    w.Editor()->SetActiveControl(area);
    area->SetSelected(true);
    w.RefreshCommandState();
    w.Action(CommandId::DeleteClickArea)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(picture->Areas().empty());

    // Hypertext > Images - files - link archive and erase... (F12): the first picture deleted through the
    // deletion dialog; its placement leaves the page; Undo brings it back.
    TKDXoggetto* first = views[0]->Model()->GetPictureObject();
    QVERIFY(first);
    int albums = 0, deletions = 0;
    SetModalAnswerer([&](QDialog& d) {
      if (auto* album = dynamic_cast<TFalbum*>(&d)) {
        ++albums;
        QCOMPARE(album->CurrentTab(), int(TFalbum::Images));
        album->List().SelectNumber(first->Number());
        album->Delete();
        d.done(2);
      } else if (auto* deletion = dynamic_cast<TFcancella*>(&d)) {
        ++deletions;
        QCOMPARE(deletion->Numbers(), std::vector<ObjectNumber>{first->Number()});
        ClickOk(d);
      } else {
        QFAIL("an unexpected dialog");
      }
    });
    // F12 pressed on the page.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F12);
    QCoreApplication::processEvents();
    QCOMPARE(QPoint(albums, deletions), QPoint(1, 1));
    QVERIFY(first->IsDeleted());
    box = FirstBox(w);
    QVERIFY(box);
    QCOMPARE(Pictures(*box).size(), size_t(3));
    w.Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!first->IsDeleted());
    // The editor builds its page again.
    QTRY_COMPARE(FirstBox(w) ? Pictures(*FirstBox(w)).size() : size_t(0), size_t(4));
  }

  // Image > Properties... > OK on a picture with a clickable area keeps the area and its link: the stored
  // picture's empty area table does not replace the placement's.
  void propertiesKeepClickableAreas() {
    const std::string file = WritePicture(pictures_, "areas.png", 60, 40);
    PictureWindow win(page_, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);
    InsertFromDisk(w, pictures_, {file});
    QCOMPARE(Pictures(*box).size(), size_t(1));
    TMyyImage* picture = Pictures(*box).front();
    w.Editor()->SetActiveControl(picture);
    w.RefreshCommandState();
    w.Action(CommandId::AddClickArea)->trigger();
    QCOMPARE(picture->Areas().size(), size_t(1));
    // The area leads to a web page.
    TKDXoggetto* link = w.Document().NewLinkObject("https://www.example.org/");
    link->Register(-1);
    picture->Areas().front()->SetLinkObject(link);
    picture->StoreIntoObject();
    const TZonaRecord zone = picture->Areas().front()->GetAreaRecord();
    QVERIFY(zone.link > 0);

    w.Editor()->SetActiveControl(picture);
    w.RefreshCommandState();
    int shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      QVERIFY(dynamic_cast<TFPropImm*>(&d));
      ClickOk(d);
    });
    w.Action(CommandId::ImageProperties)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 1);
    QCOMPARE(picture->Areas().size(), size_t(1));
    const std::vector<AreaEntry> stored = ReadAreaTable(picture->Model()->Record());
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored.front().zone, zone);
    QVERIFY(picture->Areas().front()->LinkObject());
    QCOMPARE(picture->Areas().front()->LinkObject()->Record().Str(5, 127), std::string("https://www.example.org/"));
  }

  // A bitmap pasted as PNG keeps every colour of it: the stored picture is a PNG with the clipboard's pixels.
  void pastedBitmapAsPng() {
    PictureWindow win(page_, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);
    QImage clip(300, 2, QImage::Format_RGB32);  // 600 colours: more than a GIF holds
    for (int x = 0; x < clip.width(); ++x)
      for (int y = 0; y < clip.height(); ++y) clip.setPixel(x, y, qRgb(x % 256, (x * 7 + y * 91) % 256, (x / 256) * 100 + y));
    OvClipboard().PutPicture(clip);
    int shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      if (dynamic_cast<TFimgFromClip*>(&d)) {
        auto* png = d.findChild<QRadioButton*>("RBpng");
        QVERIFY(png);
        png->click();
        QVERIFY(!d.findChild<QRadioButton*>("RBgif")->isChecked());
        QVERIFY(QString::fromStdString(dynamic_cast<TFimgFromClip&>(d).TempFile()).endsWith(".png"));
        ClickOk(d);
      } else {
        QVERIFY(dynamic_cast<TFPropImm*>(&d));
        ClickOk(d);
      }
    });
    w.Action(CommandId::EditPaste)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 2);
    const std::vector<TMyyImage*> views = Pictures(*box);
    const auto placed = std::find_if(views.begin(), views.end(), [](TMyyImage* v) { return NaturalWidthOf(*v) == 300; });
    QVERIFY(placed != views.end());
    TMemoryStream content;
    QVERIFY((*placed)->Model()->GetPictureObject()->CopyFirstStreamTo(content));
    const QByteArray bytes(reinterpret_cast<const char*>(content.Memory()), qsizetype(content.Length()));
    QVERIFY(bytes.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), clip);
  }

  // Insert > Image... of a valid PNG of 8000 x 8000 pixels (more than are decoded whole) places it
  // at its own size, and the page shows it: decoded reduced, drawn scaled to the size shown.
  void veryLargePictureIsShown() {
    const std::string big = pictures_.filePath("big.png").toStdString();
    bigpng::Write(big, bigpng::Png(8000, 8000, 220, 20, 30));
    PictureWindow win(page_, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);
    InsertFromDisk(w, pictures_, {big});
    const std::vector<TMyyImage*> views = Pictures(*FirstBox(w));
    QCOMPARE(views.size(), size_t(1));
    QCOMPARE(NaturalWidthOf(*views[0]), 8000);
    QImage shown(40, 40, QImage::Format_RGB32);
    shown.fill(Qt::black);
    views[0]->render(&shown, QPoint(), QRegion(0, 0, 40, 40));
    QCOMPARE(shown.pixel(20, 20), qRgb(220, 20, 30));
    const PictureRef picture = views[0]->Model()->GetPicture();
    QVERIFY(picture && !picture->Image().isNull());
    QVERIFY(int64_t(picture->Image().width()) * picture->Image().height() <= kMaxDecodedPicturePixels);
    QVERIFY(win.prompts.Texts().empty());

    // One that declares more pixels than any picture may have is refused in the chooser, which says why.
    const std::string huge = pictures_.filePath("huge.png").toStdString();
    bigpng::Write(huge, bigpng::HeaderOnly(9000, 8000));
    QString refusal;
    bool okEnabled = true;
    SetModalAnswerer([&](QDialog& d) {
      auto* chooser = dynamic_cast<TFimmagini*>(&d);
      QVERIFY(chooser);
      chooser->SetActiveTab(TFimmagini::DiskTab);
      chooser->SetDiskFolder(pictures_.path().toStdString());
      QTRY_VERIFY(chooser->SelectDiskFiles({huge}));
      refusal = chooser->DiskRefusal();
      okEnabled = chooser->findChild<QPushButton*>("BOk")->isEnabled();
      if (qEnvironmentVariableIsSet("VELLUM_SHOT")) {
        d.show();
        QCoreApplication::processEvents();
        d.grab().save(qEnvironmentVariable("VELLUM_SHOT"));
      }
      d.reject();
    });
    CaretInFirstBox(w);
    w.Action(CommandId::InsertImage)->trigger();
    QCoreApplication::processEvents();
    QVERIFY2(refusal.contains("too large: 9000 x 8000 pixels"), qPrintable(refusal));
    QVERIFY(!okEnabled);
    QCOMPARE(Pictures(*FirstBox(w)).size(), size_t(1));
  }

  // The desktop's application for PNG pictures is a script that copies next.bin over the file it is
  // given and notes its arguments. Image > Edit... on one of two placements of a picture: "each time"
  // changes the stored picture (both placements show it); "this image" gives this placement a picture
  // of its own and Undo takes it back; a result that is no picture is reported and changes nothing.
  void outsideEditorThroughImageMenu() {
    QTemporaryDir tools;
    const QString next = tools.filePath("next.bin"), args = tools.filePath("args");
    InstallTestEditor(tools, "image/png");

    const std::string original = WritePicture(pictures_, "photo.png", 24, 16);
    PictureWindow win(page_, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    // Two placements of one picture, inserted one after the other.
    SetModalAnswerer([&](QDialog& d) { ChooseFromDisk(d, pictures_, {original}); });
    for (int i = 0; i < 2; ++i) {
      box->setFocus();
      box->SelectRange({0, 0}, {0, 0});
      w.RefreshCommandState();
      w.Action(CommandId::InsertImage)->trigger();
      QCoreApplication::processEvents();
    }
    std::vector<TMyyImage*> views = Pictures(*box);
    QCOMPARE(views.size(), size_t(2));
    TKDXoggetto* stored = views[0]->Model()->GetPictureObject();
    QVERIFY(stored && stored == views[1]->Model()->GetPictureObject());
    // A stored name that is no safe path must not become the working file's name.
    stored->Record().SetStr(5, 71, "../../outside");

    // Runs Image > Edit... on the picture with the answer "each time" or not; the dialog's result.
    auto edit = [&](TMyyImage* picture, bool eachTime) {
      int result = -1;
      SetModalAnswerer([&](QDialog& d) {
        auto* editor = dynamic_cast<TFeditImg*>(&d);
        QVERIFY(editor);
        editor->SetEachTime(eachTime);
        ClickOk(d, "Bok");
        QCOMPARE(editor->StatusText(), QString("Editing image..."));
        QVERIFY(editor->Running());
        // The dialog waits for the editor's process, then takes its file back by itself.
        QTRY_VERIFY_WITH_TIMEOUT(d.result() != 0, 10000);
        result = d.result();
      });
      w.Editor()->SetActiveControl(picture);
      w.RefreshCommandState();
      QAction* action = w.Action(CommandId::EditImage);
      if (!action->isEnabled()) return -2;
      action->trigger();
      QCoreApplication::processEvents();
      return result;
    };
    const auto workingFile = [&] {
      QFile f(args);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };

    // Each time: the stored picture itself changes, both placements show it.
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(next, "PNG"));
    QCOMPARE(edit(views[0], true), int(TFeditImg::ResultTaken));
    const QFileInfo working(workingFile());
    QCOMPARE(working.absolutePath().toStdString(), w.Document().GetWorkFolder());
    QCOMPARE(working.suffix(), QString("png"));
    QVERIFY(!working.fileName().contains("outside"));
    QVERIFY(!working.exists());  // gone with the dialog
    QCOMPARE(stored->Record().I16(85), int16_t(40));
    box = FirstBox(w);
    views = Pictures(*box);
    for (TMyyImage* v : views) QCOMPARE(v->Model()->GetPictureObject(), stored);
    QVERIFY(w.State().modified);

    // This image only: the second placement gets a picture of its own; Undo takes it back.
    QVERIFY(QImage(12, 50, QImage::Format_RGB32).save(next, "PNG"));
    QCOMPARE(edit(views[1], false), int(TFeditImg::ResultTaken));
    views = Pictures(*FirstBox(w));
    TKDXoggetto* own = views[1]->Model()->GetPictureObject();
    QVERIFY(own && own != stored && own->Registered());
    QCOMPARE(own->Record().I16(85), int16_t(12));
    QCOMPARE(views[0]->Model()->GetPictureObject(), stored);
    QCOMPARE(stored->Record().I16(85), int16_t(40));
    w.Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    views = Pictures(*FirstBox(w));
    QTRY_VERIFY(views.size() == 2 && views[1]->Model()->GetPictureObject() == stored);

    // A result that is no picture: reported, nothing changes.
    std::ofstream(next.toStdString()) << "not a picture any more";
    QVERIFY(win.prompts.Texts().empty());
    QCOMPARE(edit(views[0], true), int(TFeditImg::ResultCancelled));
    const std::vector<std::string> told = win.prompts.Texts();
    QVERIFY(told.size() == 1 && told[0].find("could not be read") != std::string::npos);
    QCOMPARE(stored->Record().I16(85), int16_t(40));
    QVERIFY(stored->GetPicture() && stored->GetPicture()->Width() == 40);
  }

  // "Edit file..." of a stored-file link opens the album on its files tab with that file selected;
  // its "Edit..." hands a working copy to the desktop's application for the type and, once that
  // program has ended, the e-book's stored file holds what it wrote.
  // "Options..." of Image > Edit... opens the program options on their extensions page, headed for the
  // image editor; the extensions page opened otherwise has no heading.
  void editOptionsOpenTheImageEditorsExtensions() {
    const std::string original = WritePicture(pictures_, "options.png", 20, 10);
    PictureWindow win(page_, {InstallPictureDialogs, InstallOptionDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);
    InsertFromDisk(w, pictures_, {original});
    const std::vector<TMyyImage*> views = Pictures(*FirstBox(w));
    QVERIFY(!views.empty());
    bool optionsMet = false;
    QString heading;
    bool headingShown = false, onExtensions = false;
    SetModalAnswerer([&](QDialog& d) {
      if (auto* options = dynamic_cast<TFopzProg*>(&d)) {
        optionsMet = true;
        onExtensions = options->PageControl1->currentWidget() == options->TSext;
        heading = options->LabelExt->text();
        headingShown = options->LabelExt->isVisibleTo(options);
        d.reject();
        return;
      }
      auto* editor = dynamic_cast<TFeditImg*>(&d);
      QVERIFY(editor);
      auto* button = editor->findChild<QPushButton*>("Bopzioni");
      QVERIFY(button && button->isVisibleTo(editor));
      QCOMPARE(button->text(), QString("&Options..."));
      button->click();
      d.reject();
    });
    w.Editor()->SetActiveControl(views.front());
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::EditImage)->isEnabled());
    w.Action(CommandId::EditImage)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(optionsMet);
    QVERIFY(onExtensions);
    QVERIFY(headingShown);
    QCOMPARE(heading, QString("Define extensions for image editor:"));
    // Tools > Program options...: no heading.
    optionsMet = false;
    w.Action(CommandId::ProgramOptions)->trigger();
    QVERIFY(optionsMet && !headingShown);
    SetModalAnswerer({});
    w.State().modified = false;
  }

  void storedFileEditedFromItsLink() {
    QTemporaryDir tools;
    InstallTestEditor(tools, "text/plain");
    std::ofstream(tools.filePath("next.bin").toStdString()) << "edited outside";
    const std::string notes = home_.path().toStdString() + "/notes.txt";
    std::ofstream(notes) << "first words";
    PictureWindow win(page_, {InstallAlbumDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXoggetto* other = w.Document().AddFileObject(notes);
    TKDXoggetto* file = w.Document().AddFileObject(notes);
    QVERIFY(other && file && other != file);

    bool edited = false;
    SetModalAnswerer([&](QDialog& d) {
      auto* album = dynamic_cast<TFalbum*>(&d);
      QVERIFY(album);
      QCOMPARE(album->CurrentTab(), int(TFalbum::Files));
      QCOMPARE(album->List().SelectedObject(), file);
      QVERIFY(album->ButtonShown("Bedita"));
      album->Edit();
      QCOMPARE(album->EditStatus(), QString("Editing image..."));
      QTRY_VERIFY_WITH_TIMEOUT(!album->OutsideEditRunning() && album->EditStatus().isEmpty(), 10000);
      edited = true;
      d.done(1);
    });
    // The stored-file link's pop-up menu, opened on a link to the file.
    w.Editor()->ClickedLink = file;
    w.RefreshCommandState();
    QMenu* popup = w.Popup(PopupId::StoredFileLink);
    QVERIFY(popup);
    Q_EMIT popup->aboutToShow();
    QAction* editFile = popup->findChild<QAction*>("Editafile1");
    QVERIFY(editFile && editFile->isEnabled());
    editFile->trigger();
    QCoreApplication::processEvents();
    QVERIFY(edited);
    QTemporaryDir out;
    const auto content = [&](TKDXoggetto* o) {
      const std::string copy = out.filePath(QString::number(o->Number())).toStdString();
      std::string text;
      if (o->SaveContentToFile(copy)) std::getline(std::ifstream(copy), text);
      return text;
    };
    QCOMPARE(content(file), std::string("edited outside"));
    QCOMPARE(content(other), std::string("first words"));
    QVERIFY(w.State().modified);
  }

  // Registered effects: a text effect gets its own parameters as words, then the selected text as one
  // argument however it is written, and the picture it makes takes the selection's place; an entry
  // without a name is left out. A picture effect's result becomes the stored picture.
  void effectProgramsFromTheirMenus() {
    QTemporaryDir tools;
    const QString next = tools.filePath("next.bin"), args = tools.filePath("args");
    const QString program = tools.filePath("effect.sh");
    // Notes its arguments one a line, then writes next.bin over the last one (the working file).
    std::ofstream(program.toStdString()) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" << args.toStdString()
                                         << "'\nfor last; do :; done\ncp '" << next.toStdString() << "' \"$last\"\n";
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    RegistryStore& store = RegistryStore::Open(RegistryRoot::CurrentUser);
    const std::string text = "\\SOFTWARE\\BR\\zettar\\PluginText\\", image = "\\SOFTWARE\\BR\\zettar\\PluginImage\\";
    store.WriteString(text + "unnamed\\", "effectPath", program.toStdString());
    store.WriteString(text + "banner\\", "effectName", "Banner");
    store.WriteString(text + "banner\\", "effectPath", program.toStdString());
    store.WriteString(text + "banner\\", "effectPars", "-style \"big title\"");
    store.WriteString(image + "blur\\", "effectName", "Blur");
    store.WriteString(image + "blur\\", "effectPath", program.toStdString());
    store.WriteString(image + "blur\\", "effectPars", "-r 2");
    const auto lines = [&] {
      QFile f(args);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };
    const auto write = [&](const QImage& picture) {
      std::vector<uint8_t> gif;
      QVERIFY(EncodeGif(picture, gif));
      std::ofstream(next.toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    };

    const std::string quoted = home_.path().toStdString() + "/quoted.html";
    std::ofstream(quoted) << "<html><body><p>say \"hi\"; rm -rf now</p></body></html>";
    PictureWindow win(quoted, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    auto* textButton = w.findChild<QToolButton*>("BPluginText");
    QVERIFY(textButton && textButton->menu());
    QStringList captions;
    for (QAction* a : textButton->menu()->actions()) captions << a->text();
    QCOMPARE(captions, QStringList{"Banner"});

    int runs = 0;
    SetModalAnswerer([&](QDialog& d) {
      auto* editor = dynamic_cast<TFeditImg*>(&d);
      QVERIFY(editor);
      ++runs;
      // A new picture starts by itself; an effect on a picture waits for OK.
      if (editor->EditMode != TFeditImg::NewPictureMode) ClickOk(d, "Bok");
      QTRY_VERIFY_WITH_TIMEOUT(d.result() != 0, 10000);
    });
    write(QImage(30, 10, QImage::Format_RGB32));
    box->setFocus();
    w.Editor()->SetActiveControl(box);
    box->SelectRange({0, 0}, {0, 16});
    w.RefreshCommandState();
    textButton->menu()->actions().front()->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
    const QStringList got = lines();
    QVERIFY(got.size() > 4);
    QCOMPARE(got.mid(0, 3), (QStringList{"-style", "big title", "/Icaption=say \"hi\"; rm -rf"}));
    QVERIFY(got.contains("/Ib=0") && got.contains("/Ii=0"));
    QVERIFY(got.back().endsWith(".gif"));
    box = FirstBox(w);
    std::vector<TMyyImage*> views = Pictures(*box);
    QCOMPARE(views.size(), size_t(1));
    QCOMPARE(NaturalWidthOf(*views[0]), 30);
    QVERIFY(box->Paragraph(0)->Text().find("rm -rf") == std::string::npos);
    QVERIFY(w.State().modified);

    // The picture effect on that picture: the stored picture takes the result.
    TKDXoggetto* stored = views[0]->Model()->GetPictureObject();
    write(QImage(25, 25, QImage::Format_RGB32));
    w.Editor()->SetActiveControl(views[0]);
    w.RefreshCommandState();
    // The Images bar, shown for the picture, holds the picture effects' button.
    auto* imageButton = w.Toolbar(ToolbarId::Image)->findChild<QToolButton*>("BPluginImg");
    QVERIFY(imageButton && imageButton->menu());
    imageButton->menu()->actions().front()->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 2);
    QCOMPARE(lines().mid(0, 2), (QStringList{"-r", "2"}));
    QCOMPARE(stored->Record().I16(85), int16_t(25));
    SetModalAnswerer({});
  }

  // Image > Properties... > "Replace image in whole hypertext" (or the album's "Replace with...") shows
  // the new picture in every place at its own size; undoing the replacement (and the placement's
  // properties before it) gives every place back the size the author gave it, on the page shown and on a
  // page not shown, by each undo route, and the e-book saved then holds what it held before.
  void replacedEverywhereUndoneKeepsTheAuthorsSizes_data() {
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("route");
    QTest::newRow("properties, Ctrl+Z") << "properties" << "Ctrl+Z";
    QTest::newRow("properties, Edit > Undo") << "properties" << "Edit > Undo";
    QTest::newRow("properties, undo list") << "properties" << "undo list";
    QTest::newRow("album, Ctrl+Z") << "album" << "Ctrl+Z";
  }
  void replacedEverywhereUndoneKeepsTheAuthorsSizes() {
    QFETCH(QString, by);
    QFETCH(QString, route);
    const std::string book = home_.filePath("sized.kdx").toStdString();
    std::vector<ObjectNumber> placements;
    QVERIFY(WriteSizedPlacementsBook(book, placements));
    const QString before = SavedSizes(book, placements);
    QCOMPARE(before, QString("120x80 of 160x110, 64x44 of 160x110, 200x150 of 160x110, picture 160x110"));
    const std::string other = WritePicture(pictures_, "other.png", 50, 30);
    PictureWindow win(book, {InstallPictureDialogs, InstallAlbumDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    w.Editor()->SetMainPageNumber(2);
    QTRY_VERIFY(FirstBox(w) && Pictures(*FirstBox(w)).size() == 2);
    auto viewSizes = [&w] {
      std::vector<TMyyImage*> views = Pictures(*FirstBox(w));
      std::sort(views.begin(), views.end(), [](TMyyImage* a, TMyyImage* b) { return a->y() < b->y(); });
      QStringList out;
      for (TMyyImage* v : views) out << QString("%1x%2").arg(v->width()).arg(v->height());
      return out.join(" ");
    };
    QCOMPARE(viewSizes(), QString("120x80 64x44"));

    // The first picture selected by a click on it, as a hand does.
    std::vector<TMyyImage*> shown = Pictures(*FirstBox(w));
    TMyyImage* picture = *std::min_element(shown.begin(), shown.end(), [](TMyyImage* a, TMyyImage* b) { return a->y() < b->y(); });
    FirstBox(w)->Page()->ensureWidgetVisible(picture, 20, 20);
    QCoreApplication::processEvents();
    const QPoint on = hand::InWindow(picture, QPoint(picture->width() / 2, picture->height() / 2));
    hand::MoveTo(&w, on);
    hand::Press(&w, on);
    hand::Release(&w, on);
    QCoreApplication::processEvents();
    QCOMPARE(w.Editor()->ActiveControl(), static_cast<QWidget*>(picture));
    int chooserShown = 0;
    if (by == "album") {
      SetModalAnswerer([&](QDialog& d) {
        if (dynamic_cast<TFimmagini*>(&d)) {
          ++chooserShown;
          ChooseFromDisk(d, pictures_, {other});
          return;
        }
        auto* album = dynamic_cast<TFalbum*>(&d);
        QVERIFY(album);
        album->SetTab(TFalbum::Images);
        TKDXoggetto* stored = w.Document().GetObject(immagine, 0);
        album->List().SelectNumber(stored->Number());
        const QString sizeBefore = album->List().currentItem()->text(1);
        d.findChild<QPushButton*>("BReplace")->click();
        QCOMPARE(chooserShown, 1);
        // The row shows the picture it holds now: its title and size, still selected.
        QTreeWidgetItem* row = album->List().currentItem();
        QVERIFY(row && row->isSelected());
        QCOMPARE(album->List().ItemObject(row), stored);
        QCOMPARE(row->text(1), QString::number(stored->ContentSize()));
        QVERIFY(row->text(1) != sizeBefore);
        QCOMPARE(row->text(0), QString::fromStdString(stored->GetName()));
        d.done(2);
      });
      QVERIFY(ChooseMenuItem(w, CommandId::Album));
      QCoreApplication::processEvents();
      SetModalAnswerer({});
      QTRY_COMPARE(viewSizes(), QString("50x30 50x30"));
      QVERIFY(UndoSteps(w, route, 1));
    } else {
      ReplaceByProperties(w, picture, route, pictures_, other, viewSizes);
      if (QTest::currentTestFailed()) return;
    }
    QTRY_COMPARE(viewSizes(), QString("120x80 64x44"));
    w.Editor()->SetMainPageNumber(0);
    QTRY_VERIFY(FirstBox(w) && Pictures(*FirstBox(w)).size() == 1);
    QCOMPARE(viewSizes(), QString("200x150"));
    QVERIFY(ChooseMenuItem(w, CommandId::FileSave));
    QCOMPARE(SavedSizes(book, placements), before);
  }


  // "Add new page" stores the page being edited first; a page holding pictures placed a moment ago is
  // stored, left and shown again whole.
  void newPageAfterPlacingPictures() {
    const std::string a = WritePicture(pictures_, "n.png", 30, 20);
    PictureWindow win(page_, {InstallPictureDialogs});
    QVERIFY(win.shown);
    TMainForm& w = win.w;
    TKDXbox* box = CaretInFirstBox(w);
    QVERIFY(box);
    InsertFromDisk(w, pictures_, {a});
    QCOMPARE(Pictures(*box).size(), size_t(1));
    // The link editor's package is not installed here: the command stores the page and goes no further.
    SetModalAnswerer({});
    w.Action(CommandId::AddNewPage)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(win.prompts.Texts(), std::vector<std::string>{"The link editor is not in this version yet."});
    QCOMPARE(Pictures(*FirstBox(w)).size(), size_t(1));
    auto* editor = w.Editor();
    QVERIFY(editor);
    const int32_t page = editor->MainPageNumber();
    editor->SetMainPageNumber(-1);
    editor->SetMainPageNumber(page);
    QTRY_VERIFY(FirstBox(w));
    QCOMPARE(Pictures(*FirstBox(w)).size(), size_t(1));
  }
};

QTEST_MAIN(TstPictureCommands)
#include "tst_picturecommands.moc"
