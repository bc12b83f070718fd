// Selected text dragged by the mouse in the authoring window: to another paragraph of the page (moved,
// or copied with Ctrl held), to a paragraph's end, to the page of another frame, and to the page of
// another e-book's window; text, clips and files dropped on a shared header's or footer's lines and
// cells shown on a page are refused.
// Each drop is undone step by step, done again, saved, and read back from the e-book opened anew. The
// drag runs the window system's drag and drop, which the offscreen platform does not run: these cases
// run through ctest on a virtual X display (Xvfb).
#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "common/OptionStore.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/TwoCellTable.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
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

// A page's stored markup with the store's filler put back: a run of bytes of value 3 stands for a
// character-format tag equal to the one before it (a paragraph, section or cell tag or a table in
// between forgets that one). Any other byte below 32 but the closing 0 shows as "<byte N>".
std::string FillerExpanded(const std::string& m) {
  std::string out, remembered;
  for (size_t i = 0; i < m.size();) {
    const auto c = static_cast<unsigned char>(m[i]);
    if (c == 3) {
      size_t j = i;
      while (j < m.size() && m[j] == 3) ++j;
      out += j - i == remembered.size() ? remembered : "<filler standing for no format tag>";
      i = j;
    } else if (c == '<' && m.find('>', i) != std::string::npos) {
      const std::string tag = m.substr(i, m.find('>', i) - i + 1);
      if (tag.size() > 1 && tag[1] == 'Y') remembered = tag;
      else if (tag.size() > 1 && (std::string("ZDFRT").find(tag[1]) != std::string::npos || tag.rfind("<$08", 0) == 0)) remembered.clear();
      out += tag;
      i += tag.size();
    } else {
      if (c < 32 && !(c == 0 && i + 1 == m.size())) out += "<byte " + std::to_string(c) + ">";
      else if (c >= 32) out += char(c);
      ++i;
    }
  }
  return out;
}

// A window of another program as far as a drop is concerned: a press and a move on it start a drag of
// the data it is given.
class ForeignDragSource : public QWidget {
 public:
  std::function<QMimeData*()> data;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || started_ || !data) return;
    started_ = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(data());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  void mouseReleaseEvent(QMouseEvent*) override { started_ = false; }

 private:
  bool started_ = false;
};

// The first paragraph of the box's own text (a shared header's come first).
int32_t FirstOwnParagraph(const TKDXbox& box) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (const TKDXparag* p = box.Paragraph(i); p && p->Origin == poOwnText) return i;
  return -1;
}

// The paragraph with that text of the shared header (or footer) shown on the box, and the header's table
// cell at (0, column).
int32_t SharedParagraph(const TKDXbox& box, const std::string& text, uint8_t origin = poLeadingShared) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (const TKDXparag* p = box.Paragraph(i); p && p->Origin == origin && p->Text() == text) return i;
  return -1;
}
TKDXbox* SharedCell(TKDXbox& box, int column) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (const TKDXparag* p = box.Paragraph(i); p && p->Origin != poOwnText)
      if (CellTable* table = TableOfParagraph(box, i)) return table->CellBoxAt(0, column);
  return nullptr;
}

