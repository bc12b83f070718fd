// Registering the text box layer's factories with the document model.
#include "textbox/TextBoxLayer.h"

#include "document/PageTextView.h"
#include "textbox/PageTextBox.h"

namespace vellum {

void RegisterTextBoxLayer() { SetPageTextViewFactory(&PageTextBox::Make); }

}  // namespace vellum
