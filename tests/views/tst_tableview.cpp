// Tables: the column arithmetic (share carry, fit-to-content and fixed columns, header drags) and the
// table view on a page: where it shows, rows and columns added and deleted with undo, resizing by the
// handles and the header, and the cell background block.
#include <QHeaderView>
#include <QImage>
#include <QtTest>
#include <map>

#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "text/StyleRecord.h"
#include "views/ObjectViewScene.h"
#include "views/objects/TableLayout.h"
#include "views/objects/TtaBackup.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;
using namespace viewtest;

namespace {

// Cells whose content is as wide as the test says; each laid out 10 high.
struct FakeCells : TableCells {
  std::map<std::pair<int, int>, int32_t> content;
  std::map<std::pair<int, int>, QRect> places;
  std::map<std::pair<int, int>, int32_t> layoutWidth;
  int32_t LayoutWidth(int r, int c) const override {
    auto it = layoutWidth.find({r, c});
    return it == layoutWidth.end() ? -1 : it->second;
  }
  void LayOut(int r, int c, int32_t w, int32_t x, int32_t y) override {
    layoutWidth[{r, c}] = w;
    auto it = content.find({r, c});
    places[{r, c}] = QRect(x, y, std::max(w, it == content.end() ? 0 : it->second), 10);
  }
  void Move(int r, int c, int32_t x, int32_t y) override { places[{r, c}].moveTo(x, y); }
  int32_t Width(int r, int c) const override { return places.at({r, c}).width(); }
  int32_t Height(int r, int c) const override { return places.at({r, c}).height(); }
  int32_t Top(int r, int c) const override { return places.at({r, c}).top(); }
  void Place(int r, int c, int32_t x, int32_t y, int32_t w, int32_t h) override { places[{r, c}] = QRect(x, y, w, h); }
};

TableColumns Columns(std::initializer_list<std::pair<uint8_t, int32_t>> cols) {
  TableColumns c;
  int i = 0;
  for (auto [mode, size] : cols) {
    c.modes[i] = mode;
    c.sizes[i++] = size;
  }
  return c;
}

std::string RecordBytes(const TKDXoggetto& o) {
  return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes);
}

std::string Cell(const char* text) { return std::string("<Z S0 >") + text + "<T>"; }

// A page with a line of text, a table of 2 rows and 3 columns (shares 1, 2, 1) and a closing line.
struct TablePage {
  std::unique_ptr<Scene> scene;
  TablePage() {
    scene = std::make_unique<Scene>([](TKDXset& doc) {
      TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
      TKDXrecord& r = table->Record();
      r.SetU8(93, 2);
      r.SetU8(94, 3);
      for (int c = 0; c < 3; ++c) {
        r.SetU8(5 + c, 0);
        r.SetI16(97 + 2 * c, c == 1 ? 2 : 1);
      }
      r.SetU8(55, 1);
      r.SetU8(89, 100);
      r.SetU8(91, 4);
      r.SetU8(92, 1);
      r.SetI32(207, 0xFFFFFF);
      return "<Z S0 >Before the table<Z S0 >" + Marker(table) + Cell("one") + Cell("two") + Cell("three") +
             Cell("four") + Cell("five") + Cell("six") + "<Z S0 >After the table";
    });
    scene->Settle();
  }
  TMyyTable* View() { return scene->Box().findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly); }
  TKDXoggetto* Model() { return View()->Model(); }
  std::string CellText(int r, int c) {
    auto* cell = View()->Cell(r, c);
    std::string t;
    if (cell)
      for (const auto& p : cell->paragraphs) t += p->Text();
    return t;
  }
  std::string Cells() {
    std::string all;
    for (int r = 0; r < View()->RowCount(); ++r)
      for (int c = 0; c < View()->ColumnCount(); ++c) all += CellText(r, c) + "|";
    return all;
  }
  TKDXundoList& History() { return scene->doc.UndoHistory(); }
};

}  // namespace

