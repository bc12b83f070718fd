// Pictures in the authoring window, through the real dialogs answered by a stand-in user: Insert >
// Image... (Ctrl+I) places two files chosen at once in their order; a dropped picture goes through the
// chooser and the picture properties to the caret, a pasted bitmap through its conversion and the
// properties; the Image menu's properties resize the picture (one undo step) and its area commands add
// and delete a clickable area; the album (F12) deletes a picture through the deletion dialog, and Undo
// puts it back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimgFromClip.h"
#include "dialogs/pictures/TFimmagini.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"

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
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    InstallPictureDialogs(w.Services());
    InstallAlbumDialogs(w.Services());
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 6}, {0, 6});
    w.RefreshCommandState();

    // Insert > Image...: both files chosen at once on the disk tab.
    int shown = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++shown;
      auto* chooser = dynamic_cast<TFimmagini*>(&d);
      QVERIFY(chooser);
      QCOMPARE(int(chooser->Mode), 4);
      chooser->SetActiveTab(TFimmagini::DiskTab);
      chooser->SetDiskFolder(pictures_.path().toStdString());
      QTRY_VERIFY(chooser->SelectDiskFiles({a, b}));
      ClickOk(d, "BOk");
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
    QAction* album = w.Action(CommandId::Album);
    QCOMPARE(album->shortcut(), QKeySequence("F12"));
    album->trigger();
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

  // "Add new page" stores the page being edited first; a page holding pictures placed a moment ago is
  // stored, left and shown again whole.
  void newPageAfterPlacingPictures() {
    const std::string a = WritePicture(pictures_, "n.png", 30, 20);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    InstallPictureDialogs(w.Services());
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 6}, {0, 6});
    w.RefreshCommandState();
    SetModalAnswerer([&](QDialog& d) {
      auto* chooser = dynamic_cast<TFimmagini*>(&d);
      QVERIFY(chooser);
      chooser->SetActiveTab(TFimmagini::DiskTab);
      chooser->SetDiskFolder(pictures_.path().toStdString());
      QTRY_VERIFY(chooser->SelectDiskFiles({a}));
      ClickOk(d, "BOk");
    });
    w.Action(CommandId::InsertImage)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(Pictures(*box).size(), size_t(1));
    // The link editor's package is not installed here: the command stores the page and goes no further.
    SetModalAnswerer({});
    w.Action(CommandId::AddNewPage)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The link editor is not in this version yet."});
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
