// The view of combo lists.
#include "views/forms/TMyyComboBox.h"

#include <QComboBox>

#include "common/system/ProgramFlags.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "views/forms/FormFieldItems.h"
#include "views/forms/TMyyListBox.h"

namespace vellum {

TMyyComboBox::TMyyComboBox(QWidget* parent) : TMyyFieldView(parent), combo_(new QComboBox) {
  UndoLabel = "Modify combo list";
  combo_->setEditable(false);
  SetInner(combo_);
}

void TMyyComboBox::ObjectChanged() {
  UpdateView();
  if (model_ && model_->Kind() == inputDin) resize(FormFieldMetrics().listWidth, height());
  resize(width(), FormFieldMetrics().comboHeight);
  BindKindMenu();
}

void TMyyComboBox::UpdateView() {
  if (!model_) return;
  if (model_->Kind() == inputStat) {
    // A drop-down list's size is its rows as a web page gives them (1 where none is given): a size of 0
    // or 1 takes the default list width, a larger one that many characters.
    const int chars = model_->Record().U8(formrec::Size);
    resize(chars > 1 ? FormFieldMetrics().charWidth * chars : FormFieldMetrics().listWidth, FormFieldMetrics().comboHeight);
    LoadFieldItems(FieldStreamText(*model_), combo_);
  }
  SetHint(model_->GetDescription(OwnerPageText(this), true));
}

std::string TMyyComboBox::GetValue() const {
  if (!model_) return std::string();
  return FieldItemValue(FieldStreamText(*model_), combo_->currentIndex());
}

std::string TMyyComboBox::GetText() const { return FromUnicode(combo_->currentText()); }

}  // namespace vellum
