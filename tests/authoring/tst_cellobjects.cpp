// A table and the objects inside its cells in the authoring window, by the mouse and the keys as a user
// works: the table's handles after each way of selecting it (a click into a cell, a click on its edge,
// the arrow keys), the handles of a picture and a field inside a cell, and the objects inside cells
// after the page was stored and read again while it stays shown (F12, File > Print..., Add new page...,
// page properties). What the e-book stores is read back from the saved file.
#include <QApplication>
#include <QHeaderView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/pages/TFpropTesto.h"
#include "dialogs/print/PrintPackage.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TFtabelle.h"
#include "dialogs/tables/TablesPackage.h"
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
#include "support/MenuBarHand.h"
#include "support/UndoRoutes.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"
#include "views/objects/TMyyZona.h"

using namespace vellum;

namespace {

// What lies inside a cell of the page's table, and where.
enum class Inside { Table, Picture, Field, Frame };
const char* InsideName(Inside k) {
  switch (k) {
    case Inside::Table: return "nested table";
    case Inside::Picture: return "picture";
    case Inside::Field: return "field";
    case Inside::Frame: return "frame";
  }
  return "?";
}
QPoint CellOf(Inside k) {
  switch (k) {
    case Inside::Table: return {1, 0};  // column, row
    case Inside::Picture: return {2, 0};
    case Inside::Field: return {0, 1};
    case Inside::Frame: return {1, 1};
  }
  return {};
}

std::string Cell(const std::string& text) { return "<Z S0 >" + text + "<T>"; }

TKDXoggetto* AddTable(TKDXset& doc, int rows, int cols, int percent) {
  TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = t->Record();
  r.SetU8(93, uint8_t(rows));
  r.SetU8(94, uint8_t(cols));
  for (int c = 0; c < cols; ++c) {
    r.SetU8(5 + c, 0);  // shares of the width
    r.SetI16(97 + 2 * c, 33);
  }
  r.SetU8(55, 1);  // percent of the line
  r.SetU8(89, uint8_t(percent));
  r.SetU8(92, 1);
  return t;
}

// The sample e-book and a page of its own (its index in page): a line, a table of 2 rows and 3 columns
// (70 % of the line) whose cells hold text, a nested table (innerPercent of its cell's line, below a line
// of the cell's text when lineAboveInner), a picture, an edit field and an independent frame, and a line.
// With withArea the picture has a clickable area in its lower right corner that links to the cover; with
// objectsFirst the picture and the field open their cells (at the cells' tops, as the nested table always
// is).
bool WriteCellsBook(const std::string& path, int& page, int innerPercent = 100, bool lineAboveInner = false,
                    bool withArea = false, bool objectsFirst = false) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* image = doc.GetObject(immagine, 0);
  if (!image) return false;
  TKDXoggetto* placed = kdxtest::AddObject(doc, immagineNew);
  placed->Record().SetI32(0, image->Index());
  placed->Record().SetI16(15, 160);
  placed->Record().SetI16(17, 110);
  placed->Record().SetI16(19, 48);
  placed->Record().SetI16(21, 33);
  if (withArea) {
    std::vector<AreaEntry> areas{{0, TZonaRecord{static_cast<int32_t>(doc.GetObject(testoHtml, 0)->Number()), 0, 28, 17, 18, 14}}};
    WriteAreaTable(areas, placed->Record());
  }
  TKDXoggetto* outer = AddTable(doc, 2, 3, 70);
  TKDXoggetto* inner = AddTable(doc, 1, 2, innerPercent);
  TKDXoggetto* form = kdxtest::AddObject(doc, inizioForm);
  TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
  field->SetStatus(1);
  field->Record().SetStr(formrec::Name, 79, "name");
  field->Record().SetU8(formrec::Size, 10);
  TKDXoggetto* frame = kdxtest::AddIndependentFrame(doc, 1, 120, 60);
  TKDXoggetto* cells = kdxtest::AddObject(doc, testoHtml);
  using kdxtest::ObjectMarker;
  cells->SetFirstStreamText("<Z S0 >Objects in cells<Z S0 >" + ObjectMarker(outer) + Cell("Alpha") +
                            (lineAboveInner ? "<Z S0 >Above<Z S0 >" : "<Z S0 >") + ObjectMarker(inner) + Cell("in one") + Cell("in two") + "<T>" +
                            (objectsFirst ? Cell(ObjectMarker(placed) + " Pic") + Cell(ObjectMarker(form) + ObjectMarker(field) + " Field")
                                          : Cell("Pic " + ObjectMarker(placed)) + Cell(ObjectMarker(form) + "Field " + ObjectMarker(field))) +
                            Cell("Frame " + ObjectMarker(frame)) + Cell("Omega") + "<Z S0 >After the table" +
                            std::string(1, '\0'));
  page = cells->Index();
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

void Trigger(TMainForm& w, CommandId id) {
  w.RefreshCommandState();
  QVERIFY2(w.Action(id)->isEnabled(), qPrintable(QString::number(int(id))));
  w.Action(id)->trigger();
  QCoreApplication::processEvents();
}

// The table standing in the page's own text (the first one), or nullptr.
TMyyTable* PageTable(const TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  return box ? box->findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The view of what lies inside a cell of the page's table, or nullptr.
TMyyVisual* InsideView(const TMainForm& w, Inside k) {
  TMyyTable* outer = PageTable(w);
  if (!outer) return nullptr;
  for (TMyyVisual* v : outer->findChildren<TMyyVisual*>()) {
    const TKDXoggetto* m = v->Model();
    if (!m) continue;
    if ((k == Inside::Table && m->Kind() == tabellaHtml) || (k == Inside::Picture && m->Kind() == immagineNew) ||
        (k == Inside::Field && m->Kind() == inputStat && m->Status() == 1) ||
        (k == Inside::Frame && m->Kind() == inputStat && m->Status() == 18))
      return v;
  }
  return nullptr;
}

// The text of a cell's paragraphs, one line each.
std::string CellText(TMyyTable* table, int row, int column) {
  std::string out;
  if (InlineObjectView::Cell* cell = table ? table->Cell(row, column) : nullptr)
    for (const auto& p : cell->paragraphs) out += p->Text() + "\n";
  return out;
}

// A click at a point of a widget, given to the window at the pointer.
void ClickAt(TMainForm& w, QWidget* on, QPoint at) {
  const QPoint p = hand::InWindow(on, at);
  hand::MoveTo(&w, p);
  hand::Press(&w, p);
  hand::Release(&w, p);
  QCoreApplication::processEvents();
}

// Rejects every modal dialog that shows while it lives (the dialogs that run their own loop too), and
// counts them.
struct DialogCloser {
  int shown = 0;
  QTimer timer;
  std::function<void(QDialog&)> answer = [](QDialog& d) { d.reject(); };
  DialogCloser() {
    SetModalAnswerer([this](QDialog& d) {
      ++shown;
      answer(d);
    });
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++shown;
        answer(*d);
      }
    });
    timer.start();
  }
  ~DialogCloser() { SetModalAnswerer({}); }
};

// Each way the window stores the page shown and reads it again while the user goes on editing it.
enum class Route { Album, Print, NewPage, Properties };
const char* RouteName(Route r) {
  switch (r) {
    case Route::Album: return "F12";
    case Route::Print: return "File > Print...";
    case Route::NewPage: return "Add new page...";
    case Route::Properties: return "page properties";
  }
  return "?";
}

