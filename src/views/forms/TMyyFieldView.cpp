// The base of form views with an inner control.
#include "views/forms/TMyyFieldView.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "textbox/controls/TDragBorderGroup.h"

namespace vellum {

TMyyFieldView::TMyyFieldView(QWidget* parent) : TMyyVisual(parent) {
  Group()->SetSizeMode(0);
  HasOwnPopup = true;
}

void TMyyFieldView::SetInner(QWidget* inner) {
  inner_ = inner;
  inner->setParent(this);
  inner->setGeometry(rect());
  inner->installEventFilter(this);
  // Parts such as a scroll area's viewport get mouse events themselves, so they need the filter
  // too. Children made after this call are not watched.
  for (QWidget* w : inner->findChildren<QWidget*>()) w->installEventFilter(this);
  inner->show();
  ApplyInnerMode();
}

QMenu* TMyyFieldView::KindMenu() const {
  auto* fs = dynamic_cast<TKDXCustomFrameSet*>(const_cast<TMyyFieldView*>(this)->GetFrameSet());
  if (!fs || !model_) return nullptr;
  switch (model_->Kind()) {
    case inputDin: return fs->Popup(TKindPopup::Din);
    case bottoneCGI: return fs->Popup(TKindPopup::Button);
    default: return fs->Popup(TKindPopup::Input);
  }
}

// Both pointers become null when the view has no frame set or no model; eventFilter takes a null
// PopupMenu as the sign to try again.
void TMyyFieldView::BindKindMenu() {
  QMenu* menu = KindMenu();
  PopupMenu = menu;
  OwnPopup = menu;
}

void TMyyFieldView::SetHint(const std::string& hint) {
  const QString text = ToUnicode(hint).replace("\r\n", "\n");
  if (inner_) {
    inner_->setToolTip(text);
    setToolTip(QString());
  } else {
    setToolTip(text);
  }
}

void TMyyFieldView::ApplyInnerMode() {
  if (!inner_) return;
  const bool live = InnerLive();
  // findChildren leaves out the widget it is called on, so the control itself is added.
  const QList<QWidget*> all = inner_->findChildren<QWidget*>() << inner_.data();
  for (QWidget* w : all) w->setAttribute(Qt::WA_TransparentForMouseEvents, !live);
  inner_->setFocusPolicy(live ? Qt::StrongFocus : Qt::NoFocus);
  // A NoFocus policy does not take away focus the control already has; without this move, keys
  // would still reach it while editing.
  if (!live && inner_->hasFocus()) setFocus(Qt::OtherFocusReason);
}

void TMyyFieldView::SetReadOnly(bool on) {
  // The base call comes first because ApplyInnerMode asks IsReadOnly for the mode.
  TMyyVisual::SetReadOnly(on);
  ApplyInnerMode();
}

void TMyyFieldView::SetInactive(bool on) {
  TMyyVisual::SetInactive(on);
  ApplyInnerMode();
}

void TMyyFieldView::DblClick() {
  if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) fs->DoProperties(this);
  if (DblClickGoesOn()) TMyyVisual::DblClick();
}

void TMyyFieldView::resizeEvent(QResizeEvent* e) {
  TMyyVisual::resizeEvent(e);
  // The pointer is null until SetInner has run and again once the control is deleted.
  if (inner_) inner_->setGeometry(rect());
}

bool TMyyFieldView::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    DoDblClick();
    // The event also goes on to the control, so a double click in a live edit still selects a
    // word.
    return false;
  }
  // A field without a menu of its kind keeps its control's own menu (copy and paste while filling in).
  // A view made before it stood in a frame set takes its kind's menu now.
  if (e->type() == QEvent::ContextMenu && !PopupMenu) BindKindMenu();
  if (e->type() == QEvent::ContextMenu && PopupMenu) {
    auto* c = static_cast<QContextMenuEvent*>(e);
    // The menu belongs to a kind, not to one view, so the property records which field it was
    // opened over.
    PopupMenu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
    if (auto* fs = GetFrameSet()) fs->SetActiveControl(this);
    PopupMenu->popup(c->globalPos());
    // popup() returns at once; true stops the event here, or the control would open its own menu
    // as well.
    return true;
  }
  return TMyyVisual::eventFilter(watched, e);
}

}  // namespace vellum
