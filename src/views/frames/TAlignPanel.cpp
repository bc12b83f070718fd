// Edge and client alignment of child panels.
#include "views/frames/TAlignPanel.h"

#include <QResizeEvent>
#include <algorithm>
#include <vector>

namespace vellum {

TAlignPanel::TAlignPanel(QWidget* parent) : QFrame(parent) {}

void TAlignPanel::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  RealignParentOf(this);
}

// Calls nest: after two DisableAlign calls only the second EnableAlign aligns. A call with the
// count already at 0 is ignored, so it never goes negative.
void TAlignPanel::EnableAlign() {
  if (alignLock_ > 0 && --alignLock_ == 0) AlignControls();
}

// A null widget, or one whose parent is no TAlignPanel, is left alone.
void TAlignPanel::RealignParentOf(QWidget* w) {
  if (auto* p = w ? dynamic_cast<TAlignPanel*>(w->parentWidget()) : nullptr) p->AlignControls();
}

void TAlignPanel::AlignControls() {
  if (alignLock_ > 0) return;
  ++alignLock_;  // children moved below must not align this panel again
  QRect r = contentsRect();
  // Tested with isHidden, not isVisible, so children shown inside a panel not yet on screen still
  // get their place.
  std::vector<TAlignPanel*> kids;
  for (QObject* o : children())
    if (auto* c = dynamic_cast<TAlignPanel*>(o); c && !c->isHidden() && c->Align() != TAlign::alNone) kids.push_back(c);
  // Each pass places one alignment's panels and cuts their room off r, which the next pass starts
  // from.
  auto pass = [&](TAlign a, auto key) {
    std::vector<TAlignPanel*> list;
    for (auto* c : kids)
      if (c->Align() == a) list.push_back(c);
    // Stable, so panels with equal keys keep their order among the children.
    std::stable_sort(list.begin(), list.end(), [&](TAlignPanel* x, TAlignPanel* y) { return key(x) < key(y); });
    for (TAlignPanel* c : list) {
      switch (a) {
        case TAlign::alTop:
          c->setGeometry(r.left(), r.top(), std::max(r.width(), 0), c->height());
          r.setTop(r.top() + c->height());
          break;
        case TAlign::alBottom:
          // QRect's bottom() is top + height - 1, hence the + 1: with r from 0 to 99, a panel 20
          // high goes to y 80 and r then ends at 79.
          c->setGeometry(r.left(), r.bottom() + 1 - c->height(), std::max(r.width(), 0), c->height());
          r.setBottom(r.bottom() - c->height());
          break;
        case TAlign::alLeft:
          c->setGeometry(r.left(), r.top(), c->width(), std::max(r.height(), 0));
          r.setLeft(r.left() + c->width());
          break;
        case TAlign::alRight:
          c->setGeometry(r.right() + 1 - c->width(), r.top(), c->width(), std::max(r.height(), 0));
          r.setRight(r.right() - c->width());
          break;
        case TAlign::alClient:
          // r is not reduced here, so several client panels overlap in the same rectangle.
          c->setGeometry(r.left(), r.top(), std::max(r.width(), 0), std::max(r.height(), 0));
          break;
        default: break;
      }
    }
  };
  pass(TAlign::alTop, [](TAlignPanel* c) { return c->y(); });
  // Negated so the lowest edge sorts first: an edge at 100 gives -100, ahead of -80 for one at 80.
  pass(TAlign::alBottom, [](TAlignPanel* c) { return -(c->y() + c->height()); });
  pass(TAlign::alLeft, [](TAlignPanel* c) { return c->x(); });
  pass(TAlign::alRight, [](TAlignPanel* c) { return -(c->x() + c->width()); });
  pass(TAlign::alClient, [](TAlignPanel*) { return 0; });
  --alignLock_;
}

void TAlignPanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  AlignControls();
  if (OnResize) OnResize(this);
}

}  // namespace vellum
