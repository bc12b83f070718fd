// The factory hook of page text boxes and finding the object behind a registered view.
#include "document/pagetext/PageTextView.h"

namespace vellum {

namespace {
PageTextViewFactory pageTextViewFactory = nullptr;
}

void SetPageTextViewFactory(PageTextViewFactory factory) { pageTextViewFactory = factory; }
PageTextViewFactory CurrentPageTextViewFactory() { return pageTextViewFactory; }

TKDXoggetto* ModelOfRegisteredView(const TKDXundoIndiciList& registry, int32_t index) {
  auto* view = dynamic_cast<ModelView*>(registry.GetControl(index));
  return view ? view->ViewModel() : nullptr;
}

}  // namespace vellum
