// The tiled background and the panel that shows only it.
#include "views/frames/TOvPanel.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

namespace vellum {

// Fills a widget's rectangle with a repeated picture, or with a plain colour when there is none. A
// transparent picture is first laid over the colour and kept as a cached tile. With trick set, the
// tiles start from the parent's corner, so neighbouring panels show one continuous pattern.
void TiledBackground::Draw(QPainter& painter, const QWidget& control, const QRect& r, const QColor& color) {
  if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
    painter.fillRect(r, color);
    return;
  }
  const QPixmap* tile = &picture;
  if (transparent) {
    if (cache_.isNull() || cacheColor_ != color) {
      const QImage image = picture.toImage();
      // The bottom left pixel gives the key colour; pixels matching it let the fill colour
      // through.
      const QRgb key = image.pixel(0, image.height() - 1);
      QPixmap copy(picture.size());
      copy.fill(color);
      QPainter p(&copy);
      QPixmap masked = picture;
      masked.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
      p.drawPixmap(0, 0, masked);
      cache_ = copy;
      cacheColor_ = color;
    }
    tile = &cache_;
  }
  int ox = control.x(), oy = control.y();
  if (!trick || !control.parentWidget()) ox = oy = 0;
  const int w = tile->width(), h = tile->height();
  // Rounds down for negative values too, where % alone would round towards zero: floorTo(-5, 32)
  // is -32.
  auto floorTo = [](int v, int step) { return v >= 0 ? v - v % step : v - ((v % step) + step) % step; };
  // With r.left() 40, ox 70 and w 32 this gives 32 - 6 = 26, which is 96 in the parent, a multiple
  // of 32.
  const int x0 = floorTo(r.left(), w) - ((ox % w) + w) % w;
  const int y0 = floorTo(r.top(), h) - ((oy % h) + h) % h;
  painter.save();
  painter.setClipRect(r);
  for (int y = y0; y <= r.bottom(); y += h)
    for (int x = x0; x <= r.right(); x += w) painter.drawPixmap(x, y, *tile);
  painter.restore();
}

TOvPanel::TOvPanel(QWidget* parent) : QWidget(parent), Color(palette().color(QPalette::Button)) {
  resize(100, 40);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOvPanel::SetBackground(const QPixmap& picture) {
  background_.picture = picture;
  // Draw() compares only the colour with its cache, so a new picture must drop the old tile here.
  background_.Drop();
  update();
}

void TOvPanel::SetBackgroundTransparent(bool on) {
  if (background_.transparent == on) return;
  background_.transparent = on;
  background_.Drop();
  update();
}

void TOvPanel::SetBackgroundTrick(bool on) {
  if (background_.trick == on) return;
  background_.trick = on;
  update();
}

void TOvPanel::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  background_.Draw(p, *this, e->rect(), Color);
}

void TOvPanel::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  update();  // tiles lined up with the parent follow the move
}

void TOvPanel::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) background_.Drop();
  QWidget::changeEvent(e);
}

}  // namespace vellum
