// A clickable area of a placed picture.
#include "views/objects/TMyyZona.h"

#include <algorithm>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "platform/KeyboardMenuRequest.h"
#include "platform/Win1252.h"
#include "textbox/FrameSetLink.h"
#include "platform/OvClipbrd.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"

namespace vellum {

TMyyZona::TMyyZona(TMyyImage* picture) : TDragCustomControl(picture), picture_(picture) {
  SetFastMove(true);
  SetBounds(0, 0, 30, 30);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::ClickFocus);
}

TMyyZona::~TMyyZona() = default;

TKDXtesto* TMyyZona::PageText() const { return picture_ ? OwnerPageText(picture_) : nullptr; }

TZonaRecord TMyyZona::GetAreaRecord() const {
  TZonaRecord z;
  z.link = link_ ? linkRef_ : 0;
  if (z.link == -1) ShowInfo("e");
  z.left = int16_t(std::clamp(x(), -32768, 32767));
  z.top = int16_t(std::clamp(y(), -32768, 32767));
  z.width = int16_t(std::clamp(width(), 0, 32767));
  z.height = int16_t(std::clamp(height(), 0, 32767));
  return z;
}

void TMyyZona::SetAreaRecord(const TZonaRecord& zone) {
  if (TKDXtesto* page = PageText()) TakeLink(page->ObjectByReference(zone.link));
  SetBounds(zone.left, zone.top, std::max<int>(zone.width, 1), std::max<int>(zone.height, 1));
}

void TMyyZona::SetLinkObject(TKDXoggetto* link) {
  // The area's link is part of its picture's record: giving the area another link is an undo step of
  // the picture, which names the link the area had.
  if (link == link_) return;
  if (picture_ && !IsReadOnly()) picture_->RecordStep("Click area link");
  TakeLink(link);
  if (TKDXbox* box = picture_ ? picture_->ParentBox() : nullptr; box && !IsReadOnly()) box->SetModified();
}

void TMyyZona::TakeLink(TKDXoggetto* link) {
  link_ = link;
  linkRef_ = 0;
  TKDXtesto* page = PageText();
  if (!page) return;
  if (!link_) {
    setToolTip(QString());
    link_ = page->ObjectByReference(0);
  }
  if (!link_) return;
  linkRef_ = ReferenceFrom(*link_, page);
  setToolTip(ToUnicode(ToolTipOfHint(link_->GetDescription(page, false))));
}

void TMyyZona::FollowLink() {
  if (!parentWidget() || !link_) return;
  picture_->PostLink(this, link_);
}

void TMyyZona::Stack(bool front) {
  if (!hasFocus() || !picture_) return;
  picture_->RecordStep(front ? "Bring to front click area" : "Send to back click area");
  picture_->MoveAreaInList(this, front);
  if (front) {
    Group()->BringToFront();
    raise();
  } else {
    Group()->SendToBack();
    lower();
  }
  if (FrameSetLink* fs = picture_->GetFrameSet()) fs->SetActiveControl(this);
}

void TMyyZona::BringToFront() { Stack(true); }
void TMyyZona::SendToBack() { Stack(false); }

void TMyyZona::SetSelected(bool on) {
  TDragCustomControl::SetSelected(on);
  if (!IsReadOnly()) setCursor(on ? Qt::SizeAllCursor : Qt::PointingHandCursor);
}

void TMyyZona::MoveStart() {
  // The handle group reports a move by the mouse too: that one has its own step.
  if (picture_ && !moving_) picture_->RecordStep("Click area resize");
}

void TMyyZona::MoveStop() {
  // Dragged by the mouse, an area stays inside its picture, where it can be seen and selected.
  if (moving_ && picture_ && picture_->width() > 0 && picture_->height() > 0) {
    QRect r = geometry();
    r.setWidth(std::min(r.width(), picture_->width()));
    r.setHeight(std::min(r.height(), picture_->height()));
    r.moveTo(std::clamp(r.x(), 0, picture_->width() - r.width()), std::clamp(r.y(), 0, picture_->height() - r.height()));
    if (r != geometry()) SetBounds(r);
  }
  if (IsSelected() && picture_)
    if (FrameSetLink* fs = picture_->GetFrameSet()) fs->SetActiveControl(this);
  if (!hasFocus()) setFocus();
}

void TMyyZona::Activate() {
  TDragCustomControl::Activate();
  if (IsSelected() && picture_)
    if (FrameSetLink* fs = picture_->GetFrameSet()) fs->SetActiveControl(this);
}

