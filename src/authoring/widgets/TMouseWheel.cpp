// Turns wheel turns over a scrolling area into whole-page scrolls of that area.
#include "authoring/widgets/TMouseWheel.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace vellum {

TMouseWheel::TMouseWheel(QAbstractScrollArea* owner) : QObject(owner), owner_(owner) {
  owner->viewport()->installEventFilter(this);
}

int TMouseWheel::PageStepsFor(int angleDeltaY) {
  if (angleDeltaY == 0) return 0;
  const int notches = std::max(1, std::abs(angleDeltaY) / 120);
  return angleDeltaY > 0 ? -notches : notches;
}

bool TMouseWheel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  const auto* wheel = static_cast<QWheelEvent*>(event);
  const int steps = PageStepsFor(wheel->angleDelta().y());
  QScrollBar* bar = owner_->verticalScrollBar();
  for (int i = 0; i < std::abs(steps); ++i)
    bar->triggerAction(steps < 0 ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
  return steps != 0;
}

}  // namespace vellum
