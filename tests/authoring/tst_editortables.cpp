// Tables in the authoring window: in RTF and HTML files opened there a click into any cell, empty ones
// too, puts the caret there, the format bar stays usable and typed text goes into the cell; the sample's
// full-width table spans the page it is shown on, also after the window is resized; selected, it hides
// none of the line above it and its columns still widen by their header, whose percentages add up to 100;
// after Table/cell properties... the caret is back in its cell and Ctrl+Z reaches Undo.
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/TablePage.h"
#include "support/MenuBarHand.h"
#include "dialogs/tables/TFtabelle.h"
#include "dialogs/tables/TablesPackage.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include <QTimer>
#include <QPushButton>

using namespace vellum;

namespace {

// The texts of the selected table's column header.
QStringList HeaderLabels(TMyyTable& t) {
  QStringList out;
  QHeaderView* header = t.Header();
  for (int c = 0; header && c < header->model()->columnCount(); ++c)
    out << header->model()->headerData(c, Qt::Horizontal).toString();
  return out;
}

}  // namespace

class TstEditorTables : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  // A fresh copy of the sample at `file` in the test's folder, opened in a window on its page
  // "Pictures and tables" (whose first box holds the table); nullptr when that fails.
  std::unique_ptr<TMainForm> OpenOnTablesPage(const std::string& file) {
    QFile::remove(QString::fromStdString(file));
    if (!QFile::copy(QString::fromStdString(book_), QString::fromStdString(file))) return nullptr;
    auto w = OpenWindowOnFile(file);
    TKDXoggetto* shown = w ? PageNamed(w->Document(), "Pictures and tables") : nullptr;
    if (!shown) return nullptr;
    w->Editor()->SetMainPageNumber(shown->Index());
    QCoreApplication::processEvents();
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void sampleTableSpansThePage() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int page = -1;
    for (int i = 0; i < w.Document().ObjectCount(testoHtml); ++i)
      if (w.Document().GetObject(testoHtml, i)->GetName() == "Pictures and tables") page = i;
    QVERIFY(page > 0);
    w.Editor()->SetMainPageNumber(page);
    QCoreApplication::processEvents();
    for (int width : {900, 1200, 700}) {
      w.resize(width, 700);
      QCoreApplication::processEvents();
      TKDXbox* box = FirstBox(w);
      QVERIFY(box);
      TMyyTable* table = FirstTable(*box);
      QVERIFY(table);
      int32_t at = -1;
      for (int32_t i = 0; i < box->Count() && at < 0; ++i)
        if (TableOfParagraph(*box, i) == table) at = i;
      const int32_t available = box->Paragraph(at)->FirstLineWidth();
      QVERIFY2(available > 400, qPrintable(QString::number(available)));
      QCOMPARE(table->width(), available);
      // No cell text is broken inside a word: "stored inside the ebook" stands on one line.
      const auto* cell = table->Cell(2, 1);
      QVERIFY(cell && !cell->paragraphs.empty());
      QCOMPARE(cell->paragraphs.front()->Lines().size(), size_t(1));
    }
    w.State().modified = false;
  }

  void cellsTakeTheCaretAndText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::newRow("rtf") << "table.rtf"
                         << "{\\rtf1 \\pard before\\par \\trowd \\cellx2000 \\cellx4000 \\intbl one\\cell \\cell \\row "
                            "\\trowd \\cellx2000 \\cellx4000 \\intbl three\\cell four\\cell \\row \\pard after\\par}";
    QTest::newRow("html") << "table.html"
                          << "<html><body><p>before</p><table border=1><tr><td>one</td><td></td></tr>"
                             "<tr><td>three</td><td>four</td></tr></table><p>after</p></body></html>";
  }
  void cellsTakeTheCaretAndText() {
    QFETCH(QString, name);
    QFETCH(QString, content);
    const std::string file = home_.path().toStdString() + "/" + name.toStdString();
    std::ofstream(file) << content.toStdString();
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, file, false, true) == OpenOutcome::Opened);
    QVERIFY(w.State().editMode);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    TMyyTable* table = FirstTable(*box);
    QVERIFY(table);
    QCOMPARE(table->RowCount(), 2);
    QCOMPARE(table->ColumnCount(), 2);
    for (auto [r, col] : {std::pair{0, 1}, std::pair{1, 0}}) {
      const QRect cell = table->CellRect(r, col);
      QVERIFY(!cell.isEmpty());
      const std::string before = CellText(*table, r, col);
      QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.top() + 6));
      auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      QVERIFY(focused);
      int fr = -1, fc = -1;
      QVERIFY(table->CellPosition(focused, fr, fc));
      QCOMPARE(QPoint(fr, fc), QPoint(r, col));
      QVERIFY(w.Toolbar(ToolbarId::Format)->isEnabled());
      QTest::keyClicks(focused, "xy");
      const std::string after = CellText(*table, r, col);
      QVERIFY2(after.find("xy") != std::string::npos && after.size() == before.size() + 2, after.c_str());
    }
    w.State().modified = false;
  }

  // Sixteen tables, each in the cell of the one before, open in the authoring window with a few layouts
  // a cell (laying each nested table out again at every width its container tried took 3^16); a click
  // into the innermost cell takes the caret there, typing lands in it, and the saved e-book holds it.
  void nestedTablesOpenAndTakeTyping() {
    const std::string file = home_.path().toStdString() + "/nested.kdx";
    constexpr int depth = 16;
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
      page->SetFirstStreamText(kdxtest::NestedTablesMarkup(doc, depth, 2, 0) + '\0');  // fit to content
      page->Record().SetU8(195, 2);
      doc.Header().SetCoverPage(page->Index());
      QVERIFY(doc.SaveToFile(file));
    }
    ScriptedPrompts prompts;
    const int64_t before = TableCellLayoutCount();
    auto w = OpenWindowOnFile(file);
    QVERIFY(w);
    w->resize(900, 700);
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    const int64_t opening = TableCellLayoutCount() - before;
    QVERIFY2(opening <= 40 * depth, qPrintable(QString("%1 cell layouts for %2 cells").arg(opening).arg(depth)));
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    TMyyTable* table = FirstTable(*box);
    for (int level = 1; table && level < depth; ++level) {
      TMyyTable* inner = nullptr;
      for (TMyyTable* c : table->findChildren<TMyyTable*>())
        if (c->parentWidget() && c->parentWidget()->parentWidget() == table) inner = c;
      table = inner;
    }
    QVERIFY(table);
    QCOMPARE(CellText(*table, 0, 0), std::string("deep"));
    const QRect cell = table->CellRect(0, 0);
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.top() + 6));
    auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_End);
    const int64_t typing = TableCellLayoutCount();
    QTest::keyClicks(focused, "xy");
    QCoreApplication::processEvents();
    QVERIFY2(TableCellLayoutCount() - typing <= 40 * depth, qPrintable(QString::number(TableCellLayoutCount() - typing)));
    QCOMPARE(CellText(*table, 0, 0), std::string("deepxy"));
    w->RefreshCommandState();
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    w.reset();
    TKDXset back;
    QVERIFY(back.LoadFromFile(file));
    QVERIFY(kdxtest::FirstContent(back.GetObject(testoHtml, back.CoverPageNumber())).find("deepxy") != std::string::npos);
  }

  // The sample's table selected by a click into its first cell: the pixels of the glyphs of the line
  // just above it stay as they were and the table does not move (the column header stands in the room
  // the edited page leaves above a table, over neither that line nor the first row); a column border
  // dragged in the header as a hand drags it widens the column, one "Cells resize" step, and the saved
  // e-book read back keeps the new columns.
  void selectedTableHidesNoTextAndItsColumnsDrag() {
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/header.kdx";
    auto w = OpenOnTablesPage(file);
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    TMyyTable* t = FirstTable(*box);
    QVERIFY(t);
    box->Page()->ensureWidgetVisible(t, 20, 80);
    QCoreApplication::processEvents();
    int32_t at = -1;
    for (int32_t i = 0; i < box->Count() && at < 0; ++i)
      if (TableOfParagraph(*box, i) == t) at = i;
    QVERIFY(at > 0);
    // The last line of the paragraph above the table, over the table's width, in the window.
    const TKDXparag& above = *box->Paragraph(at - 1);
    QVERIFY(!above.Lines().empty());
    const TKDXline& line = above.Lines().back();
    const QRect band(box->mapTo(w.get(), QPoint(t->x(), above.Top() + above.Format().SpaceAbove() + line.top)),
                     QSize(t->width(), line.height));
    QVERIFY2(band.bottom() < t->mapTo(w.get(), QPoint(0, 0)).y() + 1, "the line does not stand above the table");
    const QColor paper = ColorFromRef(box->BackColor());
    const QImage before = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x) ink += QColor(before.pixel(x, y)) != paper;
    QVERIFY2(ink > 50, qPrintable(QString("%1 pixels of glyphs on the line above the table").arg(ink)));

    const QPoint tableAt = t->mapTo(w.get(), QPoint(0, 0));
    const QPoint inCell = hand::InWindow(t, t->CellRect(0, 0).center());
    hand::MoveTo(w.get(), inCell);
    hand::Press(w.get(), inCell);
    hand::Release(w.get(), inCell);
    QCoreApplication::processEvents();
    QVERIFY2(t->IsSelected(), "the table is not selected");
    QHeaderView* header = t->Header();
    QVERIFY2(header && header->isVisibleTo(w.get()), "no column header on the selected table");
    const QImage selected = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x)
        changed += QColor(before.pixel(x, y)) != paper && selected.pixel(x, y) != before.pixel(x, y);
    QVERIFY2(changed == 0, qPrintable(QString("%1 of %2 glyph pixels of the line above the table changed").arg(changed).arg(ink)));
    // Nor does it stand over the table's first row, and the table stayed where it was clicked.
    const QRect tableInWindow(t->mapTo(w.get(), QPoint(0, 0)), t->size());
    QVERIFY(!QRect(header->mapTo(w.get(), QPoint(0, 0)), header->size()).intersects(tableInWindow));
    QCOMPARE(tableInWindow.topLeft(), tableAt);

    // The border between the first two columns dragged 60 px to the right in the header.
    const std::vector<int> sizes = {t->Model()->Record().U8(5), t->Model()->Record().I16(97), t->Model()->Record().I16(99)};
    const int wide = t->CellRect(0, 0).width();
    const QPoint grip(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    const QPoint from = hand::InWindow(header->viewport(), grip);
    QCOMPARE(hand::UnderPointer(w.get(), from), header->viewport());
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    hand::Drag(w.get(), from, from + QPoint(60, 0), 6);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // a header's release is answered later
    t = FirstTable(*FirstBox(*w));
    QVERIFY(t);
    // The column takes the drag as far as its share of the table's width can say it.
    QVERIFY2(t->CellRect(0, 0).width() > wide + 40 && t->CellRect(0, 0).width() <= wide + 62,
             qPrintable(QString("the first column is %1 wide, was %2").arg(t->CellRect(0, 0).width()).arg(wide)));
    QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(w->Document().UndoHistory().UndoSteps().back().caption, std::string("Cells resize"));
    const std::vector<int> dragged = {t->Model()->Record().U8(5), t->Model()->Record().I16(97), t->Model()->Record().I16(99)};
    QVERIFY(dragged != sizes);
    const int32_t slot = t->Model()->Index();
    w->RefreshCommandState();
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    w.reset();
    TKDXset back;
    QVERIFY(back.LoadFromFile(file));
    const TKDXoggetto* kept = back.GetObject(tabellaHtml, slot);
    QVERIFY(kept);
    QCOMPARE((std::vector<int>{kept->Record().U8(5), kept->Record().I16(97), kept->Record().I16(99)}), dragged);
  }

  // The percentages in the selected table's header say what part of the table each column takes and
  // add up to 100 after each change of the columns a user makes: a column border dragged in the header,
  // Table > Add column (a new column's share beside two halves), and both undone; the saved e-book read
  // back keeps the shares the header was counted from.
  void headerPercentagesAddUpTo100() {
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/percent.kdx";
    auto w = OpenOnTablesPage(file);
    QVERIFY(w);
    auto table = [&] { return FirstBox(*w) ? FirstTable(*FirstBox(*w)) : nullptr; };
    QVERIFY(table());
    FirstBox(*w)->Page()->ensureWidgetVisible(table(), 20, 80);
    QCoreApplication::processEvents();
    // Each label against the column's width: "n%" within a percent of the cell's part of the cells' width.
    auto check = [&](const char* after, const QStringList& expected) {
      TMyyTable* t = table();
      QVERIFY(t);
      const QStringList labels = HeaderLabels(*t);
      int sum = 0, cells = 0;
      for (int c = 0; c < t->ColumnCount(); ++c) cells += t->CellRect(0, c).width();
      for (int c = 0; c < labels.size(); ++c) {
        QVERIFY(labels[c].endsWith('%'));
        const int percent = labels[c].chopped(1).toInt();
        sum += percent;
        const double part = 100.0 * t->CellRect(0, c).width() / cells;
        QVERIFY2(std::abs(part - percent) <= 1.5, qPrintable(QString("after %1: column %2 reads %3 and takes %4 %").arg(after).arg(c).arg(labels[c]).arg(part)));
      }
      QCOMPARE(sum, 100);
      QVERIFY2(expected.isEmpty() || labels == expected, qPrintable(QString("after %1: %2").arg(after, labels.join(" "))));
    };
    auto select = [&] {
      TMyyTable* t = table();
      const QPoint inCell = hand::InWindow(t, t->CellRect(0, 0).center());
      hand::MoveTo(w.get(), inCell);
      hand::Press(w.get(), inCell);
      hand::Release(w.get(), inCell);
      QCoreApplication::processEvents();
      QVERIFY2(t->IsSelected() && t->Header()->isVisibleTo(w.get()), "the table shows no header");
    };
    select();
    check("opening", {"50%", "50%"});

    // The border between the two columns dragged right by a tenth of the table's width.
    TMyyTable* t = table();
    QHeaderView* header = t->Header();
    const QPoint grip(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    const QPoint from = hand::InWindow(header->viewport(), grip);
    hand::Drag(w.get(), from, from + QPoint(t->width() / 10, 0), 6);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(w->Document().UndoHistory().UndoSteps().back().caption, std::string("Cells resize"));
    check("the drag", {});
    QVERIFY2(HeaderLabels(*table()) != QStringList({"50%", "50%"}), "the drag changed no label");
    QVERIFY(ChooseMenuItem(*w, CommandId::EditUndo));
    QCoreApplication::processEvents();
    select();
    check("the drag's undo", {"50%", "50%"});

    // Table > Add column with the caret in the first cell: a column of its own share (10) beside two of
    // 50 is 9 % of the table, and the two halves share the rest, the leftover percent to the first.
    const QPoint inCell = hand::InWindow(table(), table()->CellRect(0, 0).center());
    hand::MoveTo(w.get(), inCell);
    hand::Press(w.get(), inCell);
    hand::Release(w.get(), inCell);
    QCoreApplication::processEvents();
    w->RefreshCommandState();
    QVERIFY(w->Action(CommandId::AddColumn)->isEnabled());
    w->Action(CommandId::AddColumn)->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(table()->ColumnCount(), 3);
    select();
    check("Add column", {"9%", "46%", "45%"});
    // The shares the header counted from are what the e-book keeps.
    const int32_t slot = table()->Model()->Index();
    const TKDXrecord& shares = table()->Model()->Record();
    QCOMPARE((std::vector<int>{shares.I16(97), shares.I16(99), shares.I16(101)}), (std::vector<int>{10, 50, 50}));
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QVERIFY(!w->State().modified);
    w.reset();
    TKDXset back;
    QVERIFY(back.LoadFromFile(file));
    const TKDXoggetto* kept = back.GetObject(tabellaHtml, slot);
    QVERIFY(kept);
    QCOMPARE((std::vector<int>{kept->Record().I16(97), kept->Record().I16(99), kept->Record().I16(101)}), (std::vector<int>{10, 50, 50}));
  }

  // Table > Table/cell properties... chosen by the mouse with the caret in a cell, OK (with the table's
  // width changed, or nothing changed) and the dialog gone: the caret stands in that cell again, a letter
  // typed goes there, and Ctrl+Z pressed as a user presses it takes back the letter and then the
  // properties; the saved e-book read back holds the table as before.
  void caretAndUndoKeyAfterTableProperties() {
    for (bool narrower : {true, false}) {
      ScriptedPrompts prompts;
      const std::string file = home_.path().toStdString() + "/props.kdx";
      auto w = OpenOnTablesPage(file);
      QVERIFY(w);
      InstallTableDialogs(w->Services());
      TMyyTable* t = FirstTable(*FirstBox(*w));
      QVERIFY(t);
      const int32_t slot = t->Model()->Index();
      const int percent = t->Model()->Record().U8(89);
      const std::string before = CellText(*t, 1, 0);
      const QPoint inCell = hand::InWindow(t, t->CellRect(1, 0).center());
      hand::MoveTo(w.get(), inCell);
      hand::Press(w.get(), inCell);
      hand::Release(w.get(), inCell);
      QCoreApplication::processEvents();
      auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      QVERIFY2(cell && t->isAncestorOf(cell), "the click put the caret in no cell");
      QTest::keyClick(cell, Qt::Key_End);
      int shown_ = 0;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFtabelle*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++shown_;
        if (narrower) {
          d->Ewidth->SetValue(60);
        }
        d->BOk->click();
      });
      watch.start();
      QVERIFY(ChooseMenuItem(*w, CommandId::TableProperties));
      QTRY_COMPARE(shown_, 1);
      watch.stop();
      QCoreApplication::processEvents();
      if (narrower) QCOMPARE(int(FirstTable(*FirstBox(*w))->Model()->Record().U8(89)), 60);
      t = FirstTable(*FirstBox(*w));
      // A key goes to the window's focus widget, as the window system hands it over.
      auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* to = w->focusWidget() ? w->focusWidget() : w.get();
        QTest::keyClick(to, k, m);
        QCoreApplication::processEvents();
      };
      auto* back = dynamic_cast<TKDXbox*>(w->focusWidget());
      QVERIFY2(back && t->isAncestorOf(back), "after OK the caret is in no cell");
      key(Qt::Key_Q);
      QCOMPARE(CellText(*t, 1, 0), before + "q");
      key(Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(CellText(*FirstTable(*FirstBox(*w)), 1, 0), before);
      if (narrower) {
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(int(FirstTable(*FirstBox(*w))->Model()->Record().U8(89)), percent);
      }
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
      w.reset();
      TKDXset back_;
      QVERIFY(back_.LoadFromFile(file));
      QCOMPARE(int(back_.GetObject(tabellaHtml, slot)->Record().U8(89)), percent);
    }
  }
};

QTEST_MAIN(TstEditorTables)
#include "tst_editortables.moc"
