// A GIF's transparency shown before OK, and put back exactly when OK does not take it.
#include "dialogs/pictures/TransparencyPreview.h"

#include <utility>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/PictureViews.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/RegularFile.h"

namespace vellum {

namespace {
constexpr int kTransparencyField = 170;  // -1 transparent, -2 not
constexpr int64_t kMostKept = 256LL * 1024 * 1024;
}  // namespace

bool TransparencyPreview::Show(TKDXoggetto& object, bool on) {
  PictureRef picture = object.GetPicture();
  if (!picture || picture->Format() != PictureFormat::Gif || picture->ImageNameL().empty()) return false;
  if (object_ != &object) {
    PutBack();
    picture = object.GetPicture();
    if (!picture) return false;
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(picture->ImageNameL(), bytes, kMostKept)) return false;
    object_ = &object;
    file_ = picture->ImageNameL();
    bytes_ = std::move(bytes);
    was_ = picture->GifTransparent();
  }
  if (picture->GifTransparent() == on) return true;
  // Switched back to what it had: the very bytes it had, not a rewrite of them.
  const bool ok = on == was_ ? picture->RestoreFile(bytes_) : picture->ApplyTransparency(on);
  RepaintPictureViews();
  return ok;
}

bool TransparencyPreview::Changed() const {
  if (!object_) return false;
  const PictureRef picture = object_->GetPicture();
  return picture && picture->GifTransparent() != was_;
}

void TransparencyPreview::PutBack() {
  TKDXoggetto* object = object_;
  object_ = nullptr;
  if (!object) return;
  const PictureRef picture = object->GetPicture();
  // The picture still reads the file kept: its bytes go back, whatever the switches made of them.
  if (picture && picture->ImageNameL() == file_) {
    picture->RestoreFile(bytes_);
    RepaintPictureViews();
  }
  file_.clear();
  bytes_.clear();
}

bool TransparencyPreview::Take(TKDXset& doc, TKDXoggetto& object) {
  const bool previewed = object_ == &object;
  PictureRef picture = object.GetPicture();
  const bool on = picture ? picture->GifTransparent() : false;
  const bool pictureChanged = previewed && Changed();
  // Another object's preview is not taken.
  PutBack();
  if (!picture || picture->Format() != PictureFormat::Gif) return false;
  const int32_t flag = on ? -1 : -2;
  if (!pictureChanged && std::as_const(object).Record().I32(kTransparencyField) == flag) return false;
  // The object as it was (its picture put back above) is the undo step; then the change is made again.
  if (object.Registered() && doc.RecordObjectSnapshot) doc.RecordObjectSnapshot(object, "Modify image " + object.GetName());
  if (pictureChanged)
    if (const PictureRef now = object.GetPicture()) now->ApplyTransparency(on);
  object.Record().SetI32(kTransparencyField, flag);
  if (object.Registered()) doc.Modified = true;
  RepaintPictureViews();
  return true;
}

}  // namespace vellum
