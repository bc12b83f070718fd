// The pop-up menus of pictures and areas in a real frame set: their items by mode, each editing command
// one undo step that restores the record byte for byte, links followed from the menus, a bitmap pasted
// onto a picture through the application's handler, and a menu outliving the view it was opened on.
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QtTest>

#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "views/objects/PictureMenus.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "views/ViewsLayer.h"

using namespace vellum;

namespace {

std::vector<uint8_t> Png(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string Hex8(const TKDXoggetto* o) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(o->Number()));
  return b;
}

std::string RecordBytes(const TKDXoggetto& o) { return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes); }

// Page 0 shows a 60 x 40 picture linked to page 1, with two areas linked to page 2; pages 1 and 2 are
// plain text. The frame set edits unless told otherwise; both menus are built for it.
struct Book {
  TKDXset doc;
  TKDXoggetto *picture = nullptr, *placed = nullptr;
  QWidget window;
  TInsiemeCornici* fs = nullptr;
  PictureMenus menus;
  explicit Book(PictureMenuSet set = PictureMenuSet::Editing) {
    TKDXoggetto* page0 = kdxtest::AddObject(doc, testoHtml);
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Page one") + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Page two") + '\0');
    picture = kdxtest::AddObject(doc, immagine);
    picture->SetFileName("red.png");
    picture->SetFirstStream(std::make_unique<TMemoryStream>(Png(60, 40, qRgb(255, 0, 0))));
    placed = kdxtest::AddObject(doc, immagineNew);
    placed->SetName("Red");
    placed->Record().SetI32(0, picture->Index());
    std::vector<AreaEntry> areas{{-1, {2, 0, 2, 3, 10, 10}}, {-1, {2, 0, 30, 5, 15, 12}}};
    WriteAreaTable(areas, placed->Record());
    page0->SetFirstStreamText("<Z S0 >A picture <$00000001><$" + Hex8(placed) + "><%> and text." + '\0');
    fs = new TInsiemeCornici(&window);
    window.resize(600, 400);
    fs->resize(600, 400);
    fs->SetLinkedKDXset(&doc);
    menus = BuildPictureMenus(*fs, &window, set);
    fs->SetReadOnly(set == PictureMenuSet::Reading);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    fs->SetMainPageNumber(0);
    QCoreApplication::processEvents();
  }
  ~Book() {
    delete fs;
    fs = nullptr;
  }
  TMyyImage* View() const {
    const auto views = fs->findChildren<TMyyImage*>();
    return views.isEmpty() ? nullptr : views.front();
  }
  TKDXundoList& History() { return doc.UndoHistory(); }
  QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); }
  // The visible items of the menu once opened by a right click on the widget.
  QStringList OpenOn(QWidget* w, QMenu* menu) {
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    QCoreApplication::processEvents();
    QStringList items;
    if (!menu->isVisible()) return items;
    for (QAction* a : menu->actions())
      if (a->isVisible()) items << (a->isSeparator() ? "-" : a->text());
    menu->close();
    return items;
  }
};

}  // namespace

