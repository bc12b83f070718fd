// Caption panel painting, margin and click.
#include "views/frames/TNoBgPaintPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellum {

TNoBgPaintPanel::TNoBgPaintPanel(QWidget* parent) : TAlignPanel(parent) {
  color_ = palette().color(QPalette::Button);
  setAutoFillBackground(false);
}

void TNoBgPaintPanel::SetMargin(int m) {
  margin_ = std::max(m, 0);
  transparent_ = margin_ == 0;
  setContentsMargins(margin_, margin_, margin_, margin_);
  AlignControls();
  update();
}

void TNoBgPaintPanel::SetTransparent(bool t) {
  if (t != transparent_) { transparent_ = t; update(); }
}

void TNoBgPaintPanel::SetColor(const QColor& c) {
  if (c != color_) { color_ = c; update(); }
}

void TNoBgPaintPanel::SetCaption(const QString& c) {
  if (c != caption_) { caption_ = c; update(); }
}

void TNoBgPaintPanel::paintEvent(QPaintEvent*) {
  if (!transparent_) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(color_);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
  if (OnPaint) OnPaint(this);
}

void TNoBgPaintPanel::mousePressEvent(QMouseEvent* e) {
  TAlignPanel::mousePressEvent(e);
  // A click taken here is not passed on: the panel of an outer frame would take it as its own.
  if (e->button() == Qt::LeftButton && OnMyClick) {
    OnMyClick(this);
    e->accept();
  }
}

}  // namespace vellum
