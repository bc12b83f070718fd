// The placed picture's view: picture and areas where the record puts them, area editing and resizing
// each one undo step that restores the record byte for byte, zoom, animation and the mouse-over picture.
#include <QtTest>

#include "common/system/ProgramProfile.h"
#include "document/GifFixture.h"
#include "document/KdxTestSupport.h"
#include "document/undo/TKDXundoList.h"
#include "platform/KdxMessages.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "support/HandMouse.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/ObjectViewScene.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

using namespace vellum;
using namespace viewtest;

namespace {

std::string RecordBytes(const TKDXoggetto& o) {
  return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes);
}

QImage Solid(int w, int h, QRgb c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

std::vector<uint8_t> Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A page with a line of text and a 60 x 40 red picture holding three areas (links to the first page).
struct PicturePage {
  TKDXoggetto* picture = nullptr;
  TKDXoggetto* placed = nullptr;
  std::unique_ptr<Scene> scene;
  explicit PicturePage(const std::vector<uint8_t>& bytes = Png(Solid(60, 40, qRgb(255, 0, 0))),
                       const std::vector<TZonaRecord>& zones = {{0, 0, 2, 3, 10, 10}, {0, 0, 20, 5, 15, 12}, {0, 0, 40, 20, 18, 18}}) {
    scene = std::make_unique<Scene>([&](TKDXset& doc) {
      picture = kdxtest::AddObject(doc, immagine);
      picture->SetFileName("red.png");
      picture->SetFirstStream(std::make_unique<TMemoryStream>(bytes));
      placed = kdxtest::AddObject(doc, immagineNew);
      placed->SetName("Red");
      placed->Record().SetI32(0, picture->Index());
      std::vector<AreaEntry> areas;
      for (const TZonaRecord& z : zones) areas.push_back({-1, z});
      WriteAreaTable(areas, placed->Record());
      return "<Z S0 >A picture: " + Marker(placed) + " and text after it.";
    });
    scene->Settle();
  }
  TMyyImage* View() { return scene->ViewOf<TMyyImage>(placed); }
  TKDXundoList& History() { return scene->doc.UndoHistory(); }
};

}  // namespace

