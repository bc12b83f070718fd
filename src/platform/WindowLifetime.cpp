// Deferred deletion of self-freeing windows, and the owner of the boxes shown.
#include "platform/WindowLifetime.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace vellum {

namespace {

// How often a window waiting for a modal loop to end looks again.
constexpr int kRetryMs = 50;

struct OwnerSlot {
  QPointer<QWidget> owner;
  OwnerSlot* previous = nullptr;
};
OwnerSlot* gOwner = nullptr;

}  // namespace

int CurrentLoopLevel() { return QThread::currentThread()->loopLevel(); }

void DeleteOutsideNestedLoops(QObject* object, int level) {
  if (!object) return;
  if (CurrentLoopLevel() <= level) {
    // Posted at this depth, the deletion is done only once this loop (not a deeper one) runs again.
    object->deleteLater();
    return;
  }
  QPointer<QObject> guard(object);
  QTimer::singleShot(kRetryMs, object, [guard, level] {
    if (guard) DeleteOutsideNestedLoops(guard.data(), level);
  });
}

PromptOwner::PromptOwner(QWidget* owner) {
  auto* slot = new OwnerSlot{owner, gOwner};
  previous_ = gOwner;
  gOwner = slot;
}

PromptOwner::~PromptOwner() {
  OwnerSlot* slot = gOwner;
  gOwner = static_cast<OwnerSlot*>(previous_);
  delete slot;
}

QWidget* PromptParent() {
  for (OwnerSlot* s = gOwner; s; s = s->previous)
    if (s->owner && s->owner->isVisible()) return s->owner->window();
  return QApplication::activeWindow();
}

}  // namespace vellum
