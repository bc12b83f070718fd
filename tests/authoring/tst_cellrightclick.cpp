// A right click on a table cell that does not hold the caret makes that cell the current one before its
// pop-up menu is built, as a left click there would: the focus, the caret, the format bar, the ruler and
// the status bar are the cell's, the menu's items act on it ("Add row" adds a row after its row, which a
// save keeps), and keys typed after the menu is closed with Escape go into it. The cells of a table read
// from a file have no text box until they are first used, which is where the right click went astray.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "authoring/FormatToolbars.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/TablePage.h"
#include "support/MenuBarHand.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/ruler/TOvRuler.h"

using namespace vellum;

namespace {

// The middle of a cell, in its window's coordinates, whether the cell has a box yet or not.
QPoint CellPoint(TMyyTable& t, int r, int c) { return hand::InWindow(&t, t.CellRect(r, c).center()); }

void Click(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  hand::MoveTo(window, at);
  hand::Press(window, at, button);
  hand::Release(window, at, button);
}

// The cell holding the focus, as "row,column"; "none" when the focus is not in a cell of the table.
QString FocusedCell(TMyyTable& t) {
  int r = -1, c = -1;
  auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
  return box && t.CellPosition(box, r, c) ? QString("%1,%2").arg(r).arg(c) : QString("none");
}

// What the window shows about the current text: the status bar's panels, whether the format bar and
// the ruler's markers can be used, the caret's place.
QString Surroundings(TMainForm& w) {
  w.RefreshCommandState();
  QStringList parts;
  for (const QLabel* l : w.statusBar()->findChildren<QLabel*>()) parts << l->text();
  parts << QString("size %1").arg(w.FormatBars()->FontSize()->isEnabled());
  parts << QString("ruler %1").arg(w.Ruler()->ShowControls());
  if (auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget()))
    parts << QString("caret %1:%2").arg(box->CaretPos().paragraphIndex).arg(box->CaretPos().charIndex);
  return parts.join('|');
}

// The sample with the word of its table's cell "Ebook" (row 1, column 0) made a link to the cover, saved
// as book; false when the sample's text is not as expected.
bool SampleWithLinkInCell(const std::string& book) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* page = PageNamed(doc, "Pictures and tables");
  if (!page) return false;
  std::string text = kdxtest::FirstContent(page);
  const size_t cover = text.find("cover<%>"), cell = text.find(" >Ebook<T>");
  if (cover == std::string::npos || cover < 11 || cell == std::string::npos) return false;
  text.replace(cell, 10, " >" + text.substr(cover - 11, 11) + "Ebook<%><T>");
  page->SetFirstStreamText(text);
  return doc.SaveToFile(book);
}

QMenu* OpenTablePopup(TMainForm& w, QPoint at) {
  Click(&w, at, Qt::RightButton);
  QMenu* menu = w.Popup(PopupId::Table);
  return menu && QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
}

}  // namespace

