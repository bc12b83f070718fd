// Start-up of the text box layer: it tells the layers below how to make the boxes they show.
#pragma once

namespace vellum {

// Registers the page text box factory with the document model. Programs call it once at start-up,
// before a page is shown; calling it again changes nothing.
void RegisterTextBoxLayer();

}  // namespace vellum
