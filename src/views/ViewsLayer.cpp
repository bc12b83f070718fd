// Start-up of the views layer.
#include "views/ViewsLayer.h"

#include <QWidget>

#include "textbox/FrameSetLink.h"
#include "textbox/TextBoxLayer.h"
#include "views/ObjectViewFactory.h"
#include "views/TKDXCustomFrameSet.h"
#include "views/TMyyImage.h"

namespace vellum {

void RegisterViewsLayer() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTextBoxLayer();
  RegisterObjectViewFactory();
  RegisterPictureViews();
  SetFrameSetResolver([](QWidget* control) -> FrameSetLink* {
    for (QWidget* w = control; w; w = w->parentWidget())
      if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(w)) return fs;
    return nullptr;
  });
}

}  // namespace vellum
