/*
 * Edits the properties of a table and, on a second page, those of the current cell and its column.
 * SetValues loads a record into values_ and the controls, and Values merges the controls back into
 * a copy of it; pictures and colours have no control of their own and live in values_. Picking one
 * updates values_, selects the matching radio button and refreshes both previews. The dialog frees
 * pictures it replaces, but the one it ends with goes back to the opener.
 */
#include "dialogs/tables/TFtabelle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "dialogs/tables/TablePreview.h"
#include "document/TKDXoggetto.h"
#include "document/pictures/TKDXpicture.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int max) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(0);
  e->SetMaxValue(max);
  e->SetValue(0);
  e->setMaximumWidth(80);
  return e;
}

// Numbers the buttons from 0 in the order of the texts, and callers cast those ids to enums, so
// reordering the texts changes what is stored. The grid fills row by row: with 2 columns, id 5
// lands in row 2, column 1. The list must not be empty, because button 0 gets checked.
QButtonGroup* Radios(QGroupBox* box, std::initializer_list<const char*> texts, int columns = 1) {
  auto* group = new QButtonGroup(box);
  auto* grid = new QGridLayout(box);
  int id = 0;
  for (const char* t : texts) {
    auto* b = new QRadioButton(t, box);
    group->addButton(b, id);
    grid->addWidget(b, id / columns, id % columns);
    ++id;
  }
  group->button(0)->setChecked(true);
  return group;
}

// Byte-sized fields of the record: the spin offers no more than the byte holds.
constexpr int kByteMax = 255;
constexpr int kPixelMax = 10000;

// Gives a null image both for no object and for an object without a picture; the preview then
// draws its placeholder pattern.
QImage PictureOf(TKDXoggetto* o) {
  const PictureRef shown = o ? o->GetPicture() : nullptr;
  return shown ? shown->Image() : QImage();
}

}  // namespace