void TMyyZona::Click() {
  clicked_ = true;
  if (IsReadOnly()) FollowLink();
  TDragCustomControl::Click();
}

void TMyyZona::DblClick() {
  dblSeen_ = true;
  FollowLink();
  TDragCustomControl::DblClick();
}

// The menu key or Shift+F10 on the focused area: the area's menu over it, as the right button gives it.
void TMyyZona::contextMenuEvent(QContextMenuEvent* e) {
  if (e->reason() != QContextMenuEvent::Keyboard) {
    e->ignore();
    return;
  }
  e->accept();
  if (QMenu* menu = picture_ ? picture_->KindMenu(TKindPopup::MapZone) : nullptr) {
    menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
    menu->popup(mapToGlobal(KeyboardMenuPoint(*this, rect())));
  }
}

void TMyyZona::mousePressEvent(QMouseEvent* e) {
  if (dblSeen_) return;
  hintSet_ = false;
  if (e->button() == Qt::RightButton || IsReadOnly()) {
    TDragCustomControl::mousePressEvent(e);
    return;
  }
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  pressed_ = true;
  press_ = e->globalPosition().toPoint();
}

void TMyyZona::mouseMoveEvent(QMouseEvent* e) {
  if (dblSeen_) return;
  const QPoint at = e->globalPosition().toPoint();
  if (pressed_) {
    const QPoint d = at - press_;
    if (std::abs(d.x()) > 4 || std::abs(d.y()) > 4) {
      pressed_ = false;
      moving_ = true;
      moveStart_ = press_;
      boundsAtMove_ = geometry();
      if (picture_) picture_->RecordStep("Click area move");
      Group()->SetMoving(true);
      setCursor(Qt::SizeAllCursor);
    }
  }
  if (moving_) {
    // Only the band follows the pointer; the area takes its place at the release. Moving the area now
    // would hide it for the move, and a hidden widget loses the mouse: the rest of the drag would go
    // to the picture beneath.
    Group()->SetRect(boundsAtMove_.translated(at - moveStart_));
  } else if (!hintSet_ && link_) {
    setToolTip(ToUnicode(ToolTipOfHint(link_->GetDescription(PageText(), false))));
    hintSet_ = true;
  }
}

void TMyyZona::mouseReleaseEvent(QMouseEvent* e) {
  hintSet_ = false;
  if (dblSeen_) {
    dblSeen_ = false;
    return;
  }
  if (e->button() == Qt::RightButton) {
    // The frame set's area menu, opened on this area (in reading mode too: it copies and follows).
    pressed_ = false;
    if (QMenu* menu = picture_ ? picture_->KindMenu(TKindPopup::MapZone) : nullptr) {
      menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
      menu->popup(mapToGlobal(e->position().toPoint()));
    }
    if (!IsReadOnly() && focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
    return;
  }
  const bool moved = moving_;
  if (moving_) {
    Group()->SetMoving(false);  // MoveStop still knows the area was dragged
    moving_ = false;
    setCursor(IsSelected() ? Qt::SizeAllCursor : Qt::PointingHandCursor);
  }
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (e->button() == Qt::LeftButton) {
    if (wasPressed || moved) Click();
    else TDragCustomControl::mouseReleaseEvent(e);  // a press the base took (reading mode) clicks there
  }
  if (!moved && IsSelected() && picture_) {
    if (FrameSetLink* fs = picture_->GetFrameSet()) fs->SetActiveControl(this);
  } else if (moved && !hasFocus()) {
    setFocus();
  }
}

void TMyyZona::mouseDoubleClickEvent(QMouseEvent*) { DblClick(); }

void TMyyZona::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    if (!IsReadOnly() && picture_) PostKdxMessage(picture_, MSG_KDX_DELAREA, 0, 0, this);
    return;
  }
  TDragCustomControl::keyPressEvent(e);
}

void CopyAreaToClipboard(TMyyZona& area) {
  TMyyImage* picture = area.Picture();
  if (!picture) return;
  if (!area.IsSelected()) {
    picture->CopyToClipboard();
    return;
  }
  TMemoryStream block(picture->AreaBlock(&area));
  TOvClipboard& board = OvClipboard();
  board.Open();
  board.PutStream(kClipZoneFormat, block);
  board.Close();
  if (FrameSetLink* fs = picture->GetFrameSet()) fs->SetActiveControl(&area);
}

}  // namespace vellum
