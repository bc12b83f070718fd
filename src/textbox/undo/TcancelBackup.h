// Undo step of a deletion in a text box: the deleted text and the inline objects it held (put back once).
#pragma once
#include "textbox/undo/BoxTextBackup.h"
#include "textbox/undo/DeletionSnapshot.h"

namespace vellum {

class TcancelBackup : public BoxTextBackup<DeletionSnapshot> {
 public:
  using BoxTextBackup::BoxTextBackup;
};

}  // namespace vellum
