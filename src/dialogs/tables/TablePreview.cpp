/*
 * Paints a grid of sample cells, asking the background callback for a value per cell at each
 * repaint. Negative values leave the cell white, values below 0x2000000 are colours in their low
 * 24 bits, and values from 0x3000000 to 0x3FFFFFF are pictures.
 */
#include "dialogs/tables/TablePreview.h"

#include <QPainter>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "text/TKDXparag.h"

namespace vellum {

TablePreview::TablePreview(QWidget* parent) : QWidget(parent) { setMinimumSize(150, 90); }

void TablePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // Leaves a margin of 4 pixels: a width of 150 with 3 columns gives w = 47, so cells start at 4,
  // 51 and 98.
  const int w = (width() - 8) / std::max(columns, 1), h = (height() - 8) / std::max(rows, 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const QRect cell(4 + c * w, 4 + r * h, w - 2, h - 2);
      const int32_t v = background ? background(r, c) : -1;
      if (v >= 0 && v < 0x2000000) {
        p.fillRect(cell, ColorFromRef(v & 0xFFFFFF));
      } else if (v >= 0x3000000 && v <= 0x3FFFFFF) {
        // Stays null when the picture can't be found, which selects the gray pattern below.
        QImage img;
        if (v == 0x3FFFFFF && picture) img = picture();
        else if (document)
          if (TKDXoggetto* o = document->GetObject(immagine, v & 0xFFFFFF))
            if (const PictureRef shown = o->GetPicture()) img = shown->Image();
        if (!img.isNull()) p.drawTiledPixmap(cell, QPixmap::fromImage(img));
        else p.fillRect(cell, QBrush(Qt::gray, Qt::Dense5Pattern));
      }
      p.setPen(border ? QPen(Qt::black) : QPen(Qt::lightGray, 1, Qt::DotLine));
      p.drawRect(cell);
      p.setPen(Qt::black);
      p.drawText(cell, Qt::AlignCenter, QStringLiteral("Test%1").arg(c + 1));
    }
}

}  // namespace vellum
