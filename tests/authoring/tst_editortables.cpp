// Tables in the authoring window: in RTF and HTML files opened there a click into any cell, empty ones
// too, puts the caret there, the format bar stays usable and typed text goes into the cell; the sample's
// full-width table spans the page it is shown on, also after the window is resized.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "document/TKDXset.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "platform/UserPrompts.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

TMyyTable* FirstTable(TKDXbox& box) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (auto* t = dynamic_cast<TMyyTable*>(TableOfParagraph(box, i))) return t;
  return nullptr;
}

std::string CellText(TMyyTable& t, int r, int c) {
  std::string s;
  if (auto* cell = t.Cell(r, c))
    for (const auto& p : cell->paragraphs) s += p->Text();
  return s;
}

}  // namespace

class TstEditorTables : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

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
};

QTEST_MAIN(TstEditorTables)
#include "tst_editortables.moc"