class TstPictureMenus : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterViewsLayer(); }
  void cleanup() { SetProgramProfile(ProgramProfile::Authoring); }

  // Opened on a picture or an area, the menu names the view it was opened on; editing items show only
  // while the page is edited; the reading set has the window's items after its own.
  void itemsByMode() {
    ScriptedPrompts prompts;
    {
      Book b;
      TMyyImage* v = b.View();
      QVERIFY(v);
      QCOMPARE(v->PopupMenu.data(), b.menus.picture.data());
      QCOMPARE(b.OpenOn(v, b.menus.picture),
               (QStringList{"Cu&t", "&Copy", "&Paste", "-", "&Follow link", "-", "&Add area", "-", "50%", "100%"}));
      QCOMPARE(b.menus.picture->property("popupComponent").value<QObject*>(), v);
      QVERIFY(b.Item(b.menus.picture, "Segui1")->isEnabled());
      TMyyZona* area = v->Areas().front();
      QCOMPARE(b.OpenOn(area, b.menus.area),
               (QStringList{"Cu&t", "&Copy", "&Paste", "-", "&Follow link", "-", "&Add area", "-", "&Bring to front",
                            "&Send to back"}));
      QCOMPARE(b.menus.area->property("popupComponent").value<QObject*>(), area);
      b.fs->SetReadOnly(true);  // preview: nothing but copying and links
      QCOMPARE(b.OpenOn(b.View(), b.menus.picture), (QStringList{"&Copy", "-", "&Follow link"}));
    }
    {
      SetProgramProfile(ProgramProfile::Reading);
      Book b(PictureMenuSet::Reading);
      PictureMenuHooks hooks;
      int info = 0;
      hooks.addWindowItems = [&](QMenu& m) { m.addAction("&Info...", [&] { ++info; }); };
      b.menus = BuildPictureMenus(*b.fs, &b.window, PictureMenuSet::Reading, hooks);
      b.fs->SetMainPageNumber(1);
      b.fs->SetMainPageNumber(0);  // the views take the new menus when they are made
      QCOMPARE(b.OpenOn(b.View(), b.menus.picture), (QStringList{"&Copy", "-", "&Follow link", "-", "&Info..."}));
      QCOMPARE(b.OpenOn(b.View()->Areas().front(), b.menus.area), (QStringList{"&Copy", "-", "&Follow link"}));
      b.menus.picture->actions().back()->trigger();
      QCOMPARE(info, 1);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void commandIsOneUndoStep_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::newRow("zoom 50%") << "picture" << "Img50perc" << "Image resize";
    QTest::newRow("add area") << "picture" << "AggiungiZona2" << "Click area add";
    QTest::newRow("add area from an area") << "area" << "AggiungiZona1" << "Click area add";
    QTest::newRow("bring to front") << "area" << "PrimoPiano1" << "Bring to front click area";
    QTest::newRow("send to back") << "area" << "SecondoPiano1" << "Send to back click area";
    QTest::newRow("cut area") << "area" << "Taglia7" << "Click area deletion";
    QTest::newRow("paste area") << "picture" << "Incolla5" << "Clipboard insertion";
  }
  void commandIsOneUndoStep() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    ScriptedPrompts prompts;
    Book b;
    TMyyImage* v = b.View();
    QVERIFY(v);
    // The area opened on is the one at the back (first in the list) so that every stacking moves it.
    TMyyZona* area = item == "SecondoPiano1" ? v->Areas().back() : v->Areas().front();
    if (item == "Incolla5") {
      v->Areas().front()->SetSelected(true);
      CopyAreaToClipboard(*v->Areas().front());
      v->Areas().front()->SetSelected(false);
    }
    v->StoreIntoObject();
    const std::string before = RecordBytes(*v->Model());
    const size_t steps = b.History().UndoSteps().size();
    QMenu* m = menu == "area" ? b.menus.area.data() : b.menus.picture.data();
    m->setProperty("popupComponent", QVariant::fromValue<QObject*>(menu == "area" ? static_cast<QObject*>(area) : v));
    QAction* a = b.Item(m, item.toUtf8().constData());
    QVERIFY(a);
    a->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(b.History().UndoSteps().size(), steps + 1);
    QCOMPARE(QString::fromStdString(b.History().UndoSteps().back().caption), caption);
    v = b.View();
    v->StoreIntoObject();
    QVERIFY(RecordBytes(*v->Model()) != before);
    if (item == "Taglia7") {
      QCOMPARE(int(v->Areas().size()), 1);
      QVERIFY(OvClipboard().HasFormat(kClipZoneFormat));  // the cut area can be pasted again
    }
    b.History().Undo();
    QCoreApplication::processEvents();
    TMyyImage* after = b.View();
    QVERIFY(after);
    after->StoreIntoObject();
    QCOMPARE(RecordBytes(*after->Model()), before);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // "Follow link" follows the picture's link (page 1) or the area's (page 2), and is off without one.
  // A single left click on an area follows its link (not the picture's) in reading mode only; while
  // editing it selects the area.
  void singleClickOnAnArea_data() {
    QTest::addColumn<bool>("reading");
    QTest::addColumn<int>("page");
    QTest::newRow("reading") << true << 2;
    QTest::newRow("editing") << false << 0;
  }
  void singleClickOnAnArea() {
    QFETCH(bool, reading);
    QFETCH(int, page);
    ScriptedPrompts prompts;
    Book b(reading ? PictureMenuSet::Reading : PictureMenuSet::Editing);
    QCOMPARE(b.fs->ReadOnly(), reading);
    TMyyZona* area = b.View()->Areas().front();
    QVERIFY(area->isVisible());
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(area->width() / 2, area->height() / 2));
    QCoreApplication::processEvents();
    QCOMPARE(b.fs->MainPageNumber(), page);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void followLinkFromTheMenus() {
    ScriptedPrompts prompts;
    Book b;
    std::vector<QObject*> sources;  // what the owner is told the link came from
    b.fs->OnDoLink = [&](QObject*, QObject* source, TKDXoggetto*) { sources.push_back(source); };
    QObject* picture = b.View();
    b.menus.picture->setProperty("popupComponent", QVariant::fromValue<QObject*>(picture));
    b.Item(b.menus.picture, "Segui1")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(b.fs->MainPageNumber(), 1);
    b.fs->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    QObject* area = b.View()->Areas().front();
    b.menus.area->setProperty("popupComponent", QVariant::fromValue<QObject*>(area));
    b.Item(b.menus.area, "SeguiCollZone")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(b.fs->MainPageNumber(), 2);
    // Both followed from the views themselves; the sources were freed with page 0 and arrive as nothing.
    QCOMPARE(sources.size(), size_t(2));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A bitmap pasted onto a picture goes to the application's handler with that placement; the handler's
  // new picture shows at its size after one undo step; a wrapper frame set and a handler answering
  // another object change nothing.
  void bitmapPastedOntoAPicture() {
    ScriptedPrompts prompts;
    Book b;
    QImage bitmap(30, 20, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(bitmap);
    QObject* calledWith = nullptr;
    TKDXoggetto* handedIn = nullptr;
    b.fs->OnImageFromClip = [&](QObject*, QObject* control, TKDXoggetto*& object) {
      calledWith = control;
      handedIn = object;
      // What the application does when its picture dialogs end with OK: the placement's undo step is
      // recorded, then a new picture object becomes the placement's picture (cancelled, neither happens).
      if (auto* view = dynamic_cast<TMyyImage*>(control)) view->RecordStep("Clipboard insertion");
      TKDXoggetto* fresh = kdxtest::AddObject(b.doc, immagine);
      fresh->SetFileName("green.png");
      fresh->SetFirstStream(std::make_unique<TMemoryStream>(Png(30, 20, qRgb(0, 255, 0))));
      object->Record().SetI32(0, fresh->Index());
    };
    TMyyImage* v = b.View();
    const std::string before = RecordBytes(*v->Model());
    const size_t steps = b.History().UndoSteps().size();
    b.menus.picture->setProperty("popupComponent", QVariant::fromValue<QObject*>(v));
    b.Item(b.menus.picture, "Incolla5")->trigger();
    QCOMPARE(calledWith, v);
    QCOMPARE(handedIn, v->Model());  // the placement of the page being edited
    QCOMPARE(b.History().UndoSteps().size(), steps + 1);
    QCOMPARE(b.History().UndoSteps().back().caption, std::string("Clipboard insertion"));
    b.fs->grab();  // the box places the view again
    QCoreApplication::processEvents();
    QCOMPARE(b.View()->size(), QSize(30, 20));
    b.History().Undo();
    QCoreApplication::processEvents();
    b.View()->StoreIntoObject();
    QCOMPARE(RecordBytes(*b.View()->Model()), before);

    calledWith = nullptr;
    b.fs->Wrapper = true;
    b.fs->SetActiveControl(b.View());
    const size_t wrapperSteps = b.History().UndoSteps().size();
    b.fs->PasteFromClipboard();
    b.View()->PasteFromClipboard();
    QCOMPARE(calledWith, static_cast<QObject*>(nullptr));
    QCOMPARE(b.History().UndoSteps().size(), wrapperSteps);
    b.fs->Wrapper = false;

    b.fs->OnImageFromClip = [&](QObject*, QObject*, TKDXoggetto*& object) { object = kdxtest::NewObject(b.doc, immagineNew); };
    b.View()->StoreIntoObject();
    const std::string kept = RecordBytes(*b.View()->Model());
    b.View()->PasteFromClipboard();  // the stray object is freed (ASan), the placement untouched
    b.View()->StoreIntoObject();
    QCOMPARE(RecordBytes(*b.View()->Model()), kept);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A menu left open while its page goes acts on nothing (the view it names is gone).
  void menuOutlivingItsView() {
    ScriptedPrompts prompts;
    Book b;
    b.menus.picture->setProperty("popupComponent", QVariant::fromValue<QObject*>(b.View()));
    b.menus.area->setProperty("popupComponent", QVariant::fromValue<QObject*>(b.View()->Areas().front()));
    b.fs->SetMainPageNumber(1);
    QCoreApplication::processEvents();
    const size_t steps = b.History().UndoSteps().size();
    b.Item(b.menus.picture, "Img50perc")->trigger();
    b.Item(b.menus.area, "PrimoPiano1")->trigger();
    b.Item(b.menus.area, "Taglia7")->trigger();
    QCOMPARE(b.History().UndoSteps().size(), steps);
    QCOMPARE(b.fs->MainPageNumber(), 1);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstPictureMenus)
#include "tst_picturemenus.moc"
