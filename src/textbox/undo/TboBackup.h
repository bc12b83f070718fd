// Undo step of a paragraph change in a text box: the spanned paragraphs and the selection.
#pragma once
#include "textbox/undo/BoxTextBackup.h"
#include "textbox/undo/ParagraphsSnapshot.h"

namespace vellum {

class TboBackup : public BoxTextBackup<ParagraphsSnapshot> {
 public:
  using BoxTextBackup::BoxTextBackup;
  void SetSelection(ParaChar first, ParaChar last) { snapshot_.SetSelection(first, last); }
  void SetRestoredSelection(ParaChar start, ParaChar end) { snapshot_.SetRestoredSelection(start, end); }
};

}  // namespace vellum
