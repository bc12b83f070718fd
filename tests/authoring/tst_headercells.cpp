// A table in the e-book's header, shown on the cover: its cells are the header page's text, edited on
// that page. A click into one gives it the focus, and keys typed there change nothing. Every other way
// of putting text in or changing it while that cell has the focus (the Edit and Insert menu items, their
// keys and tool buttons, the format buttons and dialogs, a drop of text onto the cell) changes nothing
// either: not the header, and not the cover at the caret or selection it had before the click. Each route
// is saved and read back, and compared with the e-book as it was before. The page's own commands (its
// properties) still reach the cover's page from there.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "views/ruler/TOvRuler.h"
#include "authoring/commands/DialogServices.h"
#include "common/OptionStore.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/TwoCellTable.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

bool OnX11() { return QGuiApplication::platformName() == "xcb"; }

// What a saved e-book holds: every page's text, and how many objects of each kind.
std::string Contents(const std::string& path) {
  TKDXset doc;
  if (!doc.LoadFromFile(path)) return "<not read>";
  std::string all;
  for (int kind = 0; kind < kKindListCount; ++kind) all += std::to_string(doc.ObjectCount(kind)) + ",";
  all += "\n";
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) all += kdxtest::FirstContent(doc.GetObject(testoHtml, i)) + "\n";
  return all;
}

// A point inside a character of the box, in its window's coordinates.
QPoint CharPoint(const TKDXbox& box, int32_t paragraph, int32_t character) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{paragraph, character});
  return hand::InWindow(&box, QPoint(pos.x + 2, pos.y + pos.lineHeight / 2));
}

void Click(QWidget* window, QPoint at) {
  hand::MoveTo(window, at);
  hand::Press(window, at);
  hand::Release(window, at);
  QCoreApplication::processEvents();
}

// The first paragraph of the box's own text (the header's come first).
int32_t FirstOwnParagraph(const TKDXbox& box) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (const TKDXparag* p = box.Paragraph(i); p && p->Origin == poOwnText && !p->Text().empty()) return i;
  return -1;
}

// The header's table as the cover shows it: its first cell.
TKDXbox* HeaderCell(TKDXbox& cover) {
  for (int32_t i = 0; i < cover.Count(); ++i)
    if (const TKDXparag* p = cover.Paragraph(i); p && p->Origin != poOwnText)
      if (CellTable* table = TableOfParagraph(cover, i)) return table->CellBoxAt(0, 0);
  return nullptr;
}

// The tool-bar button of an action, shown in the window.
QWidget* ButtonOf(TMainForm& w, QAction* action) {
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(action); b && b->isVisibleTo(&w)) return b;
  return nullptr;
}

}  // namespace

