// The registered lookup of a control's frame set.
#include "textbox/FrameSetLink.h"

#include <utility>

namespace vellum {

namespace {
FrameSetResolver& Resolver() {
  static FrameSetResolver resolver;
  return resolver;
}
}  // namespace

void SetFrameSetResolver(FrameSetResolver resolver) { Resolver() = std::move(resolver); }

FrameSetLink* FrameSetOfControl(QWidget* control) {
  const FrameSetResolver& r = Resolver();
  return control && r ? r(control) : nullptr;
}

}  // namespace vellum
