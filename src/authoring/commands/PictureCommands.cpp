// The Image menu's and the images tool bar's commands on the placed picture being edited (or the one
// its pop-up menu was opened on) and its clickable areas, and "Copy background in clipboard".
//   ImageProperties, EditImage, AddClickArea, FollowImageLink, ImageZoom50, ImageZoom100, DeleteClickArea,
//   BringToFront, SendToBack, CopyBackground.
#include "authoring/commands/PictureCommands.h"

#include <memory>

#include <QPointer>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/UndoGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

QWidget* TargetControl(CommandContext& c) {
  QWidget* control = c.window.PopupTarget();
  if (!control && c.editor) control = EditedControl(*c.editor);
  return control;
}

// The picture: the view the menu was opened on or the active control; an area stands for its picture.
TMyyImage* TargetPicture(CommandContext& c) {
  QWidget* control = TargetControl(c);
  if (auto* area = dynamic_cast<TMyyZona*>(control)) return area->Picture();
  return dynamic_cast<TMyyImage*>(control);
}

TMyyZona* TargetArea(CommandContext& c) { return dynamic_cast<TMyyZona*>(TargetControl(c)); }

bool Editing(const CommandContext& c) { return c.editor && !c.state.helpViewerMode && !c.editor->ReadOnly(); }

void Modified(CommandContext& c) {
  if (c.state.editMode) c.state.modified = true;
}

void ImagePropertiesClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  TMyyImage* picture = TargetPicture(c);
  if (!picture || !picture->Model()) return;
  ReadyGuard ready(c.state);
  QPointer<TMyyImage> view = picture;
  PlacedImageRequest request;
  request.placed = picture->Model();
  request.beforeWrite = [view] {
    if (view) view->RecordStep("Image properties");
  };
  // The placement's properties and a picture replaced in the whole e-book are one undo step.
  UndoGroup step(c.document, "Image properties");
  const PlacedImageResult result = c.services->EditPlacedImage(c, request);
  if (!view) return;
  // OK with the values as shown wrote nothing: the e-book stays unmodified.
  if (result.ok && result.changed) {
    view->ObjectChanged();
    view->RequestPlacement(false);
    Modified(c);
  }
  view->show();
  c.editor->setFocus();
}

// Image > Edit...: the program that opens the picture's type edits it; the result comes back into this
// placement or into the stored picture.
void EditaImgClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  TMyyImage* picture = TargetPicture(c);
  if (!picture || !picture->Model() || !picture->Model()->GetPictureObject()) return;
  ReadyGuard ready(c.state);
  QPointer<TMyyImage> view = picture;
  ImageEditRequest request;
  request.mode = 0;
  request.placed = picture->Model();
  request.beforeWrite = [view] {
    if (view) view->RecordStep("Image edit");
  };
  const bool changed = c.services->EditImageOutside(c, request);
  if (!view) return;
  if (changed) {
    view->ObjectChanged();
    view->RequestPlacement(false);
    Modified(c);
  }
  c.editor->setFocus();
}

void ZoomClick(CommandContext& c, int percent) {
  if (!Editing(c)) return;
  if (auto* picture = dynamic_cast<TMyyImage*>(TargetControl(c)); picture && picture->SetZoom(percent)) Modified(c);
}

void AddClickZoneClick(CommandContext& c) {
  if (!Editing(c)) return;
  TMyyImage* picture = TargetPicture(c);
  if (!picture) return;
  picture->AddArea();
  Modified(c);
}

void AreaAction(CommandContext& c, void (*action)(TMyyZona&)) {
  if (!Editing(c)) return;
  if (TMyyZona* area = TargetArea(c)) {
    action(*area);
    Modified(c);
  }
}

// The background picture of the page of the box being edited goes to the clipboard.
void CopyBackgroundClick(CommandContext& c) {
  if (!c.editor) return;
  TKDXbox* box = ActiveTextBox(*c.editor);
  TKDXpage* page = box ? box->Page() : nullptr;
  TKDXtesto* text = page ? page->EditCopy() : nullptr;
  if (!text) return;
  if (TKDXoggetto* background = text->GetPictureObject()) background->CopyImageToClipboard();
}

bool PictureEdited(const CommandStateInput& in) { return !in.helpViewerMode && in.edited == EditedObject::Picture; }
bool NotInHelp(const CommandStateInput& in) { return !in.helpViewerMode; }

}  // namespace

