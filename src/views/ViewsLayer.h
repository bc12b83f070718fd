// Start-up of the views layer: it tells the text box layer how page boxes find their frame set.
#pragma once

namespace vellum {

// Registers the text box layer and the lookup from a page's controls to the frame set showing them.
// Frame sets call it when they are made; calling it again changes nothing.
void RegisterViewsLayer();

}  // namespace vellum
