// Windows that free themselves once closed, and the window a box belongs to: a window goes only when no
// modal loop opened after it is still running, so a box shown over it never loses its parent.
#pragma once

class QObject;
class QWidget;

namespace vellum {

// How deep the thread's event loops are nested now (0 outside any loop).
int CurrentLoopLevel();
// Deletes object once the event loops are no deeper than level (the depth at which the object was made):
// a modal box or dialog opened meanwhile, and everything it shows, ends first.
void DeleteOutsideNestedLoops(QObject* object, int level);

// While it lives, the boxes and file questions the prompts show belong to owner (instead of the active
// window): a link handed on from a window that is about to go is asked about over the window that
// handles it. Owners nest; one that is gone or hidden counts as none.
class PromptOwner {
 public:
  explicit PromptOwner(QWidget* owner);
  ~PromptOwner();
  PromptOwner(const PromptOwner&) = delete;
  PromptOwner& operator=(const PromptOwner&) = delete;
  struct Slot;  // one owner given, in the chain of owners in force

 private:
  Slot* slot_;
};

// The window boxes are shown over: the innermost owner given, else the application's active window.
QWidget* PromptParent();

}  // namespace vellum
