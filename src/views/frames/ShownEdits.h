// Edits the editor shows that the document does not hold yet. A scan of the stored pages (for the
// uses of an object, before deleting it or to list them) hands them to the document first; the page
// stays open and keeps its undo steps.
#pragma once

#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

inline bool EditorShowsUnstoredEdits(const TKDXCustomFrameSet& editor) {
  if (editor.Modified) return true;
  for (FramePageView* view : editor.FrameList())
    if (view->PageModified()) return true;
  return false;
}

inline void StoreUnstoredEdits(TKDXCustomFrameSet* editor) {
  if (editor && !editor->ReadOnly() && editor->MainPageNumber() >= 0 && EditorShowsUnstoredEdits(*editor))
    editor->StoreShownPages();
}

}  // namespace vellum
