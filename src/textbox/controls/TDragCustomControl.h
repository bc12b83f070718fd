// The selectable, draggable base of page objects: selection handles, locks and activation from the focus.
#pragma once
#include <QPointer>

#include "textbox/controls/TOvTransCustomControl.h"

namespace vellum {

class FrameSetLink;
class TDragBorderGroup;

// A page object the editor can select, move and resize. It is selectable only while neither locked
// read-only (reading mode) nor inactive (shared text, other frames); locking hides the outline and
// deselects a focused object, unlocking brings both back.
class TDragCustomControl : public TOvTransCustomControl {
  Q_OBJECT
 public:
  explicit TDragCustomControl(QWidget* parent = nullptr);
  ~TDragCustomControl() override;

  TDragBorderGroup* Group() const { return group_; }

  // The frame set that shows the object; nullptr when none. A found one is kept, none is looked up
  // again next time.
  virtual FrameSetLink* GetFrameSet();
  virtual void SetReadOnly(bool on);
  virtual void SetAnimated(bool on);
  virtual void SetInactive(bool on);
  virtual void SetSelected(bool on);
  // Around a move or resize by the handles; empty here.
  virtual void MoveStart() {}
  virtual void MoveStop() {}
  // Whether the control cuts the handles of the objects it holds at its edges (a table's cell box):
  // they then stand in the box that holds its table.
  virtual bool CutsHandles() const { return false; }
  // The object got or lost the focus.
  virtual void Activate();
  virtual void Deactivate();

  // The fast-move SetBounds, then the handles follow unless a move is in progress.
  void SetBounds(int left, int top, int width, int height) override;
  using TOvTransCustomControl::SetBounds;
  void Click() override;

  void SetShowOutline(bool on);
  void UpdateLockState();

  bool IsReadOnly() const { return readOnly_; }
  bool IsInactive() const { return inactive_; }
  bool IsAnimated() const { return animated_; }
  bool IsSelected() const { return selected_; }
  bool ShowOutlineWish() const { return showOutline_; }
  // On (the default): activation follows every focus change. Off: only focus moves inside the window,
  // not the window losing activation or a popup menu opening.
  bool FocusByMessages() const { return focusByMessages_; }
  void SetFocusByMessages(bool on) { focusByMessages_ = on; }

 protected:
  // Whether the object itself reports its editing to the frame set (clickable areas and tables do not).
  virtual bool HasFrameSetTarget() const { return true; }
  // Whether a click gives the object the focus (a text box takes it in its own mouse handling).
  virtual bool FocusOnClick() const { return true; }

  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void FollowBounds();

  TDragBorderGroup* group_;
  FrameSetLink* frameSet_ = nullptr;
  bool selected_ = false, showOutline_ = false, inactive_ = false, animated_ = false, readOnly_ = false;
  bool focusByMessages_ = true;
};

}  // namespace vellum
