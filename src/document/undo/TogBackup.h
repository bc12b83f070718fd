// Undo step of a whole document object that is not shown by a view of its own (a picture, a paragraph
// style): an unregistered copy of the object, put back in its place.
#pragma once
#include <memory>

#include "document/undo/TKDXbackup.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TogBackup : public TKDXbackup {
 public:
  // Copies a registered object through its serialised record; an unregistered object gets no copy.
  TogBackup(TKDXoggetto& object, int32_t list, const std::string& caption);
  ~TogBackup() override;
  // Records the step on the object's document and pushes it; answers it, or nullptr without a document.
  static TogBackup* Record(TKDXoggetto& object, const std::string& caption);
  // A picture's copy takes the live picture's place; a style's copy is loaded into the live style. Then
  // the frame sets showing the document lay their pages out again. Answers UndoNothingToSelect, or
  // nullptr without a copy (once restored, the copy belongs to the document).
  QObject* Restore() override;

  const TKDXoggetto* Copy() const { return copy_.get(); }

 private:
  std::unique_ptr<TKDXoggetto> copy_;
  TKDXset* owner_ = nullptr;
};

// Lays the pages of a frame set registered with a document out again (the views layer sets it).
using FrameRelayout = void (*)(QObject* frameSet);
void SetFrameRelayout(FrameRelayout relayout);

}  // namespace vellum