class TstPictureViews : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterPictureViews(); }
  void cleanup() { SetProgramProfile(ProgramProfile::Authoring); }

  // The picture stands at its character with its picture's size and pixels; its three areas stand at
  // their recorded places, the first entry topmost.
  void pictureAndAreasAtTheirPlaces() {
    PicturePage p;
    TMyyImage* v = p.View();
    QVERIFY(v);
    QCOMPARE(v->size(), QSize(60, 40));
    QCOMPARE(v->Model()->Record().I16(19), int16_t(60));
    QVERIFY(v->x() >= 0);
    const QImage shot = p.scene->frame.grab().toImage();
    const QPoint at = v->mapTo(&p.scene->frame, QPoint(30, 20));
    QCOMPARE(shot.pixel(at), qRgb(255, 0, 0));
    QCOMPARE(int(v->Areas().size()), 3);
    QCOMPARE(v->Areas()[0]->geometry(), QRect(2, 3, 10, 10));    // entry 2: listed first
    QCOMPARE(v->Areas()[0]->AreaId(), 2);
    QCOMPARE(v->Areas()[2]->geometry(), QRect(40, 20, 18, 18));  // entry 0: topmost
    QCOMPARE(v->Areas()[2]->AreaId(), 0);
    QVERIFY(v->Areas()[0]->LinkObject());
  }

  // A picture whose shown size was never set (-1, as the bundled sample's was) is shown at its natural
  // size, its pixels on the page.
  void unsetShownSizeShowsTheNaturalSize() {
    TKDXoggetto* placed = nullptr;
    Scene scene([&](TKDXset& doc) {
      TKDXoggetto* picture = kdxtest::AddObject(doc, immagine);
      picture->SetFirstStream(std::make_unique<TMemoryStream>(Png(Solid(60, 40, qRgb(255, 0, 0)))));
      picture->Record().SetI16(85, 60);
      picture->Record().SetI16(87, 40);
      placed = kdxtest::AddObject(doc, immagineNew);
      TKDXrecord& r = placed->Record();
      r.SetI32(0, picture->Index());
      r.SetI16(15, 60);
      r.SetI16(17, 40);
      r.SetI16(19, -1);
      r.SetI16(21, -1);
      return "<Z S0 >A picture: " + Marker(placed) + " and text after it.";
    });
    scene.Settle();
    auto* v = scene.ViewOf<TMyyImage>(placed);
    QVERIFY(v);
    QCOMPARE(v->size(), QSize(60, 40));
    QCOMPARE(v->ShownSize(), QSize(60, 40));
    const QImage shot = scene.frame.grab().toImage();
    for (const QPoint& inside : {QPoint(1, 1), QPoint(30, 20), QPoint(58, 38)})
      QCOMPARE(shot.pixel(v->mapTo(&scene.frame, inside)), qRgb(255, 0, 0));
  }

  // Adding, deleting, dragging, moving by list, and pasting areas: each one undo step whose undo gives the record
  // back byte for byte.
  void areaEditingIsOneUndoStep_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("add") << "add" << "Click area add";
    QTest::newRow("delete") << "delete" << "Click area deletion";
    QTest::newRow("drag") << "drag" << "Click area move";
    QTest::newRow("paste") << "paste" << "Clipboard insertion";
    QTest::newRow("zoom") << "zoom" << "Image resize";
  }
  void areaEditingIsOneUndoStep() {
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    PicturePage p;
    TMyyImage* v = p.View();
    v->StoreIntoObject();
    const std::string before = RecordBytes(*v->Model());
    const size_t steps = p.History().UndoSteps().size();
    if (edit == "add") v->AddArea();
    if (edit == "delete") v->DeleteArea(1);
    if (edit == "drag") {
      // Pressed, moved in steps and released by the mouse, as a hand does.
      TMyyZona* area = v->Areas()[0];
      const QPoint start = area->rect().center();
      QTest::mousePress(area, Qt::LeftButton, {}, start);
      for (int step = 1; step <= 4; ++step) QTest::mouseMove(area, start + QPoint(3 * step, 2 * step));
      QTest::mouseRelease(area, Qt::LeftButton, {}, start + QPoint(12, 8));
    }
    if (edit == "paste") {
      v->Areas()[2]->SetSelected(true);
      v->CopyToClipboard();  // the selected area's block
      v->Areas()[2]->SetSelected(false);
      v->PasteFromClipboard();
      QCOMPARE(v->Areas()[0]->geometry(), QRect(45, 25, 18, 18));  // 5 right and down, first in the list
    }
    if (edit == "zoom") {
      v->SetZoom(50);
      QCOMPARE(v->size(), QSize(30, 20));
    }
    QCOMPARE(p.History().UndoSteps().size(), steps + 1);
    QCOMPARE(p.History().UndoSteps().back().caption, caption.toStdString());
    v->StoreIntoObject();
    QVERIFY(RecordBytes(*v->Model()) != before);
    p.History().Undo();
    p.scene->Settle();
    TMyyImage* after = p.View();
    QVERIFY(after);
    after->StoreIntoObject();
    QCOMPARE(RecordBytes(*after->Model()), before);
    QCOMPARE(int(after->Areas().size()), 3);
  }

  // An area dragged by the mouse past its picture's edge stays inside the picture (60 x 40), where it
  // can be seen and selected again; the stored record says so.
  void areaDraggedOutStaysInside_data() {
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("past the right and bottom") << QPoint(120, 90) << QRect(50, 30, 10, 10);
    QTest::newRow("past the left and top") << QPoint(-40, -30) << QRect(0, 0, 10, 10);
    QTest::newRow("past the right only") << QPoint(200, 5) << QRect(50, 8, 10, 10);
  }
  void areaDraggedOutStaysInside() {
    QFETCH(QPoint, by);
    QFETCH(QRect, expected);
    PicturePage p;
    TMyyImage* v = p.View();
    QVERIFY(v);
    QWidget* window = &p.scene->frame;
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    TMyyZona* area = v->Areas()[0];
    QCOMPARE(area->geometry(), QRect(2, 3, 10, 10));
    const QPoint press = hand::InWindow(area, QPoint(5, 5));
    QCOMPARE(hand::UnderPointer(window, press), static_cast<QWidget*>(area));
    hand::Drag(window, press, press + by, 10);
    p.scene->Settle();
    QCOMPARE(v->Areas()[0]->geometry(), expected);
    v->StoreIntoObject();
    bool found = false;
    for (const AreaEntry& e : ReadAreaTable(v->Model()->Record()))
      found = found || QRect(e.zone.left, e.zone.top, e.zone.width, e.zone.height) == expected;
    QVERIFY(found);
  }

  // Resizing by the right handle, pressed and dragged 100 pixels left in ten steps through the window,
  // scales the areas with the picture (200 x 100 to 100 x 100: (20, 10, 40, 20) becomes (10, 10, 20, 20))
  // in one undo step.
  void resizeScalesTheAreas() {
    PicturePage p(Png(Solid(200, 100, qRgb(0, 0, 255))), {{0, 0, 20, 10, 40, 20}});
    TMyyImage* v = p.View();
    QCOMPARE(v->size(), QSize(200, 100));
    const std::string before = RecordBytes(*v->Model());
    QWidget* window = &p.scene->frame;
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QPoint body = hand::InWindow(v, QPoint(150, 80));  // beside the area
    hand::Press(window, body);
    hand::Release(window, body);
    QVERIFY(v->IsSelected());
    TDragBorder* h = v->Group()->Handle(hkRight);
    QVERIFY(h && h->isVisible());
    const QPoint press = hand::InWindow(h, QPoint(4, 4));
    QCOMPARE(hand::UnderPointer(window, press), static_cast<QWidget*>(h));
    hand::Drag(window, press, press - QPoint(100, 0), 10);
    p.scene->Settle();
    QCOMPARE(v->size(), QSize(100, 100));
    QCOMPARE(v->Areas()[0]->geometry(), QRect(10, 10, 20, 20));
    QCOMPARE(v->Model()->Record().I16(19), int16_t(100));
    QCOMPARE(p.History().UndoSteps().back().caption, std::string("Image resize"));
    p.History().Undo();
    p.scene->Settle();
    p.View()->StoreIntoObject();
    QCOMPARE(RecordBytes(*p.View()->Model()), before);
  }

  // The 31st area is refused; Delete on an area removes it through the posted message.
  void areaLimitAndDeleteKey() {
    ScriptedPrompts prompts;
    PicturePage p;
    TMyyImage* v = p.View();
    while (v->Areas().size() < 30) v->AddArea();
    const size_t steps = p.History().UndoSteps().size();
    v->AddArea();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"No more areas available for this image."});
    QCOMPARE(int(v->Areas().size()), 30);
    QCOMPARE(p.History().UndoSteps().size(), steps);
    v->StoreIntoObject();
    QCOMPARE(int(ReadAreaTable(v->Model()->Record()).size()), 30);
    TMyyZona* last = v->Areas().back();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(last, &del);
    QCoreApplication::processEvents();
    QCOMPARE(int(v->Areas().size()), 29);
    QVERIFY(v->AreaIndex(last) < 0);
  }

  // A GIF of several frames plays in reading mode only; a still GIF never plays.
  void animationOnlyInReadingMode() {
    PicturePage p(giffixture::AnimatedGif(30, 20, {1, 3}), {});
    TMyyImage* v = p.View();
    p.scene->frame.grab();
    QVERIFY(!v->Animating());
    p.scene->view->SetReadOnly(true);
    v->SetAnimated(true);
    p.scene->Settle();
    p.scene->frame.grab();
    QVERIFY(v->Animating());
    v->SetReadOnly(false);
    QVERIFY(!v->Animating());

    PicturePage still(giffixture::AnimatedGif(30, 20, {1}), {});
    still.scene->view->SetReadOnly(true);
    still.View()->SetAnimated(true);
    still.scene->frame.grab();
    QVERIFY(!still.View()->Animating());
  }

  // The mouse-over picture shows while the mouse is over an unselected picture.
  void mouseOverPicture() {
    PicturePage p;
    TMyyImage* v = p.View();
    TKDXoggetto* over = kdxtest::AddObject(p.scene->doc, immagine);
    over->SetFirstStream(std::make_unique<TMemoryStream>(Png(Solid(60, 40, qRgb(0, 255, 0)))));
    v->Model()->Record().SetI32(9, over->Index());
    p.scene->frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.scene->frame));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(v, &enter);
    QVERIFY(v->MouseOver());
    QCOMPARE(v->ShownPicture()->Image().pixel(1, 1), qRgb(0, 255, 0));
    v->SetSelected(true);
    QVERIFY(!v->MouseOver());
    QCOMPARE(v->ShownPicture()->Image().pixel(1, 1), qRgb(255, 0, 0));
  }

  // Many views show more pictures than the cache keeps: every view paints its own picture and the
  // cache never holds more than its bound (under ASan a freed picture in use would fail the run).
  void cacheBoundWhileManyViewsPaint() {
    std::vector<TKDXoggetto*> placed;
    Scene scene([&](TKDXset& doc) {
      doc.MaxCacheImg = 4;
      std::string text;
      for (int i = 0; i < 24; ++i) {
        TKDXoggetto* pic = kdxtest::AddObject(doc, immagine);
        pic->SetFirstStream(std::make_unique<TMemoryStream>(Png(Solid(20, 10, qRgb(10 * i, 0, 255)))));
        TKDXoggetto* p = kdxtest::AddObject(doc, immagineNew);
        p->Record().SetI32(0, pic->Index());
        placed.push_back(p);
        text += Marker(p) + " ";
      }
      return "<Z S0 >" + text;
    }, QSize(600, 400));
    scene.Settle();
    for (int round = 0; round < 3; ++round) {
      const QImage shot = scene.frame.grab().toImage();
      QVERIFY(scene.doc.CachedPictureCount() <= 4);
      for (int i = 0; i < 24; ++i) {
        TMyyImage* v = scene.ViewOf<TMyyImage>(placed[size_t(i)]);
        QVERIFY(v);
        QCOMPARE(v->size(), QSize(20, 10));
        if (!v->isVisible()) continue;
        const QPoint at = v->mapTo(&scene.frame, QPoint(10, 5));
        if (QRect(QPoint(0, 0), shot.size()).contains(at)) QCOMPARE(shot.pixel(at), qRgb(10 * i, 0, 255));
      }
    }
  }

  // A new area leads where an area stored without a link of its own leads (the first page), before the
  // page is stored: a double click follows it.
  void newAreaFollowsItsLinkAtOnce() {
    PicturePage p;
    TMyyImage* v = p.View();
    QVERIFY(v);
    TMyyZona* stored = v->Areas().front();
    QTest::mouseDClick(stored, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(p.scene->frame.linksPosted.size(), size_t(1));
    TKDXoggetto* firstPage = p.scene->frame.linksPosted.front();
    QVERIFY(firstPage);
    v->AddArea();
    TMyyZona* added = v->Areas().front();
    QVERIFY(added != stored);
    QTest::mouseDClick(added, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(p.scene->frame.linksPosted.size(), size_t(2));
    QCOMPARE(p.scene->frame.linksPosted.back(), firstPage);
    QVERIFY(!added->toolTip().isEmpty());
  }

  // An area's tooltip is the hint of its link's "caption|hint" description, never the raw text: as the
  // page shows it and after its link is set anew.
  void areaToolTipIsTheHint_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("shown") << "shown";
    QTest::newRow("link set") << "link set";
  }
  void areaToolTipIsTheHint() {
    QFETCH(QString, route);
    PicturePage p;
    TMyyImage* v = p.View();
    QVERIFY(v);
    TMyyZona* area = v->Areas()[1];
    TKDXoggetto* page = p.scene->doc.GetObject(testoHtml, 0);
    QVERIFY(page);
    if (route == "link set") area->SetLinkObject(page);
    const QString expected = QString::fromStdString("Link to: " + page->GetName() + " (" + std::to_string(page->Index()) + ")");
    QCOMPARE(area->toolTip(), expected);
  }

  // The reading program neither adds areas nor zooms nor records steps.
  void readingProgramDoesNotEdit() {
    PicturePage p;
    SetProgramProfile(ProgramProfile::Reading);
    TMyyImage* v = p.View();
    const size_t steps = p.History().UndoSteps().size();
    v->AddArea();
    v->SetZoom(200);
    QCOMPARE(int(v->Areas().size()), 3);
    QCOMPARE(v->size(), QSize(60, 40));
    QCOMPARE(p.History().UndoSteps().size(), steps);
  }
};

QTEST_MAIN(TstPictureViews)
#include "tst_pictureviews.moc"
