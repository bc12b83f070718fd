// The picture dialogs behind the window's services.
#include "dialogs/pictures/PicturesPackage.h"

#include <algorithm>
#include <memory>

#include "authoring/DialogCache.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/OptionsCommands.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFeditImg.h"
#include "dialogs/pictures/TFimgFromClip.h"
#include "dialogs/pictures/TFimmagini.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/TogBackup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "platform/ModalDialogs.h"

namespace vellum {

namespace {

ImageChoiceResult ChooseImages(CommandContext& c, const ImageChoiceRequest& request) {
  auto make = [&c] { return new TFimmagini(c.document, c.window.DialogParent()); };
  std::unique_ptr<TFimmagini> owned;
  TFimmagini* d = c.dialogs ? c.dialogs->GetCachedDialog<TFimmagini>("TFimmagini", make) : (owned.reset(make()), owned.get());
  d->Mode = request.mode;
  d->InitialImage = request.initialImage;
  d->InitialFile = request.initialFile;
  d->FindFile = [&c](int mode) {
    if (!c.services) return std::string();
    FindFileRequest q;
    q.mode = static_cast<uint8_t>(mode);
    const FindFileResult r = c.services->FindFile(c, q);
    return r.ok ? r.file : std::string();
  };
  d->FormShow();
  const int result = ExecModal(*d);
  ImageChoiceResult answer;
  answer.ok = result == 1 && d->ChosenImage;
  if (answer.ok) {
    answer.chosenImage = d->ChosenImage;
    answer.chosenImages = d->ChosenImages;
  } else {
    // A choice taken but not answered (the dialog closed otherwise) leaves nothing behind.
    std::vector<TKDXoggetto*> made = d->ChosenImages;
    if (d->ChosenImage && std::find(made.begin(), made.end(), d->ChosenImage) == made.end()) made.push_back(d->ChosenImage);
    for (TKDXoggetto* o : made)
      if (o && !o->Registered()) delete o;
  }
  d->ChosenImage = nullptr;
  d->ChosenImages.clear();
  d->FindFile = nullptr;
  d->FormClose();
  return answer;
}

// Whether a step newer than step puts back the same object: taking step back out of turn would undo
// that newer change too.
bool ObjectChangedLater(const TKDXundoList& history, const TKDXbackup* step) {
  const auto* own = dynamic_cast<const TogBackup*>(step);
  if (!own || !own->Copy()) return false;
  const auto& steps = history.UndoSteps();
  bool later = false;
  for (const auto& s : steps) {
    if (later) {
      const auto* other = dynamic_cast<const TogBackup*>(s.snapshot.get());
      if (other && other->Copy() && other->Copy()->Kind() == own->Copy()->Kind() && other->Copy()->Index() == own->Copy()->Index())
        return true;
    }
    if (s.snapshot.get() == step) later = true;
  }
  return false;
}

PlacedImageResult EditPlacedImage(CommandContext& c, const PlacedImageRequest& request) {
  auto make = [&c] { return new TFPropImm(c.document, c.window.DialogParent()); };
  std::unique_ptr<TFPropImm> owned;
  TFPropImm* d = c.dialogs ? c.dialogs->GetCachedDialog<TFPropImm>("TFPropImm", make) : (owned.reset(make()), owned.get());
  d->PlacedImage = request.placed;
  d->IncomingImage = request.incoming;
  // A picture kept from an earlier use could have gone with its document since.
  d->NewPlacementImage = request.newPlacement;
  // What the picture choosers opened from the dialog recorded (an album picture made transparent) is
  // taken back by Cancel; a picture replaced in the whole e-book, applied at once, stays.
  TKDXundoList* const history = &c.document.UndoHistory();
  const size_t stepsBefore = history->UndoSteps().size();
  const bool documentWasModified = c.document.Modified;
  std::vector<const TKDXbackup*> chooserSteps;
  d->ChooseImage = [&c, &chooserSteps](uint8_t mode, int32_t initial) -> TKDXoggetto* {
    if (!c.services) return nullptr;
    ImageChoiceRequest q;
    q.mode = mode;
    q.initialImage = initial;
    const size_t from = c.document.UndoHistory().UndoSteps().size();
    const ImageChoiceResult r = c.services->ChooseImages(c, q);
    const auto& steps = c.document.UndoHistory().UndoSteps();
    for (size_t i = from; i < steps.size(); ++i) chooserSteps.push_back(steps[i].snapshot.get());
    return r.ok ? r.chosenImage : nullptr;
  };
  d->Relayout = [&c] {
    if (c.editor) c.editor->RelayoutFrames();
  };
  // OK writes into the placement: the opener's undo step comes first.
  d->BeforeWrite = request.beforeWrite;
  d->FormShow();
  PlacedImageResult result;
  result.ok = ExecModal(*d) == 1;
  if (result.ok) result.placed = d->PlacedImage;
  result.changed = result.ok && d->Changed();
  d->FormClose();
  d->PlacedImage = nullptr;
  d->ChooseImage = nullptr;
  d->Relayout = nullptr;
  d->BeforeWrite = nullptr;
  // Last, once the dialog holds none of the pictures: taking a step back puts another object in the
  // picture's place. The history is asked again: a document emptied meanwhile has a new one, holding
  // none of these steps.
  if (!result.ok && &c.document.UndoHistory() == history) {
    for (auto step = chooserSteps.rbegin(); step != chooserSteps.rend(); ++step)
      if (!ObjectChangedLater(*history, *step)) history->TakeBackStep(*step);
    if (history->UndoSteps().size() == stepsBefore && !documentWasModified) c.document.Modified = false;
  }
  return result;
}

TKDXoggetto* ImageFromClipboard(CommandContext& c) {
  TFimgFromClip d(c.document, c.window.DialogParent());
  d.FormShow();
  TKDXoggetto* image = ExecModal(d) == 1 ? d.ClipImage : nullptr;
  d.FormClose();
  return image;
}

bool EditImageOutside(CommandContext& c, const ImageEditRequest& request) {
  TKDXoggetto* picture = request.placed ? request.placed->GetPictureObject() : nullptr;
  if (request.mode != TFeditImg::NewPictureMode && !picture) return false;
  TFeditImg d(c.document, c.prompts, c.window.DialogParent());
  d.EditMode = request.mode;
  d.PlacedImage = request.mode == TFeditImg::NewPictureMode ? nullptr : request.placed;
  d.EditedImage = d.PlacedImage ? picture : nullptr;
  d.EffectProgram = request.program;
  d.EffectParameters = request.parameters;
  d.BeforeWrite = request.beforeWrite;
  d.InsertPlaced = request.insertPlaced;
  bool changed = false;
  d.Changed = [&c, &changed] {
    changed = true;
    if (c.editor) c.editor->RelayoutFrames();
  };
  d.Options = [&c] { OpenProgramOptionsOn(c, ProgramOptionsTab::ImageEditorExtensions); };
  d.FormShow();
  ExecModal(d);
  // The watch ends (its call back into the dialog removed) before the dialog goes.
  d.FormClose();
  return changed;
}

}  // namespace

void InstallPictureDialogs(DialogServices& services) {
  services.SetImageEditor(&EditImageOutside);
  services.SetClipboardImage(&ImageFromClipboard);
  services.SetImageChooser(&ChooseImages);
  services.SetPlacedImageEditor(&EditPlacedImage);
}

}  // namespace vellum
