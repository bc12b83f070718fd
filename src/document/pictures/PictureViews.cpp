// The views showing a picture, told that it changed.
#include "document/pictures/PictureViews.h"

namespace vellum {

namespace {
PictureViewsRepaint gRepaint = nullptr;
}  // namespace

void SetPictureViewsRepaint(PictureViewsRepaint repaint) { gRepaint = repaint; }

void RepaintPictureViews() {
  if (gRepaint) gRepaint();
}

}  // namespace vellum
