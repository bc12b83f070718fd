// Undo step of typing or of a deletion within one paragraph of a text box: the edits, not the paragraph.
#pragma once
#include "textbox/undo/BoxTextBackup.h"
#include "textbox/undo/KeyEditLog.h"

namespace vellum {

class KeyEditBackup : public BoxTextBackup<KeyEditLog> {
 public:
  using BoxTextBackup::BoxTextBackup;
  KeyEditLog& Log() { return snapshot_; }
};

}  // namespace vellum
