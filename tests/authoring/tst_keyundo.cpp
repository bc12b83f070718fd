// Keys pressed in the authoring window's text box and taken back: letters, Delete and Backspace (inside
// a paragraph and across a paragraph break), Enter, letters in a formatted run or with a format chosen
// for them. Undoing their steps gives back the text, its formats, the box's layout and the caret, and the
// e-book saved then holds what it held before the keys.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/TKDXundoList.h"
#include "common/OptionStore.h"
#include "platform/Streams.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/UndoRoutes.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"

using namespace vellum;

namespace {

// Paragraph 0 wraps over several lines and holds a bold run; paragraph 1 is centred; paragraph 2 starts
// with an underlined run.
const std::string kPage =
    "<Z S0 >alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma "
    "tau upsilon <Y y1 >bold words here<Y y0 > phi chi psi omega and the alphabet once more alpha beta "
    "gamma delta epsilon zeta eta theta"
    "<Z S0 A2 >a centred second paragraph of a few words"
    "<Z S0 ><Y y4 >underlined start<Y y0 > then plain words to the end";

bool WriteBook(const std::string& file) {
  TKDXset stored;
  stored.NewDocument();
  auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
  cover->SetStatus(0);
  cover->SetFirstStreamText(kPage + '\0');
  stored.Header().SetCoverPage(0);
  return stored.SaveToFile(file);
}

// The pages of the e-book file as saved: each page's record (less its version, which counts the saves)
// and its text.
std::string Saved(const std::string& book) {
  TKDXset doc;
  if (!doc.LoadFromFile(book)) return "<not read>";
  std::string out;
  for (int32_t i = 0; i < doc.ObjectCount(testoHtml); ++i) {
    const TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (!page) continue;
    std::string record(size_t(TKDXrecord::Size()), '\0');
    page->Record().CopyTo(reinterpret_cast<uint8_t*>(record.data()), TKDXrecord::Size());
    out += record.replace(196, 4, 4, '\0') + kdxtest::FirstContent(page) + "\n";
  }
  return out;
}

// What the box holds and shows: its paragraphs' markup, each paragraph's place and lines, and the caret.
std::string BoxHolds(const TKDXbox& box) {
  TMemoryStream text;
  box.WriteOwnParagraphs(text);
  std::string out = text.AsString() + "\n";
  for (int32_t i = 0; i < box.Count(); ++i) {
    const TKDXparag& p = *box.Paragraph(i);
    out += "paragraph " + std::to_string(p.Top()) + ".." + std::to_string(p.Bottom()) + ":";
    for (const TKDXline& l : p.Lines())
      out += " [" + std::to_string(l.first) + "+" + std::to_string(l.count) + " y" + std::to_string(l.top) + " h" +
             std::to_string(l.height) + " a" + std::to_string(l.maxAscent) + " x" + std::to_string(l.indent) + " w" +
             std::to_string(l.usedWidth) + "]";
    out += "\n";
  }
  const ParaChar c = box.CaretParaChar();
  return out + "caret " + std::to_string(c.paragraph) + ":" + std::to_string(c.character) +
         (box.SelExists ? " with a selection" : "");
}

// Presses the keys where the window's focus is: "Delete", "Backspace", "Enter", "Left", "Shift+Right",
// "Shift+Delete", "Bold" (the bold button, nothing selected), or letters to type.
void PressKeys(TMainForm& w, const QStringList& keys) {
  for (const QString& k : keys) {
    QWidget* focus = QApplication::focusWidget();
    if (k == "Delete") QTest::keyClick(focus, Qt::Key_Delete);
    else if (k == "Backspace") QTest::keyClick(focus, Qt::Key_Backspace);
    else if (k == "Enter") QTest::keyClick(focus, Qt::Key_Return);
    else if (k == "Left") QTest::keyClick(focus, Qt::Key_Left);
    else if (k == "Shift+Right") QTest::keyClick(focus, Qt::Key_Right, Qt::ShiftModifier);
    else if (k == "Shift+Delete") QTest::keyClick(focus, Qt::Key_Delete, Qt::ShiftModifier);
    else if (k == "Bold") w.Action(CommandId::BoldButton)->trigger();
    else QTest::keyClicks(focus, k);
    QCoreApplication::processEvents();
  }
}

}  // namespace

