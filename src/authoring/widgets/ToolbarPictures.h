// The pictures of the tool-bar buttons: the desktop theme's icon of the command's name, else a line
// drawing of our own. Every name the tool bars use has its own drawing, and no two drawings are alike,
// so no button borrows a picture that means something else.
#pragma once
#include <QIcon>

namespace vellum {

// Whether there is a drawing of that name.
bool HasDrawnPicture(const char* name);
// The drawing of that name, painted at any size; a null icon when there is none.
QIcon DrawnPicture(const char* name);
// The theme's icon of that name when the theme has one, else the drawing (made when first painted).
QIcon ToolbarPicture(const char* name);

}  // namespace vellum
