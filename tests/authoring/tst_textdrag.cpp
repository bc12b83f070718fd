// Selected text dragged by the mouse in the authoring window: to another paragraph of the page (moved,
// or copied with Ctrl held), to the page of another frame, and to the page of another e-book's window.
// Each drop is undone step by step, done again, saved, and read back from the e-book opened anew. The
// drag runs the window system's drag and drop, which the offscreen platform does not run: these cases
// run through ctest on a virtual X display (Xvfb).
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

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

// Just right of the last character of a paragraph's first line (window coordinates).
QPoint EndPoint(const TKDXbox& box, int32_t paragraph) {
  const TKDXparag* p = box.Paragraph(paragraph);
  const TKDXtextPos pos = box.MeasurePos(ParaChar{paragraph, static_cast<int32_t>(p->Text().size())});
  return hand::InWindow(&box, QPoint(pos.x + 3, pos.y + pos.lineHeight / 2));
}

TKDXbox* FrameBox(const TMainForm& w, size_t frame) {
  const auto views = w.Editor()->FrameList();
  return frame < views.size() ? dynamic_cast<TKDXbox*>(views[frame]->MainBox()) : nullptr;
}

void Save(TMainForm& w) {
  w.RefreshCommandState();
  w.Action(CommandId::FileSave)->trigger();
  QCoreApplication::processEvents();
  QVERIFY(!w.State().modified);
}

void Undo(TMainForm& w) {
  w.RefreshCommandState();
  QVERIFY(w.Action(CommandId::EditUndo)->isEnabled());
  w.Action(CommandId::EditUndo)->trigger();
  QCoreApplication::processEvents();
}

std::string LastStep(TMainForm& w) {
  const auto& steps = w.Document().UndoHistory().UndoSteps();
  return steps.empty() ? std::string() : steps.back().caption;
}

// Selects `count` characters of the box from the start of a paragraph, by the keyboard.
void SelectFromStart(TKDXbox& box, int32_t paragraph, int count) {
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
  for (int32_t p = 0; p < paragraph; ++p) QTest::keyClick(&box, Qt::Key_Down);
  QTest::keyClick(&box, Qt::Key_Home);
  for (int i = 0; i < count; ++i) QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
  QVERIFY(box.SelExists);
}

// The box's whole text, its paragraphs one a line.
std::string AllText(const TKDXbox& box) {
  std::string all;
  for (int32_t i = 0; i < box.Count(); ++i) all += Text(box, i) + "\n";
  return all;
}

void Trigger(TMainForm& w, CommandId id) {
  w.RefreshCommandState();
  QVERIFY(w.Action(id)->isEnabled());
  w.Action(id)->trigger();
  QCoreApplication::processEvents();
}

bool OnX11() { return QGuiApplication::platformName() == "xcb"; }

}  // namespace

class TstTextDrag : public QObject {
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
  void init() {
    if (!OnX11()) QSKIP("the offscreen platform runs no drag and drop; this case runs on Xvfb");
  }

