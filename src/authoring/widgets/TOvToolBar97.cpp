// A tool bar with a visibility mode and a disabled state of its own.
#include "authoring/widgets/TOvToolBar97.h"

#include <QLayout>

namespace vellum {

TOvToolBar97::TOvToolBar97(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void TOvToolBar97::SetVisibleMode(TVisibleMode mode) {
  mode_ = mode;
  Apply();
}

void TOvToolBar97::SetDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  // Always shown or always hidden bars grey out when disabled; automatic bars disappear instead.
  if (mode_ != vmAuto) setEnabled(!disabled_);
  Apply();
}

void TOvToolBar97::setVisible(bool visible) {
  wanted_ = visible;
  Apply();
}

void TOvToolBar97::FillWhenFirstShown(std::function<void(TOvToolBar97&)> fill) {
  fill_ = std::move(fill);
  if (isVisible()) Fill();
}

void TOvToolBar97::showEvent(QShowEvent* event) {
  Fill();  // shown with its window without being asked to show itself
  QToolBar::showEvent(event);
}

void TOvToolBar97::Fill() {
  if (!fill_) return;
  auto fill = std::move(fill_);
  fill_ = nullptr;
  fill(*this);
}

void TOvToolBar97::Apply() {
  const bool shown = mode_ == vmEverVisible || (mode_ == vmAuto && wanted_ && !disabled_);
  if (shown) Fill();
  QToolBar::setVisible(shown);
}

ToolbarLayoutBatch::ToolbarLayoutBatch(QWidget& window) {
  QLayout* layout = window.layout();
  if (!window.isVisible() || !layout || !layout->isEnabled()) return;
  layout_ = layout;
  layout_->setEnabled(false);
}

ToolbarLayoutBatch::~ToolbarLayoutBatch() {
  if (!layout_) return;
  layout_->setEnabled(true);
  layout_->activate();
}

}  // namespace vellum
