/*
 * Collects the size, border, layout and fill of a new table and previews the layout on a fixed 3 x
 * 3 grid. The controls and the two stored colours are the state: Values gathers them, and Changed
 * repaints the preview, which calls back into PreviewBackground for each cell. A chosen picture
 * that is not registered belongs to the dialog until TakeImage hands it over, which has to happen
 * before the dialog is destroyed.
 */
#include "dialogs/tables/TFnewTab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "dialogs/tables/TablePreview.h"
#include "document/TKDXoggetto.h"
#include "document/pictures/TKDXpicture.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int min, int max, int value) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->SetValue(value);
  e->setMaximumWidth(80);
  return e;
}

// The lowest byte is red, unlike QRgb: 0xFFC0A0 shows as red 160, green 192, blue 255.
void ShowColour(QPushButton* b, uint32_t colour) {
  const QColor q(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  QPixmap swatch(14, 14);
  swatch.fill(q);
  b->setIcon(QIcon(swatch));
}

}  // namespace

TFnewTab::TFnewTab(QWidget* parent) : QDialog(parent) {
  setObjectName("TFnewTab");
  setWindowTitle("New table");
  Erighe = Spin(this, 1, 200, 3);
  Ecolonne = Spin(this, 1, 50, 3);
  ListBox1 = new QListWidget(this);
  // The row number in this list becomes the layout number in Values, so the order of the names
  // carries meaning.
  for (const char* name : kTableLayoutNames) ListBox1->addItem(name);
  ListBox1->setCurrentRow(0);
  CBbordo = new QCheckBox("border", this);
  RBcol = new QRadioButton("color", this);
  RBimg = new QRadioButton("image", this);
  RBcol->setChecked(true);
  BcoloreSfondo = new QPushButton("Choose color", this);
  BColore2 = new QPushButton("Choose second color", this);
  BVisImmagine = new QPushButton("Choose image", this);
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  BOk->setDefault(true);
  preview_ = new TablePreview(this);
  preview_->background = [this](int r, int c) { return PreviewBackground(r, c); };
  preview_->picture = [this] {
    const PictureRef shown = image_ ? image_->GetPicture() : nullptr;
    return shown ? shown->Image() : QImage();
  };
  ShowColour(BcoloreSfondo, fill_);
  ShowColour(BColore2, second_);

  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel("Rows:", this), 0, 0);
  sizes->addWidget(Erighe, 0, 1);
  sizes->addWidget(new QLabel("Columns:", this), 1, 0);
  sizes->addWidget(Ecolonne, 1, 1);
  sizes->addWidget(CBbordo, 2, 0, 1, 2);
  auto* fill = new QVBoxLayout;
  fill->addWidget(RBcol);
  fill->addWidget(BcoloreSfondo);
  fill->addWidget(BColore2);
  fill->addWidget(RBimg);
  fill->addWidget(BVisImmagine);
  auto* left = new QVBoxLayout;
  left->addLayout(sizes);
  left->addLayout(fill);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(ListBox1, 1);
  right->addWidget(preview_);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel("You can do further changes in editor.", this), 1);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addLayout(buttons);
  resize(470, 360);

  // Connected last, because Changed uses preview_ and the initial selections above would otherwise
  // call it before the preview exists.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { Changed(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
  connect(CBbordo, &QCheckBox::toggled, this, [this] { Changed(); });
  // One connection covers both buttons: they exclude each other, so choosing RBimg also toggles
  // RBcol.
  connect(RBcol, &QRadioButton::toggled, this, [this] { Changed(); });
  connect(BcoloreSfondo, &QPushButton::clicked, this, [this] { ColourClick(false); });
  connect(BColore2, &QPushButton::clicked, this, [this] { ColourClick(true); });
  connect(BVisImmagine, &QPushButton::clicked, this, [this] { ImageClick(); });
  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

// A registered picture is left alone; only one that nobody has registered or taken is freed here.
TFnewTab::~TFnewTab() {
  if (image_ && !image_->Registered()) delete image_;
}

NewTableValues TFnewTab::Values() const {
  NewTableValues v;
  v.rows = Erighe->Value();
  v.columns = Ecolonne->Value();
  // currentRow is -1 when nothing is selected, which then counts as the first layout.
  v.layout = std::max(ListBox1->currentRow(), 0);
  v.border = CBbordo->isChecked();
  v.useImage = RBimg->isChecked();
  v.fill = fill_;
  v.second = second_;
  return v;
}

// Clears the member so that the destructor does not delete what the caller now holds; a second
// call returns null.
TKDXoggetto* TFnewTab::TakeImage() {
  TKDXoggetto* image = image_;
  image_ = nullptr;
  return image;
}

void TFnewTab::SetFill(uint32_t colour) {
  // The mask keeps the value inside the plain colour range, so it can't turn negative or be taken
  // for a picture value when the preview receives it.
  fill_ = colour & 0xFFFFFF;
  ShowColour(BcoloreSfondo, fill_);
  RBcol->setChecked(true);
  // Needed even though the radio button calls Changed too: if RBcol was already checked, no
  // toggled signal comes and the new colour would not be painted.
  Changed();
}

// Leaves the choice between colour and image as it is, since the second colour is passed to the
// layout in both cases.
void TFnewTab::SetSecond(uint32_t colour) {
  second_ = colour & 0xFFFFFF;
  ShowColour(BColore2, second_);
  Changed();
}

int32_t TFnewTab::PreviewBackground(int r, int c) const {
  const NewTableValues v = Values();
  // 0x3FFFFFF makes the preview fetch the picture through its picture callback. With "image"
  // selected but no picture chosen yet, the fill colour stands in.
  const int32_t fill = v.useImage && image_ ? 0x3FFFFFF : static_cast<int32_t>(fill_);
  return LayoutCellBackground(v.layout, r, c, 3, 3, fill, static_cast<int32_t>(second_));
}

void TFnewTab::ImageClick() {
  if (ChooseImage)
    if (TKDXoggetto* chosen = ChooseImage()) {
      // The chooser may return the picture already held; without the comparison the object about
      // to be stored would be deleted.
      if (image_ && image_ != chosen && !image_->Registered()) delete image_;
      image_ = chosen;
    }
  RBimg->setChecked(true);  // whatever the outcome
  Changed();
}

void TFnewTab::ColourClick(bool second) {
  // Works on a copy, so a closed colour dialog leaves the stored colour untouched.
  uint32_t colour = second ? second_ : fill_;
  if (!ChooseColour || !ChooseColour(colour)) return;
  if (second) SetSecond(colour);
  else SetFill(colour);
}

void TFnewTab::Changed() {
  preview_->border = CBbordo->isChecked();
  preview_->update();
}

}  // namespace vellum
