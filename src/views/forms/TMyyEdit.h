// The view of one-line form fields: edit, password and file boxes.
#pragma once
#include "views/forms/TMyyFieldView.h"

class QLineEdit;

namespace vellum {

class TMyyEdit : public TMyyFieldView {
  Q_OBJECT
 public:
  explicit TMyyEdit(QWidget* parent = nullptr);

  void ObjectChanged() override;
  // Width from the field's size in characters; a password box masks what is typed; a field with an
  // initial value shows it again.
  void UpdateView() override;
  std::string GetValue() const override;
  std::string GetText() const override { return GetValue(); }
  void SetValue(const std::string& value) override;

  QLineEdit* Edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

}  // namespace vellum
