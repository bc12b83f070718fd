// The page-object view base: mouse, keys, menus and placement shared by every object view; the icons.
#include "views/objects/TMyyVisual.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <map>

#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "platform/KeyboardMenuRequest.h"
#include "document/TKDXoggetto.h"
#include "textbox/FrameSetLink.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/objects/TimBackup.h"

namespace vellum {

bool DragThresholdReached(int dx, int dy) {
  dx = std::abs(dx);
  dy = std::abs(dy);
  return (dy > 4 && dx > 1) || (dx > 4 && dy > 1);
}

TMyyVisual::TMyyVisual(QWidget* parent) : TDragCustomControl(parent) {
  resize(105, 105);
  setFocusPolicy(Qt::ClickFocus);
}

TMyyVisual::~TMyyVisual() = default;

TKDXbox* TMyyVisual::ParentBox() const { return dynamic_cast<TKDXbox*>(parentWidget()); }

void TMyyVisual::SetObject(TKDXoggetto* object) {
  if (!GetFrameSet()) {
    ShowInfo("Parent frame set?");
    return;
  }
  if (object == model_) return;
  model_ = object;
  ObjectChanged();
}

TKDXbackup* TMyyVisual::CreateUndoEntry() {
  if (CurrentProgramProfile() == ProgramProfile::Reading) return nullptr;
  return RecordUndoStep<TimBackup>(this, 0, UndoLabel);
}

void TMyyVisual::StoreViewIntoObject() {
  if (CurrentProgramProfile() != ProgramProfile::Reading) StoreIntoObject();
}

void TMyyVisual::RequestPlacement(bool focusAfter) {
  TKDXbox* box = ParentBox();
  const ParaChar at = box ? box->FindInlineObject(this, model_) : ParaChar{-1, 0};
  if (at.paragraph >= 0) box->RelayoutParagraphs(at.paragraph, at.paragraph);
  if (focusAfter) focusAfterPlacement_ = true;
  move(kUnplacedLeft, y());
  placementPending_ = true;
  if (box) box->update();
}

void TMyyVisual::Placed() {
  placementPending_ = false;
  if (focusAfterPlacement_) {
    focusAfterPlacement_ = false;
    if (!IsReadOnly() && !IsInactive()) TakePlacementFocus();
  }
}

void TMyyVisual::FocusAfterPlacement() {
  focusAfterPlacement_ = true;
  placementPending_ = true;  // the next placement reports itself
}

void TMyyVisual::TakePlacementFocus() { setFocus(Qt::OtherFocusReason); }

void TMyyVisual::SetAvailableWidth(int32_t width) {
  if (width != 0) AvailableWidth = width;
  else if (parentWidget()) AvailableWidth = parentWidget()->contentsRect().width();
}

void TMyyVisual::DoDblClick() { DblClick(); }

void TMyyVisual::CopyToClipboard() {
  TKDXbox* box = ParentBox();
  if (!box || !box->SelectInlineObject(this)) return;
  box->CopyToClipboard();
  box->update();
}

InlineSize TMyyVisual::ControlSize(int32_t availableWidth, bool readOnly) {
  SetAvailableWidth(availableWidth);
  InlineSize s;
  if (HiddenInMode(readOnly)) {
    s.width = 0;
    s.height = 10;
    return s;
  }
  s.width = width();
  s.height = height();
  // Fields and buttons are framed: their line leaves room for the frame.
  if (model_ && (model_->Kind() == inputStat || model_->Kind() == inputDin || model_->Kind() == bottoneCGI)) s.height += 2;
  return s;
}

// ---------------------------------------------------------------------------------------------- locks

void TMyyVisual::SetReadOnly(bool on) {
  if (on != IsReadOnly()) {
    FrameSetLink* fs = GetFrameSet();
    if (HasOwnPopup && IsInactive()) PopupMenu = on ? OwnPopup.data() : (fs ? fs->PopupInactive() : nullptr);
    if (HiddenInMode(true)) {
      TDragCustomControl::SetReadOnly(on);
      UpdateView();
      return;
    }
  }
  TDragCustomControl::SetReadOnly(on);
}

void TMyyVisual::SetInactive(bool on) {
  if (on != IsInactive() && HasOwnPopup && on && !IsReadOnly())
    if (FrameSetLink* fs = GetFrameSet()) PopupMenu = fs->PopupInactive();
  TDragCustomControl::SetInactive(on);
}

// ---------------------------------------------------------------------------------------------- moving

void TMyyVisual::MoveStart() {
  TKDXbox* box = ParentBox();
  MoveStartPosition = box ? box->FindInlineObject(this, model_) : ParaChar{-1, 0};
}

void TMyyVisual::MoveStop() {
  TKDXbox* box = ParentBox();
  if (box && MoveStartPosition.paragraph >= 0) {
    box->RelayoutParagraphs(MoveStartPosition.paragraph, MoveStartPosition.paragraph);
    box->PlaceInlineControls();
    if (TKDXpage* page = box->Page()) page->ensureWidgetVisible(this);
  }
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
}

// ---------------------------------------------------------------------------------------------- mouse

void TMyyVisual::mousePressEvent(QMouseEvent* e) {
  TDragCustomControl::mousePressEvent(e);
  LastMouse = e->position().toPoint();
  if (dblSeen_) return;
  TKDXbox* box = ParentBox();
  if (!(box && box->TextDragging())) {
    Group()->SetMarked(false);
    unsetCursor();
  }
  if (box) box->LastMousePoint = mapToGlobal(LastMouse);
  if (e->button() == Qt::RightButton) return;
  if (!IsReadOnly() && Group()->Marked() && box) {
    if (!box->TextDragging()) box->StartTextDrag(false);
    return;
  }
  if (focusPolicy() != Qt::NoFocus && !hasFocus() && !IsReadOnly() && !IsInactive()) {
    focusTakenByMouse_ = true;
    setFocus(Qt::MouseFocusReason);
  }
  pressed_ = true;
  press_ = LastMouse;
}

void TMyyVisual::mouseMoveEvent(QMouseEvent* e) {
  if (focusTakenByMouse_) return;
  const bool marked = Group()->Marked();
  if (cursor().shape() == Qt::DragMoveCursor && !marked) unsetCursor();
  else if (cursor().shape() != Qt::DragMoveCursor && !IsReadOnly() && marked) setCursor(Qt::DragMoveCursor);
  if (!pressed_ || dblSeen_) return;
  const QPoint p = e->position().toPoint();
  if (!DragThresholdReached(p.x() - press_.x(), p.y() - press_.y())) return;
  TKDXbox* box = ParentBox();
  if (!box) return;
  pressed_ = false;
  if (IsReadOnly()) return;
  box->SelectInlineObject(this);
  box->StartTextDrag(true);
}

void TMyyVisual::mouseReleaseEvent(QMouseEvent* e) {
  LastMouse = e->position().toPoint();
  if (dblSeen_) {
    dblSeen_ = false;
    e->accept();
    return;
  }
  pressed_ = false;
  TDragCustomControl::mouseReleaseEvent(e);
  FrameSetLink* fs = GetFrameSet();
  const bool inactiveEditing = IsInactive() && !IsReadOnly();
  if (e->button() == Qt::RightButton) {
    QMenu* menu = inactiveEditing ? (fs ? fs->PopupInactive() : nullptr) : PopupMenu.data();
    if (menu && (!PopupMenu || !MenuPopsUpByItself)) {
      const QPoint global = mapToGlobal(LastMouse);
      if (!inactiveEditing && fs) fs->SetActiveControl(this);
      menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
      menu->popup(global);
    }
    if (focusPolicy() != Qt::NoFocus && !hasFocus() && !IsReadOnly() && !IsInactive()) {
      setFocus(Qt::MouseFocusReason);
    } else if (inactiveEditing) {
      // The click's focus stays in the view or the cell of it that took it (a shared header's table shown
      // on the page): keys typed after the menu change nothing there, not the page's text around it.
      QWidget* focus = window() ? window()->focusWidget() : nullptr;
      const bool focusHere = focus && (focus == this || isAncestorOf(focus));
      if (TKDXbox* box = ParentBox(); box && !focusHere) box->setFocus(Qt::MouseFocusReason);
    }
    return;
  }
  if (IsReadOnly() || IsInactive()) ClickAction();
}

void TMyyVisual::PopUpOwnMenu(QPoint global) {
  if (!PopupMenu) return;
  if (FrameSetLink* fs = GetFrameSet(); fs && !IsInactive()) fs->SetActiveControl(this);
  PopupMenu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
  PopupMenu->popup(global);
}

// The window system's menu request (the right button, the menu key): a menu that pops up by itself shows
// here, the others on the button's release. A view with a menu keeps the request from the frame around it.
void TMyyVisual::contextMenuEvent(QContextMenuEvent* e) {
  const bool inactiveEditing = IsInactive() && !IsReadOnly();
  FrameSetLink* fs = GetFrameSet();
  if (!(inactiveEditing ? fs && fs->PopupInactive() : bool(PopupMenu))) {
    e->ignore();
    return;
  }
  e->accept();
  if (e->reason() == QContextMenuEvent::Keyboard) {
    // The menu key or Shift+F10 on the view that has the focus: its menu, as the right button gives it,
    // over the part of the view on the screen.
    const QPoint at = mapToGlobal(KeyboardMenuPoint(*this, rect()));
    if (!inactiveEditing) {
      PopUpOwnMenu(at);
    } else if (QMenu* menu = fs->PopupInactive()) {
      menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
      menu->popup(at);
    }
    return;
  }
  if (!inactiveEditing && MenuPopsUpByItself) PopUpOwnMenu(e->globalPos());
}

void TMyyVisual::mouseDoubleClickEvent(QMouseEvent* e) {
  TDragCustomControl::mouseDoubleClickEvent(e);
}

void TMyyVisual::DblClick() {
  TDragCustomControl::DblClick();
  if (TKDXbox* box = ParentBox(); box && box->TextDragging()) box->EndTextDrag(false);
  pressed_ = false;
  dblSeen_ = true;
}

void TMyyVisual::focusInEvent(QFocusEvent* e) {
  TDragCustomControl::focusInEvent(e);
  focusTakenByMouse_ = false;
}

// ---------------------------------------------------------------------------------------------- keys

void TMyyVisual::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  const bool arrowOrDelete = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down ||
                             k == Qt::Key_Delete;
  const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  TKDXbox* box = ParentBox();
  if (!IsReadOnly() && !IsInactive() && arrowOrDelete && plain && box && box->SelectInlineObject(this)) {
    // The key then takes its normal course in the box: arrows leave the object, Delete deletes it.
    QKeyEvent copy(e->type(), k, e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
    QApplication::sendEvent(box, &copy);
    e->accept();
    return;
  }
  // Other keys stay with the view: the box beneath would otherwise act at its own caret.
  e->accept();
}

// ---------------------------------------------------------------------------------------------- painting

// A view without a class of its own shows a plain framed box.
void TMyyVisual::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------- lookups

TMyyVisual* VisualOfEntry(QObject* entry) {
  if (auto* v = qobject_cast<TMyyVisual*>(entry)) return v;
  if (auto* record = dynamic_cast<InlineObjectView*>(entry)) return qobject_cast<TMyyVisual*>(record->Control());
  return nullptr;
}

TKDXtesto* OwnerPageText(const QWidget* control) {
  for (const QWidget* w = control; w; w = w->parentWidget())
    if (auto* box = dynamic_cast<const TKDXbox*>(w); box && box->Page()) return box->Page()->EditCopy();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------- icons

const std::vector<std::string>& SharedIconNames() {
  static const std::vector<std::string> names = {
      "iniziof", "notepad", "html",   "binary", "lancia",  "ancora",  "triang", "imagelk", "fogliolk", "foglio",
      "fond",    "xcoord",  "ycoord", "par",    "hidden",  "dinlist", "dinhtml", "nota",   "dbdb",     "dbquery",
      "dbbegin", "dbend",   "dbcount", "dbfirst", "dblast", "dbtesto", "dbrep",  "dbsalto"};
  return names;
}

namespace {
// Each icon is a small tile in a colour of its own with the first letters of its name: distinct enough
// to tell the objects apart in the text, drawn by us.
QImage DrawIcon(const std::string& name, size_t n) {
  QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const QColor colour = QColor::fromHsv(static_cast<int>((n * 47) % 360), 140, 200);
  p.setBrush(colour);
  p.setPen(colour.darker(160));
  p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 3, 3);
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::fromLatin1(name.substr(0, 3).c_str()));
  return img;
}
}  // namespace

const QImage& SharedIcon(const std::string& name) {
  static std::map<std::string, QImage> icons;
  static const QImage none;
  const auto& names = SharedIconNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    auto it = icons.find(name);
    if (it == icons.end()) it = icons.emplace(name, DrawIcon(name, i)).first;
    return it->second;
  }
  return none;
}

}  // namespace vellum
