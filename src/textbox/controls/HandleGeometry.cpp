// Arithmetic of selection handles and outline strips.
#include "textbox/controls/HandleGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace vellum {

// Works out handle squares, pointer shapes, drag results and outline strips as pure arithmetic on
// a kind or side number and a rectangle, with no state kept. HandleRect places a handle and
// HandleCursor picks its pointer; ResizedRect then applies the offsets since the press to the
// rectangle held at the press. An unknown kind or side gives an empty rectangle, the arrow or the
// unchanged bounds.
QRect HandleRect(uint8_t kind, const QRect& r) {
  const int32_t l = r.x(), t = r.y(), w = r.width(), h = r.height();
  // One past the last pixel, unlike QRect::right() and bottom(), which are one less.
  const int32_t right = l + w, bottom = t + h;
  const int32_t half = kHandleSize / 2;
  int32_t x = 0, y = 0;
  switch (kind) {
    case hkTopLeft: x = l - half; y = t - half; break;
    case hkTopRight: x = right - half; y = t - half; break;
    case hkBottomLeft: x = l - half; y = bottom - half; break;
    case hkBottomRight: x = right - half; y = bottom - half; break;
    case hkTop: x = l + (w - kHandleSize) / 2; y = t - half; break;
    case hkBottom: x = l + (w - kHandleSize) / 2; y = bottom - half; break;
    case hkLeft: x = l - half; y = t + (h - kHandleSize) / 2; break;
    case hkRight: x = right - half; y = t + (h - kHandleSize) / 2; break;
    default: return QRect();
  }
  return QRect(x, y, kHandleSize, kHandleSize);
}

Qt::CursorShape HandleCursor(uint8_t kind) {
  switch (kind) {
    case hkTopLeft:
    case hkBottomRight: return Qt::SizeFDiagCursor;
    case hkTopRight:
    case hkBottomLeft: return Qt::SizeBDiagCursor;
    case hkTop:
    case hkBottom: return Qt::SizeVerCursor;
    case hkLeft:
    case hkRight: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}

// A left or top handle moves the origin and takes the same amount off the extent, so the opposite
// edge stays put: top-left by (5, 3) turns (10, 10, 100, 50) into (15, 13, 95, 47). Dragging past
// that edge gives a negative extent.
QRect ResizedRect(uint8_t kind, const QRect& atPress, int32_t dx, int32_t dy, bool shift) {
  // Relies on the corners being kinds 1 to 4; (10, -4) becomes (-4, -4).
  if (shift && kind >= hkTopLeft && kind <= hkBottomRight) dx = dy = std::min(dx, dy);
  int32_t l = atPress.x(), t = atPress.y(), w = atPress.width(), h = atPress.height();
  switch (kind) {
    case hkTopLeft: l += dx; t += dy; w -= dx; h -= dy; break;
    case hkTopRight: t += dy; w += dx; h -= dy; break;
    case hkBottomLeft: l += dx; w -= dx; h += dy; break;
    case hkBottomRight: w += dx; h += dy; break;
    case hkTop: t += dy; h -= dy; break;
    case hkBottom: h += dy; break;
    case hkLeft: l += dx; w -= dx; break;
    case hkRight: w += dx; break;
    default: break;
  }
  return QRect(l, t, w, h);
}

QRect OutlineStripRect(uint8_t side, const QRect& r) {
  const int32_t l = r.x(), t = r.y(), w = r.width(), h = r.height();
  switch (side) {
    case bsTop: return QRect(l, t - 1, w, 1);
    case bsBottom: return QRect(l, t + h, w, 1);
    case bsLeft: return QRect(l - 1, t, 1, h);
    case bsRight: return QRect(l + w, t, 1, h);
    default: return QRect();
  }
}

bool ViewDragStarts(int32_t dx, int32_t dy) {
  dx = std::abs(dx);
  dy = std::abs(dy);
  // (5, 1) and (4, 4) do not start a drag, (5, 2) does.
  return (dy > 4 && dx > 1) || (dx > 4 && dy > 1);
}

}  // namespace vellum
