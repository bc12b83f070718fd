// For tests: runs f on the first modal dialog of type T once it shows (the real dialog, in its own modal
// loop); the dialog is closed afterwards if f left it open. seen, when given, is set once it showed.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace vellum {

template <typename T>
void WhenShown(std::function<void(T&)> f, bool* seen = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, f, seen] {
    auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!d) return;
    timer->stop();
    timer->deleteLater();
    if (seen) *seen = true;
    f(*d);
    if (d->isVisible()) d->reject();
  });
  timer->start();
}

}  // namespace vellum
