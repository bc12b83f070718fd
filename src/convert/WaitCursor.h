// The wait cursor for the time of an import or export, restored on every path.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vellum {

class WaitCursor {
 public:
  WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~WaitCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool on_;
};

}  // namespace vellum
