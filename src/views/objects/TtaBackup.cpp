// Undo step of a table view: the whole table (record, streams, cell texts) saved and put back.
#include "views/objects/TtaBackup.h"

#include <cstring>

#include "common/system/ProgramProfile.h"
#include "document/TKDXoggetto.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyTable.h"

namespace vellum {

namespace {
void CopyStream(const TMemoryStream* from, TMemoryStream& to) {
  to.Clear();
  if (from && !from->Bytes().empty()) to.WriteBuffer(from->Bytes().data(), from->Bytes().size());
  to.SetPosition(0);
}
}  // namespace

TtaBackup::TtaBackup(QObject* control, int32_t list, const std::string& caption) : TKDXbackup(control, list, caption) {
  auto* table = qobject_cast<TMyyTable*>(control);
  TKDXoggetto* model = table ? table->Model() : nullptr;
  // The reading program records nothing: its tables change no objects.
  if (!model || CurrentProgramProfile() == ProgramProfile::Reading) return;
  std::memcpy(record_.data(), model->Record().Data(), record_.size());
  hasStream1_ = model->FirstMemoryStream() != nullptr;
  hasStream2_ = model->SecondStream() != nullptr;
  CopyStream(model->FirstMemoryStream(), stream1_);
  CopyStream(model->SecondStream(), stream2_);
  cells_ = table->SaveCells();
  cellIndexes_ = table->SaveCellIndexes();
  valid_ = true;
}

QObject* TtaBackup::Restore() {
  if (!valid_) return nullptr;
  auto* table = qobject_cast<TMyyTable*>(VisualOfEntry(ResolveChain()));
  TKDXoggetto* model = table ? table->Model() : nullptr;
  if (!model) return nullptr;
  const bool percentBefore = model->Record().U8(55) == 1;
  const int percentageBefore = model->Record().U8(89);
  TKDXbox* box = table->ParentBox();
  int focusRow = -1, focusColumn = -1;
  const bool cellFocused = table->FocusedCell(focusRow, focusColumn);
  if (box) box->BeginUpdate();
  std::memcpy(model->Record().Data(), record_.data(), record_.size());
  auto refill = [](bool had, const TMemoryStream& saved) -> std::unique_ptr<TMemoryStream> {
    if (!had) return nullptr;
    auto s = std::make_unique<TMemoryStream>();
    CopyStream(&saved, *s);
    return s;
  };
  model->SetFirstStream(refill(hasStream1_, stream1_));
  model->SetSecondStream(refill(hasStream2_, stream2_));
  table->RestoreCells(cells_, cellIndexes_);
  table->LoadCellBackgrounds();
  table->BuildHeader();
  // A percentage that came back is computed again at the next fit.
  const bool percentNow = model->Record().U8(55) == 1;
  if (percentNow && (!percentBefore || percentageBefore != model->Record().U8(89))) table->SetLastAvailableWidth(30000);
  table->LayoutForRecord();
  if (box) box->EndUpdate();
  table->RelayoutParentBox();
  // The cell that was edited comes back with its box; it keeps the focus.
  if (cellFocused && !table->FocusedCell(focusRow, focusColumn)) table->RefocusCell(focusRow, focusColumn);
  return UndoNothingToSelect();
}

}  // namespace vellum
