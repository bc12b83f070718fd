// The selection look of a page object: handles, outline strips and the rubber band of a move.
#include "textbox/controls/TDragBorderGroup.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/system/ProgramFlags.h"
#include "textbox/controls/DragOverlay.h"
#include "textbox/controls/HandleGeometry.h"
#include "textbox/controls/TDragCustomControl.h"

namespace vellum {

// ---- TBoxBorder

TBoxBorder::TBoxBorder(TDragCustomControl* pageObject, uint8_t side, QWidget* parent)
    : TTransNoEventsControl(parent), side_(side), pageObject_(pageObject) {
  hide();
  SetFastMove(true);
}

void TBoxBorder::Place(const QRect& r) {
  if (side_ == bsNone) return;
  SetBounds(OutlineStripRect(side_, r));
}

void TBoxBorder::paintEvent(QPaintEvent*) {
  // White under black dots, so the outline shows on any background.
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QPen dots(Qt::black, 1);
  dots.setDashPattern({1, 1});
  p.setPen(dots);
  if (width() >= height())
    p.drawLine(0, 0, width() - 1, 0);
  else
    p.drawLine(0, 0, 0, height() - 1);
}

// ---- TDragBorder

TDragBorder::TDragBorder(TDragCustomControl* pageObject, uint8_t kind, QWidget* parent)
    : TTransMouseControl(parent), kind_(kind), pageObject_(pageObject) {
  // A press takes the focus to the nearest widget under it that wants it, unless the widget the handle
  // stands for has it already: the handle stands for the focused part of its object (a table's cell
  // being edited) or for the object itself, so the press leaves the focus where it is. Otherwise the
  // widget beneath (the text box, or the picture under an area's handle) would take it, the object
  // would lose its selection and its handles, and the handle pressed would lose the mouse at once.
  setFocusProxy(FocusStandIn(pageObject));
  hide();
  resize(kHandleSize, kHandleSize);
  setCursor(HandleCursor(kind));
}

TDragBorderGroup* TDragBorder::Group() const { return pageObject_ ? pageObject_->Group() : nullptr; }

QWidget* TDragBorder::FocusStandIn(TDragCustomControl* pageObject) {
  QWidget* focus = QApplication::focusWidget();
  return pageObject && focus && pageObject->isAncestorOf(focus) ? focus : pageObject;
}

void TDragBorder::FollowFocus() {
  QWidget* standIn = FocusStandIn(pageObject_);
  if (focusProxy() != standIn) setFocusProxy(standIn);
}

void TDragBorder::Place(const QRect& r) {
  if (kind_ == hkNone) return;
  SetBounds(HandleRect(kind_, r));
}

void TDragBorder::SetDrawn(bool on) {
  if (drawn_ == on) return;
  drawn_ = on;
  InvalidateThroughTransparent(this, rect());
}

void TDragBorder::paintEvent(QPaintEvent*) {
  if (!drawn_) return;
  QPainter p(this);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void TDragBorder::mousePressEvent(QMouseEvent* e) {
  TTransMouseControl::mousePressEvent(e);
  if (!Group()) return;
  // The band starts with the first move: a press and release in one place is no resize.
  dragging_ = true;
  boundsAtPress_ = pageObject_->geometry();
  pressPoint_ = e->position().toPoint();
}

void TDragBorder::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  TDragBorderGroup* g = Group();
  if (!dragging_ || !g) return;
  const QPoint at = e->position().toPoint();
  if (!g->Moving()) {
    if (at == pressPoint_) return;
    g->SetMoving(true);
  }
  if (sizeMode_ != 2) return;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  g->SetRect(ResizedRect(kind_, boundsAtPress_, at.x() - pressPoint_.x(), at.y() - pressPoint_.y(), shift));
}

void TDragBorder::mouseReleaseEvent(QMouseEvent* e) {
  TTransMouseControl::mouseReleaseEvent(e);
  if (!dragging_) return;
  dragging_ = false;
  // Ending the move may free this handle (it is deleted later, never under this call).
  if (TDragBorderGroup* g = Group(); g && g->Moving()) g->SetMoving(false);
}

// ---- TDragBorderGroup

TDragBorderGroup::TDragBorderGroup(TDragCustomControl* pageObject) : QObject(pageObject), pageObject_(pageObject) {}

QWidget* TDragBorderGroup::Host() const {
  QWidget* parent = pageObject_->parentWidget();
  QWidget* host = parent;
  // A table's cell box cuts what stands outside it: the handles of an object at the cell's top or left
  // edge would show in halves, so they stand in the box that holds the (outermost) table.
  for (auto* box = qobject_cast<TDragCustomControl*>(host); box && box->CutsHandles();
       box = qobject_cast<TDragCustomControl*>(host)) {
    QWidget* table = host->parentWidget();
    host = table ? table->parentWidget() : nullptr;
    if (!host) return parent;
  }
  return host;
}

QPoint TDragBorderGroup::HostOffset() const {
  QWidget* parent = pageObject_->parentWidget();
  QWidget* host = Host();
  return parent && host && host != parent && host->isAncestorOf(parent) ? parent->mapTo(host, QPoint(0, 0)) : QPoint();
}

// While the handles stand in a box above the object's parent, the widgets between them carry the
// object along: each of their moves places the handles again.
void TDragBorderGroup::WatchWayToHost() {
  QWidget* host = Host();
  std::vector<QPointer<QWidget>> way;
  for (QWidget* w = pageObject_->parentWidget(); w && w != host; w = w->parentWidget()) way.emplace_back(w);
  if (way == watched_) return;
  for (auto& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_ = way;
  for (auto& w : watched_) w->installEventFilter(this);
}

bool TDragBorderGroup::eventFilter(QObject* watched, QEvent* e) {
  if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && !moving_) {
    for (auto& w : watched_)
      if (w == watched) {
        PlaceHandles();
        PlaceOutline();
        if (OnPlaced) OnPlaced(this);
        break;
      }
  }
  return QObject::eventFilter(watched, e);
}

TDragBorderGroup::~TDragBorderGroup() {
  for (auto& w : watched_)
    if (w) w->removeEventFilter(this);
  if (moving_) ObjectMoving = false;
  delete overlay_.data();
  for (auto& h : handles_)
    if (h) {
      h->setFocusProxy(nullptr);  // see FreeHandles
      delete h.data();
    }
  for (auto& s : strips_) delete s.data();
}

QRect TDragBorderGroup::ObjectBounds() const { return pageObject_->geometry(); }

TDragBorder* TDragBorderGroup::Handle(uint8_t kind) const {
  return kind >= 1 && kind <= 8 ? handles_[kind - 1].data() : nullptr;
}

TBoxBorder* TDragBorderGroup::Strip(uint8_t side) const {
  return side >= 1 && side <= 4 ? strips_[side - 1].data() : nullptr;
}

void TDragBorderGroup::SetRect(int left, int top, int width, int height) {
  const QRect r(left, top, width, height);
  if (r == rect_) return;
  rect_ = r;
  if (moving_) {
    DrawRubberBand();
    return;
  }
  PlaceHandles();
  PlaceOutline();
}

void TDragBorderGroup::PlaceHandles() {
  const QRect r = rect_.translated(HostOffset());
  for (auto& h : handles_)
    if (h) h->Place(r);
}

void TDragBorderGroup::PlaceOutline() {
  const QRect r = rect_.translated(HostOffset());
  for (auto& s : strips_)
    if (s) s->Place(r);
}

void TDragBorderGroup::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  if (on) {
    marked_ = false;
    SetRect(ObjectBounds());
  } else {
    FreeHandles();
  }
  ShowHandles(on, true);
  if (!outlined_) ShowOutline(on);
}