  // Two lines typed at the top of the cover; the first line selected and dragged (in 12 steps) to the
  // end of the second. Without Ctrl it moves there: two undo steps (the deletion, then the insertion)
  // take it back. With Ctrl held it is copied: one step. Done again, saved and opened anew.
  void withinThePage_data() {
    QTest::addColumn<bool>("copy");
    QTest::newRow("move") << false;
    QTest::newRow("copy with Ctrl") << true;
  }
  void withinThePage() {
    QFETCH(bool, copy);
    ScriptedPrompts prompts;
    const std::string book = Book(copy ? "copy.kdx" : "move.kdx", false);
    const Qt::KeyboardModifiers mods = copy ? Qt::ControlModifier : Qt::NoModifier;
    const std::string first = "First line of text", second = "Second line of text";
    const std::string after0 = copy ? first : std::string(), after1 = second + first;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClicks(box, QString::fromStdString(first));
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClicks(box, QString::fromStdString(second));
      QTest::keyClick(box, Qt::Key_Return);
      QCOMPARE(Text(*box, 0), first);
      QCOMPARE(Text(*box, 1), second);
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();

      for (int round = 0; round < 2; ++round) {
        SelectFromStart(*box, 0, int(first.size()));
        hand::DragAndDrop(w.get(), CharPoint(*box, 0, 5), EndPoint(*box, 1), 12, mods);
        QTRY_COMPARE(Text(*box, 1), after1);
        QCOMPARE(Text(*box, 0), after0);
        QCOMPARE(LastStep(*w), std::string("Drop insertion"));
        QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + (copy ? 1 : 2));
        if (round == 1) break;
        Undo(*w);
        QCOMPARE(Text(*box, 1), second);
        QCOMPARE(Text(*box, 0), after0);
        if (!copy) {
          Undo(*w);
          QCOMPARE(Text(*box, 0), first);
        }
        QCOMPARE(Text(*box, 1), second);
      }
      Save(*w);
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    QCOMPARE(Text(*FirstBox(*again), 0), after0);
    QCOMPARE(Text(*FirstBox(*again), 1), after1);
  }

  // A cut is a step of its own: what deletes a selection just after it (the selection dragged away
  // within the page, typed over, pasted over, deleted by the key), with nothing else done in between but
  // Edit > Select all, records its own steps, and undoing them gives back the page as it was after the
  // cut, the cut still the newest step. Saved and opened anew.
  void deletionAfterACut_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("drag moved") << "drag";
    QTest::newRow("typed over") << "type";
    QTest::newRow("pasted over") << "paste";
    QTest::newRow("Delete key") << "delete";
  }
  void deletionAfterACut() {
    QFETCH(QString, then);
    ScriptedPrompts prompts;
    const std::string book = Book("cut-" + then.toStdString() + ".kdx", false);
    std::string afterCut;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClicks(box, "Cut this away");
      QTest::keyClick(box, Qt::Key_Return);
      SelectFromStart(*box, 0, 4);  // "Cut "
      Trigger(*w, CommandId::EditCut);
      afterCut = AllText(*box);
      QCOMPARE(Text(*box, 0), std::string("this away"));
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      Trigger(*w, CommandId::SelectAll);
      QVERIFY(box->SelExists);
      if (then == "drag") {
        const int32_t last = box->Count() - 1;
        hand::DragAndDrop(w.get(), CharPoint(*box, 0, 2), EndPoint(*box, last), 12);
        QTRY_COMPARE(LastStep(*w), std::string("Drop insertion"));
      } else if (then == "type") {
        QTest::keyClicks(box, "x");
        QCOMPARE(AllText(*box), std::string("x\n"));
      } else if (then == "paste") {
        Trigger(*w, CommandId::EditPaste);
        QCOMPARE(Text(*box, 0), std::string("Cut "));
      } else {
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(AllText(*box), std::string("\n"));
      }
      QVERIFY(w->Document().UndoHistory().UndoSteps().size() > steps);
      for (size_t n = w->Document().UndoHistory().UndoSteps().size(); n > steps; --n) Undo(*w);
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(AllText(*box), afterCut);
      QCOMPARE(LastStep(*w), std::string("Selection deletion"));
      Save(*w);
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    QCOMPARE(AllText(*FirstBox(*again)), afterCut);
  }

  // The cover divided into two frames showing pages 1 and 2: "Pictures" dragged from the top of page 2
  // to the start of page 1. Each page has its step; undone and done again; saved and opened anew.
  void betweenPagesInFrames() {
    ScriptedPrompts prompts;
    const std::string book = Book("frames.kdx", true);
    const std::string top = "Writing an ebook", bottom = "Pictures and tables";
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* to = FrameBox(*w, 0);
      TKDXbox* from = FrameBox(*w, 1);
      QVERIFY(to && from && to != from);
      QCOMPARE(Text(*to, 0), top);
      QCOMPARE(Text(*from, 0), bottom);
      for (int round = 0; round < 2; ++round) {
        SelectFromStart(*from, 0, 8);
        hand::DragAndDrop(w.get(), CharPoint(*from, 0, 3), BeforeChar(*to, 0, 0), 20);
        QTRY_COMPARE(Text(*to, 0), "Pictures" + top);
        QCOMPARE(Text(*from, 0), std::string(" and tables"));
        if (round == 1) break;
        Undo(*w);
        QCOMPARE(Text(*to, 0), top);
        Undo(*w);
        QCOMPARE(Text(*from, 0), bottom);
      }
      Save(*w);
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    QCOMPARE(Text(*FrameBox(*again, 0), 0), "Pictures" + top);
    QCOMPARE(Text(*FrameBox(*again, 1), 0), std::string(" and tables"));
  }

  // The whole page selected, its table with it, and dragged into one of that table's cells: the text
  // stays where it is (moving it would delete the cell it is dropped into), nothing is marked changed,
  // and the page saves as it was.
  void intoATableThatTravelsWithTheText() {
    ScriptedPrompts prompts;
    const std::string book = Book("table.kdx", false);
    std::string before;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXoggetto* page = PageNamed(w->Document(), "Pictures and tables");
      QVERIFY(page);
      const int number = page->Index();
      QVERIFY(w->Editor()->ShowPage(number));
      QCoreApplication::processEvents();
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      auto* table = box->findChild<TMyyTable*>();
      QVERIFY(table);
      TKDXbox* cell = table->CellBoxAt(0, 0);
      QVERIFY(cell && cell->isVisible());
      const std::string cellText = Text(*cell, 0);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(box->SelExists);
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      hand::DragAndDrop(w.get(), CharPoint(*box, 0, 3), hand::InWindow(cell, QPoint(4, cell->height() / 2)), 15);
      QTest::qWait(200);
      QCOMPARE(FirstBox(*w), box);
      QCOMPARE(Text(*box, 0), std::string("Pictures and tables"));
      QCOMPARE(Text(*cell, 0), cellText);
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
      QVERIFY(!w->EditorModified());
      before = kdxtest::FirstContent(w->Document().GetObject(testoHtml, number));
      w->State().modified = true;  // saved all the same, to read the page back
      Save(*w);
    }
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(book));
    QCOMPARE(kdxtest::FirstContent(PageNamed(back, "Pictures and tables")), before);
  }

  // Two e-books in two windows side by side: the cover's title selected in the left one and dragged
  // onto the start of the right one's cover. It leaves the left e-book and arrives in the right one;
  // both saved and opened anew.
  void betweenEbooks() {
    ScriptedPrompts prompts;
    const std::string left = Book("left.kdx", false), right = Book("right.kdx", false);
    const std::string title = "Welcome to Vellumark";
    {
      auto a = OpenWindowOnFile(left);
      auto b = OpenWindowOnFile(right);
      QVERIFY(a && b);
      a->move(0, 0);
      b->move(a->frameGeometry().right() + 20, 0);
      QCoreApplication::processEvents();
      TKDXbox* from = FirstBox(*a);
      TKDXbox* to = FirstBox(*b);
      SelectFromStart(*from, 0, 7);  // "Welcome"
      // The pointer crosses from one window into the other: the points are the left window's.
      const QPoint drop = a->mapFromGlobal(b->mapToGlobal(BeforeChar(*to, 0, 0)));
      hand::DragAndDrop(a.get(), CharPoint(*from, 0, 3), drop, 20);
      QTRY_COMPARE(Text(*to, 0), "Welcome" + title);
      QCOMPARE(Text(*from, 0), std::string(" to Vellumark"));
      Save(*a);
      Save(*b);
    }
    auto a = OpenWindowOnFile(left);
    QVERIFY(a);
    QCOMPARE(Text(*FirstBox(*a), 0), std::string(" to Vellumark"));
    a.reset();
    auto b = OpenWindowOnFile(right);
    QVERIFY(b);
    QCOMPARE(Text(*FirstBox(*b), 0), "Welcome" + title);
  }
};

QTEST_MAIN(TstTextDrag)
#include "tst_textdrag.moc"
