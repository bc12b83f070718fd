// The table dialogs' values and the tables built from them: the new table's column shares and layouts,
// the border and width bounds of the properties dialog, and the add-rows/columns answer.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/ByteFields.h"
#include "dialogs/tables/TFaggInTab.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TFtabelle.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "views/objects/TableRecords.h"

using namespace vellum;

namespace {

std::vector<int32_t> Backgrounds(const TKDXoggetto& table) {
  std::vector<int32_t> out;
  if (const TMemoryStream* s = table.FirstMemoryStream())
    for (size_t i = 0; i + 4 <= s->Bytes().size(); i += 4) out.push_back(bytefield::GetI32(s->Bytes().data() + i));
  return out;
}

}  // namespace

class TstTableDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Seven columns share 100 percent as 14 each, the table 98 percent wide; no border unless checked; the
  // simple layout writes no background block.
  void newTableColumnsAndBorder() {
    TKDXset doc;
    TFnewTab dialog;
    dialog.Ecolonne->SetValue(7);
    dialog.Erighe->SetValue(2);
    std::unique_ptr<TKDXoggetto> t = BuildNewTable(doc, dialog.Values(), -1);
    const TKDXrecord& r = t->Record();
    QCOMPARE(r.U8(93), uint8_t(2));
    QCOMPARE(r.U8(94), uint8_t(7));
    for (int c = 0; c < 7; ++c) {
      QCOMPARE(r.U8(5 + c), uint8_t(0));
      QCOMPARE(r.I16(97 + 2 * c), int16_t(14));
    }
    QCOMPARE(r.U8(89), uint8_t(98));
    QCOMPARE(r.U8(55), uint8_t(1));
    QCOMPARE(r.U8(92), uint8_t(0));
    QVERIFY(Backgrounds(*t).empty());
    dialog.CBbordo->setChecked(true);
    QCOMPARE(BuildNewTable(doc, dialog.Values(), -1)->Record().U8(92), uint8_t(1));
  }

  // "List" on 4 x 3: the last column the second colour in every row, the others the fill in rows 0 and
  // 2 and transparent in rows 1 and 3; cell spacing 0.
  void listLayout() {
    TKDXset doc;
    TFnewTab dialog;
    dialog.Erighe->SetValue(4);
    dialog.Ecolonne->SetValue(3);
    dialog.ListBox1->setCurrentRow(11);
    QCOMPARE(dialog.ListBox1->currentItem()->text(), QString("List"));
    dialog.SetFill(0x102030);
    dialog.SetSecond(0x405060);
    std::unique_ptr<TKDXoggetto> t = BuildNewTable(doc, dialog.Values(), -1);
    const int32_t F = 0x102030, S = 0x405060, T = -1;
    QCOMPARE(Backgrounds(*t), (std::vector<int32_t>{F, F, S, T, T, S, F, F, S, T, T, S}));
    QCOMPARE(t->Record().U8(66), uint8_t(11));
    QCOMPARE(t->Record().U8(91), uint8_t(0));
    // The preview shows the same layout on its 3 x 3 table.
    QCOMPARE(dialog.PreviewBackground(1, 0), T);
    QCOMPARE(dialog.PreviewBackground(2, 2), S);
  }

  // "image" without a picture fills with the main colour; with one, the picture's background value.
  void imageChoiceWithAndWithoutPicture() {
    TKDXset doc;
    TFnewTab dialog;
    dialog.ListBox1->setCurrentRow(5);  // "First column"
    dialog.RBimg->setChecked(true);
    QCOMPARE(Backgrounds(*BuildNewTable(doc, dialog.Values(), -1)).front(), int32_t(0xFFC0A0));
    QCOMPARE(Backgrounds(*BuildNewTable(doc, dialog.Values(), 4)).front(), int32_t(0x3000004));
    // "Choose image" selects "image" whatever the chooser answers.
    dialog.RBcol->setChecked(true);
    dialog.ChooseImage = [] { return static_cast<TKDXoggetto*>(nullptr); };
    dialog.BVisImmagine->click();
    QVERIFY(dialog.RBimg->isChecked());
  }

  // Unchecking "Border" gives 0 whatever the spin showed; the cell page is hidden without a cell; widths
  // and byte fields stay within what the record holds.
  void propertiesBorderAndBounds() {
    TFtabelle dialog;
    TablePropertiesValues in;
    in.border = 3;
    in.width = 80;
    in.percent = true;
    dialog.SetValues(in, nullptr);
    QVERIFY(dialog.CBbordo->isChecked());
    QVERIFY(!dialog.PageControl->isTabVisible(1));
    dialog.CBbordo->setChecked(false);
    TablePropertiesValues out = dialog.Values();
    QCOMPARE(out.border, 0);
    QVERIFY(!out.borderOn);
    QVERIFY(!out.cellPageActive);
    dialog.Ebordo->SetValue(900);
    dialog.EcellSpace->SetValue(300);
    dialog.Ewidth->SetValue(400);
    out = dialog.Values();
    QVERIFY(dialog.CBbordo->isChecked());
    QCOMPARE(out.border, 255);
    QCOMPARE(out.spacing, 255);
    QCOMPARE(out.width, 255);
    dialog.cbPercent->setChecked(false);
    dialog.Ewidth->SetValue(640);
    QCOMPARE(dialog.Values().width, 640);
    // Typed past the bound and taken by Enter, which OKs the dialog before the box loses the focus:
    // the bound, shown and answered (a percentage the record's byte holds, pixels up to 10000).
    for (const auto& [percent, typed, bound] : {std::tuple{true, "4010", 255}, std::tuple{false, "40100", 10000}}) {
      dialog.cbPercent->setChecked(percent);
      dialog.Ewidth->selectAll();
      QTest::keyClicks(dialog.Ewidth, typed);
      QTest::keyClick(dialog.Ewidth, Qt::Key_Return);
      QCOMPARE(dialog.Ewidth->text(), QString::number(bound));
      QCOMPARE(dialog.Values().width, bound);
    }
  }

  // A new cell background turns "DON'T APPLY" into "Cell"; the cell's values count only from its page.
  void cellPageApply() {
    TFtabelle dialog;
    TablePropertiesValues in;
    in.hasCell = true;
    dialog.SetValues(in, nullptr);
    QVERIFY(dialog.PageControl->isTabVisible(1));
    dialog.ChooseColour = [](uint32_t& c) {
      c = 0xABCDEF;
      return true;
    };
    dialog.BColoreSfondoC->click();
    TablePropertiesValues out = dialog.Values();
    QCOMPARE(out.applyTo, ApplyTo::Cell);
    QCOMPARE(out.cellBackground, BackgroundChoice::Colour);
    QCOMPARE(out.cellColour, uint32_t(0xABCDEF));
    QVERIFY(!out.cellPageActive);
    dialog.PageControl->setCurrentIndex(1);
    QVERIFY(dialog.Values().cellPageActive);
  }

  void addRowsColumnsAnswer() {
    TFaggInTab dialog;
    QVERIFY(!dialog.Columns());
    QCOMPARE(dialog.Position(), 0);
    dialog.RBcolumns->setChecked(true);
    dialog.RBafter->setChecked(true);
    dialog.Enum->SetValue(50);
    QVERIFY(dialog.Columns());
    QCOMPARE(dialog.Position(), 1);
    QCOMPARE(dialog.Count(), 20);
  }
};

QTEST_MAIN(TstTableDialogs)
#include "tst_tabledialogs.moc"
