// Undo step of an object view: its object's record and content streams (or, for a placed picture, the
// record and the selected clickable area), put back into the view found again through its chain.
#pragma once
#include "document/undo/TKDXbackup.h"

namespace vellum {

class TMyyVisual;

class TimBackup : public TKDXbackup {
 public:
  // control is the view (a TMyyVisual); the view first writes its state into its object.
  TimBackup(QObject* control, int32_t list, const std::string& caption);
  // Answers the view, or the clickable area that was selected; nullptr when the view is gone.
  QObject* Restore() override;

  int32_t Kind() const { return kind_; }

 private:
  int32_t kind_ = -1;
  int32_t selectedArea_ = -1;
  bool hasStream1_ = false, hasStream2_ = false;
};

}  // namespace vellum
