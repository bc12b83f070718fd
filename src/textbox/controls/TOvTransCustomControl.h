// The see-through control base of page objects and the caret, and invalidation through see-through parents.
#pragma once
#include <QRect>
#include <QWidget>
#include <utility>

namespace vellum {

// A control that lies over the page and over other page objects. It erases nothing: whatever it does
// not paint shows what lies beneath. When it is not opaque, its invalidations go up to the nearest
// ancestor that paints its whole rectangle. It takes no part in Tab navigation but, once focused,
// receives every key including Tab and the arrows.
class TOvTransCustomControl : public QWidget {
  Q_OBJECT
 public:
  explicit TOvTransCustomControl(QWidget* parent = nullptr);

  // True when the control paints its whole rectangle itself, so invalidation stops at it.
  virtual bool IsOpaque() const { return true; }

  // With fast move on, unchanged bounds do nothing and a visible control is hidden (invalidating what it
  // covered) while it moves, so no copy of its old pixels is left behind.
  virtual void SetBounds(int left, int top, int width, int height);
  void SetBounds(const QRect& r) { SetBounds(r.x(), r.y(), r.width(), r.height()); }
  bool FastMove() const { return fastMove_; }
  void SetFastMove(bool on) { fastMove_ = on; }

  // A visible or opaque control repaints at once; a hidden see-through one invalidates its area in the
  // ancestor that shows through it.
  void Repaint();
  // Hides the control and invalidates the area it covered, also when it was never shown.
  void HideAndInvalidate();
  // Whether the control could take the focus now: shown and enabled, with its parents.
  bool CanFocus() const;

  // Handlers that page objects override: a left press and release inside the control, and a double click.
  virtual void Click() {}
  virtual void DblClick() {}

 protected:
  // Whether a focused control keeps Tab and Backtab to itself instead of moving the focus.
  virtual bool WantsTabKeys() const { return true; }

  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool fastMove_ = false;
  bool clickPending_ = false;  // a left press inside the control that no double click replaced
};

// A control for the mouse only: Tab and Backtab move the focus on as usual.
class TTransMouseControl : public TOvTransCustomControl {
  Q_OBJECT
 public:
  explicit TTransMouseControl(QWidget* parent = nullptr) : TOvTransCustomControl(parent) {}

 protected:
  bool WantsTabKeys() const override { return false; }
};

// A control that answers no standard events: the mouse passes through it to what lies beneath.
class TTransNoEventsControl : public TTransMouseControl {
  Q_OBJECT
 public:
  explicit TTransNoEventsControl(QWidget* parent = nullptr);
};

// The control's parent when that parent is a see-through control base; nullptr otherwise.
TOvTransCustomControl* TransparentParent(const QWidget* control);

// Where an invalidation of r (control's client coordinates) lands: climbing while the control is a
// see-through control that is not opaque and has a see-through parent, r moving into each parent's
// coordinates. Answers the control reached and the rectangle in its coordinates.
std::pair<QWidget*, QRect> TransparentInvalidationTarget(QWidget* control, QRect r);
void InvalidateThroughTransparent(QWidget* control, const QRect& r);
// The same, repainting at once.
void RedrawThroughTransparent(QWidget* control, const QRect& r);

// Shows or hides control; an unchanged state does nothing. Hiding a control whose parent is a
// see-through control that is not opaque invalidates the control's area through that parent.
void SetVisibleTransparent(QWidget* control, bool visible);

// r moved from source's client coordinates to target's, each corner through screen coordinates.
QRect MapRectBetweenControls(const QWidget* target, const QWidget* source, const QRect& r);

}  // namespace vellum