void TDragBorderGroup::SetMarked(bool on) {
  if (marked_ == on) return;
  marked_ = on;
  if (on) {
    active_ = false;
    SetRect(ObjectBounds());
  } else {
    FreeHandles();
  }
  ShowHandles(on, false);
  if (!outlined_) ShowOutline(on);
}

void TDragBorderGroup::SetOutlined(bool on) {
  if (outlined_ == on) return;
  outlined_ = on;
  if (on) SetRect(ObjectBounds());
  ShowOutline(on);
}

void TDragBorderGroup::ShowHandles(bool show, bool enabled) {
  QWidget* parent = pageObject_->parentWidget() ? Host() : nullptr;
  if (!HasHandles()) {
    // Without a parent there is nowhere to show them: they would become windows of their own.
    if (!show || !parent) return;
    for (uint8_t k = 1; k <= 8; ++k) {
      auto* h = new TDragBorder(pageObject_, k, parent);
      h->SetSizeMode(sizeMode_);
      handles_[k - 1] = h;
    }
    PlaceHandles();
  } else if (show && parent && handles_[0]->parentWidget() != parent) {
    for (auto& h : handles_) h->setParent(parent);  // the object moved to another parent
    PlaceHandles();
  }
  if (show && parent) {
    WatchWayToHost();
    // Above the table that holds the object, when they stand beside it.
    if (parent != pageObject_->parentWidget())
      for (auto& h : handles_) h->raise();
  }
  if (handles_[0]->isEnabled() != enabled)
    for (auto& h : handles_) {
      h->setEnabled(enabled);
      h->update();
    }
  for (auto& h : handles_) {
    if (show) {
      h->SetDrawn(true);
      h->FollowFocus();
    }
    SetVisibleTransparent(h, show);
  }
}

