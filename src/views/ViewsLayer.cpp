// Start-up of the views layer.
#include "views/ViewsLayer.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "document/pictures/PictureViews.h"
#include "document/undo/TogBackup.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/forms/TMyyButton.h"
#include "views/objects/TMyyImage.h"
#include "views/media/TMyyMultimedia.h"

namespace vellum {

void RegisterViewsLayer() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTextBoxLayer();
  RegisterObjectViewFactory();
  RegisterPictureViews();
  RegisterFormViews();
  RegisterMediaViews();
  // After a style or picture came back, every page box of the frame set measures its text again.
  SetFrameRelayout([](QObject* frameSet) {
    for (TDragCustomControl* c : frameSet->findChildren<TDragCustomControl*>())
      if (auto* box = dynamic_cast<TKDXbox*>(c)) box->RebuildAllParagraphs();
  });
  // A picture changed: every shown window paints all of itself again (a picture is shared by
  // placements, page and cell backgrounds and dialog previews, in any window).
  SetPictureViewsRepaint([] {
    if (!qApp || QThread::currentThread() != qApp->thread()) return;
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible()) w->update();
  });
  SetFrameObjects([](QObject* frameSet) {
    std::vector<TKDXoggetto*> shown;
    for (TMyyImage* view : frameSet->findChildren<TMyyImage*>())
      if (view->Model()) shown.push_back(view->Model());
    return shown;
  });
  SetFrameSetResolver([](QWidget* control) -> FrameSetLink* {
    for (QWidget* w = control; w; w = w->parentWidget())
      if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(w)) return fs;
    return nullptr;
  });
}

}  // namespace vellum
