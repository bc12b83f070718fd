// Undo step of a deletion in a text box: the deleted text and the inline objects it held.
#pragma once
#include "document/TKDXbackup.h"
#include "textbox/DeletionSnapshot.h"

namespace vellum {

class TcancelBackup : public TKDXbackup {
 public:
  TcancelBackup(QObject* control, int32_t list, const std::string& caption);
  // Puts the deleted text back once; answers the box, or nullptr when its chain is broken.
  QObject* Restore() override;

 private:
  DeletionSnapshot snapshot_;
};

}  // namespace vellum