class TstTableView : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void shareWidthsCarryTheirRemainders_data() {
    QTest::addColumn<std::vector<int32_t>>("shares");
    QTest::addColumn<int>("rest");
    QTest::addColumn<std::vector<int32_t>>("widths");
    QTest::newRow("four of one in 10") << std::vector<int32_t>{1, 1, 1, 1} << 10 << std::vector<int32_t>{2, 2, 3, 2};
    QTest::newRow("three of 33 in 100") << std::vector<int32_t>{33, 33, 33} << 100 << std::vector<int32_t>{33, 33, 33};
    QTest::newRow("one and two in 90") << std::vector<int32_t>{1, 2} << 90 << std::vector<int32_t>{30, 60};
    QTest::newRow("shares summing to 0") << std::vector<int32_t>{0, 0} << 50 << std::vector<int32_t>{0, 0};
    QTest::newRow("no room") << std::vector<int32_t>{1, 1} << -20 << std::vector<int32_t>{0, 0};
  }
  void shareWidthsCarryTheirRemainders() {
    QFETCH(std::vector<int32_t>, shares);
    QFETCH(int, rest);
    QFETCH(std::vector<int32_t>, widths);
    QCOMPARE(ShareWidths(shares, rest), widths);
  }

  // A fit-to-content column takes what the others leave only when no share column exists; a fixed column
  // with wider content is laid out at the content's width but keeps its size.
  void fitAndFixedColumns() {
    {
      FakeCells cells;
      TableColumns c = Columns({{colFixed, 50}, {colFit, 0}});
      const TableExtent e = LayoutTableCells(c, 1, 2, 0, 300, cells);
      QCOMPARE(cells.places[std::pair(0, 0)].width(), 50);
      QCOMPARE(cells.places[std::pair(0, 1)].width(), 250);
      QCOMPARE(e.width, 300);
      QCOMPARE(c.sizes[1], 30);  // its measured width
    }
    {
      FakeCells cells;
      TableColumns c = Columns({{colShare, 1}, {colFit, 0}});
      LayoutTableCells(c, 1, 2, 0, 300, cells);
      QCOMPARE(cells.places[std::pair(0, 1)].width(), 30);
      QCOMPARE(cells.places[std::pair(0, 0)].width(), 270);
    }
    {
      FakeCells cells;
      cells.content[{0, 0}] = 35;
      TableColumns c = Columns({{colFixed, 20}, {colShare, 1}});
      LayoutTableCells(c, 2, 2, 2, 200, cells);
      QCOMPARE(cells.places[std::pair(0, 0)].width(), 35);
      QCOMPARE(cells.places[std::pair(1, 0)].width(), 35);  // the whole column follows its widest cell
      QCOMPARE(c.sizes[0], 20);
      QCOMPARE(cells.places[std::pair(1, 1)].top(), 2 + 10 + 2);
    }
    {
      FakeCells cells;  // shares summing to 0 in a table of width 0: nothing divides by zero
      TableColumns c = Columns({{colShare, 0}, {colShare, 0}});
      const TableExtent e = LayoutTableCells(c, 1, 2, 5, 0, cells);
      QCOMPARE(e.width, 15);
    }
  }

  void headerDragsChangeTheColumn() {
    ColumnDrag d;
    TableColumns fixed = Columns({{colFixed, 40}, {colShare, 1}});
    QVERIFY(DragColumn(fixed, 2, 0, 2, 200, 42, 62, false, 100, false, d));
    QCOMPARE(fixed.sizes[0], 60);
    QCOMPARE(d.tableWidth, 220);
    TableColumns fit = Columns({{colFit, 30}, {colShare, 1}});
    QVERIFY(DragColumn(fit, 2, 0, 2, 200, 32, 52, true, 50, false, d));
    QCOMPARE(int(fit.modes[0]), int(colFixed));
    QCOMPARE(fit.sizes[0], 50);
    QCOMPARE(d.percentage, 55);
    TableColumns shares = Columns({{colShare, 50}, {colShare, 50}});
    QVERIFY(DragColumn(shares, 2, 0, 0, 200, 100, 150, true, 100, true, d));
    QCOMPARE(d.percentage, 100);  // at most 100 inside a table cell
    QCOMPARE(shares.sizes[0], 75);
    QVERIFY(!DragColumn(shares, 2, 1, 0, 20, 20, 5, true, 100, false, d));  // narrower than 10
    QVERIFY(!DragColumn(shares, 2, 1, 0, 0, 20, 25, true, 100, false, d));  // no width to scale by
  }

  // The table stands where its character was laid out, its cells in columns by their shares, each cell's
  // text drawn inside its cell.
  void tableShowsAtItsPlace() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    QVERIFY(v);
    QVERIFY(v->isVisible());
    TKDXbox& box = t.scene->Box();
    const auto places = box.Paragraph(1)->InlinePlacements();
    QCOMPARE(int(places.size()), 1);
    // Below the room the edited page leaves for its column header.
    QCOMPARE(v->pos(), QPoint(places[0].x, places[0].y + v->Header()->height()));
    QCOMPARE(ModelOfRegisteredView(t.scene->view->Site().Registry(), v->RegistryIndex), v->Model());
    QCOMPARE(t.Cells(), std::string("one|two|three|four|five|six|"));
    // Shares 1, 2, 1 of the free width: the middle column twice as wide (within the carry's pixel).
    const int w0 = v->CellRect(0, 0).width(), w1 = v->CellRect(0, 1).width(), w2 = v->CellRect(0, 2).width();
    QVERIFY(w0 > 20);
    QVERIFY(std::abs(w1 - 2 * w0) <= 1);
    QVERIFY(std::abs(w2 - w0) <= 1);
    QCOMPARE(v->CellRect(0, 0).topLeft(), QPoint(4, 4));
    QCOMPARE(v->CellRect(1, 0).top(), v->CellRect(0, 0).bottom() + 1 + 4);
    // The paragraph after the table starts below it.
    QVERIFY(box.Paragraph(2)->Top() >= v->y() + v->height());
    const QImage img = t.scene->frame.grab().toImage();
    const QPoint origin = v->mapTo(&t.scene->frame, QPoint(0, 0));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        const QRect cell = v->CellRect(r, c).translated(origin);
        bool ink = false;
        for (int y = cell.top() + 2; y < cell.bottom() - 1 && !ink; ++y)
          for (int x = cell.left() + 2; x < cell.right() - 1 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 100;
        QVERIFY2(ink, qPrintable(QString("no text in cell %1,%2").arg(r).arg(c)));
      }
  }

  // A table inside a cell, asked to be 150 % wide, is no wider than its cell: its view stands in the
  // cell's box as soon as the page shows, and its cells hold their text.
  void nestedTableFitsItsCell() {
    ScriptedPrompts prompts;
    auto table = [](TKDXset& doc, int cols, int percentage) {
      TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
      TKDXrecord& r = t->Record();
      r.SetU8(93, 1);
      r.SetU8(94, uint8_t(cols));
      for (int c = 0; c < cols; ++c) {
        r.SetU8(5 + c, 0);
        r.SetI16(97 + 2 * c, 1);
      }
      r.SetU8(55, 1);
      r.SetU8(89, uint8_t(percentage));
      r.SetU8(92, 1);
      return t;
    };
    Scene scene([&](TKDXset& doc) {
      TKDXoggetto* outer = table(doc, 2, 100);
      TKDXoggetto* inner = table(doc, 2, 150);
      return "<Z S0 >" + Marker(outer) + "<Z S0 >" + Marker(inner) + Cell("left inner") + Cell("right inner") + "<T>" +
             Cell("outer right") + "<Z S0 >After";
    });
    scene.Settle();
    auto* outer = scene.Box().findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(outer);
    TMyyTable* inner = nullptr;
    for (TMyyTable* t : outer->findChildren<TMyyTable*>())
      if (t != outer) inner = t;
    QVERIFY2(inner, "the table in the cell has no view");
    const QRect cell = outer->CellRect(0, 0);
    QVERIFY(inner->width() > 20);
    QVERIFY2(inner->width() <= cell.width(), qPrintable(QString("%1 > %2").arg(inner->width()).arg(cell.width())));
    QVERIFY(inner->CellRect(0, 1).right() < cell.width());
    QVERIFY(outer->width() <= scene.Box().width());
    QVERIFY(inner->isVisible());
    const QImage img = scene.frame.grab().toImage();
    for (int c = 0; c < 2; ++c) {
      const QRect r = inner->CellRect(0, c).translated(inner->mapTo(&scene.frame, QPoint(0, 0)));
      bool ink = false;
      for (int y = r.top() + 2; y < r.bottom() - 1 && !ink; ++y)
        for (int x = r.left() + 2; x < r.right() - 1 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 100;
      QVERIFY2(ink, qPrintable(QString("no text in inner cell %1").arg(c)));
    }
  }

  // A style made larger: rebuilding the page's text measures the cells' text again too, and the table
  // grows with it.
  void rebuildingThePageRereadsTheCells() {
    ScriptedPrompts prompts;
    TablePage t;
    TKDXbox& box = t.scene->Box();
    const int32_t lineBefore = t.View()->Cell(1, 1)->paragraphs.front()->Lines().front().height;
    const int tableBefore = t.View()->height();
    t.View()->CellBoxAt(0, 0);  // one cell with its box, the others without
    TKDXoggetto* style = t.scene->doc.GetObject(stileParagrafo, 0);
    QVERIFY(style);
    stylerec::SetFontSize(style->Record().Data(), int16_t(stylerec::FontSize(style->Record().Data()) * 3));
    box.RebuildAllParagraphs();
    for (int c : {0, 1}) {
      const int32_t line = t.View()->Cell(1, c)->paragraphs.front()->Lines().front().height;
      QVERIFY2(line > lineBefore * 2, qPrintable(QString("cell 1,%1: %2 high, was %3").arg(c).arg(line).arg(lineBefore)));
    }
    auto* first = dynamic_cast<TKDXbox*>(t.View()->Cell(0, 0)->editor.data());
    QVERIFY(first);
    QVERIFY(first->Paragraph(0)->Lines().front().height > lineBefore * 2);
    QVERIFY(t.View()->height() > tableBefore * 2);
    QVERIFY(box.Paragraph(2)->Top() >= t.View()->y() + t.View()->height());
  }

  // A page whose text starts with a table: shown, its caret stands at the start of the first cell.
  void caretStartsInALeadingTable() {
    ScriptedPrompts prompts;
    Scene scene([](TKDXset& doc) {
      TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
      table->Record().SetU8(93, 1);
      table->Record().SetU8(94, 2);
      table->Record().SetU8(55, 1);
      table->Record().SetU8(89, 100);
      return "<Z S0 >" + Marker(table) + Cell("first cell") + Cell("second") + "<Z S0 >After";
    });
    scene.Settle();
    auto* table = scene.Box().findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(table);
    auto* cell = dynamic_cast<TKDXbox*>(table->Cell(0, 0)->editor.data());
    QVERIFY2(cell, "the first cell has no box");
    QCOMPARE(cell->CaretParaChar(), (ParaChar{0, 0}));
    // Moved away and back by the same step.
    cell->SetSelectionPositions({0, 5}, {0, 10});
    scene.Box().MoveCaretToStart();
    QCOMPARE(cell->CaretParaChar(), (ParaChar{0, 0}));
    QVERIFY(!cell->SelExists);
    QCOMPARE(scene.Box().CaretParaChar(), (ParaChar{0, 0}));
  }

  // Columns added before column 1 are empty share columns of 10; one undo step puts the table back byte
  // for byte. 49 + 2 columns is refused without a step; 49 + 1 is not.
  void addingColumnsAndUndo() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    const std::string record = RecordBytes(*t.Model());
    const std::string cells = t.Cells();
    const size_t steps = t.History().UndoSteps().size();
    v->AddColumns(1, 2);
    QCOMPARE(t.History().UndoSteps().size(), steps + 1);
    QCOMPARE(t.History().UndoSteps().back().caption, std::string("Add cols"));
    QCOMPARE(v->ColumnCount(), 5);
    QCOMPARE(t.Cells(), std::string("one|||two|three|four|||five|six|"));
    QCOMPARE(int(t.Model()->Record().U8(6)), 0);
    QCOMPARE(int(t.Model()->Record().I16(99)), 10);
    QCOMPARE(int(t.Model()->Record().I16(103)), 2);  // the old second column moved on
    QVERIFY(t.Model()->FirstMemoryStream());
    QCOMPARE(int(t.Model()->FirstMemoryStream()->Size()), 10 * 4);
    QCOMPARE(t.History().Undo(), UndoNothingToSelect());
    QCOMPARE(v->ColumnCount(), 3);
    QCOMPARE(t.Cells(), cells);
    QCOMPARE(RecordBytes(*t.Model()), record);
    QCOMPARE(v->Header()->count(), 3);

    t.Model()->Record().SetU8(94, 49);
    v->ObjectChanged();
    const size_t before = t.History().UndoSteps().size();
    v->AddColumns(0, 2);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The number of columns of a table is limited."});
    prompts.Clear();
    QCOMPARE(t.History().UndoSteps().size(), before);
    QCOMPARE(v->ColumnCount(), 49);
    v->AddColumns(0, 1);
    QCOMPARE(v->ColumnCount(), 50);
  }

  void addingRowsAndUndo() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    const std::string record = RecordBytes(*t.Model());
    const int height = v->height();
    v->AddRows(1, 1);
    QCOMPARE(v->RowCount(), 3);
    QCOMPARE(t.Cells(), std::string("one|two|three||||four|five|six|"));
    QVERIFY(v->height() > height);
    t.History().Undo();
    QCOMPARE(RecordBytes(*t.Model()), record);
    QCOMPARE(v->height(), height);

    // No more rows than the table's record can hold the cells of.
    t.Model()->Record().SetU8(94, 50);
    t.Model()->Record().SetU8(93, uint8_t(kMaxTableCells / 50));
    v->ObjectChanged();
    const size_t before = t.History().UndoSteps().size();
    v->AddRows(0, 1);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"A table holds at most 8191 cells."});
    QCOMPARE(v->RowCount(), kMaxTableCells / 50);
    QCOMPARE(t.History().UndoSteps().size(), before);
  }

  // Deleting is checked and recorded at once; the cells go when the posted message arrives. Deleting
  // every column or row is refused.
  void deferredDeletionAndUndo() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    const std::string record = RecordBytes(*t.Model());
    const std::string cells = t.Cells();
    QVERIFY(!v->DeleteColumnsDeferred(0, 2));
    QVERIFY(!v->DeleteRowsDeferred(0, 1));
    QVERIFY(!v->DeleteRowsDeferred(1, 2));
    QVERIFY(!v->DeleteColumnsDeferred(-1, 0));
    QVERIFY(v->DeleteColumnsDeferred(1, 2));
    QCOMPARE(v->ColumnCount(), 3);  // not yet
    QCoreApplication::sendPostedEvents(v);
    QCOMPARE(v->ColumnCount(), 1);
    QCOMPARE(t.Cells(), std::string("one|four|"));
    QCOMPARE(t.History().UndoSteps().back().caption, std::string("Delete cols"));
    QVERIFY(v->DeleteRowsDeferred(0, 0));
    QCoreApplication::sendPostedEvents(v);
    QCOMPARE(t.Cells(), std::string("four|"));
    t.History().Undo();
    t.History().Undo();
    QCOMPARE(t.Cells(), cells);
    QCOMPARE(RecordBytes(*t.Model()), record);
  }

  // A fixed-width table resized by its handles keeps its new width in the record; one step takes it back.
  void resizingByTheHandlesKeepsTheWidth() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    t.Model()->Record().SetU8(55, 0);
    t.Model()->Record().SetI16(56, 300);
    v->LayoutForRecord();
    const std::string record = RecordBytes(*t.Model());
    QCOMPARE(v->width(), 300);
    const size_t steps = t.History().UndoSteps().size();
    v->MoveStart();
    v->resize(360, v->height());
    v->MoveStop();
    QCOMPARE(t.History().UndoSteps().size(), steps + 1);
    QCOMPARE(t.History().UndoSteps().back().caption, std::string("Table resize"));
    QCOMPARE(int(t.Model()->Record().I16(56)), 360);
    QCOMPARE(v->width(), 360);
    t.History().Undo();
    QCOMPARE(RecordBytes(*t.Model()), record);
    QCOMPARE(v->width(), 300);
  }

  // Dragging a header section widens its column and the table: one "Cells resize" step.
  void resizingAColumnInTheHeader() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    const std::string record = RecordBytes(*t.Model());
    const int before = v->CellRect(0, 0).width() + 4;  // the section is the cell and the spacing
    const size_t steps = t.History().UndoSteps().size();
    v->ResizeColumnByHeader(0, before);
    QCOMPARE(t.History().UndoSteps().size(), steps);  // no change, no step
    v->ResizeColumnByHeader(0, before + 30);
    QCOMPARE(t.History().UndoSteps().back().caption, std::string("Cells resize"));
    QVERIFY(RecordBytes(*t.Model()) != record);
    QVERIFY(int(t.Model()->Record().U8(89)) > 100);
    t.History().Undo();
    QCOMPARE(RecordBytes(*t.Model()), record);
  }

  // Selecting the table shows its header above it, one section per column; deselecting hides it.
  void headerShowsWhileSelected() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    QVERIFY(!v->Header()->isVisible());
    v->SetSelected(true);
    QVERIFY(v->Header()->isVisible());
    QCOMPARE(v->Header()->count(), 3);
    QCOMPARE(v->Header()->geometry().bottom() + 1, v->y());
    QCOMPARE(v->Header()->width(), v->width());
    v->SetSelected(false);
    QVERIFY(!v->Header()->isVisible());
  }

  // The page text written after a column was added holds every cell of the changed table.
  void changedTableIsWrittenWithThePage() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    v->AddColumns(3, 1);
    TKDXtesto& copy = *t.scene->view->EditCopy();
    t.scene->Box().SaveBoxText(copy);
    const std::string markup = copy.FirstMemoryStream()->AsString();
    size_t cells = 0;
    for (size_t at = markup.find("<T>"); at != std::string::npos; at = markup.find("<T>", at + 1)) ++cells;
    QCOMPARE(int(cells), 8);
    // The new last column's cells stand between "three" and "four" and after "six".
    const size_t three = markup.find("three<T>"), four = markup.find("four"), six = markup.find("six<T>");
    QVERIFY(three != std::string::npos && four != std::string::npos && six != std::string::npos);
    QCOMPARE(markup.substr(three + 8, four - three - 8).find("<T>") != std::string::npos, true);
    QVERIFY(markup.find("<T>", six + 6) != std::string::npos);
  }

  // Cell backgrounds are written as a block in the table's first stream and read back from it; a block
  // shorter than the table leaves the rest transparent.
  void backgroundsBlock() {
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable* v = t.View();
    v->SetCellBackground(0, 1, 0x00FF00);
    v->SetCellBackground(1, 2, 0x3000005);
    v->StoreCellBackgrounds();
    QCOMPARE(int(t.Model()->Record().U8(219)), 2);
    QVERIFY(t.Model()->Record().I32(81) != 0);
    v->SetCellBackground(0, 1, -1);
    v->LoadCellBackgrounds();
    QCOMPARE(v->CellBackground(0, 1), 0x00FF00);
    QCOMPARE(v->CellBackground(1, 2), 0x3000005);
    QCOMPARE(v->CellBackground(0, 0), -1);
    t.Model()->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>{0, 0, 0xFF, 0, 1}));
    v->LoadCellBackgrounds();
    QCOMPARE(v->CellBackground(0, 0), 0xFF0000);
    QCOMPARE(v->CellBackground(0, 1), -1);
  }
};

QTEST_MAIN(TstTableView)
#include "tst_tableview.moc"
