// Painting the page background: colour and tiles on the grid of the tile size.
#include "textbox/controls/TKDXsfondo.h"

#include <QPaintEvent>
#include <QPainter>

#include "document/pictures/TKDXpicture.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "text/TKDXparag.h"

namespace vellum {

// Fills a page background on each paint event: PaintRect looks the picture up, lays the colour
// where it can show, and draws the tiles that touch the damaged rectangle.
TKDXoggetto* TKDXsfondo::Picture() const {
  return Document && PictureIndex >= 0 ? Document->GetObject(immagine, PictureIndex) : nullptr;
}

void TKDXsfondo::PaintRect(QPainter& p, const QRect& r) {
  TKDXoggetto* const tile = Picture();
  const PictureRef shown = tile ? tile->GetPicture() : nullptr;
  const QImage* picture = shown ? &shown->Image() : nullptr;
  if (!picture || picture->isNull()) {
    p.fillRect(r, ColorFromRef(Color));
    return;
  }
  if (picture->hasAlphaChannel()) p.fillRect(r, ColorFromRef(Color));
  const int32_t w = tile->Record().I16(85), h = tile->Record().I16(87);
  // A zero size would divide by zero in the loop starts below.
  if (w <= 0 || h <= 0) return;
  // Tiles start at multiples of their size, so partial repaints line up: with h 50 and top 120,
  // drawing begins at 100.
  for (int32_t y = h * (r.top() / h); y <= r.bottom(); y += h)
    for (int32_t x = w * (r.left() / w); x <= r.right(); x += w) shown->Draw(p, QRectF(x, y, w, h));
}

void TKDXsfondo::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  PaintRect(p, e->rect());
}

}  // namespace vellum
