// The view of multi-line form fields (text areas).
#pragma once
#include "views/forms/TMyyFieldView.h"

class QPlainTextEdit;

namespace vellum {

class TMyyMemo : public TMyyFieldView {
  Q_OBJECT
 public:
  explicit TMyyMemo(QWidget* parent = nullptr);

  void ObjectChanged() override;
  // Size from columns and rows; a field with an initial value placed in a box shows its stored text again.
  void UpdateView() override;
  std::string GetValue() const override;
  std::string GetText() const override { return GetValue(); }
  void SetValue(const std::string& value) override;

  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QPlainTextEdit* memo_;
};

}  // namespace vellum
