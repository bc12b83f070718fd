// What an undo step of a box saves before a change: its selection and the markup of the paragraphs the
// selection spans; restoring replaces the changed paragraphs with them.
#pragma once
#include "platform/Streams.h"
#include "textbox/BoxText.h"

namespace vellum {

class ParagraphsSnapshot {
 public:
  explicit ParagraphsSnapshot(const BoxText& text);
  // The paragraphs a restore replaces, after a change that added or removed paragraphs.
  void SetSelection(ParaChar first, ParaChar last);
  // The selection the restore leaves, when it is not the one the paragraphs were saved with (a step that
  // saved a whole box gives back the caret of the command).
  void SetRestoredSelection(ParaChar start, ParaChar end);
  void Restore(BoxText& text);
  ParaChar SelStart() const { return selStart_; }
  ParaChar SelEnd() const { return selEnd_; }

 private:
  ParaChar selStart_, selEnd_;
  bool ownSelection_ = false;
  ParaChar restoredStart_, restoredEnd_;
  int32_t first_ = 0, last_ = 0;
  TMemoryStream stream_;
};

// The place nearest to at inside the text as it is now (a selection kept from before a change that the
// text may no longer reach).
ParaChar ClampedPlace(const BoxText& text, ParaChar at);

// The registry indexes of the inline objects that paragraphs first..last hold.
std::vector<int32_t> CollectInlineObjectIds(const BoxText& text, int32_t first, int32_t last);

}  // namespace vellum