// Every page's stored markup in a saved e-book.
std::string StoredPages(const std::string& path) {
  TKDXset doc;
  doc.MakeBackup = false;
  if (!doc.LoadFromFile(path)) return "<not read>";
  std::string all;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) all += kdxtest::FirstContent(doc.GetObject(testoHtml, i)) + "\n";
  return all;
}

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

  // "beta " (its blank with it) of the first of two lines typed on the tables page, put at the end of a
  // paragraph: dragged to the end of its own line, of the next line, of the page's last paragraph, of a
  // table cell's text; copied with Ctrl to its own line's end; cut and pasted there. It lands whole, with
  // no character put in between; undone step by step the page is as typed, and done again it lands the
  // same way. Saved, the page's markup holds no control byte but the store's filler for a format
  // tag written twice, and the page opened anew shows the same text.
  void toTheEndOfAParagraph_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("target");  // own, next, last, cell
    QTest::addColumn<QString>("first");   // the first line afterwards
    QTest::addColumn<QString>("landed");  // the target paragraph afterwards ("" when it is the first line)
    QTest::newRow("dragged to its own line's end") << "drag" << "own" << "Cover alpha gammabeta " << "";
    QTest::newRow("dragged to the next line's end") << "drag" << "next" << "Cover alpha gamma" << "Second delta epsilonbeta ";
    QTest::newRow("dragged to the page's last paragraph's end") << "drag" << "last" << "Cover alpha gamma" << "Back to the cover.beta ";
    QTest::newRow("dragged to a table cell's end") << "drag" << "cell" << "Cover alpha gamma" << "Filebeta ";
    QTest::newRow("copied with Ctrl to its own line's end") << "copy" << "own" << "Cover alpha beta gammabeta " << "";
    QTest::newRow("cut and pasted at its own line's end") << "paste" << "own" << "Cover alpha gammabeta " << "";
  }
  void toTheEndOfAParagraph() {
    QFETCH(QString, route);
    QFETCH(QString, target);
    QFETCH(QString, first);
    QFETCH(QString, landed);
    ScriptedPrompts prompts;
    static int books = 0;
    const std::string book = Book("end-" + std::to_string(++books) + ".kdx", false);
    auto tablesPage = [](TMainForm& w) -> TKDXbox* {
      TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
      if (!page || !w.Editor()->ShowPage(page->Index())) return nullptr;
      QCoreApplication::processEvents();
      return FirstBox(w);
    };
    auto cellOf = [](TKDXbox& box) -> TKDXbox* {
      auto* table = box.findChild<TMyyTable*>();
      return table ? table->CellBoxAt(0, 0) : nullptr;
    };
    // What the row changes, read from the page shown: the first line, the target paragraph.
    auto place = [&](TKDXbox& box) -> std::string {
      if (target == "next") return Text(box, 1);
      if (target == "last") return Text(box, box.Count() - 1);
      if (target == "cell") return cellOf(box) ? Text(*cellOf(box), 0) : "<no cell>";
      return Text(box, 0);
    };
    std::string pageMarkup;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* box = tablesPage(*w);
      QVERIFY(box);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClicks(box, "Cover alpha beta gamma");
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClicks(box, "Second delta epsilon");
      QTest::keyClick(box, Qt::Key_Return);
      const std::string typed = AllText(*box), typedPlace = place(*box);
      QVERIFY(cellOf(*box));
      const std::string typedCell = Text(*cellOf(*box), 0);
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();

      // "beta " selected by the keyboard, then taken to the end of the target; undone, and done again.
      const std::string expected = landed.isEmpty() ? first.toStdString() : landed.toStdString();
      for (int round = 0; round < 2; ++round) {
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 12; ++i) QTest::keyClick(box, Qt::Key_Right);
        for (int i = 0; i < 5; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(box->SelExists);
        QTest::qWait(50);  // the table's cells move below the typed lines once the page is laid out
        QPoint end = EndPoint(*box, 0);
        if (target == "next") end = EndPoint(*box, 1);
        else if (target == "last") end = EndPoint(*box, box->Count() - 1);
        else if (target == "cell") end = EndPoint(*cellOf(*box), 0);
        if (route == "paste") {
          Trigger(*w, CommandId::EditCut);
          QTest::keyClick(box, Qt::Key_End);
          Trigger(*w, CommandId::EditPaste);
        } else {
          hand::DragAndDrop(w.get(), CharPoint(*box, 0, 14), end, 12, route == "copy" ? Qt::ControlModifier : Qt::NoModifier);
        }
        QTRY_COMPARE(QString::fromStdString(place(*box)), QString::fromStdString(expected));
        QCOMPARE(Text(*box, 0), first.toStdString());
        if (target != "cell") QCOMPARE(Text(*cellOf(*box), 0), typedCell);
        if (round == 1) break;
        const size_t after = w->Document().UndoHistory().UndoSteps().size();
        QVERIFY(after > steps);
        for (size_t n = after; n > steps; --n) Undo(*w);
        QCOMPARE(AllText(*box), typed);
        QCOMPARE(place(*box), typedPlace);
        box->setFocus();
      }

      Save(*w);
      pageMarkup = kdxtest::FirstContent(PageNamed(w->Document(), "Pictures and tables"));
    }
    // The stored page: the text whole, no stray control byte.
    const std::string expanded = FillerExpanded(pageMarkup);
    QVERIFY2(expanded.find("<byte") == std::string::npos && expanded.find("<filler") == std::string::npos, expanded.c_str());
    std::string plain;  // the stored characters, tags left out
    for (size_t i = 0; i < expanded.size(); ++i) {
      if (expanded[i] != '<') plain += expanded[i];
      else if ((i = expanded.find('>', i)) == std::string::npos) break;
    }
    QVERIFY2(plain.find(first.toStdString() + "Second delta epsilon") != std::string::npos, plain.c_str());
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    TKDXbox* box = tablesPage(*again);
    QVERIFY(box);
    QCOMPARE(Text(*box, 0), first.toStdString());
    QCOMPARE(place(*box), landed.isEmpty() ? first.toStdString() : landed.toStdString());
  }

  // A shared header shown on the cover: its line "HeadLine" and its table of two cells (cellA, cellB),
  // edited on the header's page, which is the footer too. Something dropped there (the cover's selected word dragged by the hand,
  // a text clip dragged from another program, a picture file dragged from the desktop) is refused: the
  // cover, the header and the undo list stay as they were, saved and read back byte for byte, and no
  // picture dialog opens. The same drops on the cover's own text are taken.
  void dropOnTextThePageDoesNotEdit_data() {
    QTest::addColumn<QString>("what");   // word, clip, file
    QTest::addColumn<QString>("where");  // cellA, cellB, between cells, HeadLine, HeadLine's right, own text
    const QStringList whats = {"word", "clip", "file"};
    for (const QString& what : whats) {
      for (const char* where : {"cellA", "cellB", "between the cells", "HeadLine", "right of HeadLine", "the footer's line", "own text"})
        QTest::newRow(qPrintable(what + " on " + where)) << what << QString(where);
    }
  }
  void dropOnTextThePageDoesNotEdit() {
    QFETCH(QString, what);
    QFETCH(QString, where);
    ScriptedPrompts prompts;
    static int books = 0;
    const std::string book = home_.path().toStdString() + "/header-drop-" + std::to_string(++books) + ".kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      doc.GetObject(testoHtml, 0)->SetFirstStreamText(std::string("<Z S0 >Cover alpha beta gamma<Z S0 >Second delta epsilon") + '\0');
      doc.GetObject(testoHtml, 1)->SetFirstStreamText(std::string("<Z S0 >HeadLine") + '\0');
      doc.Header().SetHeaderPage(1);
      doc.Header().SetFooterPage(1);
      HeaderFooter{HeaderFooter::DocumentPart, HeaderFooter::DocumentPart}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(book));
    }
    const QString picture = home_.path() + "/dropped.png";
    {
      QImage image(8, 8, QImage::Format_RGB32);
      image.fill(Qt::red);
      QVERIFY(image.save(picture));
    }
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    int pictureDialogs = 0;
    w->Services().SetImageChooser([&](CommandContext&, const ImageChoiceRequest&) {
      ++pictureDialogs;
      return ImageChoiceResult{};
    });
    // On the header's page, Insert > Table... puts a table of two cells after its line.
    TKDXbox* header = TwoCellTableAtTheEnd(*w, 1);
    QVERIFY(header);
    auto* table = header->findChild<TMyyTable*>();
    QVERIFY(table && table->CellBoxAt(0, 0) && table->CellBoxAt(0, 1));
    for (const auto& [column, text] : {std::pair{0, "cellA"}, std::pair{1, "cellB"}}) {
      TKDXbox* cell = table->CellBoxAt(0, column);
      cell->setFocus();
      QTest::keyClicks(cell, text);
      QCOMPARE(Text(*cell, 0), std::string(text));
    }
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QVERIFY(w->Editor()->ShowPage(0));
    QCoreApplication::processEvents();
    TKDXbox* cover = FirstBox(*w);
    QVERIFY(cover);
    const int32_t own = FirstOwnParagraph(*cover);
    const int32_t headLine = SharedParagraph(*cover, "HeadLine");
    const int32_t footLine = SharedParagraph(*cover, "HeadLine", poTrailingShared);
    TKDXbox* cellA = SharedCell(*cover, 0);
    TKDXbox* cellB = SharedCell(*cover, 1);
    QVERIFY(own >= 0 && headLine >= 0 && footLine > own && cellA && cellB);
    QCOMPARE(Text(*cover, own), std::string("Cover alpha beta gamma"));
    QCOMPARE(Text(*cellB, 0), std::string("cellB"));
    const std::string before = StoredPages(book);
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();

    // "beta " of the cover selected by the keyboard: the word the hand drags, the clip the other program gives.
    cover->setFocus();
    QTest::keyClick(cover, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(cover->CaretPos().paragraphIndex, own);
    for (int i = 0; i < 12; ++i) QTest::keyClick(cover, Qt::Key_Right);
    for (int i = 0; i < 5; ++i) QTest::keyClick(cover, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(cover->SelExists);
    std::unique_ptr<QMimeData> clip(cover->SelectionMimeData());
    QVERIFY(clip->hasFormat(kClipObjectsFormat));

    QPoint at;
    if (where == "cellA") at = CharPoint(*cellA, 0, 2);
    else if (where == "cellB") at = CharPoint(*cellB, 0, 2);
    else if (where == "between the cells") {
      const QPoint a = cellA->mapTo(w.get(), QPoint(cellA->width(), cellA->height() / 2));
      const QPoint b = cellB->mapTo(w.get(), QPoint(0, cellB->height() / 2));
      at = (a + b) / 2;
    } else if (where == "HeadLine") at = CharPoint(*cover, headLine, 3);
    else if (where == "right of HeadLine") at = EndPoint(*cover, headLine) + QPoint(200, 0);
    else if (where == "the footer's line") at = CharPoint(*cover, footLine, 3);
    else at = EndPoint(*cover, own + 1);

    if (what == "word") {
      hand::DragAndDrop(w.get(), CharPoint(*cover, own, 14), at, 15);
    } else {
      ForeignDragSource other;
      const QByteArray bytes = clip->data(kClipObjectsFormat);
      other.data = [&]() {
        auto* d = new QMimeData;
        if (what == "clip") {
          d->setData(kClipObjectsFormat, bytes);
          d->setText("beta ");
        } else {
          d->setUrls({QUrl::fromLocalFile(picture)});
        }
        return d;
      };
      other.resize(120, 80);
      other.move(w->frameGeometry().right() + 20, 0);
      other.show();
      QVERIFY(QTest::qWaitForWindowExposed(&other));
      const QPoint drop = other.mapFromGlobal(w->mapToGlobal(at));
      hand::DragAndDrop(&other, QPoint(20, 20), drop, 20);
    }
    QTest::qWait(300);
    QCoreApplication::processEvents();

    cover = FirstBox(*w);
    QVERIFY(cover);
    const int32_t ownNow = FirstOwnParagraph(*cover);
    if (where != "own text") {
      QCOMPARE(Text(*cover, ownNow), std::string("Cover alpha beta gamma"));
      QCOMPARE(Text(*cover, ownNow + 1), std::string("Second delta epsilon"));
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(pictureDialogs, 0);
      w->State().modified = true;  // saved all the same, to compare what is stored
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QCOMPARE(StoredPages(book), before);
    } else if (what == "file") {
      QTRY_COMPARE(pictureDialogs, 1);  // the picture dialog, cancelled
    } else {
      const std::string moved = what == "word" ? "Cover alpha gamma" : "Cover alpha beta gamma";
      QTRY_COMPARE(Text(*cover, ownNow + 1), std::string("Second delta epsilonbeta "));
      QCOMPARE(Text(*cover, ownNow), moved);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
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
