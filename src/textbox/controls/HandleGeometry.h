// Arithmetic of selection handles and outline strips: where they sit, which pointer they show, how a drag resizes.
#pragma once
#include <QRect>
#include <Qt>
#include <cstdint>

namespace vellum {

// Handle kinds: 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 5 top, 6 bottom, 7 left, 8 right.
enum : uint8_t { hkNone = 0, hkTopLeft = 1, hkTopRight, hkBottomLeft, hkBottomRight, hkTop, hkBottom, hkLeft, hkRight };
// Outline strip sides: 1 top, 2 bottom, 3 left, 4 right.
enum : uint8_t { bsNone = 0, bsTop = 1, bsBottom, bsLeft, bsRight };

// Handles are squares of this many pixels, centred on the corners and edge midpoints.
constexpr int32_t kHandleSize = 8;

// The 8 x 8 square of handle kind for an object at r (parent coordinates); an empty rect for kind 0
// or an unknown kind. Midpoint handles use (extent - 8) / 2 truncated toward zero.
QRect HandleRect(uint8_t kind, const QRect& r);

// The pointer shown over handle kind.
Qt::CursorShape HandleCursor(uint8_t kind);

// The object's rectangle while handle kind is dragged by (dx, dy) from its bounds at the press. With
// shift on a corner handle both offsets become the smaller of the two (signed). No minimum size: the
// object's own SetBounds applies one where it has one.
QRect ResizedRect(uint8_t kind, const QRect& atPress, int32_t dx, int32_t dy, bool shift);

// The one-pixel strip of the dotted outline on side of r; strips lie just outside the rectangle.
QRect OutlineStripRect(uint8_t side, const QRect& r);

// Whether a press on an object view followed by a move of (dx, dy) starts dragging the object through
// its text: it takes more than 4 pixels on one axis and more than 1 on the other, so a move along one
// axis alone never starts it.
bool ViewDragStarts(int32_t dx, int32_t dy);

}  // namespace vellum