void TDragBorderGroup::ShowOutline(bool show) {
  QWidget* parent = pageObject_->parentWidget() ? Host() : nullptr;
  if (!HasStrips()) {
    if (!show || !parent) return;
    for (uint8_t s = 1; s <= 4; ++s) {
      auto* strip = new TBoxBorder(pageObject_, s, parent);
      strip->Place(rect_.translated(HostOffset()));
      // Handles stay on top: the dotted line runs under them, not across them.
      if (handles_[0] && handles_[0]->parentWidget() == parent) strip->stackUnder(handles_[0]);
      strips_[s - 1] = strip;
    }
  } else if (show && parent && strips_[0]->parentWidget() != parent) {
    for (auto& s : strips_) s->setParent(parent);
    PlaceOutline();
  }
  if (show && parent) {
    WatchWayToHost();
    if (parent != pageObject_->parentWidget()) {
      for (auto& s : strips_) s->raise();
      for (auto& h : handles_)
        if (h && h->parentWidget() == parent) h->raise();
    }
  }
  for (auto& s : strips_) SetVisibleTransparent(s, show);
}

void TDragBorderGroup::FreeHandles() {
  for (auto& h : handles_) {
    if (!h) continue;
    // A widget that goes takes the focus with it when it has it, and a handle counts as having its
    // object's focus: it stops standing for the object first.
    h->setFocusProxy(nullptr);
    h->hide();
    // Later, not now: the handle being released may be the one whose handler ended the selection.
    h->deleteLater();
    h = nullptr;
  }
}

// Either way the handles end above the strips.
void TDragBorderGroup::BringToFront() {
  for (auto& s : strips_)
    if (s) s->raise();
  for (auto& h : handles_)
    if (h) h->raise();
}

void TDragBorderGroup::SendToBack() {
  for (auto& h : handles_)
    if (h) h->lower();
  for (auto& s : strips_)
    if (s) s->lower();
}

void TDragBorderGroup::SetSizeMode(uint8_t m) {
  if (sizeMode_ == m) return;
  sizeMode_ = m;
  for (auto& h : handles_)
    if (h) h->SetSizeMode(m);
}

void TDragBorderGroup::SetMoving(bool on) {
  if (moving_ == on) return;
  if (on) {
    SetRect(ObjectBounds());
    boundsAtStart_ = rect_;
    ObjectMoving = true;
    moving_ = true;
    for (auto& s : strips_)
      if (s) SetVisibleTransparent(s, false);
    for (auto& h : handles_)
      if (h) h->SetDrawn(false);
    BeginRubberBand();
    return;
  }
  EndRubberBand();
  // A band let go where it started changes nothing: no undo step, nothing to store. Otherwise the object
  // hears of the change just before it takes the band's rectangle, while it still has its old one.
  const bool changed = rect_ != boundsAtStart_;
  if (changed) {
    if (OnMoveStart) OnMoveStart(this);
    pageObject_->SetBounds(rect_);
  }
  // The object may refuse the size asked for (a minimum width): the handles go where it really is.
  rect_ = ObjectBounds();
  ShowOwner();
  PlaceHandles();
  ShowHandles(true, true);
  PlaceOutline();
  ShowOutline(true);
  // The move is over before the object hears of it: when it is laid out again in its text, its handles
  // and outline follow it to where it stands.
  moving_ = false;
  ObjectMoving = false;
  if (changed && OnMoveStop) OnMoveStop(this);
}

void TDragBorderGroup::ShowOwner() { SetVisibleTransparent(pageObject_, true); }

void TDragBorderGroup::BeginRubberBand() {
  if (!pageObject_->parentWidget()) return;
  overlay_ = new DragOverlay(Host());
  DrawRubberBand();
}

void TDragBorderGroup::DrawRubberBand() {
  if (overlay_) overlay_->SetBand(rect_.translated(HostOffset()));
}

void TDragBorderGroup::EndRubberBand() {
  delete overlay_.data();
  overlay_ = nullptr;
}

}  // namespace vellum
