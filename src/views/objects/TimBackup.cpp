// Undo step of an object view: recording and putting back its object's record and streams.
#include "views/objects/TimBackup.h"

#include <cstring>

#include "common/system/ProgramProfile.h"
#include "document/TKDXoggetto.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {
// Replaces what the target held and leaves it rewound. A null source and an empty one both give an
// empty stream, so the hasStream flags are needed to tell them apart.
void CopyStream(TMemoryStream* from, TMemoryStream& to) {
  to.Clear();
  if (from && !from->Bytes().empty()) to.WriteBuffer(from->Bytes().data(), static_cast<int64_t>(from->Bytes().size()));
  to.SetPosition(0);
}
std::unique_ptr<TMemoryStream> Copied(TMemoryStream& from) {
  auto s = std::make_unique<TMemoryStream>();
  CopyStream(&from, *s);
  return s;
}
}  // namespace

// An early return leaves kind_ at -1, which Restore takes as nothing to put back.
TimBackup::TimBackup(QObject* control, int32_t list, const std::string& caption) : TKDXbackup(control, list, caption) {
  auto* view = qobject_cast<TMyyVisual*>(control);
  TKDXoggetto* model = view ? view->Model() : nullptr;
  // The reading program records nothing: its views change no objects.
  if (!model || CurrentProgramProfile() == ProgramProfile::Reading) return;
  // Has to come before the copies below, or they would miss what the view has not yet written to
  // its object.
  view->StoreIntoObject();
  kind_ = model->Kind();
  std::memcpy(record_.data(), model->Record().Data(), record_.size());
  if (kind_ == immagineNew) {
    // No streams are saved for this kind, and Restore's matching branch leaves the object's
    // streams alone.
    selectedArea_ = view->SelectedAreaId();
    return;
  }
  hasStream1_ = model->FirstMemoryStream() != nullptr;
  hasStream2_ = model->SecondStream() != nullptr;
  CopyStream(model->FirstMemoryStream(), stream1_);
  CopyStream(model->SecondStream(), stream2_);
}

QObject* TimBackup::Restore() {
  if (kind_ < 0) return nullptr;
  TMyyVisual* view = VisualOfEntry(ResolveChain());
  TKDXoggetto* model = view ? view->Model() : nullptr;
  if (!model) return nullptr;
  TKDXbox* box = view->ParentBox();
  // From here on no path may return before EndUpdate, or the two calls would no longer pair up.
  if (box) box->BeginUpdate();
  std::memcpy(model->Record().Data(), record_.data(), record_.size());
  QObject* answer = view;
  if (kind_ == immagineNew) {
    view->ObjectChanged();
    // An area that cannot be found any more leaves the view itself as the answer.
    if (QObject* area = selectedArea_ >= 0 ? view->FindArea(selectedArea_) : nullptr) answer = area;
  } else {
    // A saved stream refills the live memory stream (or a new one); a stream made since goes.
    if (hasStream1_ && model->FirstMemoryStream()) CopyStream(&stream1_, *model->FirstMemoryStream());
    else if (hasStream1_ || model->FirstMemoryStream()) model->SetFirstStream(hasStream1_ ? Copied(stream1_) : nullptr);
    if (hasStream2_ && model->SecondStream()) CopyStream(&stream2_, *model->SecondStream());
    else if (hasStream2_ || model->SecondStream()) model->SetSecondStream(hasStream2_ ? Copied(stream2_) : nullptr);
    view->UpdateView();
  }
  if (box) box->EndUpdate();
  view->RequestPlacement(false);
  return answer;
}

}  // namespace vellum
