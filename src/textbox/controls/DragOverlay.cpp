// The rubber band and guide line layer.
#include "textbox/controls/DragOverlay.h"

#include <QEvent>
#include <QPainter>

namespace vellum {

DragOverlay::DragOverlay(QWidget* over) : QWidget(over) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  over->installEventFilter(this);
  Follow();
  show();
}

void DragOverlay::Follow() {
  if (QWidget* p = parentWidget()) setGeometry(p->rect());
  raise();
}

bool DragOverlay::eventFilter(QObject* watched, QEvent* e) {
  // Stay over the whole parent and above children added or raised after the overlay.
  if (watched == parentWidget() &&
      (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded || e->type() == QEvent::ZOrderChange))
    Follow();
  return QWidget::eventFilter(watched, e);
}

// The band's dotted lines run along its edges: a rectangle (l, t, w, h) is drawn on the pixels from l
// to l + w - 1 and t to t + h - 1; an inverted rectangle is drawn the same way.
void DragOverlay::UpdateBand(const QRect& r) { update(r.normalized().adjusted(-1, -1, 1, 1)); }

void DragOverlay::SetBand(const QRect& r) {
  if (hasBand_ && band_ == r) return;
  if (hasBand_) UpdateBand(band_);
  band_ = r;
  hasBand_ = true;
  UpdateBand(band_);
}

void DragOverlay::ClearBand() {
  if (!hasBand_) return;
  hasBand_ = false;
  UpdateBand(band_);
}

void DragOverlay::SetGuideX(int x) {
  if (x < 0) x = -1;
  if (x == guideX_) return;
  if (guideX_ >= 0) update(guideX_ - 1, 0, 3, height());
  guideX_ = x;
  if (guideX_ >= 0) update(guideX_ - 1, 0, 3, height());
}

void DragOverlay::paintEvent(QPaintEvent*) {
  if (!hasBand_ && guideX_ < 0) return;
  QPainter p(this);
  // White under "difference" inverts what lies beneath, as the old exclusive-or pen did.
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  QPen pen(Qt::white, 1, Qt::DotLine);
  pen.setCosmetic(true);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (hasBand_) {
    const QRect r = band_.normalized();
    if (r.width() > 0 && r.height() > 0) p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (guideX_ >= 0) p.drawLine(guideX_, 0, guideX_, height() - 1);
}

}  // namespace vellum
