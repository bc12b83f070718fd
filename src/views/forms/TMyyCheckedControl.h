// The views of radio buttons and check boxes: painted marks that a click checks or toggles.
#pragma once
#include <QString>

#include "views/objects/TMyyVisual.h"

namespace vellum {

class TMyyCheckedControl : public TMyyVisual {
  Q_OBJECT
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
 public:
  explicit TMyyCheckedControl(bool radio, QWidget* parent = nullptr);

  // 13 pixels wide, as high as the view's font writes "(_".
  void ObjectChanged() override;
  // Checked as the field starts; the hint.
  void UpdateView() override;
  // The field's value when checked, else empty.
  std::string GetValue() const override;
  std::string GetText() const override { return GetValue(); }
  // Checked when the text is "checked" (any case).
  void SetValue(const std::string& value) override;
  bool IsOpaque() const override { return false; }
  void DblClick() override;

  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool IsRadio() const { return radio_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void UncheckRestOfGroup();
  bool radio_;
  bool checked_ = false;
  bool down_ = false;
  QString caption_;
};

class TMyyRadioButton : public TMyyCheckedControl {
  Q_OBJECT
 public:
  explicit TMyyRadioButton(QWidget* parent = nullptr) : TMyyCheckedControl(true, parent) {}
};

class TMyyCheckBox : public TMyyCheckedControl {
  Q_OBJECT
 public:
  explicit TMyyCheckBox(QWidget* parent = nullptr) : TMyyCheckedControl(false, parent) {}
};

}  // namespace vellum