class TstHeaderCells : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  int books_ = 0;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  void commandsFromAHeaderCellChangeNothing_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("coverSelected");  // a word of the cover stays selected behind the cell
    QTest::addColumn<int>("dialogs");         // the dialogs the route opens (only the page's own command opens one)
    QTest::newRow("typed letters") << "type" << false << 0;
    QTest::newRow("Edit > Paste") << "Edit > Paste" << false << 0;
    QTest::newRow("Ctrl+V") << "Ctrl+V" << false << 0;
    QTest::newRow("Shift+Ins") << "Shift+Ins" << false << 0;
    QTest::newRow("Paste button") << "Paste button" << false << 0;
    QTest::newRow("Insert > Table...") << "Insert > Table..." << false << 0;
    QTest::newRow("Ctrl+T") << "Ctrl+T" << false << 0;
    QTest::newRow("Insert > Anchor") << "Insert > Anchor" << false << 0;
    QTest::newRow("Edit > Symbol...") << "Edit > Symbol..." << false << 0;
    QTest::newRow("Ctrl+X, cover word selected") << "Ctrl+X" << true << 0;
    QTest::newRow("Shift+Del, cover word selected") << "Shift+Del" << true << 0;
    QTest::newRow("Edit > Cut, cover word selected") << "Edit > Cut" << true << 0;
    QTest::newRow("Edit > Paste, cover word selected") << "Edit > Paste" << true << 0;
    QTest::newRow("Bold button, cover word selected") << "Bold button" << true << 0;
    QTest::newRow("cover word dropped on the cell") << "drop" << true << 0;
    QTest::newRow("Ctrl+I (Insert > Image...)") << "Ctrl+I" << false << 0;
    QTest::newRow("Edit > Paste page from...") << "Edit > Paste page from..." << false << 0;
    QTest::newRow("Shift+Ctrl+F4") << "Shift+Ctrl+F4" << false << 0;
    QTest::newRow("Ctrl+F5, cover word selected") << "Ctrl+F5" << true << 0;
    QTest::newRow("Format > Font..., cover word selected") << "Format > Font..." << true << 0;
    QTest::newRow("font size typed, cover word selected") << "font size" << true << 0;
    QTest::newRow("Hypertext > Page properties... still opens") << "Page properties" << false << 1;
    QTest::newRow("Insert > Contents...") << "Insert > Contents..." << false << 0;
    QTest::newRow("Shift+F2 (Edit > Symbol...)") << "Shift+F2" << false << 0;
    QTest::newRow("Edit > Select all, Delete") << "Edit > Select all" << false << 0;
    QTest::newRow("Ctrl+F2, Delete") << "Ctrl+F2" << false << 0;
    QTest::newRow("menu closed with Escape, Centre/Bold/size, cover word selected") << "menu Escape" << true << 0;
    QTest::newRow("right-click pop-up closed with Escape") << "right-click" << false << 0;
    QTest::newRow("right-click beside the cell, in its table") << "right-click table" << false << 0;
  }
  void commandsFromAHeaderCellChangeNothing() {
    QFETCH(QString, route);
    QFETCH(bool, coverSelected);
    QFETCH(int, dialogs);
    if (route == "drop" && !OnX11()) QSKIP("the offscreen platform runs no drag and drop; this row runs on Xvfb");
    ScriptedPrompts prompts;
    // The sample e-book, its second page made the e-book's header, shown on the cover.
    const std::string book = home_.path().toStdString() + "/header-" + std::to_string(++books_) + ".kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      QVERIFY(doc.ObjectCount(testoHtml) >= 2);
      doc.GetObject(testoHtml, 1)->SetFirstStreamText(std::string("<Z S0 >Header text") + '\0');
      doc.Header().SetHeaderPage(1);
      HeaderFooter{HeaderFooter::DocumentPart, HeaderFooter::None}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(book));
    }
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    // On the header's page, Insert > Table... puts a table of two cells after its line; "cellA" typed in the first.
    TKDXbox* header = TwoCellTableAtTheEnd(*w, 1);
    QVERIFY(header);
    auto* typedCell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    QVERIFY(typedCell);
    QTest::keyClicks(typedCell, "cellA");
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));

    // The cover: a word of its own text copied (and left selected, or the caret put after it), then a
    // click into the header's first cell.
    QVERIFY(w->Editor()->ShowPage(0));
    QCoreApplication::processEvents();
    TKDXbox* cover = FirstBox(*w);
    QVERIFY(cover);
    const int32_t own = FirstOwnParagraph(*cover);
    QVERIFY(own >= 0);
    TKDXbox* cell = HeaderCell(*cover);
    QVERIFY(cell);
    QVERIFY(cell->Inactive());
    Click(w.get(), CharPoint(*cover, own, 1));
    QTest::keyClick(cover, Qt::Key_Home);
    for (int i = 0; i < 4; ++i) QTest::keyClick(cover, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(cover->SelExists);
    QTest::keyClick(cover, Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
    if (!coverSelected) QTest::keyClick(cover, Qt::Key_Right);
    w->State().modified = true;
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    const std::string before = Contents(book);
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    // Saving lays the page out again: the boxes are the ones shown now.
    cover = FirstBox(*w);
    QVERIFY(cover);
    cell = HeaderCell(*cover);
    QVERIFY(cell);

    if (route == "drop") {
      // The cover's selected word pressed and dragged by the hand onto the cell.
      hand::DragAndDrop(w.get(), CharPoint(*cover, own, 1), hand::InWindow(cell, cell->rect().center()), 12);
      QTest::qWait(300);
    } else {
      Click(w.get(), hand::InWindow(cell, QPoint(cell->width() / 2, cell->height() / 2)));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));
      int asked = 0;
      w->Services().SetNewTable([&](CommandContext&) {
        ++asked;
        NewTableResult r;
        r.ok = true;
        r.values.rows = 1;
        r.values.columns = 1;
        return r;
      });
      w->Services().SetSymbolChooser([&](CommandContext&, const std::string&, unsigned char& chosen) {
        ++asked;
        chosen = 'Q';
        return true;
      });
      w->Services().SetImageChooser([&](CommandContext&, const ImageChoiceRequest&) {
        ++asked;
        return ImageChoiceResult{};
      });
      w->Services().SetLinkEditor([&](CommandContext&, const LinkEditorRequest&) {
        ++asked;
        return LinkEditorResult{};
      });
      w->Services().SetPageIndexChooser([&](CommandContext&) {
        ++asked;
        PageIndexChoice choice;
        choice.ok = true;
        choice.entries.push_back({"Contents line", w->Document().GetObject(testoHtml, 1)});
        return choice;
      });
      w->Services().SetFontChooser([&](CommandContext&, TMyFont& font) {
        ++asked;
        font.Size += 7;
        return true;
      });
      // The page's properties open on the cover's page, the one shown.
      w->Services().SetPagePropertiesDialog([&](CommandContext&, const PagePropertiesRequest& request) {
        if (request.view && request.view == cover->Page()) ++asked;
        return false;
      });
      auto key = [&](int k, Qt::KeyboardModifiers m) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); };
      auto button = [&](CommandId id) {
        QWidget* b = ButtonOf(*w, w->Action(id));
        QVERIFY(b);
        Click(w.get(), hand::InWindow(b, b->rect().center()));
      };
      // A greyed item cannot be chosen: the hand's choice then comes back false, which is the outcome too.
      if (route == "type") QTest::keyClicks(cell, "zz");
      else if (route == "Edit > Paste") ChooseMenuItem(*w, CommandId::EditPaste);
      else if (route == "Ctrl+V") key(Qt::Key_V, Qt::ControlModifier);
      else if (route == "Shift+Ins") key(Qt::Key_Insert, Qt::ShiftModifier);
      else if (route == "Paste button") button(CommandId::EditPaste);
      else if (route == "Insert > Table...") ChooseMenuItem(*w, CommandId::InsertTable);
      else if (route == "Ctrl+T") key(Qt::Key_T, Qt::ControlModifier);
      else if (route == "Insert > Anchor") ChooseMenuItem(*w, CommandId::InsertAnchor);
      else if (route == "Edit > Symbol...") ChooseMenuItem(*w, CommandId::Symbol);
      else if (route == "Ctrl+X") key(Qt::Key_X, Qt::ControlModifier);
      else if (route == "Shift+Del") key(Qt::Key_Delete, Qt::ShiftModifier);
      else if (route == "Edit > Cut") ChooseMenuItem(*w, CommandId::EditCut);
      else if (route == "Bold button") button(CommandId::BoldButton);
      else if (route == "Ctrl+I") key(Qt::Key_I, Qt::ControlModifier);
      else if (route == "Edit > Paste page from...") ChooseMenuItem(*w, CommandId::PastePageFrom);
      else if (route == "Shift+Ctrl+F4") key(Qt::Key_F4, Qt::ShiftModifier | Qt::ControlModifier);
      else if (route == "Ctrl+F5") key(Qt::Key_F5, Qt::ControlModifier);
      else if (route == "Format > Font...") ChooseMenuItem(*w, CommandId::FormatFont);
      else if (route == "font size") {
        // The size field of the format bar, typed into by hand and left with Enter.
        QWidget* size = w->FormatBars()->FontSize();
        Click(w.get(), hand::InWindow(size, size->rect().center()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "31");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      } else if (route == "Page properties") ChooseMenuItem(*w, CommandId::PageProperties);
      else if (route == "Insert > Contents...") ChooseMenuItem(*w, CommandId::InsertContents);
      else if (route == "Shift+F2") key(Qt::Key_F2, Qt::ShiftModifier);
      else if (route == "Edit > Select all" || route == "Ctrl+F2") {
        if (route == "Ctrl+F2") key(Qt::Key_F2, Qt::ControlModifier);
        else ChooseMenuItem(*w, CommandId::SelectAll);
        QVERIFY(!cover->SelExists);
        key(Qt::Key_Delete, {});
      } else if (route == "menu Escape") {
        // The Edit menu opened from the menu bar by hand and closed with one Escape: the menu bar keeps
        // the keys, and the format bars and the ruler stay greyed as the cell had them.
        QMenuBar* bar = w->menuBar();
        QAction* title = w->Menu(MenuId::Edit)->menuAction();
        const QPoint at = hand::InWindow(bar, bar->actionGeometry(title).center());
        hand::MoveTo(w.get(), at);
        hand::Press(w.get(), at);
        hand::Release(w.get(), at);
        QTRY_VERIFY(title->menu()->isVisible());
        QTest::keyClick(title->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!title->menu()->isVisible());
        w->RefreshCommandState();
        QVERIFY(!w->Ruler()->ShowControls());
        for (CommandId id : {CommandId::AlignCenter, CommandId::BoldButton}) {
          QWidget* b = ButtonOf(*w, w->Action(id));
          QVERIFY(b);
          QVERIFY(!b->isEnabled());
          Click(w.get(), hand::InWindow(b, b->rect().center()));
        }
        QWidget* size = w->FormatBars()->FontSize();
        QVERIFY(!size->isEnabled());
        Click(w.get(), hand::InWindow(size, size->rect().center()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      } else if (route == "right-click" || route == "right-click table") {
        // The cell's pop-up (go to the header or footer page) opened and closed without a choice; on the
        // cell, or on its table's own part around the cells.
        QPoint at = hand::InWindow(cell, QPoint(cell->width() / 2, cell->height() / 2));
        if (route == "right-click table") {
          QWidget* table = cell->parentWidget();
          while (table && !dynamic_cast<TMyyTable*>(table)) table = table->parentWidget();
          QVERIFY(table);
          bool found = false;
          for (int y = 0; y < table->height() && !found; ++y)
            for (int x = 0; x < table->width() && !found; ++x)
              if (hand::UnderPointer(w.get(), hand::InWindow(table, QPoint(x, y))) == table) {
                at = hand::InWindow(table, QPoint(x, y));
                found = true;
              }
          QVERIFY(found);
        }
        hand::MoveTo(w.get(), at);
        hand::Press(w.get(), at, Qt::RightButton);
        hand::Release(w.get(), at, Qt::RightButton);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
      } else QFAIL("unknown route");
      QCoreApplication::processEvents();
      QCOMPARE(asked, dialogs);
      // The focus is back in the cell (or the table a click beside it focused), whatever the route opened
      // or closed: the next keys change nothing.
      if (route == "right-click table") {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && w->Editor()->isAncestorOf(focus) && focus->isAncestorOf(cell));
        QVERIFY(w->Editor()->FocusInInactiveText());
      } else {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));
      }
      QTest::keyClicks(QApplication::focusWidget(), "yy");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
    QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
    w->State().modified = true;
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCOMPARE(Contents(book), before);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstHeaderCells)
#include "tst_headercells.moc"
