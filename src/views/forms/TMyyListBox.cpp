// The view of list fields and the filling of list controls.
#include "views/forms/TMyyListBox.h"

#include <QComboBox>
#include <QListWidget>

#include "common/system/ProgramFlags.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "views/forms/FormFieldItems.h"

namespace vellum {

namespace {
// Relies on SetInner having made the control a direct child of its view; a control with any other
// parent counts as not placed.
bool PlacedInBox(const QWidget* control) {
  const auto* view = control ? qobject_cast<const TMyyVisual*>(control->parentWidget()) : nullptr;
  return view && view->ParentBox();
}
}  // namespace

void LoadFieldItems(const std::string& stream, QListWidget* list, bool multiple) {
  if (!PlacedInBox(list)) return;
  const std::vector<FieldItem> items = ReadFieldItems(stream);
  list->setUpdatesEnabled(false);
  list->clear();
  // Ends as the index of the last item stored as selected: for A, B (selected), C (selected) it is
  // 2, and it stays -1 when none is.
  int last = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    list->addItem(ToUnicode(items[i].text));
    if (items[i].selected) last = static_cast<int>(i);
  }
  if (multiple) {
    // Needs the list in multiple selection mode already, since in single mode each selected item
    // would replace the one before.
    for (size_t i = 0; i < items.size(); ++i) list->item(static_cast<int>(i))->setSelected(items[i].selected);
  } else if (last >= 0) {
    list->setCurrentRow(last);
  }
  if (last < 0 && !multiple) list->clearSelection();
  list->setUpdatesEnabled(true);
}

void LoadFieldItems(const std::string& stream, QComboBox* combo) {
  if (!PlacedInBox(combo)) return;
  const std::vector<FieldItem> items = ReadFieldItems(stream);
  combo->setUpdatesEnabled(false);
  combo->clear();
  int last = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    combo->addItem(ToUnicode(items[i].text));
    if (items[i].selected) last = static_cast<int>(i);
  }
  // With three items, a last of 2 shows the third and a last of -1 shows the first; an empty list
  // has no current index.
  combo->setCurrentIndex(items.empty() ? -1 : std::max(last, 0));
  combo->setUpdatesEnabled(true);
}

TMyyListBox::TMyyListBox(QWidget* parent) : TMyyFieldView(parent), list_(new QListWidget) {
  UndoLabel = "Modify list";
  SetInner(list_);
}

void TMyyListBox::ObjectChanged() {
  UpdateView();
  BindKindMenu();
}

void TMyyListBox::UpdateView() {
  if (!model_) return;
  const TKDXrecord& r = model_->Record();
  // With a line height of 16, 5 rows give 5 x 16 + 4 = 84 pixels.
  resize(FormFieldMetrics().listWidth, FormFieldMetrics().listLineHeight * r.U8(formrec::Size) + 4);
  const bool multiple = r.U8(formrec::Multiple) != 0;
  // The mode is set before the items are loaded because their stored selection is applied under
  // it.
  list_->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  if (model_->Kind() == inputStat) LoadFieldItems(FieldStreamText(*model_), list_, multiple);
  SetHint(model_->GetDescription(OwnerPageText(this), true));
}

int TMyyListBox::SelectedRow() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

std::string TMyyListBox::GetValue() const {
  if (!model_ || model_->Record().U8(formrec::Multiple) != 0) return std::string();
  // The value comes from the stored stream, not the control, so the row must match the item's
  // place there; LoadFieldItems keeps this by adding one row per item in order.
  return FieldItemValue(FieldStreamText(*model_), SelectedRow());
}

}  // namespace vellum
