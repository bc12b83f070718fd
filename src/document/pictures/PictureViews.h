// A picture of the album is shared by its placements, the page and table backgrounds and the previews of
// the dialogs: when its content changes (replaced, made transparent, put back by an undo or a
// cancelled dialog), every view showing it paints again, not only the part its text layout touches.
#pragma once

namespace vellum {

// Asks every shown window to paint itself again on its next update (the views layer sets how).
using PictureViewsRepaint = void (*)();
void SetPictureViewsRepaint(PictureViewsRepaint repaint);

// Called by every routine that changes what an album picture shows.
void RepaintPictureViews();

}  // namespace vellum
