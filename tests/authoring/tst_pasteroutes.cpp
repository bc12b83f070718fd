// Pasting through every route the user has (Edit > Paste, Shift+Ins, Ctrl+V, the pop-up menu's Paste) in
// the page's text, in a table cell and on a selected picture: a clipboard with nothing to insert changes
// nothing, records no undo step and leaves the e-book and the page unmodified; a clipboard with text puts
// it in, as one step, and the saved e-book holds it.
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cctype>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"

using namespace vellum;

namespace {

void ClickOn(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* w = widget->window();
  const QPoint p = hand::InWindow(widget, at);
  hand::MoveTo(w, p);
  QTest::mouseClick(w->windowHandle(), button, {}, p);
}

// Whether anything marks the window, the editor or a page shown as changed.
bool AnythingModified(TMainForm& w) {
  if (w.State().modified || w.Editor()->Modified) return true;
  for (FramePageView* view : w.Editor()->FrameList())
    if (view->PageModified()) return true;
  return false;
}

// All the text of a box, its paragraphs one after another.
std::string AllText(const TKDXbox& box) {
  std::string all;
  for (int32_t p = 0; p < box.Count(); ++p) all += box.Paragraph(p)->Text() + "\n";
  return all;
}

}  // namespace

class TstPasteRoutes : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

  // The text box the row pastes into (a cell of the sample's table, or the page's text), with the caret
  // put in it by a click; for the picture row the picture, selected by a click. Nullptr on failure.
  static QWidget* Target(TMainForm& w, const QString& place) {
    TKDXbox* page = FirstBox(w);
    if (!page) return nullptr;
    if (place == "page text") {
      for (int32_t p = 0; p < page->Count(); ++p) {
        const TKDXparag* para = page->Paragraph(p);
        if (para->Origin == poOwnText && para->Text().size() > 3 && std::isalpha(static_cast<unsigned char>(para->Text()[0]))) {
          const TKDXtextPos pos = page->MeasurePos(ParaChar{p, 2});
          ClickOn(page, QPoint(pos.x + 1, pos.y + 3));
          return page;
        }
      }
      return nullptr;
    }
    if (place == "table cell") {
      TMyyTable* table = page->findChildren<TMyyTable*>().value(0);
      TKDXbox* cell = table ? table->CellBoxAt(1, 1) : nullptr;
      if (cell) ClickOn(cell, QPoint(4, cell->height() / 2));
      return cell;
    }
    TMyyImage* picture = page->findChildren<TMyyImage*>().value(0);
    if (picture) ClickOn(picture, picture->rect().center());
    return picture;
  }

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!sample_.empty());
    WriteOption("LastFile", "");
  }

  void pasteChangesOnlyWhatItInserts_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("withText");
    for (const char* route : {"Edit > Paste", "Shift+Ins", "Ctrl+V", "pop-up Paste"}) {
      for (const char* place : {"page text", "table cell"})
        for (bool withText : {false, true})
          QTest::addRow("%s, %s, %s", route, place, withText ? "text" : "empty clipboard") << route << place << withText;
    }
    QTest::newRow("Edit > Paste, picture, empty clipboard") << "Edit > Paste" << "picture" << false;
    QTest::newRow("pop-up Paste, picture, empty clipboard") << "pop-up Paste" << "picture" << false;
  }
  void pasteChangesOnlyWhatItInserts() {
    QFETCH(QString, route);
    QFETCH(QString, place);
    QFETCH(bool, withText);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/paste.kdx";
    QFile::remove(QString::fromStdString(book));
    QVERIFY(QFile::copy(QString::fromStdString(sample_), QString::fromStdString(book)));
    int pageNumber = -1;
    std::string before;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXoggetto* tables = PageNamed(w->Document(), "Pictures and tables");
      QVERIFY(tables);
      pageNumber = tables->Index();
      w->Editor()->SetMainPageNumber(pageNumber);
      QTest::qWait(20);  // the page places its table and picture
      QWidget* target = Target(*w, place);
      QVERIFY(target);
      QTRY_VERIFY(target->hasFocus());
      auto* box = dynamic_cast<TKDXbox*>(target);
      before = box ? AllText(*box) : std::string();
      w->State().modified = false;
      w->Editor()->Modified = false;
      QVERIFY(!AnythingModified(*w));
      TOvClipboard& board = OvClipboard();
      board.Open();
      board.Clear();
      if (withText) board.PutText("Pasted");
      board.Close();
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();

      if (route == "Edit > Paste") {
        QVERIFY(ChooseMenuItem(*w, CommandId::EditPaste));
      } else if (route == "Shift+Ins") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
      } else if (route == "Ctrl+V") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
      } else {
        const QPoint at = box ? box->Caret()->CaretRect().center() : target->rect().center();
        ClickOn(target, at, Qt::RightButton);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
          if (QRegularExpression("^Incolla\\d+$").match(a->objectName()).hasMatch() && a->isVisible()) paste = a;
        QVERIFY2(paste && paste->isEnabled(), qPrintable(menu->objectName()));
        const QPoint on = menu->actionGeometry(paste).center();
        hand::MoveTo(menu, on);
        hand::Press(menu, on);
        hand::Release(menu, on);
        QTRY_VERIFY(!menu->isVisible());
      }
      QCoreApplication::processEvents();

      if (!withText) {
        QVERIFY(!AnythingModified(*w));
        QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
        if (box) QCOMPARE(AllText(*box), before);
        return;
      }
      QVERIFY(AnythingModified(*w));
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 1);
      QVERIFY2(AllText(*box).find("Pasted") != std::string::npos, AllText(*box).c_str());
      w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(!w->State().modified);
    }
    // Read back: the pasted word is where it was pasted, and only there.
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    again->Editor()->SetMainPageNumber(pageNumber);
    QTest::qWait(20);
    TKDXbox* page = FirstBox(*again);
    QVERIFY(page);
    TMyyTable* table = page->findChildren<TMyyTable*>().value(0);
    QVERIFY(table && table->CellBoxAt(1, 1));
    const std::string cell = AllText(*table->CellBoxAt(1, 1));
    QCOMPARE(cell.find("Pasted") != std::string::npos, place == "table cell");
    QCOMPARE(AllText(*page).find("Pasted") != std::string::npos, place == "page text");
    again->State().modified = false;
  }
};

QTEST_MAIN(TstPasteRoutes)
#include "tst_pasteroutes.moc"
