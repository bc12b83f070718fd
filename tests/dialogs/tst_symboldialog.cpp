// The insert-symbol dialog: its grid of codes 32 to 255 read through Windows-1252, its answer, and
// Edit > Symbol... (Shift+F2) putting the chosen character into the page at the caret.
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "common/OptionStore.h"
#include "dialogs/styles/TFInsSym.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/Win1252.h"
#include "support/AuthoringHome.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// The text of the paragraph the caret is in, up to the caret.
std::string BeforeCaret(const TKDXbox& box) {
  const ParaChar pc = box.CaretParaChar();
  return box.Paragraph(pc.paragraph)->Text().substr(0, size_t(pc.character));
}

}  // namespace

class TstSymbolDialog : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // Cell (column c, row r) holds code r x 32 + c + 32, shown as Windows-1252 shows it; the codes it
  // leaves unassigned stay empty.
  void gridCells_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first cell, the blank") << 0 << 0 << " ";
    QTest::newRow("last cell, 255") << 31 << 6 << QString(QChar(0xFF));
    QTest::newRow("65") << 1 << 1 << "A";
    QTest::newRow("128, the euro") << 0 << 3 << QString(QChar(0x20AC));
    QTest::newRow("129, unassigned") << 1 << 3 << "";
    QTest::newRow("153, trade mark") << 25 << 3 << QString(QChar(0x2122));
    QTest::newRow("233") << 9 << 6 << QString(QChar(0xE9));
  }
  void gridCells() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, shown);
    TFInsSym d;
    d.SymbolFont = "Courier New";
    d.FormShow();
    QCOMPARE(d.StringGrid1->rowCount(), 7);
    QCOMPARE(d.StringGrid1->columnCount(), 32);
    QCOMPARE(d.StringGrid1->item(row, column)->text(), shown);
    QCOMPARE(d.StringGrid1->font().family(), QString("Courier New"));
    QVERIFY(!d.Panel1->isVisible());
  }

  // Without a choice OK answers the first cell; a chosen cell stays current for the next showing.
  void okAnswersTheCurrentCell() {
    TFInsSym d;
    d.FormShow();
    d.Button2->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(int(d.ChosenChar), 32);
    d.StringGrid1->setCurrentCell(6, 31);
    d.Button2->click();
    QCOMPARE(int(d.ChosenChar), 255);
    d.FormShow();
    d.Button2->click();
    QCOMPARE(int(d.ChosenChar), 255);
  }

  // Shift+F2 in the page: the grid shows the format bar's font, and the character chosen goes in at
  // the caret as one undo step, the caret after it; the dialog stays in the cache for its next use.
  // Cancel inserts nothing.
  void symbolGoesInAtTheCaret() {
    TMainForm w(ParseCommandLine({book_}));
    InstallSymbolDialog(w.Services());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_End);
    const std::string before = BeforeCaret(*box);
    QVERIFY(!before.empty());
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();
    TFInsSym* shown = nullptr;
    int met = 0;
    std::string font;
    ModalAnswerer previous = SetModalAnswerer([&](QDialog& dialog) {
      shown = qobject_cast<TFInsSym*>(&dialog);
      QVERIFY(shown);
      ++met;
      font = shown->SymbolFont;
      shown->StringGrid1->setCurrentCell(3, 0);  // the euro, 128
      shown->Button2->click();
    });
    QTest::keyClick(box, Qt::Key_F2, Qt::ShiftModifier);
    QCOMPARE(met, 1);
    QCOMPARE(font, FromUnicode(w.FormatBars()->FontName()->FontName()));
    QCOMPARE(BeforeCaret(*box), before + "\x80");
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(w.Dialogs().Find("TFInsSym"), shown);

    SetModalAnswerer([&](QDialog& dialog) {
      ++met;
      QCOMPARE(&dialog, static_cast<QDialog*>(shown));
      shown->StringGrid1->setCurrentCell(6, 31);
      shown->Button1->click();
    });
    w.Action(CommandId::Symbol)->trigger();
    SetModalAnswerer(previous);
    QCOMPARE(met, 2);
    QCOMPARE(BeforeCaret(*box), before + "\x80");
  }
};

QTEST_MAIN(TstSymbolDialog)
#include "tst_symboldialog.moc"
