// A click inside selected text in the authoring window: the button let go where it was pressed ends the
// selection and puts the caret there, so the next key types at the clicked place instead of replacing
// what was selected. Every way of selecting (a drag of the mouse, Shift with the arrow keys, a double
// click, Ctrl+A) in the page's text, in a table cell and in the page of a frame; the e-book is saved and
// read back.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

enum class Where { Page, Cell, Frame };
const char* WhereName(Where w) {
  switch (w) {
    case Where::Page: return "page";
    case Where::Cell: return "table cell";
    case Where::Frame: return "frame";
  }
  return "?";
}

enum class Way { MouseDrag, ShiftKeys, DoubleClick, SelectAll };
const char* WayName(Way w) {
  switch (w) {
    case Way::MouseDrag: return "mouse drag";
    case Way::ShiftKeys: return "Shift+Right";
    case Way::DoubleClick: return "double click";
    case Way::SelectAll: return "Ctrl+A";
  }
  return "?";
}

std::string Text(const TKDXbox& box, int32_t paragraph) {
  const TKDXparag* p = box.Paragraph(paragraph);
  return p ? p->Text() : std::string("<none>");
}

// The middle of a character of the box (window coordinates).
QPoint CharPoint(const TKDXbox& box, int32_t paragraph, int32_t character) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{paragraph, character});
  const TKDXtextPos next = box.MeasurePos(ParaChar{paragraph, character + 1});
  const int x = next.y == pos.y && next.x > pos.x ? (pos.x + next.x) / 2 : pos.x + 2;
  return hand::InWindow(&box, QPoint(x, pos.y + pos.lineHeight / 2));
}

// Just right of the caret place before a character (window coordinates).
QPoint BeforeChar(const TKDXbox& box, int32_t paragraph, int32_t character) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{paragraph, character});
  return hand::InWindow(&box, QPoint(pos.x + 1, pos.y + pos.lineHeight / 2));
}

void Click(TMainForm& w, QPoint at) {
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  QCoreApplication::processEvents();
}

void Key(int key, Qt::KeyboardModifiers mods = {}) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus);
  QTest::keyClick(focus, Qt::Key(key), mods);
  QCoreApplication::processEvents();
}

}  // namespace

class TstSelectionClick : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  std::string Book(const std::string& name, bool frames) {
    const std::string path = home_.path().toStdString() + "/" + name;
    TKDXset doc;
    doc.NewDocument();
    BuildSampleEbook(doc);
    if (frames) kdxtest::DividePageZeroIntoTwoRows(doc, 45);
    doc.MakeBackup = false;
    return doc.SaveToFile(path) ? path : std::string();
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  // Characters 2 to 9 of a paragraph selected, then a click (press and release, no move) on character
  // 5 and a key typed: the key lands before character 5, nothing selected is replaced.
  void clickInsideTheSelectionPlacesTheCaret_data() {
    QTest::addColumn<int>("where");
    QTest::addColumn<int>("way");
    for (Where at : {Where::Page, Where::Cell, Where::Frame})
      for (Way way : {Way::MouseDrag, Way::ShiftKeys, Way::DoubleClick, Way::SelectAll})
        QTest::addRow("%s, %s", WhereName(at), WayName(way)) << int(at) << int(way);
  }
  void clickInsideTheSelectionPlacesTheCaret() {
    QFETCH(int, where);
    QFETCH(int, way);
    ScriptedPrompts prompts;
    const Where at = Where(where);
    const std::string book = Book("click.kdx", at == Where::Frame);
    QVERIFY(!book.empty());
    std::string expected;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* box = nullptr;
      if (at == Where::Page) {
        box = FirstBox(*w);
      } else if (at == Where::Frame) {
        const auto views = w->Editor()->FrameList();
        QVERIFY(views.size() >= 2);
        box = dynamic_cast<TKDXbox*>(views[1]->MainBox());
      } else {
        TKDXoggetto* page = PageNamed(w->Document(), "Pictures and tables");
        QVERIFY(page);
        QVERIFY(w->Editor()->ShowPage(page->Index()));
        QCoreApplication::processEvents();
        TKDXbox* pageBox = FirstBox(*w);
        TMyyTable* table = pageBox->findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(table);
        pageBox->Page()->ensureWidgetVisible(table, 20, 20);
        QCoreApplication::processEvents();
        const QRect cell = table->CellRect(2, 1);  // "stored inside the ebook"
        Click(*w, hand::InWindow(table, cell.topLeft() + QPoint(4, 6)));
        box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
        QVERIFY(box && TableOfCell(*box));
      }
      QVERIFY(box);
      const std::string before = Text(*box, 0);
      QVERIFY2(before.size() > 12, before.c_str());
      int32_t click = 5;
      switch (Way(way)) {
        case Way::MouseDrag:
          hand::MoveTo(w.get(), BeforeChar(*box, 0, 2));
          hand::Drag(w.get(), BeforeChar(*box, 0, 2), BeforeChar(*box, 0, 9), 6);
          break;
        case Way::ShiftKeys:
          Click(*w, BeforeChar(*box, 0, 2));
          for (int i = 0; i < 7; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
          break;
        case Way::DoubleClick: {
          // The first word longer than two letters.
          const size_t space = before.find(' ');
          QVERIFY(space != std::string::npos && space > 2);
          click = static_cast<int32_t>(space / 2);
          Click(*w, CharPoint(*box, 0, 0));
          hand::DoubleClick(w.get(), CharPoint(*box, 0, 1));
          QCoreApplication::processEvents();
          break;
        }
        case Way::SelectAll:
          Click(*w, BeforeChar(*box, 0, 2));
          Key(Qt::Key_A, Qt::ControlModifier);
          break;
      }
      QCoreApplication::processEvents();
      QVERIFY2(box->SelExists, "nothing selected");
      QVERIFY(box->PosInSelection(box->MeasurePos(ParaChar{0, click})));
      // A click inside the selection: press, release at the same point.
      QTest::qWait(QApplication::doubleClickInterval() + 50);  // not a double click with the one before
      Click(*w, CharPoint(*box, 0, click));
      QVERIFY2(!box->SelExists, "the click left the selection");
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
      QCOMPARE(box->CaretParaChar().paragraph, 0);
      QCOMPARE(box->CaretParaChar().character, click);
      QTest::keyClicks(box, "#");
      expected = before.substr(0, size_t(click)) + "#" + before.substr(size_t(click));
      QCOMPARE(Text(*box, 0), expected);
      w->RefreshCommandState();
      w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QVERIFY(!w->State().modified);
    }
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(book));
    bool found = false;
    for (int i = 0; i < back.ObjectCount(testoHtml) && !found; ++i)
      found = kdxtest::FirstContent(back.GetObject(testoHtml, i)).find(expected) != std::string::npos;
    QVERIFY2(found, expected.c_str());
  }
};

QTEST_MAIN(TstSelectionClick)
#include "tst_selectionclick.moc"
