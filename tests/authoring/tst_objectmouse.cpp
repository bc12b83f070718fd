// Page objects moved and resized by the mouse in the authoring window, as a hand does it: the object is
// clicked, then one of its handles (or, for a clickable area, its body) is pressed, dragged in one step or
// in twenty, and released, every event given to the window at the pointer. What the e-book stores must
// be what the user left: undone, the object is as before; done again, it stays so when the page is left
// and shown again, and when the e-book is saved and opened anew.
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <climits>

#include "authoring/SampleEbook.h"
#include "authoring/DialogCache.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/search/SearchPackage.h"
#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/media/TMyyFloating.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"
#include "views/objects/TMyyZona.h"

using namespace vellum;

namespace {

enum class Kind { Picture, Area, Table, Field, Frame, Media };
constexpr uint8_t kBody = 0;  // the area's body instead of a handle

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Picture: return "picture";
    case Kind::Area: return "area";
    case Kind::Table: return "table";
    case Kind::Field: return "field";
    case Kind::Frame: return "frame";
    case Kind::Media: return "media";
  }
  return "?";
}

// The sample e-book; its page "Pictures and tables" (page 2) holds besides its picture (given a
// clickable area that links to the page itself) and its table an edit field, an independent frame and a
// media box.
bool WriteObjectsBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
  TKDXoggetto* page = doc.GetObject(testoHtml, 2);
  if (!placed || !page) return false;
  std::vector<AreaEntry> areas{{0, TZonaRecord{static_cast<int32_t>(page->Number()), 0, 40, 30, 50, 40}}};
  WriteAreaTable(areas, placed->Record());
  TKDXoggetto* form = kdxtest::AddObject(doc, inizioForm);
  TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
  field->SetStatus(1);
  field->Record().SetStr(formrec::Name, 79, "name");
  field->Record().SetU8(formrec::Size, 20);
  TKDXoggetto* frame = kdxtest::AddIndependentFrame(doc, 1, 220, 90);
  TKDXoggetto* media = kdxtest::AddObject(doc, multiMedia);
  media->SetStatus(5);
  media->Record().SetI32(mediarec::Source, -1);
  media->Record().SetI16(mediarec::Width, 80);
  media->Record().SetI16(mediarec::Height, 50);
  media->Record().SetU8(mediarec::Percent, 0);  // pixels
  std::string text = page->FirstMemoryStream()->AsString();
  using kdxtest::ObjectMarker;
  text.insert(text.find('\0'), "<Z S0 >" + ObjectMarker(form) + "Field " + ObjectMarker(field) + "<Z S0 >Frame " +
                                   ObjectMarker(frame) + "<Z S0 >Media " + ObjectMarker(media) + "<Z S0 >End");
  page->SetFirstStreamText(text);
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

// The sample e-book with an independent frame on its cover that shows the page "Pictures and tables"
// (its text, its picture and its table).
bool WriteFramedBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* cover = doc.GetObject(testoHtml, 0);
  if (!cover) return false;
  TKDXoggetto* frame = kdxtest::AddIndependentFrame(doc, 2, 700, 520);
  std::string text = cover->FirstMemoryStream()->AsString();
  text.insert(text.find('\0'), "<Z S0 >Frame " + kdxtest::ObjectMarker(frame) + "<Z S0 >End");
  cover->SetFirstStreamText(text);
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

TMyyVisual* ViewOf(const TMainForm& w, Kind k) {
  TKDXbox* box = FirstBox(w);
  if (!box) return nullptr;
  for (TMyyVisual* v : box->findChildren<TMyyVisual*>(Qt::FindDirectChildrenOnly)) {
    const TKDXoggetto* m = v->Model();
    if (!m) continue;
    switch (k) {
      case Kind::Picture:
      case Kind::Area:
        if (m->Kind() == immagineNew) return v;
        break;
      case Kind::Table:
        if (m->Kind() == tabellaHtml) return v;
        break;
      case Kind::Field:
        if (m->Kind() == inputStat && m->Status() == 1) return v;
        break;
      case Kind::Frame:
        if (m->Kind() == inputStat && m->Status() == 18) return v;
        break;
      case Kind::Media:
        if (m->Kind() == multiMedia) return v;
        break;
    }
  }
  return nullptr;
}

