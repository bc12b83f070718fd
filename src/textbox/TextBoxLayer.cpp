// Registering the text box layer's factories with the document model.
#include "textbox/TextBoxLayer.h"

#include "document/pagetext/PageTextView.h"
#include "textbox/TKDXbox.h"

namespace vellum {

void RegisterTextBoxLayer() { SetPageTextViewFactory(&TKDXbox::Make); }

}  // namespace vellum
