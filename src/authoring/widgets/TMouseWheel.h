// Turns wheel turns over a scrolling area into whole-page scrolls of that area.
#pragma once
#include <QObject>

class QAbstractScrollArea;

namespace vellum {

class TMouseWheel : public QObject {
  Q_OBJECT
 public:
  // Watches the area's viewport; owned by the area.
  explicit TMouseWheel(QAbstractScrollArea* owner);

  // One page per notch: turning the wheel away from the user (a positive delta) scrolls up.
  static int PageStepsFor(int angleDeltaY);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractScrollArea* owner_;
};

}  // namespace vellum
