// The view of combo-list form fields.
#pragma once
#include "views/forms/TMyyFieldView.h"

class QComboBox;

namespace vellum {

class TMyyComboBox : public TMyyFieldView {
  Q_OBJECT
 public:
  explicit TMyyComboBox(QWidget* parent = nullptr);

  // The view takes the control's height.
  void ObjectChanged() override;
  // Width from the field's size in characters (the default list width for 0); the stored items again.
  void UpdateView() override;
  // The value of the shown item; GetText its text.
  std::string GetValue() const override;
  std::string GetText() const override;

  QComboBox* Combo() const { return combo_; }

 protected:
  bool DblClickGoesOn() const override { return false; }

 private:
  QComboBox* combo_;
};

}  // namespace vellum
