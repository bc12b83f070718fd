// The selectable, draggable base of page objects.
#include "textbox/controls/TDragCustomControl.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>

#include "textbox/FrameSetLink.h"
#include "textbox/controls/TDragBorderGroup.h"

namespace vellum {

TDragCustomControl::TDragCustomControl(QWidget* parent) : TOvTransCustomControl(parent) {
  group_ = new TDragBorderGroup(this);
  group_->SetSizeMode(2);
  group_->OnMoveStart = [this](TDragBorderGroup*) { MoveStart(); };
  group_->OnMoveStop = [this](TDragBorderGroup*) { MoveStop(); };
}

TDragCustomControl::~TDragCustomControl() {
  // The handles live in the parent, which outlives this object: the group takes them away first.
  delete group_;
  group_ = nullptr;
}

FrameSetLink* TDragCustomControl::GetFrameSet() {
  if (frameSet_) return frameSet_;
  QWidget* parent = parentWidget();
  if (auto* holder = qobject_cast<TDragCustomControl*>(parent))
    frameSet_ = holder->GetFrameSet();  // a text box or object view holding this one
  else
    frameSet_ = FrameSetOfControl(parent);
  return frameSet_;
}

bool TDragCustomControl::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange) frameSet_ = nullptr;  // another parent may lie in another frame set
  // Keys reach the focus widget of a window that nothing made active again (a dialog over it closed
  // with no window manager to hand the window back): the object given the focus meanwhile (a page just
  // made) never heard of it. The window becomes the active one first, so the object enters as it does
  // when its window comes back: its caret runs and follows the keys.
  if (e->type() == QEvent::KeyPress && !QApplication::activeWindow() && window()->isVisible() &&
      window()->focusWidget() == this)
    QApplication::setActiveWindow(window());
  return TOvTransCustomControl::event(e);
}

void TDragCustomControl::SetBounds(int left, int top, int width, int height) {
  TOvTransCustomControl::SetBounds(left, top, width, height);
  FollowBounds();
}

// Handles follow the object however its geometry changes, except while a move shows the band.
void TDragCustomControl::FollowBounds() {
  if (group_ && !group_->Moving()) group_->SetRect(geometry());
}

void TDragCustomControl::moveEvent(QMoveEvent* e) {
  TOvTransCustomControl::moveEvent(e);
  FollowBounds();
}

void TDragCustomControl::resizeEvent(QResizeEvent* e) {
  TOvTransCustomControl::resizeEvent(e);
  FollowBounds();
}

void TDragCustomControl::Click() {
  if (FocusOnClick() && !readOnly_ && !inactive_ && CanFocus() && !hasFocus()) setFocus(Qt::MouseFocusReason);
  TOvTransCustomControl::Click();
}

namespace {
// Focus changes that only leave or reach the window (another window activated, a popup menu) are no
// entering or leaving of the control inside its window.
bool MovesInsideWindow(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

void TDragCustomControl::focusInEvent(QFocusEvent* e) {
  TOvTransCustomControl::focusInEvent(e);
  if (focusByMessages_ || MovesInsideWindow(e->reason())) Activate();
}

void TDragCustomControl::focusOutEvent(QFocusEvent* e) {
  TOvTransCustomControl::focusOutEvent(e);
  if (focusByMessages_ || MovesInsideWindow(e->reason())) Deactivate();
}

void TDragCustomControl::Activate() {
  if (!readOnly_ && !inactive_) SetSelected(true);
}

// Through a selection first, so that the deselection steps (the frame set's edit stop) always run.
void TDragCustomControl::Deactivate() {
  SetSelected(true);
  SetSelected(false);
}

void TDragCustomControl::SetSelected(bool on) {
  if (selected_ == on) return;
  selected_ = on;
  const bool target = HasFrameSetTarget();
  if (on) {
    if (readOnly_ || inactive_) return;  // the flag stays set; nothing shows
    group_->SetActive(true);
    if (target)
      if (FrameSetLink* fs = GetFrameSet()) fs->DoEditStart(this);
    return;
  }
  if (target)
    if (FrameSetLink* fs = GetFrameSet()) fs->DoEditStop(this);
  group_->SetActive(false);
}

void TDragCustomControl::SetShowOutline(bool on) {
  showOutline_ = on;
  group_->SetOutlined(on && !readOnly_ && !inactive_);
}

void TDragCustomControl::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  UpdateLockState();
}

void TDragCustomControl::SetInactive(bool on) {
  if (inactive_ == on) return;
  inactive_ = on;
  UpdateLockState();
}

void TDragCustomControl::UpdateLockState() {
  if (readOnly_ || inactive_) {
    group_->SetOutlined(false);
    if (hasFocus()) Deactivate();
  } else {
    group_->SetOutlined(showOutline_);
    if (hasFocus()) Activate();
  }
}

void TDragCustomControl::SetAnimated(bool on) { animated_ = on; }

}  // namespace vellum
