// Table cells as text boxes: entering a cell by click, keys and the box's start, typing in it, moving
// between cells with Tab and the arrows and out of the table, undo of it all back to the same bytes (keys
// typed where the caret came back to after leaving a box are a step of their own), the
// cell texts saved and read again, search and anchors reaching text in cells, and the cells' registry
// indexes surviving table steps and the deletion of the whole table.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/ObjectViewScene.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;
using namespace viewtest;

namespace {

std::string Cell(const std::string& text) { return "<Z S0 >" + text + "<T>"; }

std::string RecordBytes(const TKDXoggetto& o) {
  return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes);
}

// A table of 2 rows and 3 columns between two lines of text: paragraphs 0 (before), 1 (table), 2 (after).
std::string TableText(TKDXset& doc, TKDXoggetto** anchor = nullptr) {
  TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = table->Record();
  r.SetU8(93, 2);
  r.SetU8(94, 3);
  for (int c = 0; c < 3; ++c) r.SetI16(97 + 2 * c, 1);
  r.SetU8(55, 1);
  r.SetU8(89, 100);
  r.SetU8(91, 4);
  r.SetU8(92, 1);
  std::string fourth = "four";
  if (anchor) {
    *anchor = kdxtest::AddObject(doc, shortObj);
    (*anchor)->Record().SetU8(4, 14);
    (*anchor)->Record().SetI32(5, 7);
    fourth = "fo" + Marker(*anchor) + "ur";
  }
  return "<Z S0 >Before the table<Z S0 >" + Marker(table) + Cell("one") + Cell("two") + Cell("three") + Cell(fourth) +
         Cell("five") + Cell("six") + "<Z S0 >After the table";
}

struct TablePage {
  std::unique_ptr<Scene> scene;
  TKDXoggetto* anchor = nullptr;
  explicit TablePage(bool withAnchor = false) {
    scene = std::make_unique<Scene>([&](TKDXset& doc) { return TableText(doc, withAnchor ? &anchor : nullptr); });
    scene->Settle();
    QApplication::setActiveWindow(&scene->frame);
  }
  TKDXbox& Box() { return scene->Box(); }
  TMyyTable* View() { return Box().findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly); }
  std::string CellText(int r, int c) {
    std::string t;
    if (auto* cell = View()->Cell(r, c))
      for (const auto& p : cell->paragraphs) t += p->Text();
    return t;
  }
  std::string OwnMarkup() {
    TMemoryStream s;
    Box().WriteOwnParagraphs(s);
    return s.AsString();
  }
  TKDXundoList& History() { return scene->doc.UndoHistory(); }
  // Where the keyboard is: "r,c p:i" in a cell of the table, "box p:i" in the page's box.
  std::string Where() {
    auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    if (!box) return "nowhere";
    const ParaChar at = box->CaretParaChar();
    const std::string place = std::to_string(at.paragraph) + ":" + std::to_string(at.character);
    if (box == &Box()) return "box " + place;
    int r = -1, c = -1;
    if (View()->CellPosition(box, r, c)) return std::to_string(r) + "," + std::to_string(c) + " " + place;
    return "other box";
  }
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), m); }
  void Type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  // A click on the right half of a cell's first line: the caret goes after its text.
  void ClickIntoCell(int r, int c) {
    const QRect cell = View()->CellRect(r, c);
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.top() + 8));
  }
  // The caret in the page's box at paragraph p, character i.
  void CaretInBox(int32_t p, int32_t i) {
    Box().setFocus();
    Box().SelectRange({p, i}, {p, i});
  }
};

// The places of the cells of the first rows x columns, row by row.
std::vector<QRect> CellRects(const TMyyTable& table, int rows, int columns) {
  std::vector<QRect> r;
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < columns; ++c) r.push_back(table.CellRect(row, c));
  return r;
}

}  // namespace