class TstCellRightClick : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;
  int books_ = 0;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!sample_.empty());
    WriteOption("LastFile", "");
  }

  void rightClickMakesTheCellCurrent_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("caret in the page's text") << "text";
    QTest::newRow("caret in another cell") << "cell";
    QTest::newRow("picture selected") << "picture";
  }

  // The cell right-clicked is row 1, column 1; none of the table's cells was used before the click but
  // the one of the "another cell" row.
  void rightClickMakesTheCellCurrent() {
    QFETCH(QString, before);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/b" + std::to_string(++books_) + ".kdx";
    std::filesystem::copy_file(sample_, book);
    QString leftClickShows;
    {
      // What a left click on the cell shows, from the same start, for the right click to match.
      auto w = OpenOnTheTablePage(book);
      QVERIFY(w);
      TMyyTable* table = FirstTable(*FirstBox(*w));
      QVERIFY(table);
      Click(w.get(), CellPoint(*table, 1, 1));
      QTRY_COMPARE(FocusedCell(*table), QString("1,1"));
      leftClickShows = Surroundings(*w);
      w->State().modified = false;
    }
    auto w = OpenOnTheTablePage(book);
    QVERIFY(w);
    TKDXbox* page = FirstBox(*w);
    TMyyTable* table = FirstTable(*page);
    QVERIFY(table);
    QCOMPARE(QPoint(table->RowCount(), table->ColumnCount()), QPoint(3, 2));
    if (before == "text") {
      Click(w.get(), hand::InWindow(page, QPoint(20, 8)));
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page));
    } else if (before == "cell") {
      Click(w.get(), CellPoint(*table, 0, 0));
      QTRY_COMPARE(FocusedCell(*table), QString("0,0"));
    } else {
      const auto pictures = page->findChildren<TMyyImage*>();
      QVERIFY(!pictures.isEmpty());
      Click(w.get(), hand::InWindow(pictures.front(), pictures.front()->rect().center()));
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pictures.front()));
    }

    QMenu* menu = OpenTablePopup(*w, CellPoint(*table, 1, 1));
    QVERIFY(menu);
    QCOMPARE(FocusedCell(*table), QString("1,1"));
    QCOMPARE(menu->property("popupComponent").value<QObject*>(), static_cast<QObject*>(table->CellBoxAt(1, 1)));
    // Nothing selected in the cell: nothing to cut or copy; its row and column can go.
    const std::pair<const char*, bool> items[] = {{"Taglia5", false},       {"Copia5", false},
                                                  {"Aggiungiriga2", true},  {"Eliminariga2", true},
                                                  {"Eliminacolonna2", true}};
    for (const auto& [name, enabled] : items) {
      QAction* a = menu->findChild<QAction*>(name);
      QVERIFY2(a, name);
      QVERIFY2(a->isEnabled() == enabled, name);
    }
    QCOMPARE(Surroundings(*w), leftClickShows);

    // Escape closes the menu; what is typed then goes into the cell.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    // Through the window, as the window system hands keys on: to whatever has the focus.
    for (char k : {'z', 'q'}) QTest::keyClick(w->windowHandle(), k);
    QTRY_VERIFY(QString::fromStdString(CellText(*table, 1, 1)).contains("zq"));
    QCOMPARE(CellText(*table, 0, 0), std::string("File"));

    // "Add row" chosen by hand from the menu of another cell not used yet puts a row in before that cell's.
    menu = OpenTablePopup(*w, CellPoint(*table, 2, 0));
    QVERIFY(menu);
    QCOMPARE(FocusedCell(*table), QString("2,0"));
    QAction* add = menu->findChild<QAction*>("Aggiungiriga2");
    QVERIFY(add && add->isEnabled());
    const QPoint on = menu->actionGeometry(add).center();
    Click(menu, on);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(table->RowCount(), 4);
    QCOMPARE(CellText(*table, 2, 0), std::string());
    QCOMPARE(CellText(*table, 3, 0), std::string("Picture"));

    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    w.reset();
    auto again = OpenOnTheTablePage(book);
    QVERIFY(again);
    TMyyTable* read = FirstTable(*FirstBox(*again));
    QVERIFY(read);
    QCOMPARE(QPoint(read->RowCount(), read->ColumnCount()), QPoint(4, 2));
    QVERIFY(QString::fromStdString(CellText(*read, 1, 1)).contains("zq"));
    QCOMPARE(CellText(*read, 2, 0), std::string());
    QCOMPARE(CellText(*read, 3, 0), std::string("Picture"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void previewLeftClickReachesTheCell_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("link in a cell") << "link";
    QTest::newRow("click, then the menu key") << "menu key";
  }

  // In preview a left click in a cell not used yet reaches that cell, as one in the page's text: a link
  // there is followed, and the menu key then opens the cell's menu, whose Copy copies that cell's text.
  void previewLeftClickReachesTheCell() {
    QFETCH(QString, route);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/p" + std::to_string(++books_) + ".kdx";
    QVERIFY(SampleWithLinkInCell(book));
    auto w = OpenOnTheTablePage(book);
    QVERIFY(w);
    const int tablePage = w->Editor()->MainPageNumber();
    const TKDXoggetto* cover = PageNamed(w->Document(), "Cover");
    QVERIFY(cover && cover->Index() != tablePage);
    // Preview, by the toolbar's Edit / Preview button.
    QToolButton* edit = nullptr;
    for (QToolButton* b : w->findChildren<QToolButton*>())
      if (b->defaultAction() == w->Action(CommandId::EditButton) && b->isVisible()) edit = b;
    QVERIFY(edit);
    Click(edit->window(), hand::InWindow(edit, edit->rect().center()));
    QTRY_VERIFY(!w->State().editMode);
    QCoreApplication::processEvents();
    TKDXbox* page = FirstBox(*w);
    QVERIFY(page);
    TMyyTable* table = FirstTable(*page);
    QVERIFY(table);
    Click(w.get(), hand::InWindow(page, QPoint(6, 8)));
    if (route == "link") {
      const QRect cell = table->CellRect(1, 0);
      Click(w.get(), hand::InWindow(table, QPoint(cell.left() + 24, cell.center().y())));  // on the word
      QTRY_COMPARE(w->Editor()->MainPageNumber(), cover->Index());
    } else {
      Click(w.get(), CellPoint(*table, 1, 1));
      QGuiApplication::clipboard()->clear();
      // The menu key, as the window system hands it to the window, and an item of the menu picked by hand.
      for (const char* name : {"Selezionatutto5", "Copia5"}) {  // "Select text in cell", "Copy"
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(w->windowHandle(), &request);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu, w->Popup(PopupId::Table));
        QCOMPARE(menu->property("popupComponent").value<QObject*>(), static_cast<QObject*>(table->CellBoxAt(1, 1)));
        QAction* item = menu->findChild<QAction*>(name);
        QVERIFY2(item && item->isVisible() && item->isEnabled(), name);
        Click(menu, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
      }
      QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString(".kdx"));
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstCellRightClick)
#include "tst_cellrightclick.moc"
