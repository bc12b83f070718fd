// A tool bar with a visibility mode and a disabled state of its own.
#include "authoring/widgets/TOvToolBar97.h"

namespace vellum {

TOvToolBar97::TOvToolBar97(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void TOvToolBar97::SetVisibleMode(TVisibleMode mode) {
  mode_ = mode;
  Apply();
}

void TOvToolBar97::SetDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  Apply();
}

// Always shown or always hidden bars grey out when disabled; automatic bars disappear instead.
void TOvToolBar97::Apply() {
  switch (mode_) {
    case vmEverInvisible:
      setVisible(false);
      setEnabled(!disabled_);
      break;
    case vmEverVisible:
      setVisible(true);
      setEnabled(!disabled_);
      break;
    case vmAuto:
      setVisible(!disabled_);
      setEnabled(true);
      break;
  }
}

}  // namespace vellum
