// What the document offers the text engine: its paragraph styles, and the undo history of its views.
#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"

namespace vellum {

const uint8_t* TKDXset::StyleRecordBytes(int32_t styleIndex) const {
  const TKDXoggetto* s = GetObject(stileParagrafo, styleIndex);
  if (!s || s->Kind() != stileParagrafo || s->IsDeleted()) return nullptr;
  return s->Record().Data();
}

void TKDXset::SetUndoDeep(int d) {
  undoDeep_ = d;
  if (undo_ && CurrentProgramProfile() == ProgramProfile::Authoring) undo_->SetDepth(d);
}

void TKDXset::ResetUndoHistory() {
  // Whoever follows the history follows the new one.
  std::function<void()> onChange = undo_ ? undo_->OnChange() : nullptr;
  undo_ = std::make_unique<TKDXundoList>(this);
  if (CurrentProgramProfile() == ProgramProfile::Authoring) undo_->SetDepth(undoDeep_);
  undo_->SetOnChange(std::move(onChange));
  if (undo_->OnChange()) undo_->OnChange()();
}

}  // namespace vellum