void TakeRoute(TMainForm& w, Route r) {
  DialogCloser closer;
  switch (r) {
    case Route::Album:
      InstallAlbumDialogs(w.Services());
      closer.answer = [](QDialog& d) { d.done(2); };
      Trigger(w, CommandId::Album);
      break;
    case Route::Print:
      InstallPrintDialog(w.Services());
      Trigger(w, CommandId::FilePrint);
      break;
    case Route::NewPage:
      InstallLinkDialogs(w.Services());
      Trigger(w, CommandId::AddNewPage);
      break;
    case Route::Properties:
      // The header changed to none: the page is shown again with its new header.
      InstallPageDialogs(w.Services());
      closer.answer = [](QDialog& d) {
        auto* p = qobject_cast<TFpropTesto*>(&d);
        if (!p) return d.reject();
        p->RGhead[TFpropTesto::PartNone]->click();
        p->BOkClick();
      };
      Trigger(w, CommandId::PageProperties);
      break;
  }
  QTRY_VERIFY(closer.shown >= 1);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// A view that the user can see: made, shown, inside the window, with a size.
bool Seen(QWidget* v, QWidget* window) {
  return v && v->isVisibleTo(window) && v->width() > 0 && v->height() > 0;
}


// How the user selects the page's table before taking a handle.
enum class Selecting { CellClick, EdgeClick, Keys };
const char* SelectingName(Selecting s) {
  switch (s) {
    case Selecting::CellClick: return "click into a cell";
    case Selecting::EdgeClick: return "click on its edge";
    case Selecting::Keys: return "arrow keys into a cell";
  }
  return "?";
}

// A point of the table that lies in no cell (its border or the spacing between cells); (-1, -1) when
// there is none.
QPoint EdgePoint(TMyyTable* t) {
  for (int y = 1; y < t->height() - 1; ++y)
    for (int x = 1; x < t->width() / 2; ++x) {
      bool inCell = false;
      for (int r = 0; r < t->RowCount() && !inCell; ++r)
        for (int c = 0; c < t->ColumnCount() && !inCell; ++c) inCell = t->CellRect(r, c).contains(x, y);
      if (!inCell && t->childAt(x, y) == nullptr) return {x, y};
    }
  return {-1, -1};
}

void SelectTable(TMainForm& w, TMyyTable* t, Selecting s) {
  switch (s) {
    case Selecting::CellClick: ClickAt(w, t, t->CellRect(0, 0).topLeft() + QPoint(4, 6)); break;
    case Selecting::EdgeClick: {
      const QPoint at = EdgePoint(t);
      QVERIFY2(at.x() >= 0, "the table has no edge to click");
      QCOMPARE(hand::UnderPointer(&w, hand::InWindow(t, at)), static_cast<QWidget*>(t));
      ClickAt(w, t, at);
      break;
    }
    case Selecting::Keys: {
      TKDXbox* box = FirstBox(w);
      ClickAt(w, box, QPoint(4, 4));  // the caret into the page's first line, then down into the table
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QCoreApplication::processEvents();
      QVERIFY2(t->isAncestorOf(QApplication::focusWidget()), "the arrow key did not enter the table");
      break;
    }
  }
}

// Drags the object's handle of that kind by delta in steps moves, as a hand does; bandSeen tells whether
// the rubber band showed while the button was down. Answers the bounds the drag asked for (invalid when
// the handle was not there to take).
QRect DragHandle(TMainForm& w, TDragCustomControl* target, uint8_t kind, QPoint delta, int steps, bool& bandSeen) {
  bandSeen = false;
  TDragBorder* h = target->Group()->Handle(kind);
  if (!h || !h->isVisible()) return QRect();
  const QRect before = target->geometry();
  const QPoint from = hand::InWindow(h, QPoint(h->width() / 2, h->height() / 2));
  if (hand::UnderPointer(&w, from) != h) return QRect();
  hand::MoveTo(&w, from);
  hand::Press(&w, from);
  for (int i = 1; i <= steps; ++i) {
    hand::MoveTo(&w, hand::Along(from, from + delta, i, steps));
    if (i == steps / 2 + 1) {
      QCoreApplication::processEvents();
      bandSeen = target->Group()->Moving() && target->Group()->Overlay() && target->Group()->Overlay()->isVisible();
    }
  }
  hand::Release(&w, from + delta);
  QCoreApplication::processEvents();
  return ResizedRect(kind, before, delta.x(), delta.y(), false);
}

// A handle's drag for each kind: the side handles (and the corners) by a width the table can lose.
QPoint HandleDelta(uint8_t kind) {
  switch (kind) {
    case hkTopLeft: return {50, -10};
    case hkTopRight: return {-50, -10};
    case hkBottomLeft: return {50, 10};
    case hkBottomRight: return {-50, 10};
    case hkTop: return {0, -15};
    case hkBottom: return {0, 15};
    case hkLeft: return {50, 0};
    case hkRight: return {-50, 0};
  }
  return {};
}

// What the e-book keeps of the table's width: percent flag, fixed width, percentage.
std::vector<int> StoredWidth(const TKDXoggetto* table) {
  if (!table) return {};
  const TKDXrecord& r = table->Record();
  return {r.U8(55), r.I16(56), r.U8(89)};
}


// What a hand takes hold of in a press and release that does not move.
enum class Held { Table, NestedTable, Picture, Area, Field, Frame, TableHeader };
const char* HeldName(Held h) {
  switch (h) {
    case Held::Table: return "table";
    case Held::NestedTable: return "nested table";
    case Held::Picture: return "picture in a cell";
    case Held::Area: return "area of that picture";
    case Held::Field: return "field in a cell";
    case Held::Frame: return "frame in a cell";
    case Held::TableHeader: return "column border in the table's header";
  }
  return "?";
}

// The object whose handle (or header) is taken.
TDragCustomControl* HeldObject(const TMainForm& w, Held h) {
  switch (h) {
    case Held::Table:
    case Held::TableHeader: return PageTable(w);
    case Held::NestedTable: return InsideView(w, Inside::Table);
    case Held::Picture: return InsideView(w, Inside::Picture);
    case Held::Area: {
      auto* picture = qobject_cast<TMyyImage*>(InsideView(w, Inside::Picture));
      return picture && !picture->Areas().empty() ? picture->Areas().front() : nullptr;
    }
    case Held::Field: return InsideView(w, Inside::Field);
    case Held::Frame: return InsideView(w, Inside::Frame);
  }
  return nullptr;
}

// All that the e-book keeps of the object: its record's bytes (an area's are its picture's).
QByteArray StoredRecord(const TDragCustomControl* target) {
  const TMyyVisual* v = qobject_cast<const TMyyVisual*>(target);
  if (auto* area = qobject_cast<const TMyyZona*>(target)) v = area->Picture();
  if (!v || !v->Model()) return {};
  QByteArray bytes(TKDXrecord::Size(), '\0');
  v->Model()->Record().CopyTo(reinterpret_cast<uint8_t*>(bytes.data()), TKDXrecord::Size());
  return bytes;
}

// Whether the whole of a widget shows: no widget it stands in cuts any of it.
bool ShowsWhole(const QWidget* w) {
  if (!w || !w->isVisible()) return false;
  QRect r = w->rect();
  for (const QWidget* p = w; p->parentWidget() && !p->isWindow(); p = p->parentWidget()) {
    r = r.translated(p->pos()) & p->parentWidget()->rect();
  }
  return r.size() == w->size();
}

// Each change that builds a table's cells again from what its undo step kept, or its cell's box: the
// change is made as the user makes it with the caret in the table's first cell, then taken back.
enum class Rebuild { Handle, HeaderBorder, AddRow, AddColumn, DeleteRow, DeleteColumn, Properties, CellPaste };
const char* RebuildName(Rebuild r) {
  switch (r) {
    case Rebuild::Handle: return "table resized by its handle";
    case Rebuild::HeaderBorder: return "column border dragged in the header";
    case Rebuild::AddRow: return "Table > Add row";
    case Rebuild::AddColumn: return "Table > Add column";
    case Rebuild::DeleteRow: return "Table > Delete row";
    case Rebuild::DeleteColumn: return "Table > Delete column";
    case Rebuild::Properties: return "Table/cell properties... OK";
    case Rebuild::CellPaste: return "paste into the picture's cell";
  }
  return "?";
}
// One row for each change that builds a table's cells again.
void AddRebuildRows() {
  QTest::addColumn<int>("rebuild");
  for (Rebuild r : {Rebuild::Handle, Rebuild::HeaderBorder, Rebuild::AddRow, Rebuild::AddColumn, Rebuild::DeleteRow,
                    Rebuild::DeleteColumn, Rebuild::Properties, Rebuild::CellPaste})
    QTest::addRow("%s", RebuildName(r)) << int(r);
}

// Drags the right border of a column in a selected table's header by dx, as a hand does.
void DragHeaderBorder(TMainForm& w, TMyyTable* t, int column, int dx) {
  QHeaderView* header = t->Header();
  QVERIFY2(header && header->isVisibleTo(&w), "no header above the table");
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
  const QPoint from = hand::InWindow(header->viewport(), at);
  QCOMPARE(hand::UnderPointer(&w, from), header->viewport());
  hand::Drag(&w, from, from + QPoint(dx, 0), 6);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();  // a header's release is answered later
}

// The caret at the end of a cell of the table, put there by a click into the cell and End.
TKDXbox* CaretAtCellEnd(TMainForm& w, TMyyTable* t, int row, int column) {
  ClickAt(w, t, t->CellRect(row, column).topLeft() + QPoint(4, 6));
  auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
  if (!cell || !t->isAncestorOf(cell)) return nullptr;
  QTest::keyClick(cell, Qt::Key_End, Qt::ControlModifier);
  return cell;
}

// Whether the object is shown inside the outer table's cell at row, column.
bool ShownInCell(const TMainForm& w, Inside k, int row, int column) {
  TMyyTable* outer = PageTable(w);
  TMyyVisual* v = InsideView(w, k);
  if (!outer || !Seen(v, outer->window())) return false;
  return outer->CellRect(row, column).intersects(QRect(v->mapTo(outer, QPoint(0, 0)), v->size()));
}

// What the window shows of the page's table: its size, each cell's words, and every object view shown
// inside it (where it stands in the table, its size, and a nested table's own cells), sorted, so that
// the view after a change can be held against the page shown afresh.
std::string ShownTable(const TMainForm& w) {
  TMyyTable* outer = PageTable(w);
  if (!outer) return "no table";
  std::string out = std::to_string(outer->RowCount()) + "x" + std::to_string(outer->ColumnCount()) + " " +
                    std::to_string(outer->width()) + "x" + std::to_string(outer->height()) + "\n";
  for (int r = 0; r < outer->RowCount(); ++r)
    for (int c = 0; c < outer->ColumnCount(); ++c) out += "[" + CellText(outer, r, c) + "]";
  std::vector<std::string> views;
  for (TMyyVisual* v : outer->findChildren<TMyyVisual*>()) {
    if (!v->isVisibleTo(outer) || !v->Model()) continue;
    const QPoint at = v->mapTo(outer, QPoint(0, 0));
    std::string one = "\nkind " + std::to_string(v->Model()->Kind()) + " at " + std::to_string(at.x()) + "," +
                      std::to_string(at.y()) + " size " + std::to_string(v->width()) + "x" + std::to_string(v->height());
    if (auto* t = qobject_cast<TMyyTable*>(v))
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColumnCount(); ++c) one += " [" + CellText(t, r, c) + "]";
    views.push_back(one);
  }
  std::sort(views.begin(), views.end());
  for (const std::string& v : views) out += v;
  return out;
}

