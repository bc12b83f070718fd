// Undo step of a paragraph change in a text box: the spanned paragraphs and the selection, found again
// through the box's chain of registry indexes.
#pragma once
#include "document/TKDXbackup.h"
#include "textbox/ParagraphsSnapshot.h"

namespace vellum {

class TboBackup : public TKDXbackup {
 public:
  // control is the box: a QObject that is also a BoxText.
  TboBackup(QObject* control, int32_t list, const std::string& caption);
  void SetSelection(ParaChar first, ParaChar last) { snapshot_.SetSelection(first, last); }
  // Puts the paragraphs back; answers the box, or nullptr when its chain is broken.
  QObject* Restore() override;

 private:
  ParagraphsSnapshot snapshot_;
};

}  // namespace vellum