class TstTableCells : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cellMoves_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("move");
    QTest::addColumn<QString>("to");
    QTest::newRow("left inside a row") << 1 << 2 << 1 << "1,1";
    QTest::newRow("left from the first column") << 1 << 0 << 1 << "0,2";
    QTest::newRow("left from the first cell") << 0 << 0 << 1 << "none";
    QTest::newRow("right from the last column") << 0 << 2 << 2 << "1,0";
    QTest::newRow("right from the last cell") << 1 << 2 << 2 << "none";
    QTest::newRow("up from the first row") << 0 << 1 << 3 << "none";
    QTest::newRow("down") << 0 << 1 << 4 << "1,1";
    QTest::newRow("down from the last row") << 1 << 1 << 4 << "none";
    QTest::newRow("last cell") << 0 << 0 << 5 << "1,2";
    QTest::newRow("first cell") << 1 << 1 << 6 << "0,0";
    QTest::newRow("first cell of the last row") << 0 << 2 << 7 << "1,0";
    QTest::newRow("unknown move") << 0 << 0 << 9 << "none";
  }
  void cellMoves() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, move);
    QFETCH(QString, to);
    int r = -1, c = -1;
    const bool moved = CellMove(2, 3, row, column, move, r, c);
    QCOMPARE(moved ? QString("%1,%2").arg(r).arg(c) : QString("none"), to);
  }

  // A click into a cell, typing, Tab and arrows to the next cells, typing there, out of the table at its
  // end and typing after it; every step is one undo step and undoing them all gives back the page's text
  // and the table's record byte for byte.
  void clickTypeMoveAndLeave() {
    ScriptedPrompts prompts;
    TablePage t;
    const std::string markup = t.OwnMarkup();
    const std::string record = RecordBytes(*t.View()->Model());
    const size_t steps = t.History().UndoSteps().size();

    t.ClickIntoCell(0, 0);
    QCOMPARE(t.Where(), std::string("0,0 0:3"));
    QVERIFY(t.View()->IsSelected());  // a cell being edited selects its table
    t.Type("X");
    QCOMPARE(t.CellText(0, 0), std::string("oneX"));
    t.Key(Qt::Key_Tab);
    QCOMPARE(t.Where(), std::string("0,1 0:0"));
    t.Type("Y");
    QCOMPARE(t.CellText(0, 1), std::string("Ytwo"));
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) t.scene->frame.grab().save(qEnvironmentVariable("VELLUM_SHOT"));
    t.Key(Qt::Key_End);
    t.Key(Qt::Key_Right);  // from the end of a cell's text to the start of the next cell
    QCOMPARE(t.Where(), std::string("0,2 0:0"));
    t.Key(Qt::Key_Down);
    QCOMPARE(t.Where(), std::string("1,2 0:0"));
    t.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(t.Where(), std::string("1,1 0:4"));
    t.Key(Qt::Key_Backspace);
    QCOMPARE(t.CellText(1, 1), std::string("fiv"));
    t.Key(Qt::Key_Tab);
    t.Key(Qt::Key_End);
    t.Key(Qt::Key_Right);  // past the last cell: the start of the paragraph after the table
    QCOMPARE(t.Where(), std::string("box 2:0"));
    QVERIFY(!t.View()->IsSelected());
    t.Type("Z");
    QCOMPARE(t.Box().Paragraph(2)->Text(), std::string("ZAfter the table"));
    QCOMPARE(t.History().UndoSteps().size(), steps + 4);

    // The page's text holds the cells' texts as typed.
    const std::string edited = t.OwnMarkup();
    QVERIFY(edited.find("oneX<T>") != std::string::npos);
    QVERIFY(edited.find("Ytwo<T>") != std::string::npos);
    QVERIFY(edited.find("fiv<T>") != std::string::npos);

    while (t.History().UndoSteps().size() > steps) t.History().Undo();
    QCOMPARE(t.OwnMarkup(), markup);
    QCOMPARE(RecordBytes(*t.View()->Model()), record);
    QCOMPARE(t.CellText(0, 0), std::string("one"));
    QVERIFY(prompts.Texts().empty());
  }

  // The arrows enter the table from the text around it and leave it on every side.
  void arrowsEnterAndLeave_data() {
    QTest::addColumn<QString>("start");  // "box p:i" or "r,c" (the caret at the start of that cell)
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("where");
    QTest::newRow("right from the end of the line before") << "box 0:16" << int(Qt::Key_Right) << "0,0 0:0";
    QTest::newRow("down from the line before") << "box 0:3" << int(Qt::Key_Down) << "0,0 0:0";
    QTest::newRow("left from the line after") << "box 2:0" << int(Qt::Key_Left) << "1,2 0:3";
    QTest::newRow("up from the line after") << "box 2:3" << int(Qt::Key_Up) << "1,0 0:4";
    QTest::newRow("left out of the first cell") << "0,0" << int(Qt::Key_Left) << "box 0:16";
    QTest::newRow("up out of the first row") << "0,1" << int(Qt::Key_Up) << "box 0:0";
    QTest::newRow("down out of the last row") << "1,1" << int(Qt::Key_Down) << "box 2:0";
    QTest::newRow("up into the cell above") << "1,1" << int(Qt::Key_Up) << "0,1 0:3";
  }
  void arrowsEnterAndLeave() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, where);
    ScriptedPrompts prompts;
    TablePage t;
    if (start.startsWith("box ")) {
      const QStringList pc = start.mid(4).split(':');
      t.CaretInBox(pc[0].toInt(), pc[1].toInt());
    } else {
      const QStringList rc = start.split(',');
      t.View()->CellBoxAt(rc[0].toInt(), rc[1].toInt())->FocusAtStart();
    }
    QCOMPARE(QString::fromStdString(t.Where()), start.startsWith("box ") ? start : start + " 0:0");
    t.Key(key);
    QCOMPARE(QString::fromStdString(t.Where()), where);
  }

  // Keys typed in the text after the table, then a click into a cell and the keys that leave the table
  // back into that text: the typing there is an undo step of its own, which Undo takes back alone,
  // and the text saved and read again is what the undo left.
  void typingAfterLeavingTheTableIsItsOwnStep_data() {
    QTest::addColumn<QString>("keys");  // the keys pressed in the cell, ',' between them
    QTest::addColumn<QString>("where");  // where they leave the caret
    QTest::newRow("Tab past the last cell") << "Tab" << "box 2:0";
    QTest::newRow("Right past the end of the last cell") << "End,Right" << "box 2:0";
    QTest::newRow("Down out of the last row") << "Down" << "box 2:0";
    QTest::newRow("Up out of the first row") << "Up,Up" << "box 0:0";
    QTest::newRow("Shift+Tab before the first cell") << "Backtab,Backtab,Backtab,Backtab,Backtab,Backtab" << "box 0:16";
  }
  void typingAfterLeavingTheTableIsItsOwnStep() {
    QFETCH(QString, keys);
    QFETCH(QString, where);
    ScriptedPrompts prompts;
    TablePage t;
    const std::string markup = t.OwnMarkup();
    const size_t steps = t.History().UndoSteps().size();
    t.CaretInBox(2, 5);
    t.Type("ab");
    const std::string typed = t.OwnMarkup();
    t.ClickIntoCell(1, 2);
    QCOMPARE(t.Where(), std::string("1,2 0:3"));
    for (const QString& key : keys.split(',')) {
      if (key == "Tab") t.Key(Qt::Key_Tab);
      else if (key == "Backtab") t.Key(Qt::Key_Backtab, Qt::ShiftModifier);
      else if (key == "End") t.Key(Qt::Key_End);
      else if (key == "Right") t.Key(Qt::Key_Right);
      else if (key == "Down") t.Key(Qt::Key_Down);
      else if (key == "Up") t.Key(Qt::Key_Up);
    }
    QCOMPARE(QString::fromStdString(t.Where()), where);
    t.Type("zz");
    QCOMPARE(t.History().UndoSteps().size(), steps + 2);
    const std::string both = t.OwnMarkup();
    QVERIFY(both.find("zz") != std::string::npos);

    // Undo takes the keys typed after leaving the table back alone, then the ones typed before.
    t.History().Undo();
    QCOMPARE(t.OwnMarkup(), typed);

    // Saved and read again, the page holds what the undo left.
    const int32_t pageNumber = t.scene->page->Number();
    t.scene->view->StorePage();
    delete t.scene->view;  // saving loads the document again: no view may hold its objects then
    t.scene->view = nullptr;
    QTemporaryDir dir;
    const std::string path = dir.filePath("typed.kdx").toStdString();
    QVERIFY(t.scene->doc.SaveToFile(path));
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    std::string read;
    for (int32_t i = 0; i < back.ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* page = back.GetObject(testoHtml, i); page && page->Number() == pageNumber) read = kdxtest::FirstContent(page);
    QVERIFY(read.find("Afterab the table") != std::string::npos);
    QVERIFY(read.find("zz") == std::string::npos);
    QVERIFY(prompts.Texts().empty());
  }

  // Keys typed in a cell, the cell left and entered again: the keys typed then are a step of their own,
  // which Undo takes back alone, whether the caret came back by the keys or by a click.
  void typingInACellEnteredAgainIsItsOwnStep_data() {
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("Tab out, Left back in") << true;
    QTest::newRow("a click after the table, a click back in") << false;
  }
  void typingInACellEnteredAgainIsItsOwnStep() {
    QFETCH(bool, byKeys);
    ScriptedPrompts prompts;
    TablePage t;
    const size_t steps = t.History().UndoSteps().size();
    t.ClickIntoCell(1, 2);
    t.Type("ab");
    if (byKeys) {
      t.Key(Qt::Key_Tab);
    } else {
      const TKDXtextPos after = t.Box().MeasurePos({2, 3});
      QTest::mouseClick(&t.Box(), Qt::LeftButton, {}, QPoint(after.x, after.y + after.lineHeight / 2));
    }
    QCOMPARE(t.Where(), byKeys ? std::string("box 2:0") : std::string("box 2:3"));
    if (byKeys) t.Key(Qt::Key_Left);
    else t.ClickIntoCell(1, 2);
    QCOMPARE(t.Where(), std::string("1,2 0:5"));
    t.Type("zz");
    QCOMPARE(t.CellText(1, 2), std::string("sixabzz"));
    QCOMPARE(t.History().UndoSteps().size(), steps + 2);
    t.History().Undo();
    QCOMPARE(t.CellText(1, 2), std::string("sixab"));
    t.History().Undo();
    QCOMPARE(t.CellText(1, 2), std::string("six"));
    QVERIFY(prompts.Texts().empty());
  }

  // New lines typed into a cell make its row higher: the rows below, their cell boxes, the table and the
  // text after it move down, every cell lies where laying the whole table out again puts it, and the
  // moved row below shows its text. Deleting the lines again makes the row as high as before. In a
  // column of shares the cell's row is laid out alone; a column that fits its text has the whole table
  // laid out again; so has a column that the typed cell widened, but not one a cell below widened.
  void rowHeightFollowsTheTypedCell_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("widened");  // a long word in the cell below first widens the column
    QTest::newRow("column of shares") << int(colShare) << false;
    QTest::newRow("column of shares widened below") << int(colShare) << true;
    QTest::newRow("column that fits its text") << int(colFit) << false;
  }
  void rowHeightFollowsTheTypedCell() {
    QFETCH(int, mode);
    QFETCH(bool, widened);
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable& table = *t.View();
    table.Model()->Record().SetU8(5 + 1, static_cast<uint8_t>(mode));  // the mode of column 1
    table.LayoutForRecord();
    table.RelayoutParentBox();
    if (widened) {
      const int narrow = table.CellRect(0, 1).width();
      t.ClickIntoCell(1, 1);
      t.Type(std::string(40, 'W').c_str());
      QVERIFY(table.CellRect(0, 1).width() > narrow);
    }
    TKDXbox* below = table.CellBoxAt(1, 2);  // a box in the row below, which has to move with it
    auto places = [&] { return CellRects(table, 2, 3); };
    const std::vector<QRect> before = places();
    const int tableHeight = table.height();
    const int32_t after = t.Box().Paragraph(2)->Top();

    t.ClickIntoCell(0, 1);
    t.Key(Qt::Key_Return);
    t.Key(Qt::Key_Return);
    QCOMPARE(table.Cell(0, 1)->paragraphs.size(), size_t(3));
    const int dy = table.CellRect(0, 0).height() - before[0].height();
    QVERIFY2(dy > 10, qPrintable(QString("the row grew by %1").arg(dy)));
    for (int c = 0; c < 3; ++c) {
      QCOMPARE(table.CellRect(0, c).height(), before[0].height() + dy);
      QCOMPARE(table.CellRect(1, c), before[3 + c].translated(0, dy));
    }
    QCOMPARE(below->geometry(), table.CellRect(1, 2));
    QCOMPARE(table.height(), tableHeight + dy);
    QCOMPARE(t.Box().Paragraph(2)->Top(), after + dy);
    const std::vector<QRect> typed = places();
    table.Relayout();
    QCOMPARE(places(), typed);

    // "four" in the moved cell 1,0 (painted by the table, it has no box) is drawn where the cell is now.
    QApplication::processEvents();
    const QImage shot = t.scene->frame.grab().toImage();
    const QRect moved = table.CellRect(1, 0).translated(table.mapTo(&t.scene->frame, QPoint(0, 0)));
    bool ink = false;
    for (int y = moved.top() + 2; y < moved.bottom() - 1 && !ink; ++y)
      for (int x = moved.left() + 2; x < moved.right() - 1 && !ink; ++x) ink = qGray(shot.pixel(x, y)) < 100;
    QVERIFY2(ink, "no text in the moved cell");

    t.Key(Qt::Key_Backspace);
    t.Key(Qt::Key_Backspace);
    QCOMPARE(t.CellText(0, 1), std::string("two"));
    QCOMPARE(table.Cell(0, 1)->paragraphs.size(), size_t(1));
    QCOMPARE(places(), before);
    QCOMPARE(below->geometry(), before[5]);
    QCOMPARE(table.height(), tableHeight);
    QCOMPARE(t.Box().Paragraph(2)->Top(), after);
  }

  // A word typed that is too long for its cell widens the column, whatever the column's mode (a fixed
  // column of one pixel is as wide as its widest text), and every cell lies where laying the whole
  // table out again puts it.
  void columnWidthFollowsTheTypedCell_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("column of shares") << int(colShare);
    QTest::newRow("fixed column") << int(colFixed);
    QTest::newRow("column that fits its text") << int(colFit);
  }
  void columnWidthFollowsTheTypedCell() {
    QFETCH(int, mode);
    ScriptedPrompts prompts;
    TablePage t;
    TMyyTable& table = *t.View();
    table.Model()->Record().SetU8(5 + 1, static_cast<uint8_t>(mode));  // column 1; every size is 1
    table.LayoutForRecord();
    table.RelayoutParentBox();
    auto places = [&] { return CellRects(table, 2, 3); };
    const std::vector<QRect> before = places();

    t.ClickIntoCell(0, 1);
    const std::string word(40, 'W');
    t.Type(word.c_str());
    QCOMPARE(t.CellText(0, 1), "two" + word);
    QVERIFY2(table.CellRect(1, 1).width() > before[4].width(),
             qPrintable(QString("column 1 is %1 wide, was %2").arg(table.CellRect(1, 1).width()).arg(before[4].width())));
    const std::vector<QRect> typed = places();
    table.Relayout();
    QCOMPARE(places(), typed);
  }

  // A page that starts with its table is focused in the table's first cell.
  void focusAtStartGoesIntoTheFirstCell() {
    ScriptedPrompts prompts;
    Scene scene([](TKDXset& doc) {
      const std::string text = TableText(doc);
      return text.substr(text.find("<Z S0 >", 1));  // without the line before the table
    });
    scene.Settle();
    QApplication::setActiveWindow(&scene.frame);
    scene.Box().FocusAtStart();
    auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(cell && cell != &scene.Box());
    QVERIFY(TableOfCell(*cell));
    int r = -1, c = -1;
    QVERIFY(TableOfCell(*cell)->CellPosition(cell, r, c));
    QCOMPARE(QPoint(r, c), QPoint(0, 0));
  }

  // Cell texts typed on the page are stored with it, saved, and shown again from the file.
  void cellTextsAreSavedAndReadAgain() {
    ScriptedPrompts prompts;
    TablePage t;
    t.ClickIntoCell(1, 2);
    t.Type(" and more");
    t.Key(Qt::Key_Return);
    t.Type("second line");
    QCOMPARE(t.View()->Cell(1, 2)->paragraphs.size(), size_t(2));
    const int32_t pageNumber = t.scene->page->Number();
    t.scene->view->StorePage();
    delete t.scene->view;  // saving loads the document again: no view may hold its objects then
    t.scene->view = nullptr;
    QTemporaryDir dir;
    const std::string path = dir.filePath("cells.kdx").toStdString();
    QVERIFY(t.scene->doc.SaveToFile(path));

    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    TKDXoggetto* page = nullptr;
    for (int32_t i = 0; i < back.ObjectCount(testoHtml) && !page; ++i)
      if (back.GetObject(testoHtml, i) && back.GetObject(testoHtml, i)->Number() == pageNumber)
        page = back.GetObject(testoHtml, i);
    QVERIFY(page);
    FrameSet frame(&back);
    frame.resize(500, 400);
    auto* view = new TKDXpage(&back, &frame, &frame, nullptr);
    view->setGeometry(0, 0, 500, 400);
    frame.show();
    view->LoadPage(static_cast<TKDXtesto*>(page));
    auto* table = view->Box()->findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(table);
    const auto& cell = table->Cell(1, 2)->paragraphs;
    QCOMPARE(cell.size(), size_t(2));
    QCOMPARE(cell[0]->Text(), std::string("six and more"));
    QCOMPARE(cell[1]->Text(), std::string("second line"));
    QCOMPARE(table->Cell(0, 0)->paragraphs.at(0)->Text(), std::string("one"));
  }

  // Search finds text in a cell and selects it in the cell's box; an anchor in a cell is reached there.
  void searchAndAnchorsReachCells() {
    ScriptedPrompts prompts;
    TablePage t(true);
    t.scene->view->ResetSearch();
    QVERIFY(t.scene->view->FindNext("five"));
    auto* found = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(found);
    int r = -1, c = -1;
    QVERIFY(t.View()->CellPosition(found, r, c));
    QCOMPARE(QPoint(r, c), QPoint(1, 1));
    QCOMPARE(found->GetSelStart(), (ParaChar{0, 0}));
    QCOMPARE(found->GetSelEnd(), (ParaChar{0, 4}));
    QCOMPARE(found->TextAttributes().GetSelText(), std::string("five"));

    // The anchor's view, as the page knows its anchors.
    ModelView* anchorView = nullptr;
    TKDXundoIndiciList& registry = t.scene->view->Site().Registry();
    for (int32_t i = 0; i < registry.Count() && !anchorView; ++i)
      if (auto* v = dynamic_cast<ModelView*>(registry.GetControl(i)); v && v->ViewModel() && v->ViewModel()->Number() == t.anchor->Number())
        anchorView = v;
    QVERIFY(anchorView);
    t.scene->view->AddAnchor(anchorView);
    QVERIFY(t.scene->view->GoToAnchor(7));
    TKDXbox* cell = t.View()->CellBoxAt(1, 0);
    QCOMPARE(cell->CaretParaChar(), (ParaChar{0, 2}));
    QCOMPARE(t.Box().CaretParaChar().paragraph, 0);  // the page's own caret stays where it was
  }

  // Undo steps made in a cell find the cell again after table steps rebuilt its box (added rows taken
  // back) and after the whole table was deleted and brought back.
  void cellStepsSurviveTableSteps() {
    ScriptedPrompts prompts;
    TablePage t;
    const std::string markup = t.OwnMarkup();
    const size_t steps = t.History().UndoSteps().size();
    t.ClickIntoCell(0, 1);
    t.Type("!");
    QCOMPARE(t.CellText(0, 1), std::string("two!"));
    const int32_t index = t.View()->Cell(0, 1)->registryIndex;
    QVERIFY(index >= 0);
    t.View()->AddRows(1, 1);
    QCOMPARE(t.Where(), std::string("1,0 0:0"));  // the new row's first cell
    t.History().Undo();
    QCOMPARE(t.View()->RowCount(), 2);
    QCOMPARE(t.View()->Cell(0, 1)->registryIndex, index);
    QCOMPARE(t.Where(), std::string("1,0 0:0"));

    // The table deleted with the text around it, and brought back by undo.
    t.CaretInBox(0, 3);
    t.Box().SelectRange({0, 3}, {2, 3});
    t.Box().TextAttributes().DeleteSelection();
    QVERIFY(!t.View());
    t.History().Undo();
    QVERIFY(t.View());
    QCOMPARE(t.CellText(0, 1), std::string("two!"));
    QCOMPARE(t.View()->Cell(0, 1)->registryIndex, index);
    QCOMPARE(t.scene->view->Site().Registry().GetControl(index), static_cast<QObject*>(t.View()->CellBoxAt(0, 1)));

    while (t.History().UndoSteps().size() > steps) t.History().Undo();
    QCOMPARE(t.OwnMarkup(), markup);
    QVERIFY(prompts.Texts().empty());
  }

  // A page switched to reading mode locks the boxes of its cells: typing in a cell changes nothing, also
  // in a cell whose box the click made only then (for its links, its selection and its menu).
  void readingModeLocksTheCells() {
    ScriptedPrompts prompts;
    TablePage t;
    t.ClickIntoCell(0, 0);
    TKDXbox* cell = t.View()->CellBoxAt(0, 0);
    t.scene->view->SetReadOnly(true);
    QVERIFY(cell->ReadOnly());
    QTest::keyClicks(cell, "Q");
    QCOMPARE(t.CellText(0, 0), std::string("one"));
    QVERIFY(!t.View()->Cell(1, 1)->editor);
    const std::string before = t.CellText(1, 1);
    t.ClickIntoCell(1, 1);
    auto* made = dynamic_cast<TKDXbox*>(t.View()->Cell(1, 1)->editor.data());
    QVERIFY(made && made->ReadOnly());
    QTest::keyClicks(made, "Q");
    QCOMPARE(t.CellText(1, 1), before);
  }

  // A table inserted at the caret with the focus flag: its first cell has the focus once the table is
  // placed, and each of its cells takes typed text, also one clicked into.
  void insertedTableTakesTheFocusAndText() {
    ScriptedPrompts prompts;
    Scene scene([](TKDXset&) { return std::string("<Z S0 >Some text"); });
    scene.Settle();
    QApplication::setActiveWindow(&scene.frame);
    TKDXbox& box = scene.Box();
    box.setFocus();
    box.SelectRange({0, 4}, {0, 4});
    TKDXoggetto* table = kdxtest::NewObject(scene.doc, tabellaHtml);
    table->Record().SetU8(93, 2);
    table->Record().SetU8(94, 2);
    for (int c = 0; c < 2; ++c) {
      table->Record().SetU8(5 + c, 0);
      table->Record().SetI16(97 + 2 * c, 1);
    }
    QVERIFY(box.TextAttributes().InsertObject(std::unique_ptr<TKDXoggetto>(table), true));
    scene.Settle();
    auto* view = box.findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(view);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) QVERIFY(view->Cell(r, c) && !view->Cell(r, c)->paragraphs.empty());
    auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    int r = -1, c = -1;
    QVERIFY(focused && view->CellPosition(focused, r, c));
    QCOMPARE(QPoint(r, c), QPoint(0, 0));
    QTest::keyClicks(focused, "ab");
    const QRect last = view->CellRect(1, 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(last.left() + 6, last.top() + 6));
    QTest::keyClicks(QApplication::focusWidget(), "cd");
    auto text = [&](int row, int column) {
      std::string t;
      for (const auto& p : view->Cell(row, column)->paragraphs) t += p->Text();
      return t;
    };
    QCOMPARE(text(0, 0), std::string("ab"));
    QCOMPARE(text(1, 1), std::string("cd"));
  }

  // The cell index block: a block for a table of another shape is passed over, and a matching one gives
  // the cells their indexes and boxes back.
  void cellIndexBlock() {
    ScriptedPrompts prompts;
    TablePage t;
    InlineObjectView* record = t.Box().Objects().View(t.View()->RegistryIndex);
    QVERIFY(record);
    TMemoryStream wrong;
    wrong.WriteI32(8);
    wrong.WriteI32(40);
    wrong.WriteI32(41);
    wrong.WriteI32(12345);
    wrong.SetPosition(0);
    ReadCellIndexes(*record, wrong);
    QCOMPARE(wrong.Position(), int64_t(12));
    QCOMPARE(t.View()->Cell(0, 0)->registryIndex, -1);

    TMemoryStream block;
    block.WriteI32(6 * 4);
    for (int32_t k = 0; k < 6; ++k) block.WriteI32(k == 4 ? 900 : -1);
    block.SetPosition(0);
    ReadCellIndexes(*record, block);
    QCOMPARE(t.View()->Cell(1, 1)->registryIndex, 900);
    QCOMPARE(t.scene->view->Site().Registry().GetControl(900), static_cast<QObject*>(t.View()->Cell(1, 1)->editor.data()));
    TMemoryStream out;
    WriteCellIndexes(*record, out);
    out.SetPosition(0);
    QCOMPARE(out.ReadI32(), 24);
    for (int32_t k = 0; k < 6; ++k) QCOMPARE(out.ReadI32(), k == 4 ? 900 : -1);
  }
};

QTEST_MAIN(TstTableCells)
#include "tst_tablecells.moc"
