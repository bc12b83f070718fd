// The dialog services' picture slots: the image chooser, picture properties, the clipboard picture, the
// album and its deletion dialog, and editing pictures with other programs.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"
#include "document/TKDXoggetto.h"

namespace vellum {

void DialogServices::SetImageChooser(ImageChooser f) {
  imageChooser_ = f ? std::move(f) : [](CommandContext& c, const ImageChoiceRequest&) {
    ShowStandIn(c, kNoImageChooser);
    return ImageChoiceResult{};
  };
}

ImageChoiceResult DialogServices::ChooseImages(CommandContext& c, const ImageChoiceRequest& request) const {
  return imageChooser_(c, request);
}

void DialogServices::SetPlacedImageEditor(PlacedImageEditor f) {
  placedImage_ = f ? std::move(f) : [](CommandContext& c, const PlacedImageRequest& r) {
    ShowStandIn(c, kNoPictureProperties);
    // An unregistered picture passes to the dialog with the request, so even this fallback must
    // free it; a registered one is left alone.
    if (r.incoming && !r.incoming->Registered()) delete r.incoming;
    // Both fields may hold the same object, which must be deleted only once.
    if (r.newPlacement && r.newPlacement != r.incoming && !r.newPlacement->Registered()) delete r.newPlacement;
    return PlacedImageResult{};
  };
}

void DialogServices::SetClipboardImage(ClipboardImage f) {
  clipboardImage_ = f ? std::move(f) : [](CommandContext& c) -> TKDXoggetto* {
    ShowStandIn(c, kNoPictureProperties);
    return nullptr;
  };
}

void DialogServices::SetAlbumDialog(AlbumDialog f) {
  album_ = f ? std::move(f) : [](CommandContext& c, int, ObjectNumber) { ShowStandIn(c, kNoAlbum); };
}

void DialogServices::SetImageEditor(ImageEditor f) {
  imageEditor_ = f ? std::move(f) : [](CommandContext& c, const ImageEditRequest&) {
    ShowStandIn(c, kNoImageEditor);
    return false;
  };
}

void DialogServices::SetObjectDeletion(ObjectDeletion f) {
  objectDeletion_ = f ? std::move(f) : [](CommandContext& c, const std::vector<TKDXoggetto*>&) {
    ShowStandIn(c, kNoObjectDeletion);
    return false;
  };
}

// The result is a flag, not a count: three objects deleted still give 1.
int DialogServices::DeleteAlbumObjects(CommandContext& c, const std::vector<TKDXoggetto*>& objects) const {
  if (c.state.helpViewerMode) return 0;
  // Held until the handler has returned.
  ReadyGuard ready(c.state);
  return objectDeletion_(c, objects) ? 1 : 0;
}

}  // namespace vellum
