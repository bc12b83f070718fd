// The picture controls of the picture dialogs.
#include "views/objects/TKDXpictureDisplay.h"

#include <QPainter>

#include "document/pictures/PictureCodecs.h"
#include "platform/SafeFile.h"
#include "views/objects/GifPlayer.h"

namespace vellum {

// Two widgets for pictures. The first paints a shared picture it is handed; a change of picture or
// of background mode goes through UpdateAnimation, which decides whether a GifPlayer supplies the
// frames, and then asks for a repaint. The second loads a picture by file name, takes the
// picture's size as its own, and can encode that picture to a file which another control then
// loads.
TKDXpictureDisplay::TKDXpictureDisplay(QWidget* parent) : QWidget(parent) {}

TKDXpictureDisplay::~TKDXpictureDisplay() = default;

void TKDXpictureDisplay::SetShowAsSfondo(bool on) {
  if (on == showAsSfondo_) return;
  showAsSfondo_ = on;
  UpdateAnimation();
  update();
}

// The old player is dropped first because UpdateAnimation keeps an existing one; otherwise the
// frames of the previous picture would go on being painted.
void TKDXpictureDisplay::ShowPicture(PictureRef picture) {
  player_.reset();
  picture_ = std::move(picture);
  UpdateAnimation();
  update();
}

void TKDXpictureDisplay::RefreshPicture() { ShowPicture(picture_); }

bool TKDXpictureDisplay::Animating() const { return player_ && player_->Running(); }

void TKDXpictureDisplay::UpdateAnimation() {
  // A picture of one frame gets no player, and paintEvent then draws it directly.
  if (showAsSfondo_ || !picture_ || picture_->FrameCount() < 2) {
    player_.reset();
    return;
  }
  if (!player_) player_ = std::make_unique<GifPlayer>(picture_, [this] { update(); });
  player_->Start();
}

void TKDXpictureDisplay::paintEvent(QPaintEvent*) {
  if (GifRewriteActive || !picture_ || !picture_->HasGraphic()) return;
  QPainter p(this);
  if (player_)
    p.drawImage(QPoint(0, 0), player_->CurrentFrame());
  else
    picture_->Draw(p, QRectF(0, 0, picture_->Width(), picture_->Height()));
}

TAImage::TAImage(QWidget* parent) : QWidget(parent) {}

void TAImage::SetImageNameL(const std::string& name) {
  // An unchanged name returns early, so a file rewritten under the same name is not reloaded
  // unless name_ is cleared first.
  if (name == name_) return;
  name_ = name;
  // The picture loads its file afresh even when it had this name before (the file may have changed).
  picture_.SetImageNameL({});
  picture_.SetImageNameL(name);
  if (picture_.HasGraphic()) resize(picture_.Width(), picture_.Height());
  else resize(0, 0);  // no room (and no scroll bars) left over from the picture before
  updateGeometry();
  update();
}

void TAImage::SetPaintBackGround(bool on) {
  if (on == paintBackground_) return;
  paintBackground_ = on;
  update();
}

QSize TAImage::sizeHint() const {
  return picture_.HasGraphic() ? QSize(picture_.Width(), picture_.Height()) : QSize(0, 0);
}

void TAImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (paintBackground_) p.fillRect(rect(), palette().window());
  if (picture_.HasGraphic()) picture_.Draw(p, QRectF(0, 0, picture_.Width(), picture_.Height()));
}

bool TAImage::SaveConverted(TAImage& target, bool gif, const std::string& fileName, int quality,
                            bool transparent) const {
  if (!picture_.HasGraphic() || fileName.empty()) return false;
  const QImage& image = picture_.Image();
  std::vector<uint8_t> bytes;
  bool ok;
  if (gif) {
    // The transparent colour of a bitmap is that of its bottom-left pixel.
    const int64_t colour = int64_t(image.pixel(0, image.height() - 1) & 0xFFFFFF);
    // The web palette is tried when the optimised one fails. The mask above drops the alpha byte:
    // pixel 0xFF00FF00 gives colour 0x00FF00.
    ok = EncodeGifWith(image, GifPalette::Optimised, transparent ? &colour : nullptr, bytes) ||
         EncodeGifWith(image, GifPalette::Web216, transparent ? &colour : nullptr, bytes);
  } else {
    ok = EncodeJpeg(image, quality, bytes);
  }
  if (ok) {
    try {
      TSafeFile file(fileName, {SafeModeRule::Masked, 0666, SafeLinkRule::Replace});
      file.Stream().WriteBuffer(bytes.data(), bytes.size());
      file.Commit();
    } catch (const EStreamError&) {
      ok = false;
    }
  }
  // Clearing the name defeats the early return of SetImageNameL, so target reloads even when it
  // already showed fileName. This also runs after a failed write, and target then shows whatever
  // fileName holds.
  target.name_.clear();
  target.SetImageNameL(fileName);
  return ok;
}

}  // namespace vellum