// The widget the user acts on: the view, or the picture's area.
TDragCustomControl* Target(const TMainForm& w, Kind k) {
  TMyyVisual* v = ViewOf(w, k);
  if (k != Kind::Area) return v;
  auto* picture = qobject_cast<TMyyImage*>(v);
  return picture && !picture->Areas().empty() ? picture->Areas().front() : nullptr;
}

// What the e-book keeps of the object's bounds (and of an area, its link's reference).
std::vector<int> Stored(const TMainForm& w, Kind k) {
  TMyyVisual* v = ViewOf(w, k);
  if (!v || !v->Model()) return {};
  if (k == Kind::Area) {
    // The areas the picture shows: a picture shown anew (the page left and shown again, the e-book
    // opened anew) has them from what its object stores.
    const auto& areas = qobject_cast<TMyyImage*>(v)->Areas();
    if (areas.size() != 1) return {-1, int(areas.size())};
    const TZonaRecord z = areas.front()->GetAreaRecord();
    return {z.left, z.top, z.width, z.height, z.link};
  }
  const TKDXrecord& r = v->Model()->Record();
  switch (k) {
    case Kind::Picture: return {r.I16(19), r.I16(21)};
    case Kind::Table: return {r.U8(55), r.I16(56), r.U8(89)};
    case Kind::Field: return {r.U8(formrec::Size)};
    case Kind::Frame: {
      FloatingValues frame;
      ReadFloating(*v->Model(), frame);
      return {frame.width, frame.height};
    }
    case Kind::Media: return {r.I16(mediarec::Width), r.I16(mediarec::Height)};
    default: return {};
  }
}

// What the e-book should keep after the object's bounds became r (a table keeps its width only).
std::vector<int> StoredFor(Kind k, const QRect& r, const std::vector<int>& before) {
  switch (k) {
    case Kind::Picture:
    case Kind::Frame:
    case Kind::Media: return {r.width(), r.height()};
    case Kind::Area: return {r.x(), r.y(), r.width(), r.height(), before.at(4)};  // the link stays
    default: return before;
  }
}

// A point of the window where a press reaches the target itself: its centre, else the nearest point of
// a grid over it that no child or sibling covers (a picture's area); where the object is all covered by
// what it shows (an independent frame's page), its centre when that lies in it; else (-1, -1).
QPoint ClickPoint(TMainForm& w, QWidget* target) {
  const QPoint centre(target->width() / 2, target->height() / 2);
  if (hand::UnderPointer(&w, hand::InWindow(target, centre)) == target) return hand::InWindow(target, centre);
  QPoint best(-1, -1);
  int bestDistance = INT_MAX;
  for (int y = 2; y < target->height() - 2; y += 4)
    for (int x = 2; x < target->width() - 2; x += 4) {
      const QPoint at = hand::InWindow(target, QPoint(x, y));
      if (hand::UnderPointer(&w, at) != target) continue;
      const int d = (QPoint(x, y) - centre).manhattanLength();
      if (d < bestDistance) {
        bestDistance = d;
        best = at;
      }
    }
  if (best.x() < 0 && target->isAncestorOf(hand::UnderPointer(&w, hand::InWindow(target, centre))))
    best = hand::InWindow(target, centre);
  return best;
}

// Scrolls the object into view, clicks it so its handles show, and drags the handle (or the body) by
// delta in the given number of steps. Answers the object's bounds the drag asked for.
QRect DragObject(TMainForm& w, Kind k, uint8_t handle, QPoint delta, int steps) {
  TDragCustomControl* target = Target(w, k);
  if (!target) return QRect();
  TKDXbox* box = FirstBox(w);
  box->Page()->ensureWidgetVisible(k == Kind::Area ? static_cast<QWidget*>(ViewOf(w, k)) : target, 80, 80);
  QCoreApplication::processEvents();
  // The user clicks the object where it shows, not where something lies over it (a picture's area).
  const QPoint body = ClickPoint(w, target);
  if (body.x() < 0) return QRect();
  hand::MoveTo(&w, body);
  hand::Press(&w, body);
  hand::Release(&w, body);
  QCoreApplication::processEvents();
  const QRect before = target->geometry();
  QPoint from = body;
  if (handle != kBody) {
    TDragBorder* h = target->Group()->Handle(handle);
    if (!h || !h->isVisible()) return QRect();
    from = hand::InWindow(h, QPoint(h->width() / 2, h->height() / 2));
  }
  hand::MoveTo(&w, from);
  hand::Drag(&w, from, from + delta, steps);
  QCoreApplication::processEvents();
  return handle == kBody ? before.translated(delta) : ResizedRect(handle, before, delta.x(), delta.y(), false);
}