class TstKeyUndo : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  void keysTakenBack_data() {
    QTest::addColumn<int>("paragraph");  // the click puts the caret before this character of this paragraph
    QTest::addColumn<int>("character");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("steps");      // the steps the keys record
    QTest::addColumn<QString>("undoBy");
    QTest::addColumn<QString>("caret");  // where undoing them leaves the caret: "paragraph:character"
    QTest::newRow("letters in the middle of a paragraph") << 0 << 30 << QStringList{"xyz"} << 1 << "Ctrl+Z" << "0:30";
    QTest::newRow("letters at a paragraph's end") << 1 << 41 << QStringList{"ok"} << 1 << "Edit > Undo" << "1:41";
    QTest::newRow("a letter inside a formatted run") << 0 << 110 << QStringList{"Q"} << 1 << "Ctrl+Z" << "0:110";
    QTest::newRow("letters before a formatted run at a paragraph's start") << 2 << 0 << QStringList{"new "} << 1
                                                                            << "undo list" << "2:0";
    QTest::newRow("bold chosen, then letters") << 0 << 12 << QStringList{"Bold", "strong"} << 1 << "Ctrl+Z" << "0:12";
    QTest::newRow("Delete three times, then Backspace twice") << 0 << 40
                                                              << QStringList{"Delete", "Delete", "Delete", "Backspace", "Backspace"}
                                                              << 1 << "Ctrl+Z" << "0:40";
    QTest::newRow("Delete into a formatted run") << 0 << 105 << QStringList{"Delete", "Delete", "Delete"} << 1 << "Ctrl+Z"
                                                 << "0:105";
    QTest::newRow("Backspace at a formatted run's end") << 0 << 121 << QStringList{"Backspace", "Backspace"} << 1
                                                        << "Edit > Undo" << "0:120";
    QTest::newRow("words cut by Shift+Delete") << 0 << 6 << QStringList{"Shift+Right", "Shift+Right", "Shift+Right",
                                                                      "Shift+Right", "Shift+Delete"}
                                               << 1 << "Ctrl+Z" << "0:6 with a selection";
    QTest::newRow("Delete joining paragraphs") << 1 << 0 << QStringList{"Left", "Delete"} << 1 << "Ctrl+Z" << "0:212";
    QTest::newRow("Backspace at a paragraph's start") << 2 << 0 << QStringList{"Backspace"} << 1 << "Ctrl+Z" << "1:41";
    QTest::newRow("Enter") << 0 << 50 << QStringList{"Enter"} << 1 << "Ctrl+Z" << "0:50";
    QTest::newRow("letters, Delete, Backspace, Enter and letters again")
        << 0 << 60 << QStringList{"abc", "Delete", "Delete", "Backspace", "de", "Enter", "fg"} << 5 << "undo list"
        << "0:60";
  }
  void keysTakenBack() {
    QFETCH(int, paragraph);
    QFETCH(int, character);
    QFETCH(QStringList, keys);
    QFETCH(int, steps);
    QFETCH(QString, undoBy);
    QFETCH(QString, caret);
    const std::string book = home_.filePath("keys.kdx").toStdString();
    QFile::remove(QString::fromStdString(book));
    QVERIFY(WriteBook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    if (!w->State().editMode) w->Run(CommandId::EditButton);
    QCoreApplication::processEvents();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Saving lays the page out afresh in a new box: the e-book as saved first, then the box it shows.
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    const std::string before = Saved(book);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box && box->Count() == 3);
    QVERIFY(box->Paragraph(0)->Lines().size() > 1);
    QCOMPARE(box->Paragraph(0)->Text().substr(106, 15), std::string("bold words here"));
    const TKDXtextPos at = box->MeasurePos(ParaChar{paragraph, character});
    const QPoint click = hand::InWindow(box, QPoint(at.x + 1, at.y + at.lineHeight / 2));
    hand::Press(w.get(), click);
    hand::Release(w.get(), click);
    QCoreApplication::processEvents();
    QVERIFY(box->CaretParaChar() == (ParaChar{paragraph, character}));
    const std::string shownBefore = BoxHolds(*box);
    TKDXundoList& history = w->Document().UndoHistory();
    const size_t held = history.UndoSteps().size();

    PressKeys(*w, keys);
    QCOMPARE(history.UndoSteps().size(), held + size_t(steps));
    const std::string shownAfter = BoxHolds(*box);
    QVERIFY(shownAfter != shownBefore);
    if (steps > 1) {
      // One step back, then Redo, which takes nothing back in this program: the window stays as it is.
      QVERIFY(UndoSteps(*w, "Ctrl+Z", 1));
      const std::string oneBack = BoxHolds(*box);
      QVERIFY(oneBack != shownAfter);
      w->Run(CommandId::EditRedo);
      QCoreApplication::processEvents();
      QCOMPARE(BoxHolds(*box), oneBack);
      --steps;
    }
    QVERIFY(UndoSteps(*w, undoBy, size_t(steps)));
    QCoreApplication::processEvents();

    // The text, its formats, the lines and the caret as before the keys.
    const ParaChar back = box->CaretParaChar();
    QCOMPARE(QString("%1:%2").arg(back.paragraph).arg(back.character), caret.section(' ', 0, 0));
    const std::string expected = shownBefore.substr(0, shownBefore.rfind("caret ")) + "caret " + caret.toStdString();
    QCOMPARE(QString::fromStdString(BoxHolds(*box)), QString::fromStdString(expected));

    // The text taken back takes a key and its undo as it did the first time (a key typed over the
    // selection given back deletes it first, a step of its own).
    PressKeys(*w, {"k"});
    const size_t typed = caret.endsWith("with a selection") ? 2 : 1;
    QCOMPARE(history.UndoSteps().size(), held + typed);
    QVERIFY(UndoSteps(*w, "Ctrl+Z", typed));
    QCOMPARE(QString::fromStdString(BoxHolds(*box)), QString::fromStdString(expected));

    // The e-book saved now holds what it held before the keys.
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(Saved(book) == before);
  }
};

QTEST_MAIN(TstKeyUndo)
#include "tst_keyundo.moc"
