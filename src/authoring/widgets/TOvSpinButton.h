// A pair of up and down buttons, placed beside a number box or on its own.
#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>

class QToolButton;

namespace vellum {

// Where the two halves go for a requested size: the width is at least 15, the up half takes the upper
// half (rounded up) and the down half overlaps it by one pixel.
struct SpinButtonGeometry {
  int width = 0, height = 0;
  QRect up, down;
};
SpinButtonGeometry LayoutSpinButton(int width, int height);

class TOvSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit TOvSpinButton(QWidget* parent = nullptr);

  // The control that takes the focus when a button is pressed (forgotten when it goes away).
  void SetFocusControl(QWidget* w) { focusControl_ = w; }
  QWidget* FocusControl() const { return focusControl_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  bool UpIsFocused() const { return upFocused_; }

 Q_SIGNALS:
  void UpClick();
  void DownClick();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Press(bool up);
  void FocusButton(bool up);

  QToolButton* up_;
  QToolButton* down_;
  bool upFocused_ = true;
  QPointer<QWidget> focusControl_;
};

}  // namespace vellum
