// What the frame commands share with the window's pop-up menus.
#pragma once
#include <cstdint>

namespace vellum {

class TKDXbox;

// The document page shown by the frame that holds the box; -1 without one, and for a new page that is
// not in the document yet (a frame just made by dividing another).
int32_t FramePageOf(const TKDXbox* box);

}  // namespace vellum
