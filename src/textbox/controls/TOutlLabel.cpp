// A caption drawn with a coloured outline.
#include "textbox/controls/TOutlLabel.h"

#include <QPainter>

namespace vellum {

// Draws a single-line caption whose outline is made of shifted copies of the text, with setters
// that repaint only on a real change.
TOutlLabel::TOutlLabel(QWidget* parent) : QLabel(parent) {}

void TOutlLabel::SetColourShadow(const QColor& c) {
  if (shadow_ == c) return;
  shadow_ = c;
  update();
}

void TOutlLabel::SetTransparent(bool on) {
  if (transparent_ == on) return;
  transparent_ = on;
  update();
}

// The outline reaches 2 pixels right and below the text.
QSize TOutlLabel::sizeHint() const {
  // Measured as a single line because paintEvent draws it so.
  const QSize s = fontMetrics().size(Qt::TextSingleLine, text());
  return s + QSize(2, 2);
}

void TOutlLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!transparent_) p.fillRect(rect(), palette().color(backgroundRole()));
  p.setFont(font());
  const QString t = text();
  const QRect area = rect();
  p.setPen(shadow_);
  // The nine offsets surround (1, 1), so the font-colour copy leaves a pixel of outline on every
  // side; it must come last or they would cover it.
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 2; ++y) p.drawText(area.translated(x, y), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
  p.setPen(palette().color(foregroundRole()));
  p.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
}

}  // namespace vellum
