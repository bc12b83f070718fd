/*
 * Edits a TMyFont in a small form and hands back a changed copy. The opener fills the controls
 * with SetChosenFont, runs the dialog, and calls ChosenFont once it is accepted; the caller's font
 * is untouched in between. The controls hold the only state: a change of font, size or style bit
 * redraws the sample through ShowSample, which reads them again.
 */
#include "dialogs/styles/TFontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "platform/Win1252.h"

namespace vellum {

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TFontDialog");
  setWindowTitle("Font");
  auto* f = new QFormLayout(this);
  FontName = new TFFontComboBox(this);
  FontName->setEditable(true);
  FontName->setInsertPolicy(QComboBox::NoInsert);
  f->addRow("Font:", FontName);
  FontSize = new QSpinBox(this);
  FontSize->setRange(kMinSize, kMaxSize);
  f->addRow("Size:", FontSize);
  FontColor = new TFColorComboBox(this);
  f->addRow("Colour:", FontColor);
  auto* bits = new QHBoxLayout;
  Bold = new QCheckBox("Bold", this);
  Italic = new QCheckBox("Italic", this);
  Underline = new QCheckBox("Underline", this);
  bits->addWidget(Bold);
  bits->addWidget(Italic);
  bits->addWidget(Underline);
  f->addRow(bits);
  Sample = new QLabel("AaBbYyZz", this);
  Sample->setMinimumHeight(60);
  Sample->setAlignment(Qt::AlignCenter);
  f->addRow(Sample);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  f->addRow(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FontName, &TFFontComboBox::Changed, this, [this] { ShowSample(); });
  connect(FontSize, &QSpinBox::valueChanged, this, [this] { ShowSample(); });
  for (QCheckBox* b : {Bold, Italic, Underline}) connect(b, &QCheckBox::toggled, this, [this] { ShowSample(); });
}

void TFontDialog::SetChosenFont(const TMyFont& font) {
  FontName->SetFontName(ToUnicode(font.Name));
  // When the list does not end up showing the name asked for, the name itself is written into the
  // edit field.
  if (FontName->currentText() != ToUnicode(font.Name) && FontName->isEditable()) FontName->setEditText(ToUnicode(font.Name));
  // A size outside the range is pulled to the nearest bound, so 0 shows as 1 and 2000 as 1638, and
  // OK then returns that bound.
  FontSize->setValue(std::clamp<int32_t>(font.Size, kMinSize, kMaxSize));
  FontColor->SetColorValue(static_cast<uint32_t>(font.Color));
  Bold->setChecked(font.Style & fsBold);
  Italic->setChecked(font.Style & fsItalic);
  Underline->setChecked(font.Style & fsUnderline);
  // Qt signals only real changes, so values equal to those already shown would not refresh the
  // sample without this call.
  ShowSample();
}

TMyFont TFontDialog::ChosenFont(const TMyFont& base) const {
  TMyFont f = base;
  f.Name = FromUnicode(FontName->FontName());
  f.Size = FontSize->value();
  f.Color = static_cast<int32_t>(FontColor->ColorValue());
  // Strikeout has no box here and is carried over from base: bold plus strikeout with Bold
  // unticked gives strikeout alone.
  f.Style = uint8_t((base.Style & fsStrikeOut) | (Bold->isChecked() ? fsBold : 0) | (Italic->isChecked() ? fsItalic : 0) |
                    (Underline->isChecked() ? fsUnderline : 0));
  return f;
}

void TFontDialog::ShowSample() {
  QFont font(FontName->FontName());
  // Only the sample stops at 72 points; a chosen 200 is still returned as 200.
  font.setPointSize(std::min(FontSize->value(), 72));
  font.setBold(Bold->isChecked());
  font.setItalic(Italic->isChecked());
  font.setUnderline(Underline->isChecked());
  Sample->setFont(font);
}

}  // namespace vellum