// A right click on a point of the window by hand, then a click on the item of that name in the pop-up
// menu it opened. False when no menu opened or it has no such item shown.
bool ChooseFromPopup(QWidget* window, QPoint at, const char* item) {
  hand::MoveTo(window, at);
  hand::Press(window, at, Qt::RightButton);
  hand::Release(window, at, Qt::RightButton);
  QCoreApplication::processEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  QAction* action = menu->findChild<QAction*>(item);
  if (!action || !action->isVisible() || !action->isEnabled() || !menu->actions().contains(action)) {
    menu->hide();
    return false;
  }
  const QPoint on = menu->actionGeometry(action).center();
  hand::MoveTo(menu, on);
  hand::Press(menu, on);
  hand::Release(menu, on);
  QCoreApplication::processEvents();
  return true;
}

void Trigger(TMainForm& w, CommandId id) {
  w.RefreshCommandState();
  QVERIFY2(w.Action(id)->isEnabled(), qPrintable(QString::number(int(id))));
  w.Action(id)->trigger();
  QCoreApplication::processEvents();
}

}  // namespace

class TstObjectMouse : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  std::unique_ptr<TMainForm> OpenObjectsPage() {
    auto w = OpenWindowOnFile(book_);
    if (!w) return nullptr;
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(2);
    QCoreApplication::processEvents();
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  // Each row: the drag in one step, its stored bounds, Undo; the drag again in twenty steps, the page
  // left and shown again, the e-book saved and opened anew.
  void moveAndResize_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("delta");
    struct H {
      uint8_t kind;
      QPoint delta;
    };
    const H handles[] = {{hkBottomRight, {60, 45}}, {hkTopLeft, {-12, -9}}, {hkBottom, {0, 30}}, {hkRight, {40, 0}}};
    for (Kind k : {Kind::Picture, Kind::Area, Kind::Table, Kind::Field, Kind::Frame, Kind::Media}) {
      for (const H& h : handles) QTest::addRow("%s handle %d", KindName(k), h.kind) << int(k) << int(h.kind) << h.delta;
      if (k == Kind::Area) QTest::addRow("area body") << int(k) << int(kBody) << QPoint(70, 25);
    }
  }
  void moveAndResize() {
    QFETCH(int, kind);
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    const Kind k = Kind(kind);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/objects.kdx";
    QVERIFY(WriteObjectsBook(book_));
    std::vector<int> left;
    {
      auto w = OpenObjectsPage();
      QVERIFY(w);
      QVERIFY(Target(*w, k));
      const std::vector<int> original = Stored(*w, k);
      const bool resizable = k != Kind::Field;
      for (int steps : {1, 20}) {
        const QRect asked = DragObject(*w, k, uint8_t(handle), delta, steps);
        QVERIFY(asked.isValid());
        const std::vector<int> now = Stored(*w, k);
        if (k == Kind::Table && delta.x() != 0) {
          // The table keeps its new width as a share of its line: it stands as wide as it was dragged,
          // within one percent of the line.
          QVERIFY2(now != original, "the table keeps its width");
          QVERIFY2(qAbs(Target(*w, k)->width() - asked.width()) <= FirstBox(*w)->width() / 100 + 1,
                   qPrintable(QString("%1 for %2").arg(Target(*w, k)->width()).arg(asked.width())));
        } else if (k == Kind::Table) {
          QCOMPARE(now, original);  // its height follows its cells: a drag down or up changes nothing
        } else {
          QCOMPARE(now, resizable ? StoredFor(k, asked, original) : original);
        }
        // Nothing of the move stays on the screen: no band, and the handles stand around the object.
        TDragCustomControl* target = Target(*w, k);
        QVERIFY(!target->Group()->Moving());
        QVERIFY(!target->Group()->Overlay());
        if (TDragBorder* h = target->Group()->Handle(hkBottomRight)) {
          QVERIFY(h->Drawn());
          QCOMPARE(h->geometry(), HandleRect(hkBottomRight, target->geometry()));
        }
        if (steps == 1 && resizable) {
          Trigger(*w, CommandId::EditUndo);
          QCOMPARE(Stored(*w, k), original);
        }
        left = now;
      }
      // The page is left for the cover and shown again.
      Trigger(*w, CommandId::Cover);
      QCOMPARE(w->Editor()->MainPageNumber(), 0);
      Trigger(*w, CommandId::HistoryBack);
      QCOMPARE(w->Editor()->MainPageNumber(), 2);
      QCOMPARE(Stored(*w, k), left);
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenObjectsPage();
    QVERIFY(again);
    QCOMPARE(Stored(*again, k), left);
    again->State().modified = false;
  }

  // F12 stores the edited page and reads it again while it stays shown; a clickable area dragged by
  // the mouse afterwards is taken back by Undo: the picture keeps the index its undo steps name.
  void areaUndoAfterThePageWasStoredAgain() {
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/stored.kdx";
    QVERIFY(WriteObjectsBook(book_));
    auto w = OpenObjectsPage();
    QVERIFY(w);
    InstallAlbumDialogs(w->Services());
    const std::vector<int> original = Stored(*w, Kind::Area);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(box, "zq");
    int albums = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++albums;
      d.done(2);
    });
    Trigger(*w, CommandId::Album);
    SetModalAnswerer({});
    QCOMPARE(albums, 1);
    QVERIFY(DragObject(*w, Kind::Area, kBody, QPoint(70, 25), 10).isValid());
    QVERIFY(Stored(*w, Kind::Area) != original);
    Trigger(*w, CommandId::EditUndo);
    QCOMPARE(Stored(*w, Kind::Area), original);
    w->State().modified = false;
  }

  // The page's edits handed to the document while it stays shown (Go to page > Select page from preview,
  // its list closed; F12, the album closed), after the table was made narrower by its right handle: Undo
  // gives the table its width back in the window, and the page still has edits to hand over, so that the
  // saved file read back holds the width the table had (the document's copy lags until the page is
  // stored again).
  void tableUndoAfterThePageWasStored_data() {
    QTest::addColumn<int>("command");
    QTest::addRow("select page from preview") << int(CommandId::SelectPageFromPreview);
    QTest::addRow("album") << int(CommandId::Album);
  }
  void tableUndoAfterThePageWasStored() {
    QFETCH(int, command);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/tablestored.kdx";
    QVERIFY(WriteObjectsBook(book_));
    // The widths the document's tables keep (percent or not, fixed width, percentage).
    auto tables = [](const TKDXset& doc) {
      std::vector<int> out;
      for (int i = 0; i < doc.ObjectCount(tabellaHtml); ++i)
        if (const TKDXoggetto* t = doc.GetObject(tabellaHtml, i); t && !t->IsDeleted())
          out.insert(out.end(), {i, t->Record().U8(55), t->Record().I16(56), t->Record().U8(89)});
      return out;
    };
    std::vector<int> held;
    {
      auto w = OpenObjectsPage();
      QVERIFY(w);
      InstallLinkDialogs(w->Services());
      InstallAlbumDialogs(w->Services());
      held = tables(w->Document());
      QVERIFY(!held.empty());
      const std::vector<int> original = Stored(*w, Kind::Table);
      QVERIFY(DragObject(*w, Kind::Table, hkRight, QPoint(-40, 0), 10).isValid());
      QVERIFY(Stored(*w, Kind::Table) != original);
      // The dialog is closed as the user closes it, whether it comes up through the modal answerer or
      // runs its own loop.
      int answered = 0;
      SetModalAnswerer([&](QDialog& d) {
        ++answered;
        d.reject();
      });
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          ++answered;
          d->reject();
        }
      });
      closer.start(50);
      Trigger(*w, CommandId(command));
      closer.stop();
      SetModalAnswerer({});
      QCOMPARE(answered, 1);
      QCOMPARE(w->Editor()->MainPageNumber(), 2);
      QVERIFY2(tables(w->Document()) != held, "the page's edits reached the document");
      Trigger(*w, CommandId::EditUndo);
      QCOMPARE(Stored(*w, Kind::Table), original);
      QVERIFY(w->EditorModified());
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(book_));
    QCOMPARE(tables(back), held);
  }

  // The picture clicked at (50, 40), the pointer gone to the menu bar, Image > Add click area: the new
  // area stands where the picture was clicked. The page left and shown again, and the e-book saved and
  // opened anew, keep it there.
  void newAreaWhereThePictureWasClicked() {
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/newarea.kdx";
    QVERIFY(WriteObjectsBook(book_));
    {
      auto w = OpenObjectsPage();
      QVERIFY(w);
      auto* picture = qobject_cast<TMyyImage*>(ViewOf(*w, Kind::Picture));
      QVERIFY(picture);
      QCOMPARE(int(picture->Areas().size()), 1);
      FirstBox(*w)->Page()->ensureWidgetVisible(picture, 40, 40);
      const QPoint at = hand::InWindow(picture, QPoint(110, 70));
      QCOMPARE(hand::UnderPointer(w.get(), at), static_cast<QWidget*>(picture));
      hand::MoveTo(w.get(), at);
      hand::Press(w.get(), at);
      hand::Release(w.get(), at);
      QVERIFY(picture->IsSelected());
      hand::MoveTo(w.get(), QPoint(5, 5));  // off the picture, to the menus
      QEvent leave(QEvent::Leave);  // offscreen, the window system's leaving is given by hand
      QApplication::sendEvent(picture, &leave);
      Trigger(*w, CommandId::AddClickArea);
      QCOMPARE(int(picture->Areas().size()), 2);
      QCOMPARE(picture->Areas().front()->geometry(), QRect(110, 70, 30, 30));
      Trigger(*w, CommandId::Cover);
      Trigger(*w, CommandId::HistoryBack);
      picture = qobject_cast<TMyyImage*>(ViewOf(*w, Kind::Picture));
      QCOMPARE(int(picture->Areas().size()), 2);
      QCOMPARE(picture->Areas().front()->geometry(), QRect(110, 70, 30, 30));
      Trigger(*w, CommandId::FileSave);
    }
    auto again = OpenObjectsPage();
    QVERIFY(again);
    auto* picture = qobject_cast<TMyyImage*>(ViewOf(*again, Kind::Picture));
    QVERIFY(picture);
    QCOMPARE(int(picture->Areas().size()), 2);
    QCOMPARE(picture->Areas().front()->geometry(), QRect(110, 70, 30, 30));
    again->State().modified = false;
  }

  // The area clicked, Image > Link for click area, the link editor's "Ok, but don't jump now" on page 1:
  // the area leads to page 1 after the page is left and shown again, and after a save and a new opening.
  void areaLinkKeptWithoutJumping() {
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/arealink.kdx";
    QVERIFY(WriteObjectsBook(book_));
    int32_t target = -1;
    {
      auto w = OpenObjectsPage();
      QVERIFY(w);
      TKDXoggetto* page1 = w->Document().GetObject(testoHtml, 1);
      target = page1->Number();
      w->Services().SetLinkEditor([page1](CommandContext&, const LinkEditorRequest& request) {
        if (request.onChoose) request.onChoose(page1);
        LinkEditorResult r;
        r.ok = true;
        r.chosenObject = page1;
        r.jumpAfterOk = false;
        return r;
      });
      TDragCustomControl* area = Target(*w, Kind::Area);
      QVERIFY(area);
      FirstBox(*w)->Page()->ensureWidgetVisible(ViewOf(*w, Kind::Picture), 40, 40);
      const QPoint at = hand::InWindow(area, QPoint(10, 10));
      hand::Press(w.get(), at);
      hand::Release(w.get(), at);
      QVERIFY(area->IsSelected());
      Trigger(*w, CommandId::AreaLink);
      QCOMPARE(w->Editor()->MainPageNumber(), 2);
      auto* zone = qobject_cast<TMyyZona*>(Target(*w, Kind::Area));
      QVERIFY(zone && zone->LinkObject());
      QCOMPARE(int32_t(zone->LinkObject()->Number()), target);
      Trigger(*w, CommandId::Cover);
      Trigger(*w, CommandId::HistoryBack);
      zone = qobject_cast<TMyyZona*>(Target(*w, Kind::Area));
      QVERIFY(zone && zone->LinkObject());
      QCOMPARE(int32_t(zone->LinkObject()->Number()), target);
      Trigger(*w, CommandId::FileSave);
    }
    auto again = OpenObjectsPage();
    QVERIFY(again);
    auto* zone = qobject_cast<TMyyZona*>(Target(*again, Kind::Area));
    QVERIFY(zone && zone->LinkObject());
    QCOMPARE(int32_t(zone->LinkObject()->Number()), target);
    again->State().modified = false;
  }
  // A click anywhere on what an independent frame shows selects the frame while its page is edited, as a
  // click on its text does: on its picture, into its table's cell and on the table's edge too. Its
  // handles show and it takes the focus from the page's text.
  // A picture or its clickable area selected by a click, the hypertext search window used (then closed,
  // or left open), and the object cut, deleted or pasted over: Edit > Undo and the undo list are enabled
  // at once, without a look at the menus first, and Undo takes the step back; the e-book saved and opened
  // anew holds the picture and its area as before. The main window is not active again after the search
  // window (as on a display without a window manager): keys reach it once a click gives it back.
  void undoAfterAnotherWindowWasUsed_data() {
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("leftOpen");
    struct Row {
      const char* on;
      const char* route;
      bool leftOpen;
    };
    const Row rows[] = {{"area", "pop-up Cut", false},          {"area", "pop-up Cut", true},      {"area", "pop-up Paste", false},
                        {"area", "Delete key", false},          {"area", "Ctrl+X", false},         {"area", "Edit > Cut", false},
                        {"area", "Delete click area button", false}, {"area", "Delete click area button", true},
                        {"picture", "pop-up Cut", false},
                        {"picture", "pop-up Cut", true},        {"picture", "pop-up Paste", false}, {"picture", "Ctrl+X", false},
                        {"picture", "Edit > Cut", false}};
    for (const Row& r : rows)
      QTest::addRow("%s, %s, search window %s", r.on, r.route, r.leftOpen ? "open" : "closed")
          << QString(r.on) << QString(r.route) << r.leftOpen;
  }
  void undoAfterAnotherWindowWasUsed() {
    QFETCH(QString, on);
    QFETCH(QString, route);
    QFETCH(bool, leftOpen);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/otherwindow.kdx";
    QVERIFY(WriteObjectsBook(book_));
    std::vector<int> original;
    {
      auto w = OpenObjectsPage();
      QVERIFY(w);
      InstallSearchPackage(w->Services());
      w->show();
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
      original = Stored(*w, Kind::Area);
      QCOMPARE(int(original.size()), 5);
      auto* picture = qobject_cast<TMyyImage*>(ViewOf(*w, Kind::Picture));
      QVERIFY(picture);
      FirstBox(*w)->Page()->ensureWidgetVisible(picture, 40, 40);
      QCoreApplication::processEvents();
      auto target = [&]() -> TDragCustomControl* { return on == "area" ? Target(*w, Kind::Area) : ViewOf(*w, Kind::Picture); };
      const QPoint at = ClickPoint(*w, target());
      QVERIFY(at.x() >= 0);
      // Pasting needs the area on the clipboard: it is copied by its own pop-up menu.
      if (route == "pop-up Paste") QVERIFY(ChooseFromPopup(w.get(), ClickPoint(*w, Target(*w, Kind::Area)), "Copia7"));
      // The object is selected by a click on it.
      hand::MoveTo(w.get(), at);
      hand::Press(w.get(), at);
      hand::Release(w.get(), at);
      QCoreApplication::processEvents();
      QVERIFY(target()->IsSelected());
      QVERIFY(!w->Document().UndoHistory().CanUndo());

      // Hypertext > Hypertext search... opens the search window, which takes the keyboard.
      w->Action(CommandId::HypertextSearch)->trigger();
      QCoreApplication::processEvents();
      QPointer<QWidget> search = w->findChild<QWidget*>(kLinkExplorerClass);
      QVERIFY(search && search->isVisible());
      QVERIFY(!w->isActiveWindow());
      if (!leftOpen) {
        search->close();
        QCoreApplication::processEvents();
      }

      const char* popupItem = on == "area" ? (route == "pop-up Cut" ? "Taglia7" : "Incolla7") : (route == "pop-up Cut" ? "Taglia5" : "Incolla5");
      if (route.startsWith("pop-up")) {
        QVERIFY(ChooseFromPopup(w.get(), at, popupItem));
      } else if (route == "Delete key" || route == "Ctrl+X") {
        hand::Press(w.get(), at);  // the click that makes it the active window again
        hand::Release(w.get(), at);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->window() == w.get());
        QTest::keyClick(focus, route == "Delete key" ? Qt::Key_Delete : Qt::Key_X, route == "Ctrl+X" ? Qt::ControlModifier : Qt::NoModifier);
      } else if (route == "Delete click area button") {
        // The picture tool bar's button, clicked by the hand (the click also makes the window active).
        QAction* action = w->Action(CommandId::DeleteClickArea);
        w->resize(1600, w->height());  // wide enough for the whole tool bar row
        QCoreApplication::processEvents();
        QWidget* button = nullptr;
        for (QToolBar* bar : w->findChildren<QToolBar*>())
          if (QWidget* b = bar->widgetForAction(action); b && b->isVisibleTo(w.get())) button = b;
        QVERIFY2(button && button->isEnabled(), "the Delete click area button is there and enabled");
        const QPoint on = hand::InWindow(button, button->rect().center());
        hand::MoveTo(w.get(), on);
        hand::Press(w.get(), on);
        hand::Release(w.get(), on);
      } else {
        QVERIFY(w->Action(CommandId::EditCut)->isEnabled());
        w->Action(CommandId::EditCut)->trigger();
      }
      QCoreApplication::processEvents();
      const bool pasted = route == "pop-up Paste";
      picture = qobject_cast<TMyyImage*>(ViewOf(*w, Kind::Picture));
      if (on == "picture" && !pasted) QVERIFY2(!picture, "the picture is cut");
      else QCOMPARE(int(picture->Areas().size()), pasted ? 2 : 0);

      // Edit > Undo as the menu shows it now.
      QVERIFY(w->Document().UndoHistory().CanUndo());
      QVERIFY2(w->Action(CommandId::EditUndo)->isEnabled(), "Undo is enabled while the history holds a step");
      QVERIFY(w->UndoDropButton()->isEnabled());
      w->Action(CommandId::EditUndo)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(ViewOf(*w, Kind::Picture));
      QCOMPARE(Stored(*w, Kind::Area), original);
      if (search) search->close();
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenObjectsPage();
    QVERIFY(again);
    QVERIFY(ViewOf(*again, Kind::Picture));
    QCOMPARE(Stored(*again, Kind::Area), original);
    again->State().modified = false;
  }

  void clickInsideFrameSelectsIt_data() {
    QTest::addColumn<QString>("on");
    for (const char* on : {"text", "picture", "table cell", "table edge"}) QTest::newRow(on) << QString(on);
  }
  void clickInsideFrameSelectsIt() {
    QFETCH(QString, on);
    ScriptedPrompts prompts;
    const std::string path = home_.path().toStdString() + "/framed.kdx";
    QVERIFY(WriteFramedBook(path));
    auto w = OpenWindowOnFile(path);
    QVERIFY(w);
    w->resize(1000, 900);
    w->Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    auto* frame = qobject_cast<TMyyFloating*>(ViewOf(*w, Kind::Frame));
    QVERIFY(frame && frame->Inner() && frame->Inner()->MainPageNumber() == 2);
    TKDXbox* outer = FirstBox(*w);
    outer->Page()->ensureWidgetVisible(frame, 0, 0);
    QCoreApplication::processEvents();
    const auto views = frame->Inner()->FrameList();
    QVERIFY(!views.empty());
    auto* inner = dynamic_cast<TKDXbox*>(views.front()->MainBox());
    QVERIFY(inner);
    QWidget* target = inner;
    if (on == "picture") target = inner->findChild<TMyyImage*>();
    auto* table = inner->findChild<TMyyTable*>();
    if (on == "table cell") target = table ? table->CellBoxAt(1, 0) : nullptr;
    if (on == "table edge") target = table;  // where no cell covers it
    QVERIFY(target && target->isVisible());
    const QPoint at = ClickPoint(*w, target);
    QVERIFY2(at.x() >= 0 && hand::UnderPointer(w.get(), at) == target, "the target shows inside the frame");
    // The page's own text has the focus first.
    const QPoint text = ClickPoint(*w, outer);
    QVERIFY(text.x() >= 0);
    hand::MoveTo(w.get(), text);
    hand::Press(w.get(), text);
    hand::Release(w.get(), text);
    QCoreApplication::processEvents();
    QVERIFY(!frame->hasFocus());
    hand::MoveTo(w.get(), at);
    hand::Press(w.get(), at);
    hand::Release(w.get(), at);
    QCoreApplication::processEvents();
    QVERIFY2(QApplication::focusWidget() == frame,
             qPrintable(QString("focus on %1").arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")));
    QCOMPARE(w->Editor()->ActiveControl(), static_cast<QWidget*>(frame));
    TDragBorder* handle = frame->Group()->Handle(hkBottomRight);
    QVERIFY(handle && handle->isVisible() && handle->Drawn());
    QCOMPARE(handle->geometry(), HandleRect(hkBottomRight, frame->geometry()));
    w->State().modified = false;
  }
};

QTEST_MAIN(TstObjectMouse)
#include "tst_objectmouse.moc"
