// Registering the text box layer's factories with the document model.
#include "textbox/TextBoxLayer.h"

#include "document/PageTextView.h"
#include "textbox/uKDXbox.h"

namespace vellum {

void RegisterTextBoxLayer() { SetPageTextViewFactory(&TKDXbox::Make); }

}  // namespace vellum