void DropPictureFile(CommandContext& c, const std::string& file) {
  if (!Editing(c) || !c.services) return;
  TKDXbox* box = dynamic_cast<TKDXbox*>(EditedControl(*c.editor));
  if (!box || box->ReadOnly()) return;
  if (QWidget* window = c.window.DialogParent()) {
    window->raise();
    window->activateWindow();
  }
  QPointer<TKDXbox> target = box;
  ImageChoiceRequest choice;
  choice.mode = 3;
  choice.initialFile = file;
  // The picture placed and a transparency the chooser gave an album picture are one undo step; the
  // placement cancelled takes that picture back too.
  UndoGroup step(c.document, "Object insertion");
  const bool documentWasModified = c.document.Modified;
  const ImageChoiceResult chosen = c.services->ChooseImages(c, choice);
  if (chosen.ok && chosen.chosenImage) {
    PlacedImageRequest request;
    request.newPlacement = chosen.chosenImage;  // the dialog keeps it from here on
    const PlacedImageResult placed = c.services->EditPlacedImage(c, request);
    // The picture as it was: the e-book is as unmodified as before.
    if (!placed.ok && step.TakeBack() && !documentWasModified) c.document.Modified = false;
    std::unique_ptr<TKDXoggetto> placement(placed.ok ? placed.placed : nullptr);
    if (placement && target && target->TextAttributes().InsertObject(std::move(placement), true)) Modified(c);
  }
  if (target) target->setFocus();
}

// A picture pasted from another program: it becomes an image, then the picture properties complete the
// placement handed in, or make a new one that object takes for the caller to insert.
void EditorImageFromClip(CommandContext& c, QObject* control, TKDXoggetto*& object) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  TKDXoggetto* image = c.services->ImageFromClipboard(c);
  if (!image) return;
  PlacedImageRequest request;
  request.placed = object;
  request.incoming = image;  // the dialog keeps it from here on
  // Pasted onto a picture: its view keeps the placement as it was once OK writes into it, one step with
  // what the picture chooser did; cancelled, the paste leaves no step.
  QPointer<TMyyImage> view = dynamic_cast<TMyyImage*>(control);
  if (view && object && view->Model() == object)
    request.beforeWrite = [view] {
      if (view) view->RecordStep("Clipboard insertion");
    };
  UndoGroup step(c.document, "Clipboard insertion");
  const PlacedImageResult result = c.services->EditPlacedImage(c, request);
  if (!result.ok) return;
  if (!object) object = result.placed;
  Modified(c);
}

void RegisterPictureCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::ImageProperties, ImagePropertiesClick, NotInHelp);
  r.Register(C::EditImage, EditaImgClick, NotInHelp);
  r.Register(C::AddClickArea, AddClickZoneClick, NotInHelp);
  r.Register(C::ImageZoom50, [](CommandContext& c) { ZoomClick(c, 50); }, PictureEdited);
  r.Register(C::ImageZoom100, [](CommandContext& c) { ZoomClick(c, 100); }, PictureEdited);
  r.Register(C::FollowImageLink, [](CommandContext& c) {
    if (TMyyImage* picture = TargetPicture(c)) picture->FollowLink();
  });
  r.Register(C::DeleteClickArea, [](CommandContext& c) {
    // The area worked on goes, also when another window (the search window) took its selection mark
    // away while it stayed the active control; then the picture is the active control and has the focus.
    AreaAction(c, [](TMyyZona& a) {
      TMyyImage* picture = a.Picture();
      if (!picture) return;
      if (a.IsSelected()) {
        picture->DeleteSelectedArea();
        return;
      }
      picture->DeleteArea(picture->AreaIndex(&a));
      if (FrameSetLink* fs = picture->GetFrameSet()) fs->SetActiveControl(picture);
      picture->setFocus();
    });
  }, NotInHelp);
  r.Register(C::BringToFront, [](CommandContext& c) { AreaAction(c, [](TMyyZona& a) { a.BringToFront(); }); }, NotInHelp);
  r.Register(C::SendToBack, [](CommandContext& c) { AreaAction(c, [](TMyyZona& a) { a.SendToBack(); }); }, NotInHelp);
  r.Register(C::CopyBackground, CopyBackgroundClick);
}

}  // namespace vellum
