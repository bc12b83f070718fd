// Undo step of a change in a text box: a snapshot of the box's text taken when the step is recorded,
// put back through the box's chain of registry indexes.
#pragma once
#include "document/undo/TKDXbackup.h"
#include "textbox/BoxText.h"

namespace vellum {

template <typename Snapshot>
class BoxTextBackup : public TKDXbackup {
 public:
  // control is the box: a QObject that is also a BoxText.
  BoxTextBackup(QObject* control, int32_t list, const std::string& caption)
      : TKDXbackup(control, list, caption), snapshot_(TextOf(control)) {}
  // Puts the text back; answers the box, or nullptr when its chain is broken.
  QObject* Restore() override {
    QObject* box = ResolveChain();
    auto* text = dynamic_cast<BoxText*>(box);
    if (!text) return nullptr;
    snapshot_.Restore(*text);
    return box;
  }

 protected:
  Snapshot snapshot_;

 private:
  static const BoxText& TextOf(QObject* control) {
    static const BoxText empty;
    auto* t = dynamic_cast<BoxText*>(control);
    return t ? *t : empty;
  }
};

}  // namespace vellum