TFtabelle::TFtabelle(QWidget* parent) : QDialog(parent) {
  setObjectName("TFtabelle");
  setWindowTitle("Table properties");
  PageControl = new QTabWidget(this);

  TStabella = new QWidget;
  Ewidth = Spin(TStabella, kByteMax);
  cbPercent = new QCheckBox("Percent", TStabella);
  CBbordo = new QCheckBox("Border", TStabella);
  Ebordo = Spin(TStabella, kByteMax);
  EcellSpace = Spin(TStabella, kByteMax);
  EcellPadd = Spin(TStabella, kByteMax);
  auto* sfondo = new QGroupBox("Background:", TStabella);
  RGsfondo = Radios(sfondo, {"Transparent", "Image", "Color"});
  BcoloreSfondo = new QPushButton("Background color", TStabella);
  BVisImmagine = new QPushButton("Background image", TStabella);
  preview_ = new TablePreview(TStabella);
  preview_->rows = preview_->columns = 1;
  auto* tg = new QGridLayout(TStabella);
  tg->addWidget(new QLabel("X size:", TStabella), 0, 0);
  tg->addWidget(Ewidth, 0, 1);
  tg->addWidget(cbPercent, 0, 2);
  tg->addWidget(CBbordo, 1, 0);
  tg->addWidget(Ebordo, 1, 1);
  tg->addWidget(new QLabel("Cell spacing:", TStabella), 2, 0);
  tg->addWidget(EcellSpace, 2, 1);
  tg->addWidget(new QLabel("Internal border:", TStabella), 3, 0);
  tg->addWidget(EcellPadd, 3, 1);
  tg->addWidget(sfondo, 4, 0, 3, 1);
  tg->addWidget(BcoloreSfondo, 4, 1, 1, 2);
  tg->addWidget(BVisImmagine, 5, 1, 1, 2);
  tg->addWidget(preview_, 6, 1, 1, 2);
  tg->setRowStretch(7, 1);
  PageControl->addTab(TStabella, "Table");

  TScasella = new QWidget;
  auto* sfondoC = new QGroupBox("Background:", TScasella);
  RGsfondoC = Radios(sfondoC, {"Transparent", "Image", "Color"});
  BColoreSfondoC = new QPushButton("Background color", TScasella);
  BVisImgCas = new QPushButton("Background image", TScasella);
  cellPreview_ = new TablePreview(TScasella);
  cellPreview_->rows = cellPreview_->columns = 1;
  cellPreview_->setMinimumSize(90, 50);
  auto* applica = new QGroupBox("Apply to:", TScasella);
  RGapplica = Radios(applica, {"DON'T APPLY", "Cell", "Row", "Column", "Row with alternate cols",
                               "Column with alternate rows", "Row with alternate cols 1", "Column with alternate rows 1"}, 2);
  auto* dim = new QGroupBox("Column size:", TScasella);
  RGdim = Radios(dim, {"percent", "fixed", "free"}, 3);
  EsizeCol = Spin(TScasella, kPixelMax);
  auto* cg = new QGridLayout(TScasella);
  cg->addWidget(sfondoC, 0, 0, 3, 1);
  cg->addWidget(BColoreSfondoC, 0, 1);
  cg->addWidget(BVisImgCas, 1, 1);
  cg->addWidget(cellPreview_, 2, 1);
  cg->addWidget(applica, 3, 0, 1, 2);
  cg->addWidget(dim, 4, 0);
  cg->addWidget(EsizeCol, 4, 1);
  cg->setRowStretch(5, 1);
  PageControl->addTab(TScasella, "Cell, row, column");

  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  BOk->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PageControl, 1);
  all->addLayout(buttons);
  resize(480, 400);

  // This handler and the next keep box and width in step without looping: unticking sets the width
  // to 0, and the resulting text change ticks the box only for a width above 0. Ticking the box
  // supplies no width. Neither looks at quiet_, so both also run during SetValues.
  connect(CBbordo, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) Ebordo->SetValue(0);
  });
  connect(Ebordo, &QLineEdit::textChanged, this, [this] {
    if (Ebordo->Value() > 0) CBbordo->setChecked(true);
  });
  // A percentage is kept in a byte, a pixel width in a 16-bit field.
  connect(cbPercent, &QCheckBox::toggled, this, [this](bool on) {
    Ewidth->SetMaxValue(on ? kByteMax : kPixelMax);
    // Set again after the limit has changed, so the value goes through SetValue under the new
    // range; 600 pixels, for example, lies outside the 0 to 255 of a percentage.
    Ewidth->SetValue(Ewidth->Value());
  });
  // idClicked comes from clicks and not from setChecked, so code that checks a button itself has
  // to refresh the previews too.
  connect(RGsfondo, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == 1 && !quiet_) PickImage(false);
    ShowPreviews();
  });
  connect(RGsfondoC, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == 1 && !quiet_) PickImage(true);
    CellBackgroundChanged();
  });
  connect(BcoloreSfondo, &QPushButton::clicked, this, [this] { PickColour(false); });
  connect(BColoreSfondoC, &QPushButton::clicked, this, [this] { PickColour(true); });
  connect(BVisImmagine, &QPushButton::clicked, this, [this] { PickImage(false); });
  connect(BVisImgCas, &QPushButton::clicked, this, [this] { PickImage(true); });
  connect(BOk, &QPushButton::clicked, this, [this] { done(1); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

// Deletes no picture: values_ may still hold an unregistered one, which the opener received
// through Values and has to deal with.
TFtabelle::~TFtabelle() = default;

// Remembers the pictures that came in, because they belong to the caller and PickImage must not
// delete them, registered or not. The background and apply-to values must match existing button
// ids, since button() returns null for an unknown one.
void TFtabelle::SetValues(const TablePropertiesValues& v, TKDXset* document) {
  ++quiet_;
  values_ = v;
  initialImage_ = v.image;
  initialCellImage_ = v.cellImage;
  preview_->document = cellPreview_->document = document;
  PageControl->setCurrentIndex(0);
  PageControl->setTabVisible(1, v.hasCell);
  cbPercent->setChecked(v.percent);
  // Done here as well as in the toggled handler, which does not run when the box already has the
  // wanted state. On a new dialog a pixel width of 600 would otherwise meet the initial limit of
  // 255. The limit has to come before the value.
  Ewidth->SetMaxValue(v.percent ? kByteMax : kPixelMax);
  Ewidth->SetValue(v.width);
  Ebordo->SetValue(v.border);
  // Comes after the width, whose handler may already have ticked the box; for a border of 0 it
  // unticks a box left on by earlier values.
  CBbordo->setChecked(v.border != 0);
  EcellSpace->SetValue(v.spacing);
  EcellPadd->SetValue(v.padding);
  RGsfondo->button(static_cast<int>(v.background))->setChecked(true);
  RGsfondoC->button(static_cast<int>(v.cellBackground))->setChecked(true);
  RGapplica->button(static_cast<int>(v.applyTo))->setChecked(true);
  // Any kind above 2 selects "free"; there is no button beyond id 2.
  RGdim->button(std::min<int>(v.columnKind, 2))->setChecked(true);
  EsizeCol->SetValue(v.columnSize);
  ShowPreviews();
  --quiet_;
}

TablePropertiesValues TFtabelle::Values() const {
  // Starts from the stored record so that hasCell, the pictures and the colours, which no control
  // holds, are carried along.
  TablePropertiesValues v = values_;
  v.width = Ewidth->Value();
  v.percent = cbPercent->isChecked();
  v.borderOn = CBbordo->isChecked();
  v.border = v.borderOn ? Ebordo->Value() : 0;
  v.spacing = EcellSpace->Value();
  v.padding = EcellPadd->Value();
  // checkedId is -1 when no button is checked; that is read as the first choice, here and in the
  // groups below.
  v.background = static_cast<BackgroundChoice>(std::max(RGsfondo->checkedId(), 0));
  v.cellBackground = static_cast<BackgroundChoice>(std::max(RGsfondoC->checkedId(), 0));
  v.applyTo = static_cast<ApplyTo>(std::max(RGapplica->checkedId(), 0));
  v.columnKind = static_cast<uint8_t>(std::max(RGdim->checkedId(), 0));
  v.columnSize = EsizeCol->Value();
  v.cellPageActive = v.hasCell && PageControl->currentIndex() == 1;
  return v;
}

void TFtabelle::PickImage(bool cell) {
  if (!ChooseImage) return;
  // A reference to the pointer inside values_, so the assignment below updates the record itself.
  TKDXoggetto*& slot = cell ? values_.cellImage : values_.image;
  TKDXoggetto* initial = cell ? initialCellImage_ : initialImage_;
  // Only a registered picture has a number to start the chooser on; an unregistered one is passed
  // as -1, like none.
  TKDXoggetto* chosen = ChooseImage(slot && slot->Registered() ? static_cast<int32_t>(slot->Number()) : -1);
  if (!chosen) return;
  // A picture chosen before and never registered goes.
  if (slot && slot != chosen && slot != initial && !slot->Registered()) delete slot;
  slot = chosen;
  // Suppresses handlers only while the button changes. The count is back down before
  // CellBackgroundChanged, which otherwise would not move "Apply to" off its first choice.
  ++quiet_;
  (cell ? RGsfondoC : RGsfondo)->button(1)->setChecked(true);
  --quiet_;
  if (cell) CellBackgroundChanged();
  ShowPreviews();
}

void TFtabelle::PickColour(bool cell) {
  uint32_t& colour = cell ? values_.cellColour : values_.colour;
  // The dialog edits a copy, so closing it changes neither the colour nor the radio button.
  uint32_t c = colour;
  if (!ChooseColour || !ChooseColour(c)) return;
  colour = c & 0xFFFFFF;
  (cell ? RGsfondoC : RGsfondo)->button(2)->setChecked(true);
  if (cell) CellBackgroundChanged();
  ShowPreviews();
}

// Giving the cell a background implies applying it: "DON'T APPLY" moves to "Cell", while a choice
// already made, such as "Row", stays. Nothing moves while quiet_ is above 0.
void TFtabelle::CellBackgroundChanged() {
  if (!quiet_ && RGapplica->checkedId() == 0) RGapplica->button(1)->setChecked(true);
  ShowPreviews();
}

void TFtabelle::ShowPreviews() {
  // Translates a choice into the preview's cell value: -1 for transparent, 0x3FFFFFF for a
  // picture, otherwise the colour. "Image" without a picture falls through to the colour.
  auto value = [](int choice, uint32_t colour, TKDXoggetto* image) -> int32_t {
    if (choice == 0) return -1;
    if (choice == 1 && image) return 0x3FFFFFF;
    return static_cast<int32_t>(colour & 0xFFFFFF);
  };
  const int table = RGsfondo->checkedId(), cell = RGsfondoC->checkedId();
  // The radio choice is captured by value but colour and picture are read through this at paint
  // time, so a change of choice needs another call of ShowPreviews, not just a repaint.
  preview_->background = [=, this](int, int) { return value(table, values_.colour, values_.image); };
  preview_->picture = [this] { return PictureOf(values_.image); };
  cellPreview_->background = [=, this](int, int) { return value(cell, values_.cellColour, values_.cellImage); };
  cellPreview_->picture = [this] { return PictureOf(values_.cellImage); };
  preview_->update();
  cellPreview_->update();
}

}  // namespace vellum
