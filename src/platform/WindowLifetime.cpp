// Deferred deletion of self-freeing windows, and the owner of the boxes shown.
#include "platform/WindowLifetime.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace vellum {

struct PromptOwner::Slot {
  QPointer<QWidget> owner;
  Slot* previous = nullptr;
};

namespace {

// How often a window waiting for a modal loop to end looks again.
constexpr int kRetryMs = 50;

// The owners given, innermost first.
PromptOwner::Slot* gOwner = nullptr;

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

PromptOwner::PromptOwner(QWidget* owner) : slot_(new Slot{owner, gOwner}) { gOwner = slot_; }

PromptOwner::~PromptOwner() {
  gOwner = slot_->previous;
  delete slot_;
}

QWidget* PromptParent() {
  for (PromptOwner::Slot* s = gOwner; s; s = s->previous)
    if (s->owner && s->owner->isVisible()) return s->owner->window();
  return QApplication::activeWindow();
}

}  // namespace vellum
