// Objects' pictures and stored content: extraction to the work folder, loading through the cache,
// bitmaps, replacing a picture's content.
#include <QBuffer>
#include <QPainter>
#include <filesystem>

#include "common/NameText.h"
#include "common/Messages.h"
#include "document/pictures/PictureViews.h"
#include "document/pictures/TKDXpicture.h"
#include "document/pagetext/TextClip.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/OvClipbrd.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

namespace vellum {

std::string TKDXoggetto::ExtractFile() {
  if (!HasFirstStream()) return Path();
  if (!owner_) return {};
  // The stored name is outside input: only its last component names the file, inside the work folder.
  const std::string target = owner_->UniqueWorkFileName(GetFileName());
  ContentWrite why = ContentWrite::Failed;
  if (SaveContentToFile(target, &why)) {
    stream1_.reset();
    inFile_ = false;  // the document file itself is only forgotten
    SetPath(target);
    return target;
  }
  // The message names the cause: the e-book's own bytes, a full disk, or a file that cannot be made.
  if (why == ContentWrite::Unreadable)
    ShowError("The e-book is damaged: the content of \"" + GetFileName() + "\" cannot be read from " + owner_->KDXFileName() + ".");
  else if (why == ContentWrite::DiskFull)
    ShowError("The disk is full: cannot write the file " + target + ".");
  else
    ShowError("Cannot write the file " + target + ".");
  SetPath(std::string());
  return {};
}

bool TKDXoggetto::SaveContentToFile(const std::string& target, ContentWrite* why) {
  const auto fail = [why](ContentWrite w) {
    if (why) *why = w;
    return false;
  };
  if (target.empty()) return fail(ContentWrite::Failed);
  if (!HasFirstStream() && !IsReadableRegularFile(Path())) return fail(ContentWrite::Unreadable);
  try {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    TSafeFile file(target, {SafeModeRule::Masked, 0666, SafeLinkRule::Replace});
    if (!CopyFirstStreamTo(file.Stream())) return fail(ContentWrite::Unreadable);
    file.Commit();
    return true;
  } catch (const EDiskFull&) {
    return fail(ContentWrite::DiskFull);
  } catch (const EStreamError&) {
    return fail(ContentWrite::Failed);
  }
}

PictureRef TKDXoggetto::GetPicture() {
  if (kind_ == immagineNew) {
    if (const PictureRef& own = OwnPicture()) return own->HasGraphic() ? own : nullptr;
    if (record_.I32(0) == -1) {
      // An outside file named by the path; opened only when it is a regular readable file.
      if (Path().empty()) return nullptr;
      auto own = std::make_shared<TKDXpicture>();
      own->SetImageNameL(Path());
      if (!own->HasGraphic()) return nullptr;
      SetOwnPicture(own);
      return own;
    }
    TKDXoggetto* picture = GetPictureObject();
    return picture && picture->kind_ == immagine ? picture->GetPicture() : nullptr;
  }
  if (kind_ != immagine || IsDeleted() || !owner_) return nullptr;
  if (PictureRef cached = owner_->CachedPicture(this)) return cached->HasGraphic() ? cached : nullptr;
  const std::string file = ExtractFile();
  if (file.empty()) return nullptr;
  auto picture = std::make_shared<TKDXpicture>();
  picture->SetImageNameL(file);
  if (picture->HasGraphic()) {
    const int w = std::min(picture->Width(), 32767), h = std::min(picture->Height(), 32767);
    if (record_.I16(85) != w || record_.I16(87) != h) {
      Record().SetI16(85, static_cast<int16_t>(w));
      Record().SetI16(87, static_cast<int16_t>(h));
    }
  }
  // An undecodable picture is cached too, so that painting does not try it again and again.
  owner_->CachePicture(this, picture);
  return picture->HasGraphic() ? picture : nullptr;
}

void TKDXoggetto::MeasurePicture() {
  // A placed picture of an outside file keeps its own picture: loaded once, then at hand.
  if (kind_ == immagineNew && (OwnPicture() || record_.I32(0) == -1)) {
    GetPicture();
    return;
  }
  TKDXoggetto* picture = kind_ == immagine ? this : kind_ == immagineNew ? GetPictureObject() : nullptr;
  if (picture && picture->kind_ == immagine && picture->owner_ && picture->owner_->PictureMeasured(picture)) return;
  GetPicture();
}

PictureRef TKDXoggetto::MouseOverPicture() {
  if (kind_ != immagineNew || !owner_ || record_.I32(9) < 0) return nullptr;
  TKDXoggetto* over = owner_->GetObject(immagine, record_.I32(9));
  return over && over->kind_ == immagine ? over->GetPicture() : nullptr;
}

bool TKDXoggetto::IsOpaque() {
  const PictureRef picture = GetPicture();
  return PictureIsOpaque(picture.get());
}

bool TKDXoggetto::SaveImageAsBitmap(const std::string& target) {
  if (kind_ != immagine && kind_ != immagineNew) return false;
  const PictureRef picture = GetPicture();
  if (!picture) return false;
  QImage canvas(picture->Width(), picture->Height(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    picture->Draw(p, QRectF(0, 0, picture->Width(), picture->Height()));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool ok = canvas.save(&buffer, "BMP");
  if (ok) {
    try {
      TSafeFile file(ChangeFileExtension(target, ".bmp"), {SafeModeRule::Masked, 0666, SafeLinkRule::Replace});
      file.Stream().WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
      file.Commit();
    } catch (const EStreamError&) {
      ok = false;
    }
  }
  if (owner_) {
    TKDXoggetto* cached = kind_ == immagine ? this : GetPictureObject();
    owner_->DropCachedImage(cached);
  }
  return ok;
}

bool TKDXoggetto::ReplaceImage(TKDXoggetto* source) {
  if (kind_ != immagine || !source) {
    ShowInfo("ReplaceContent called improperly...");
    return false;
  }
  TMemoryStream serialised;
  source->SaveToStream(serialised);
  if (registered_ && owner_ && owner_->RecordObjectSnapshot) owner_->RecordObjectSnapshot(*this, "Modify image " + GetName());
  serialised.SetPosition(0);
  // The content comes with the source: a content stream of this object left from before must not stay.
  stream1_.reset();
  inFile_ = false;
  LoadFromStream(serialised);
  if (owner_) {
    owner_->DropCachedImage(this);
    SetVersion(DocumentCounter());
  }
  if (!source->Registered()) delete source;
  RepaintPictureViews();
  return true;
}

void TKDXoggetto::CopyImageToClipboard(const TKDXtesto* page) {
  if (kind_ != immagine && kind_ != immagineNew) ShowError("Allowed only for pictures");
  TMemoryStream clip;
  const std::string loaded = OwnPicture() ? OwnPicture()->ImageNameL() : std::string();
  if (!WritePictureClip(*this, page, clip, loaded)) return;
  TOvClipboard& board = OvClipboard();
  board.Open();
  board.PutStream(kClipPictureFormat, clip);
  if (const PictureRef picture = GetPicture()) picture->CopyToClipboard();
  board.Close();
}

}  // namespace vellum