// Answers the Insert > Table... dialog with a table of rows and columns.
void InsertTableOf(TMainForm& w, int rows, int columns) {
  DialogCloser closer;
  closer.answer = [rows, columns](QDialog& d) {
    auto* t = qobject_cast<TFnewTab*>(&d);
    if (!t) return d.reject();
    t->Erighe->SetValue(rows);
    t->Ecolonne->SetValue(columns);
    t->BOk->click();
  };
  QVERIFY(ChooseMenuItem(w, CommandId::InsertTable));
  QTRY_VERIFY(closer.shown >= 1);
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
}
}  // namespace

class TstCellObjects : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  int page_ = -1;

  std::unique_ptr<TMainForm> OpenCellsPage() {
    auto w = OpenWindowOnFile(book_);
    if (!w) return nullptr;
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(page_);
    QCoreApplication::processEvents();
    return w;
  }

  // The e-book opened anew: the table `table` finds keeps the width stored when it was saved, and shows
  // as wide as it was left (give or take a pixel).
  void ReopenedTableKeeps(const std::function<TMyyTable*(const TMainForm&)>& table, const std::vector<int>& stored, int shownWidth) {
    auto again = OpenCellsPage();
    QVERIFY(again);
    again->State().modified = false;
    TMyyTable* t = table(*again);
    QVERIFY(t);
    QCOMPARE(StoredWidth(t->Model()), stored);
    QVERIFY2(qAbs(t->width() - shownWidth) <= 1, qPrintable(QString("%1 for %2").arg(t->width()).arg(shownWidth)));
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  // The page's table selected each way, then each of its handles dragged as a hand does: the band
  // follows the pointer, the table takes the width asked (its height follows its cells), its handles
  // stand around it again, and the saved e-book opened anew shows it at that width. The table nested in
  // a cell (at 60 % of the cell's line), dragged wider than its cell, takes the cell's whole line and
  // keeps 100 %, never more.
  void tableHandlesAfterEachWayOfSelecting_data() {
    QTest::addColumn<int>("selecting");
    QTest::addColumn<int>("handle");
    QTest::addColumn<bool>("nested");
    for (Selecting s : {Selecting::CellClick, Selecting::EdgeClick, Selecting::Keys})
      for (uint8_t h = hkTopLeft; h <= hkRight; ++h)
        QTest::addRow("%s, handle %d", SelectingName(s), h) << int(s) << int(h) << false;
    for (Selecting s : {Selecting::CellClick, Selecting::EdgeClick})
      for (uint8_t h : {hkRight, hkBottomRight, hkLeft})
        QTest::addRow("nested, past its cell, %s, handle %d", SelectingName(s), h) << int(s) << int(h) << true;
  }
  void tableHandlesAfterEachWayOfSelecting() {
    QFETCH(int, selecting);
    QFETCH(int, handle);
    QFETCH(bool, nested);
    const uint8_t kind = uint8_t(handle);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/tablehandles.kdx";
    QVERIFY(WriteCellsBook(book_, page_, nested ? 60 : 100));
    const auto table = [nested](const TMainForm& w) {
      return nested ? qobject_cast<TMyyTable*>(InsideView(w, Inside::Table)) : PageTable(w);
    };
    std::vector<int> left;
    int widthLeft = 0;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      TMyyTable* t = table(*w);
      QVERIFY(t);
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 20);
      QCoreApplication::processEvents();
      const std::vector<int> original = StoredWidth(t->Model());
      SelectTable(*w, t, Selecting(selecting));
      if (QTest::currentTestFailed()) return;
      QVERIFY2(t->IsSelected(), "the table is not selected");
      // The nested table's drag goes a whole cell's width past its cell's side.
      const int cellWidth = PageTable(*w)->CellRect(CellOf(Inside::Table).y(), CellOf(Inside::Table).x()).width();
      const QPoint delta = !nested ? HandleDelta(kind) : QPoint(kind == hkLeft ? -cellWidth : cellWidth, 0);
      bool band = false;
      const QRect asked = DragHandle(*w, t, kind, delta, 8, band);
      QVERIFY2(asked.isValid(), "no handle to take");
      QVERIFY2(band, "no band followed the pointer");
      t = table(*w);
      QVERIFY(t && !t->Group()->Moving() && !t->Group()->Overlay());
      QVERIFY2(t->IsSelected(), "the table lost its selection");
      TDragBorder* h = t->Group()->Handle(kind);
      QVERIFY2(h && h->isVisible() && h->Drawn(), "the handles went");
      QCOMPARE(h->geometry(), HandleRect(kind, t->geometry().translated(t->Group()->HostOffset())));
      if (nested) {
        QVERIFY(asked.width() > cellWidth);
        QCOMPARE(StoredWidth(t->Model()), (std::vector<int>{1, original[1], 100}));
        QVERIFY2(t->width() <= cellWidth, qPrintable(QString("%1 in a cell of %2").arg(t->width()).arg(cellWidth)));
      } else if (HandleDelta(kind).x() != 0) {
        QVERIFY2(StoredWidth(t->Model()) != original, "the table kept its width");
        QVERIFY2(qAbs(t->width() - asked.width()) <= FirstBox(*w)->width() / 100 + 1,
                 qPrintable(QString("%1 for %2").arg(t->width()).arg(asked.width())));
      } else {
        QCOMPARE(StoredWidth(t->Model()), original);
      }
      left = StoredWidth(t->Model());
      widthLeft = t->width();
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    ReopenedTableKeeps(table, left, widthLeft);
  }

  // The object selected the way the user does, then one of its handles (or a column border in the
  // table's header) pressed and let go without a move, or moved away and brought back to where it was
  // pressed: nothing changed, so the e-book is not modified, the undo history has no new step, the
  // object keeps its record, its place and its selection, and no band is left.
  void handleLetGoWhereItWasTakenChangesNothing_data() {
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("selecting");
    QTest::addColumn<int>("handle");  // for the header: the column whose right border is taken
    QTest::addColumn<bool>("movedAndBack");
    const auto row = [](Held h, Selecting s, int handle, bool back) {
      QTest::addRow("%s, %s, %s %d%s", HeldName(h), SelectingName(s), h == Held::TableHeader ? "column" : "handle", handle,
                    back ? ", moved and brought back" : "")
          << int(h) << int(s) << handle << back;
    };
    for (Selecting s : {Selecting::CellClick, Selecting::EdgeClick, Selecting::Keys})
      for (uint8_t h : {hkTopLeft, hkBottom}) row(Held::Table, s, h, false);
    row(Held::Table, Selecting::CellClick, hkRight, true);
    for (Selecting s : {Selecting::CellClick, Selecting::EdgeClick})
      for (uint8_t h : {hkBottomRight, hkLeft}) row(Held::NestedTable, s, h, false);
    for (Held held : {Held::Picture, Held::Area, Held::Field, Held::Frame})
      for (uint8_t h : {hkBottomRight, hkTop}) row(held, Selecting::CellClick, h, false);
    row(Held::Picture, Selecting::CellClick, hkBottomRight, true);
    for (Selecting s : {Selecting::CellClick, Selecting::EdgeClick}) row(Held::TableHeader, s, 0, false);
  }
  void handleLetGoWhereItWasTakenChangesNothing() {
    QFETCH(int, held);
    QFETCH(int, selecting);
    QFETCH(int, handle);
    QFETCH(bool, movedAndBack);
    const Held h = Held(held);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/handleclick.kdx";
    QVERIFY(WriteCellsBook(book_, page_, 100, false, true));
    auto w = OpenCellsPage();
    QVERIFY(w);
    FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
    QCoreApplication::processEvents();
    TDragCustomControl* target = HeldObject(*w, h);
    QVERIFY(target);
    // Selected as the user selects it: a table by the route, anything else by a click on it.
    if (auto* table = qobject_cast<TMyyTable*>(target)) {
      SelectTable(*w, table, Selecting(selecting));
      if (QTest::currentTestFailed()) return;
    } else {
      const QPoint centre(target->width() / 2, target->height() / 2);
      QVERIFY(target->isAncestorOf(hand::UnderPointer(w.get(), hand::InWindow(target, centre))) ||
              hand::UnderPointer(w.get(), hand::InWindow(target, centre)) == target);
      ClickAt(*w, target, centre);
    }
    QVERIFY2(target->IsSelected(), "the object is not selected");
    w->RefreshCommandState();
    QVERIFY2(!w->State().modified && !w->EditorModified(), "modified before the handle was taken");
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    const QByteArray record = StoredRecord(target);
    const QRect bounds = target->geometry();
    const bool undoOffered = w->Action(CommandId::EditUndo)->isEnabled();

    QWidget* taken = nullptr;
    QPoint at;
    if (h == Held::TableHeader) {
      QHeaderView* header = qobject_cast<TMyyTable*>(target)->Header();
      QVERIFY2(header && header->isVisibleTo(w.get()), "no header above the table");
      taken = header->viewport();
      at = QPoint(header->sectionViewportPosition(handle) + header->sectionSize(handle) - 1, header->height() / 2);
    } else {
      TDragBorder* grip = target->Group()->Handle(uint8_t(handle));
      QVERIFY2(grip && grip->isVisible(), "the handle does not show");
      taken = grip;
      at = QPoint(grip->width() / 2, grip->height() / 2);
    }
    const QPoint from = hand::InWindow(taken, at);
    QCOMPARE(hand::UnderPointer(w.get(), from), taken);
    hand::MoveTo(w.get(), from);
    hand::Press(w.get(), from);
    if (movedAndBack) {
      for (int i = 1; i <= 4; ++i) hand::MoveTo(w.get(), from + QPoint(10 * i, 6 * i));
      for (int i = 3; i >= 0; --i) hand::MoveTo(w.get(), from + QPoint(10 * i, 6 * i));
    }
    hand::Release(w.get(), from);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // a header's release is answered later

    w->RefreshCommandState();
    QVERIFY2(!w->EditorModified(), "the page shown counts as modified");
    QVERIFY2(!w->State().modified, "the e-book counts as modified");
    QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
    QCOMPARE(w->Action(CommandId::EditUndo)->isEnabled(), undoOffered);
    target = HeldObject(*w, h);
    QVERIFY(target);
    QCOMPARE(StoredRecord(target), record);
    QCOMPARE(target->geometry(), bounds);
    QVERIFY2(target->IsSelected(), "the object lost its selection");
    QVERIFY(!target->Group()->Moving() && !target->Group()->Overlay());
    if (h != Held::TableHeader) {
      TDragBorder* grip = target->Group()->Handle(uint8_t(handle));
      QVERIFY2(grip && grip->isVisible() && grip->Drawn(), "the handles went");
      QCOMPARE(grip->geometry(), HandleRect(uint8_t(handle), target->geometry().translated(target->Group()->HostOffset())));
    }
  }

  // A nested table, a picture and a field that open their cells stand at the cells' top edges:
  // selected the way users do, all their handles (and the table's column header) show whole, over the
  // cell's edge; a press on the top left handle takes it, and a drag there resizes the picture and the
  // table as anywhere else, kept in the saved e-book. A line typed above the outer table moves the
  // nested one: its handles and header go with it.
  void objectsAtACellsCornerShowWholeHandles_data() {
    QTest::addColumn<int>("inside");
    QTest::addColumn<int>("selecting");
    QTest::addRow("nested table, click into a cell") << int(Inside::Table) << int(Selecting::CellClick);
    QTest::addRow("nested table, click on its edge") << int(Inside::Table) << int(Selecting::EdgeClick);
    QTest::addRow("picture, click on it") << int(Inside::Picture) << int(Selecting::CellClick);
    QTest::addRow("field, click on it") << int(Inside::Field) << int(Selecting::CellClick);
  }
  void objectsAtACellsCornerShowWholeHandles() {
    QFETCH(int, inside);
    QFETCH(int, selecting);
    const Inside k = Inside(inside);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/cellcorner.kdx";
    QVERIFY(WriteCellsBook(book_, page_, 60, false, false, true));
    // What the e-book keeps of the size: a picture's shown size, a table's width.
    const auto storedSize = [](const TMyyVisual* v) {
      const TKDXrecord& r = v->Model()->Record();
      return qobject_cast<const TMyyTable*>(v) ? StoredWidth(v->Model()) : std::vector<int>{r.I16(19), r.I16(21)};
    };
    QSize left;
    std::vector<int> stored;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
      QCoreApplication::processEvents();
      TMyyVisual* v = InsideView(*w, k);
      QVERIFY(v);
      // It does stand at its cell's top, nearer than a handle's size (its line's left margin is wider),
      // a table below the room its header takes.
      const int room = qobject_cast<TMyyTable*>(v) ? qobject_cast<TMyyTable*>(v)->Header()->height() : 0;
      QVERIFY2(v->y() - room < kHandleSize, qPrintable(QString("at %1,%2").arg(v->x()).arg(v->y())));
      if (auto* t = qobject_cast<TMyyTable*>(v)) {
        SelectTable(*w, t, Selecting(selecting));
        if (QTest::currentTestFailed()) return;
      } else {
        ClickAt(*w, v, QPoint(v->width() / 2, v->height() / 2));
      }
      QVERIFY2(v->IsSelected(), "the object is not selected");
      const auto allWhole = [&](const char* when) {
        for (uint8_t h = hkTopLeft; h <= hkRight; ++h)
          QVERIFY2(ShowsWhole(v->Group()->Handle(h)), qPrintable(QString("%1: handle %2 is cut").arg(when).arg(h)));
        for (uint8_t h = hkTopLeft; h <= hkRight; ++h)
          QCOMPARE(v->Group()->Handle(h)->geometry(), HandleRect(h, v->geometry().translated(v->Group()->HostOffset())));
        if (auto* t = qobject_cast<TMyyTable*>(v)) {
          QVERIFY2(ShowsWhole(t->Header()), qPrintable(QString("%1: the column header is cut or missing").arg(when)));
          QCOMPARE(t->Header()->mapTo(w.get(), QPoint(0, t->Header()->height())), t->mapTo(w.get(), QPoint(0, 0)));
        }
      };
      allWhole("selected");
      if (QTest::currentTestFailed()) return;

      // The pointer on the top left handle reaches it.
      TDragBorder* corner = v->Group()->Handle(hkTopLeft);
      const QPoint at = hand::InWindow(corner, QPoint(corner->width() / 2, corner->height() / 2));
      QCOMPARE(hand::UnderPointer(w.get(), at), static_cast<QWidget*>(corner));
      if (k == Inside::Field) {
        w->State().modified = false;
        return;  // a field keeps the size of its characters
      }
      // Narrower by the top left handle: the picture by a few pixels both ways, the table by a third.
      const QPoint delta = k == Inside::Table ? QPoint(v->width() / 3, 0) : QPoint(8, 6);
      bool band = false;
      const QRect asked = DragHandle(*w, v, hkTopLeft, delta, 8, band);
      QVERIFY2(asked.isValid(), "no handle to take");
      QVERIFY2(band, "no band followed the pointer");
      v = InsideView(*w, k);
      QVERIFY(v && v->IsSelected());
      if (k == Inside::Picture) QCOMPARE(v->size(), asked.size());
      else QVERIFY2(v->width() < asked.width() + delta.x(), "the table kept its width");  // its cells' words set its least width
      allWhole("after the drag");
      if (QTest::currentTestFailed()) return;

      // A line typed into the page above the outer table: the table moves down, the nested table with
      // it, and its handles and header follow.
      if (k == Inside::Table) {
        const QPoint before = v->mapTo(w.get(), QPoint(0, 0));
        ClickAt(*w, FirstBox(*w), QPoint(4, 4));
        auto* text = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
        QCOMPARE(text, FirstBox(*w));
        QTest::keyClick(text, Qt::Key_End);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, "more");
        QCoreApplication::processEvents();
        v = InsideView(*w, k);
        QVERIFY(v);
        SelectTable(*w, qobject_cast<TMyyTable*>(v), Selecting(selecting));
        QVERIFY(v->IsSelected());
        QVERIFY2(v->mapTo(w.get(), QPoint(0, 0)).y() > before.y(), "the cell did not grow");
        allWhole("after the cell above grew");
        if (QTest::currentTestFailed()) return;
      }
      left = v->size();
      stored = storedSize(v);
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    TMyyVisual* v = InsideView(*again, k);
    QVERIFY(v);
    QCOMPARE(storedSize(v), stored);
    QVERIFY2(qAbs(v->width() - left.width()) <= 1, qPrintable(QString("%1 for %2").arg(v->width()).arg(left.width())));
    again->State().modified = false;
  }

  // The table nested in a cell below a line, clicked into, then a column's border in its header dragged a whole cell's
  // width to the right as a hand does: the table grows to its cell's line and keeps 100 %, never more,
  // in the window and in the saved e-book.
  void nestedTableHeaderStopsAtItsCell_data() {
    QTest::addColumn<int>("column");
    QTest::addRow("first column") << 0;
    QTest::addRow("last column") << 1;
  }
  void nestedTableHeaderStopsAtItsCell() {
    QFETCH(int, column);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/nestedheader.kdx";
    QVERIFY(WriteCellsBook(book_, page_, 60, true));  // a line above the table leaves room for its header
    std::vector<int> left;
    int widthLeft = 0;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
      QCoreApplication::processEvents();
      auto* t = qobject_cast<TMyyTable*>(InsideView(*w, Inside::Table));
      QVERIFY(t);
      SelectTable(*w, t, Selecting::CellClick);
      QVERIFY(t->IsSelected());
      QHeaderView* header = t->Header();
      QVERIFY2(header && header->isVisibleTo(w.get()), "no header above the table");
      const int cellWidth = PageTable(*w)->CellRect(CellOf(Inside::Table).y(), CellOf(Inside::Table).x()).width();
      const int border = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
      const QPoint from = hand::InWindow(header->viewport(), QPoint(border, header->height() / 2));
      QCOMPARE(hand::UnderPointer(w.get(), from), header->viewport());
      hand::MoveTo(w.get(), from);
      hand::Drag(w.get(), from, from + QPoint(cellWidth, 0), 8);
      QTRY_COMPARE(int(t->Model()->Record().U8(89)), 100);
      QCoreApplication::processEvents();
      t = qobject_cast<TMyyTable*>(InsideView(*w, Inside::Table));
      QVERIFY(t);
      // Its line's width, give or take the pixel its cells' text may need.
      QVERIFY2(t->width() <= cellWidth + 2, qPrintable(QString("%1 in a cell of %2").arg(t->width()).arg(cellWidth)));
      left = StoredWidth(t->Model());
      widthLeft = t->width();
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    QCOMPARE(left[2], 100);
    ReopenedTableKeeps([](const TMainForm& w) { return qobject_cast<TMyyTable*>(InsideView(w, Inside::Table)); }, left, widthLeft);
  }

  // The page's table clicked into, then a click just beside its top handle: on its column header or on
  // its own top edge. The caret stays in a cell (the header's press leaves it where it was; a click on
  // the table itself goes on to its first cell), the table stays selected, and the format tool bar stays
  // usable.
  void clickBesideTheTopHandle_data() {
    QTest::addColumn<bool>("onHeader");
    QTest::addRow("on the column header") << true;
    QTest::addRow("on the table's edge") << false;
  }
  void clickBesideTheTopHandle() {
    QFETCH(bool, onHeader);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/besidehandle.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    auto w = OpenCellsPage();
    QVERIFY(w);
    TMyyTable* t = PageTable(*w);
    QVERIFY(t);
    FirstBox(*w)->Page()->ensureWidgetVisible(t, 20, 60);
    QCoreApplication::processEvents();
    ClickAt(*w, t, t->CellRect(1, 2).topLeft() + QPoint(4, 6));
    QVERIFY(t->IsSelected());
    TDragBorder* top = t->Group()->Handle(hkTop);
    QVERIFY(top && top->isVisible());
    const QPoint handle = top->pos() - t->pos();  // both stand in the box that holds the table
    const QPoint at = onHeader ? QPoint(handle.x() + top->width() + 3, -7) : QPoint(handle.x() + top->width() + 3, 1);
    QWidget* under = hand::UnderPointer(w.get(), hand::InWindow(t, at));
    QCOMPARE(under, onHeader ? t->Header()->viewport() : static_cast<QWidget*>(t));
    ClickAt(*w, t, at);
    w->RefreshCommandState();
    auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY2(box && t->isAncestorOf(box), "the caret left the table's cells");
    QVERIFY2(t->IsSelected(), "the table lost its selection");
    QVERIFY2(w->Toolbar(ToolbarId::Format)->isEnabled(), "the format tool bar is grey");
    if (!onHeader) QCOMPARE(box, t->CellBoxAt(0, 0));
    w->State().modified = false;
  }

  // A picture and an edit field inside a cell, clicked, then a handle dragged: the band follows, the
  // object stays selected with its handles, and the picture keeps its new size in the saved e-book.
  void objectsInCellsByTheirHandles_data() {
    QTest::addColumn<int>("inside");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("delta");
    for (Inside k : {Inside::Picture, Inside::Field})
      for (auto [h, d] : {std::pair<uint8_t, QPoint>{hkBottomRight, {30, 20}}, {hkTopLeft, {-6, -5}}, {hkRight, {25, 0}},
                          {hkBottom, {0, 15}}})
        QTest::addRow("%s, handle %d", InsideName(k), h) << int(k) << int(h) << d;
  }
  void objectsInCellsByTheirHandles() {
    QFETCH(int, inside);
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    const Inside k = Inside(inside);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/cellhandles.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    QSize left;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      TMyyVisual* v = InsideView(*w, k);
      QVERIFY(v);
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 20);
      QCoreApplication::processEvents();
      const QSize original = v->size();
      QCOMPARE(hand::UnderPointer(w.get(), hand::InWindow(v, QPoint(v->width() / 2, v->height() / 2))),
               static_cast<QWidget*>(v));
      ClickAt(*w, v, QPoint(v->width() / 2, v->height() / 2));
      QVERIFY2(v->IsSelected(), "the object is not selected");
      bool band = false;
      const QRect asked = DragHandle(*w, v, uint8_t(handle), delta, 8, band);
      QVERIFY2(asked.isValid(), "no handle to take");
      QVERIFY2(band, "no band followed the pointer");
      v = InsideView(*w, k);
      QVERIFY(v && !v->Group()->Moving());
      QVERIFY2(v->IsSelected(), "the object lost its selection");
      TDragBorder* h = v->Group()->Handle(uint8_t(handle));
      QVERIFY2(h && h->isVisible(), "the handles went");
      if (k == Inside::Picture) QCOMPARE(v->size(), asked.size());
      else QCOMPARE(v->size(), original);  // a field is as wide as its characters
      left = v->size();
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    TMyyVisual* v = InsideView(*again, k);
    QVERIFY(v);
    QCOMPARE(v->size(), left);
    again->State().modified = false;
  }

  // The line above the table and the table deleted with the keys, then Edit > Undo: the table comes back
  // with what its cells hold shown, and the saved e-book holds it.
  void objectsInCellsComeBackWithTheirTable_data() {
    QTest::addColumn<int>("inside");
    for (Inside k : {Inside::Table, Inside::Picture, Inside::Field, Inside::Frame}) QTest::addRow("%s", InsideName(k)) << int(k);
  }
  void objectsInCellsComeBackWithTheirTable() {
    QFETCH(int, inside);
    const Inside k = Inside(inside);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/deleted.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      TKDXbox* box = FirstBox(*w);
      ClickAt(*w, box, QPoint(4, 4));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
      QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
      QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
      QVERIFY(box->SelExists);
      QTest::keyClick(box, Qt::Key_Delete);
      QCoreApplication::processEvents();
      QVERIFY2(!PageTable(*w), "the table was not deleted");
      Trigger(*w, CommandId::EditUndo);
      QVERIFY(PageTable(*w));
      QVERIFY2(Seen(InsideView(*w, k), w.get()), "the object did not come back with its table");
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    QVERIFY2(Seen(InsideView(*again, k), again.get()), "the saved e-book lost the object");
    again->State().modified = false;
  }

  // Something typed into a cell beside an object (inside the nested table for the table), then the
  // page stored and read again by the route: the object's view is still there and shown in its cell,
  // Edit > Undo takes back what was typed, and the saved e-book holds the object and not the typing.
  void objectsInCellsStayWhenThePageIsReadAgain_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("inside");
    for (Route r : {Route::Album, Route::Print, Route::NewPage, Route::Properties})
      for (Inside k : {Inside::Table, Inside::Picture, Inside::Field, Inside::Frame})
        QTest::addRow("%s, %s", RouteName(r), InsideName(k)) << int(r) << int(k);
  }
  void objectsInCellsStayWhenThePageIsReadAgain() {
    QFETCH(int, route);
    QFETCH(int, inside);
    const Inside k = Inside(inside);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/cells.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      TMyyTable* outer = PageTable(*w);
      QVERIFY(outer);
      QVERIFY2(Seen(InsideView(*w, k), w.get()), "shown before the page is stored");
      FirstBox(*w)->Page()->ensureWidgetVisible(outer, 20, 20);
      QCoreApplication::processEvents();
      // Typed where the user types: in the nested table's first cell, or in the object's cell.
      const QPoint cell = CellOf(k);
      TMyyTable* typedIn = outer;
      int row = cell.y(), column = cell.x();
      if (k == Inside::Table) {
        typedIn = qobject_cast<TMyyTable*>(InsideView(*w, k));
        row = column = 0;
      }
      const QRect r = typedIn->CellRect(row, column);
      ClickAt(*w, typedIn, r.topLeft() + QPoint(4, 6));
      auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      QVERIFY(focused && focused != FirstBox(*w));
      QTest::keyClick(focused, Qt::Key_Home);
      QTest::keyClicks(focused, "zq");
      QVERIFY2(CellText(typedIn, row, column).find("zq") != std::string::npos, CellText(typedIn, row, column).c_str());

      TakeRoute(*w, Route(route));
      QCOMPARE(w->Editor()->MainPageNumber(), page_);
      outer = PageTable(*w);
      QVERIFY(outer);
      TMyyVisual* view = InsideView(*w, k);
      QVERIFY2(view, "the object's view is gone");
      QVERIFY2(Seen(view, w.get()), "the object is no longer shown");
      // In its cell, where the cell shows it.
      const QRect where(view->mapTo(outer, QPoint(0, 0)), view->size());
      QVERIFY2(outer->CellRect(cell.y(), cell.x()).intersects(where), "the object stands outside its cell");
      typedIn = k == Inside::Table ? qobject_cast<TMyyTable*>(view) : outer;
      QVERIFY(typedIn);
      QVERIFY(CellText(typedIn, row, column).find("zq") != std::string::npos);

      // Page properties shows the page anew: its undo steps go with the page left, as with any page left.
      if (Route(route) != Route::Properties) {
        Trigger(*w, CommandId::EditUndo);
        outer = PageTable(*w);
        typedIn = k == Inside::Table ? qobject_cast<TMyyTable*>(InsideView(*w, k)) : outer;
        QVERIFY(typedIn);
        QVERIFY2(CellText(typedIn, row, column).find("zq") == std::string::npos, CellText(typedIn, row, column).c_str());
        QVERIFY2(Seen(InsideView(*w, k), w.get()), "the object is no longer shown after Undo");
      }
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(book_));
    const std::string saved = kdxtest::FirstContent(back.GetObject(testoHtml, page_));
    QCOMPARE(saved.find("zq") == std::string::npos, Route(route) != Route::Properties);
    auto again = OpenCellsPage();
    QVERIFY(again);
    QVERIFY2(Seen(InsideView(*again, k), again.get()), "the saved e-book lost the object");
    again->State().modified = false;
  }
  // Each change that builds the table's cells (or a cell's box) again, made with the caret in a cell and
  // taken back by Edit > Undo: the nested table and the picture in the first row's cells are shown in
  // their cells again. Backspace at the end of the picture's cell then takes the picture the user sees,
  // and the saved e-book opened anew holds the nested table and the cell's words, not the picture.
  void objectsInCellsStayAfterTheTablesUndo_data() {
    AddRebuildRows();
  }
  void objectsInCellsStayAfterTheTablesUndo() {
    QFETCH(int, rebuild);
    const Rebuild route = Rebuild(rebuild);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/rebuilt.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      InstallTableDialogs(w->Services());
      TMyyTable* outer = PageTable(*w);
      QVERIFY(outer);
      FirstBox(*w)->Page()->ensureWidgetVisible(outer, 20, 60);
      QCoreApplication::processEvents();
      QVERIFY(ShownInCell(*w, Inside::Table, 0, 1) && ShownInCell(*w, Inside::Picture, 0, 2));
      SelectTable(*w, outer, Selecting::CellClick);
      QVERIFY(outer->IsSelected());
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      switch (route) {
        case Rebuild::Handle: {
          bool band = false;
          QVERIFY(DragHandle(*w, outer, hkRight, QPoint(-60, 0), 6, band).isValid());
          break;
        }
        case Rebuild::HeaderBorder: DragHeaderBorder(*w, outer, 0, 30); break;
        case Rebuild::AddRow: Trigger(*w, CommandId::AddRow); break;
        case Rebuild::AddColumn: Trigger(*w, CommandId::AddColumn); break;
        case Rebuild::DeleteRow: Trigger(*w, CommandId::DeleteRow); break;
        case Rebuild::DeleteColumn: Trigger(*w, CommandId::DeleteColumn); break;
        case Rebuild::Properties: {
          DialogCloser closer;
          closer.answer = [](QDialog& d) {
            auto* t = qobject_cast<TFtabelle*>(&d);
            if (!t) return d.reject();
            // A real change: OK with the values as shown changes nothing and rebuilds nothing.
            t->Ewidth->SetValue(t->Ewidth->Value() == 60 ? 70 : 60);
            t->BOk->click();
          };
          Trigger(*w, CommandId::TableProperties);
          QTRY_VERIFY(closer.shown >= 1);
          w->activateWindow();  // the window is the active one again once the dialog is gone
          QVERIFY(QTest::qWaitForWindowActive(w.get()));
          break;
        }
        case Rebuild::CellPaste: {
          QWidget* cell = QApplication::focusWidget();
          QTest::keyClick(cell, Qt::Key_End);
          QTest::keyClick(cell, Qt::Key_Home, Qt::ShiftModifier);
          Trigger(*w, CommandId::EditCopy);
          TKDXbox* pictureCell = CaretAtCellEnd(*w, PageTable(*w), 0, 2);
          QVERIFY(pictureCell);
          QTest::keyClick(pictureCell, Qt::Key_Home);
          Trigger(*w, CommandId::EditPaste);
          QVERIFY2(CellText(PageTable(*w), 0, 2).find("Alpha") != std::string::npos, CellText(PageTable(*w), 0, 2).c_str());
          break;
        }
      }
      QCoreApplication::processEvents();
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 1);
      QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
      QCOMPARE(PageTable(*w)->RowCount(), 2);
      QCOMPARE(PageTable(*w)->ColumnCount(), 3);
      QVERIFY2(ShownInCell(*w, Inside::Table, 0, 1), "the nested table is not shown in its cell after Undo");
      QVERIFY2(ShownInCell(*w, Inside::Picture, 0, 2), "the picture is not shown in its cell after Undo");
      QCOMPARE(CellText(PageTable(*w), 0, 2).find("Alpha"), std::string::npos);
      // The nested table's own cells show their words again.
      auto* inner = qobject_cast<TMyyTable*>(InsideView(*w, Inside::Table));
      QVERIFY(inner);
      QCOMPARE(CellText(inner, 0, 1), std::string("in two\n"));

      // Backspace after the picture takes the picture the user sees, and nothing else.
      const std::string before = CellText(PageTable(*w), 0, 2);
      TKDXbox* cell = CaretAtCellEnd(*w, PageTable(*w), 0, 2);
      QVERIFY(cell);
      QTest::keyClick(cell, Qt::Key_Backspace);
      QCoreApplication::processEvents();
      QVERIFY2(!InsideView(*w, Inside::Picture) || !Seen(InsideView(*w, Inside::Picture), w.get()), "the picture still shows");
      QCOMPARE(CellText(PageTable(*w), 0, 2), before.substr(0, before.size() - 2) + "\n");
      QVERIFY(ShownInCell(*w, Inside::Table, 0, 1));
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    again->State().modified = false;
    QVERIFY2(ShownInCell(*again, Inside::Table, 0, 1), "the saved e-book lost the nested table");
    QVERIFY2(!InsideView(*again, Inside::Picture), "the saved e-book holds a picture the user deleted");
    QCOMPARE(CellText(PageTable(*again), 0, 2), std::string("Pic \n"));
    auto* inner = qobject_cast<TMyyTable*>(InsideView(*again, Inside::Table));
    QVERIFY(inner);
    QCOMPARE(CellText(inner, 0, 0), std::string("in one\n"));
  }

  // A table made in a cell by Insert > Table... with words typed into it, the outer table then changed by
  // the route with the caret in another cell, a letter typed there, and both taken back by Edit > Undo:
  // the window shows the outer table and the new nested table (its place, size and words) as the page
  // shown afresh shows them. Backspace at the nested table's side takes nothing the user does not see,
  // and the saved e-book opened anew shows what the window showed.
  void aNewNestedTableAfterTheOuterTablesUndo_data() {
    AddRebuildRows();
  }
  void aNewNestedTableAfterTheOuterTablesUndo() {
    QFETCH(int, rebuild);
    const Rebuild route = Rebuild(rebuild);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/newnested.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    const auto other = [&](const TMainForm& w) {
      for (TMyyVisual* v : PageTable(w)->findChildren<TMyyVisual*>())
        if (v != InsideView(w, Inside::Table) && qobject_cast<TMyyTable*>(v)) return qobject_cast<TMyyTable*>(v);
      return static_cast<TMyyTable*>(nullptr);
    };
    std::string kept;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      InstallTableDialogs(w->Services());
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
      QCoreApplication::processEvents();
      QVERIFY(CaretAtCellEnd(*w, PageTable(*w), 1, 2));  // after "Omega"
      InsertTableOf(*w, 2, 2);
      QTest::keyClicks(QApplication::focusWidget(), "AB");
      TMyyTable* made = other(*w);
      QVERIFY2(made && Seen(made, w.get()), "no new table in the cell");
      QCOMPARE(CellText(made, 0, 0), std::string("AB\n"));
      const std::string before = ShownTable(*w);

      TMyyTable* outer = PageTable(*w);
      TKDXbox* cell = CaretAtCellEnd(*w, outer, 0, 0);
      QVERIFY(cell);
      QVERIFY(outer->IsSelected());
      switch (route) {
        case Rebuild::Handle: {
          bool band = false;
          QVERIFY(DragHandle(*w, outer, hkRight, QPoint(-60, 0), 6, band).isValid());
          break;
        }
        case Rebuild::HeaderBorder: DragHeaderBorder(*w, outer, 0, 30); break;
        case Rebuild::AddRow: QVERIFY(ChooseMenuItem(*w, CommandId::AddRow)); break;
        case Rebuild::AddColumn: QVERIFY(ChooseMenuItem(*w, CommandId::AddColumn)); break;
        case Rebuild::DeleteRow: QVERIFY(ChooseMenuItem(*w, CommandId::DeleteRow)); break;
        case Rebuild::DeleteColumn: QVERIFY(ChooseMenuItem(*w, CommandId::DeleteColumn)); break;
        case Rebuild::Properties: {
          DialogCloser closer;
          closer.answer = [](QDialog& d) {
            auto* t = qobject_cast<TFtabelle*>(&d);
            if (!t) return d.reject();
            // A real change: OK with the values as shown changes nothing and rebuilds nothing.
            t->Ewidth->SetValue(t->Ewidth->Value() == 60 ? 70 : 60);
            t->BOk->click();
          };
          QVERIFY(ChooseMenuItem(*w, CommandId::TableProperties));
          QTRY_VERIFY(closer.shown >= 1);
          w->activateWindow();
          QVERIFY(QTest::qWaitForWindowActive(w.get()));
          break;
        }
        case Rebuild::CellPaste: {
          QTest::keyClick(cell, Qt::Key_Home, Qt::ShiftModifier);
          QVERIFY(ChooseMenuItem(*w, CommandId::EditCopy));
          QTest::keyClick(cell, Qt::Key_End);
          TKDXbox* pasteInto = CaretAtCellEnd(*w, PageTable(*w), 1, 2);
          QVERIFY(pasteInto);
          QVERIFY(ChooseMenuItem(*w, CommandId::EditPaste));
          break;
        }
      }
      QCoreApplication::processEvents();
      QVERIFY2(w->Document().UndoHistory().UndoSteps().back().caption != "Text insertion", "the change made no step");
      // A letter typed where the caret stands (in a cell clicked into when the caret left the table) is
      // a step of its own.
      auto* typedIn = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      if (!typedIn || !PageTable(*w)->isAncestorOf(typedIn)) typedIn = CaretAtCellEnd(*w, PageTable(*w), 0, 0);
      QVERIFY(typedIn);
      if (typedIn->SelExists) QTest::keyClick(typedIn, Qt::Key_End);  // pasted words stay selected
      const std::string changedBy = w->Document().UndoHistory().UndoSteps().back().caption;
      const std::string unlettered = ShownTable(*w);
      QTest::keyClicks(typedIn, "k");
      QCoreApplication::processEvents();
      QVERIFY2(ShownTable(*w) != unlettered, "the letter typed does not show");
      QVERIFY2(w->Document().UndoHistory().UndoSteps().back().caption == "Text insertion",
               ("the letter joined the step \"" + changedBy + "\"").c_str());
      QVERIFY(UndoSteps(*w, "Edit > Undo", 2));
      const std::string undone = ShownTable(*w);
      QVERIFY2(undone == before, ("after Undo:\n" + undone + "\nbefore:\n" + before).c_str());

      // Backspace after the nested table: what the window shows then is what the e-book holds.
      TKDXbox* beside = CaretAtCellEnd(*w, PageTable(*w), 1, 2);
      QVERIFY(beside);
      QTest::keyClick(beside, Qt::Key_Backspace);
      QCoreApplication::processEvents();
      kept = ShownTable(*w);
      const int page = w->Editor()->MainPageNumber();
      w->Editor()->SetMainPageNumber(0);
      QCoreApplication::processEvents();
      w->Editor()->SetMainPageNumber(page);
      QCoreApplication::processEvents();
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
      QCoreApplication::processEvents();
      QVERIFY2(ShownTable(*w) == kept, ("shown afresh:\n" + ShownTable(*w) + "\nafter Backspace:\n" + kept).c_str());
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    again->State().modified = false;
    FirstBox(*again)->Page()->ensureWidgetVisible(PageTable(*again), 20, 60);
    QCoreApplication::processEvents();
    QVERIFY2(ShownTable(*again) == kept, ("opened anew:\n" + ShownTable(*again) + "\nsaved:\n" + kept).c_str());
  }

  // A table made in a cell by Insert > Table... with words typed into it, then the page stored and read
  // again by the route: the window shows the tables as before.
  void aNewNestedTableAfterThePageIsReadAgain_data() {
    QTest::addColumn<int>("route");
    for (Route r : {Route::Album, Route::Print, Route::NewPage, Route::Properties}) QTest::addRow("%s", RouteName(r)) << int(r);
  }
  void aNewNestedTableAfterThePageIsReadAgain() {
    QFETCH(int, route);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/newnestedread.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    auto w = OpenCellsPage();
    QVERIFY(w);
    InstallTableDialogs(w->Services());
    FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
    QCoreApplication::processEvents();
    QVERIFY(CaretAtCellEnd(*w, PageTable(*w), 1, 2));
    InsertTableOf(*w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), "AB");
    const std::string before = ShownTable(*w);
    TakeRoute(*w, Route(route));
    QCOMPARE(w->Editor()->MainPageNumber(), page_);
    const std::string after = ShownTable(*w);
    QVERIFY2(after == before, ("read again:\n" + after + "\nbefore:\n" + before).c_str());
    w->State().modified = false;
  }

  // A numbered list and a nested bullet in a cell the table paints itself (no box made for it) read as
  // the cell's box shows them once it is made: 1, 2, the bullet one level in, 3. The same pixels both
  // ways.
  void listsInACellCountAsInItsBox() {
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/celllists.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      TKDXoggetto* table = AddTable(doc, 1, 2, 90);
      TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
      page->SetFirstStreamText("<Z S0 >Lists in a cell<Z S0 >" + kdxtest::ObjectMarker(table) + Cell("Left") +
                               "<Z S0 N6 l24 >one<Z S0 N6 l24 >two<Z S0 N10 l48 >inside<Z S0 N6 l24 >three<T>" +
                               "<Z S0 >After" + std::string(1, '\0'));
      page_ = page->Index();
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(book_));
    }
    auto w = OpenCellsPage();
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TMyyTable* table = PageTable(*w);
    QVERIFY(table);
    InlineObjectView::Cell* cell = table->Cell(0, 1);
    QVERIFY(cell && !cell->editor);
    const QRect r = table->CellRect(0, 1);
    const QImage byTable = table->grab(r).toImage();
    std::vector<std::pair<int, int>> shown;
    for (const auto& p : cell->paragraphs) shown.emplace_back(p->Number, p->ListLevel);
    QCOMPARE(shown[0], std::make_pair(1, 0));
    QCOMPARE(shown[1], std::make_pair(2, 0));
    QCOMPARE(shown[2].second, 1);
    QCOMPARE(shown[3], std::make_pair(3, 0));
    QVERIFY(table->CellBoxAt(0, 1));
    QCoreApplication::processEvents();
    const QImage byBox = table->grab(r).toImage();
    QVERIFY2(byTable == byBox, "the table paints the cell's lists otherwise than its box");
    w->State().modified = false;
  }

  // Letters typed (or deleted) in a cell right after the table's handle was dragged are an undo step of
  // their own: Edit > Undo takes back the letters and leaves the new width, a second Undo the width.
  void keysAfterAHandleDragAreAStepOfTheirOwn_data() {
    QTest::addColumn<bool>("typing");
    QTest::addRow("typing") << true;
    QTest::addRow("Backspace") << false;
  }
  void keysAfterAHandleDragAreAStepOfTheirOwn() {
    QFETCH(bool, typing);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/typedafterdrag.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    auto w = OpenCellsPage();
    QVERIFY(w);
    TMyyTable* outer = PageTable(*w);
    QVERIFY(outer);
    FirstBox(*w)->Page()->ensureWidgetVisible(outer, 20, 60);
    QCoreApplication::processEvents();
    TKDXbox* cell = CaretAtCellEnd(*w, outer, 0, 0);
    QVERIFY(cell);
    // A run of keys open in the cell before the drag.
    if (typing) QTest::keyClicks(cell, "ab");
    else QTest::keyClick(cell, Qt::Key_Backspace);
    const std::string beforeDrag = CellText(outer, 0, 0);
    const int widthBefore = outer->width();
    bool band = false;
    QVERIFY(DragHandle(*w, outer, hkRight, QPoint(-60, 0), 6, band).isValid());
    QCOMPARE(w->Document().UndoHistory().UndoSteps().back().caption, std::string("Table resize"));
    const int dragged = outer->width();
    QVERIFY(dragged < widthBefore);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(outer->CellBoxAt(0, 0)));
    if (typing) QTest::keyClicks(QApplication::focusWidget(), "xy");
    else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QVERIFY(CellText(PageTable(*w), 0, 0) != beforeDrag);
    QVERIFY2(w->Document().UndoHistory().UndoSteps().back().caption != "Table resize", "the keys joined the resize's step");
    QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
    QCOMPARE(CellText(PageTable(*w), 0, 0), beforeDrag);
    QCOMPARE(PageTable(*w)->width(), dragged);
    QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
    QCOMPARE(PageTable(*w)->width(), widthBefore);
    QCOMPARE(CellText(PageTable(*w), 0, 0), beforeDrag);
    w->State().modified = false;
  }

  // Keys typed, or the paragraph centred, in a cell of the table nested in a cell, then the outer table
  // changed so that its cells are built again: each Edit > Undo takes back one step, the second gives the
  // nested cell back as it was, and so does the e-book saved and read again.
  void editInANestedCellThenTheOuterTableUndone_data() {
    QTest::addColumn<int>("rebuild");
    QTest::addColumn<bool>("centre");
    for (Rebuild r : {Rebuild::Handle, Rebuild::HeaderBorder, Rebuild::AddRow, Rebuild::DeleteColumn, Rebuild::Properties})
      QTest::addRow("typing, %s", RebuildName(r)) << int(r) << false;
    for (Rebuild r : {Rebuild::Handle, Rebuild::HeaderBorder})
      QTest::addRow("centred, %s", RebuildName(r)) << int(r) << true;
  }
  void editInANestedCellThenTheOuterTableUndone() {
    QFETCH(int, rebuild);
    QFETCH(bool, centre);
    const Rebuild route = Rebuild(rebuild);
    ScriptedPrompts prompts;
    book_ = home_.path().toStdString() + "/nestededit.kdx";
    QVERIFY(WriteCellsBook(book_, page_));
    const auto nested = [](const TMainForm& w) { return qobject_cast<TMyyTable*>(InsideView(w, Inside::Table)); };
    // The nested table's first cell: its text and the alignment of its first paragraph.
    const auto held = [&](const TMainForm& w) {
      TMyyTable* t = nested(w);
      InlineObjectView::Cell* c = t ? t->Cell(0, 0) : nullptr;
      if (!c || c->paragraphs.empty()) return std::string("no cell");
      return CellText(t, 0, 0) + "align " + std::to_string(c->paragraphs[0]->Format().Alignment());
    };
    std::string before;
    {
      auto w = OpenCellsPage();
      QVERIFY(w);
      InstallTableDialogs(w->Services());
      FirstBox(*w)->Page()->ensureWidgetVisible(PageTable(*w), 20, 60);
      QCoreApplication::processEvents();
      before = held(*w);
      TKDXbox* cell = CaretAtCellEnd(*w, nested(*w), 0, 0);
      QVERIFY(cell);
      if (centre) Trigger(*w, CommandId::AlignCenter);
      else QTest::keyClicks(cell, "0 <b>");
      QCoreApplication::processEvents();
      const std::string edited = held(*w);
      QVERIFY(edited != before);
      TMyyTable* outer = PageTable(*w);
      QVERIFY(CaretAtCellEnd(*w, outer, 0, 0));
      QVERIFY(outer->IsSelected());
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      switch (route) {
        case Rebuild::Handle: {
          bool band = false;
          QVERIFY(DragHandle(*w, outer, hkRight, QPoint(-60, 0), 6, band).isValid());
          break;
        }
        case Rebuild::HeaderBorder: DragHeaderBorder(*w, outer, 0, 30); break;
        case Rebuild::AddRow: Trigger(*w, CommandId::AddRow); break;
        case Rebuild::DeleteColumn: Trigger(*w, CommandId::DeleteColumn); break;
        default: {
          DialogCloser closer;
          closer.answer = [](QDialog& d) {
            auto* t = qobject_cast<TFtabelle*>(&d);
            if (!t) return d.reject();
            // A real change: OK with the values as shown changes nothing and rebuilds nothing.
            t->Ewidth->SetValue(t->Ewidth->Value() == 60 ? 70 : 60);
            t->BOk->click();
          };
          Trigger(*w, CommandId::TableProperties);
          QTRY_VERIFY(closer.shown >= 1);
          w->activateWindow();
          QVERIFY(QTest::qWaitForWindowActive(w.get()));
          break;
        }
      }
      QCoreApplication::processEvents();
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 1);
      QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
      QCOMPARE(held(*w), edited);
      QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
      QCOMPARE(held(*w), before);
      Trigger(*w, CommandId::FileSave);
      QVERIFY(!w->State().modified);
    }
    auto again = OpenCellsPage();
    QVERIFY(again);
    again->State().modified = false;
    QCOMPARE(held(*again), before);
  }
};

QTEST_MAIN(TstCellObjects)
#include "tst_cellobjects.moc"
