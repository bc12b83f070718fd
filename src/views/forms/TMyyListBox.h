// The view of list fields, and filling list and combo controls from a field's item stream.
#pragma once
#include <string>

#include "views/forms/TMyyFieldView.h"

class QComboBox;
class QListWidget;

namespace vellum {

class TMyyListBox : public TMyyFieldView {
  Q_OBJECT
 public:
  explicit TMyyListBox(QWidget* parent = nullptr);

  void ObjectChanged() override;
  // Size from the rows; single or multiple selection; a field's stored items (and selection) again.
  void UpdateView() override;
  // The value of the selected item; empty with multiple selection or no selected item.
  std::string GetValue() const override;
  std::string GetText() const override { return GetValue(); }

  QListWidget* List() const { return list_; }
  // The selected row, -1 when none.
  int SelectedRow() const;

 protected:
  bool DblClickGoesOn() const override { return false; }

 private:
  QListWidget* list_;
};

// Fills the control from the item stream in one update; nothing when its view is not placed in a box.
// A list selects its last selected item (with multiple selection every item as stored); a combo list
// its last selected item, else the first.
void LoadFieldItems(const std::string& stream, QListWidget* list, bool multiple);
void LoadFieldItems(const std::string& stream, QComboBox* combo);

}  // namespace vellum
