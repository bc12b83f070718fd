// The held work waits on an application-wide event filter for the first paint of any widget; it runs
// from the event loop after that paint, once the window is on the screen.
#include "common/system/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <vector>

namespace vellum {
namespace {

class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() && !released_) {
      released_ = true;
      QMetaObject::invokeMethod(this, [] { RunHeldWork(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool released_ = false;
};

bool held = false;
std::vector<std::function<void()>>& Held() {
  static std::vector<std::function<void()>> work;
  return work;
}
QPointer<PaintWatch> watch;

}  // namespace

void HoldUntilFirstPaint() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || held) return;
  held = true;
  watch = new PaintWatch;
  watch->setParent(app);
  app->installEventFilter(watch);
}

void AfterFirstPaint(std::function<void()> work) {
  if (!held) {
    work();
    return;
  }
  Held().push_back(std::move(work));
}

void RunHeldWork() {
  held = false;
  if (watch) watch->deleteLater();
  // Work may add work: whatever comes now runs at once.
  std::vector<std::function<void()>> work;
  work.swap(Held());
  for (auto& w : work) w();
}

}  // namespace vellum
