// An integer box with an up/down button pair inside it, bounded and stepped.
#pragma once
#include <QLineEdit>
#include <cstdint>

namespace vellum {

class TOvSpinButton;

// Equal bounds mean no bounds.
int32_t ClampSpinValue(int64_t value, int32_t minValue, int32_t maxValue);

class TOvSpinEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TOvSpinEdit(QWidget* parent = nullptr);

  int32_t MinValue() const { return min_; }
  int32_t MaxValue() const { return max_; }
  void SetMinValue(int32_t v) { min_ = v; }
  void SetMaxValue(int32_t v) { max_ = v; }
  int32_t Increment() const { return increment_; }
  void SetIncrement(int32_t v) { increment_ = v; }
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool on);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool on) { autoSelect_ = on; }

  // The text as an integer within the bounds, MinValue when it is none; writing clamps and shows the
  // value in decimal.
  int32_t Value() const;
  void SetValue(int64_t v);
  // A number typed past the bounds is shown as the bound (on Enter, on leaving the box, and when the
  // bounds change).
  void ShowInBounds();

  virtual void UpClick();
  virtual void DownClick();
  // Whether a typed character may reach the box.
  virtual bool IsValidChar(QChar c) const;

  TOvSpinButton* Button() const { return button_; }

 Q_SIGNALS:
  void BtnClick();  // after every step, also when a read-only box only beeped
  void Return();    // Enter pressed in the box

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void Step(int64_t delta);

  TOvSpinButton* button_;
  int32_t min_ = 0, max_ = 0, increment_ = 1;
  bool editorEnabled_ = true;
  bool autoSelect_ = true;
};

}  // namespace vellum
