// Loading pictures: Qt's readers first, giflib for GIFs Qt cannot read, metafiles as placeholders.
#include "document/pictures/TKDXpicture.h"

#include "document/pictures/MetafileSize.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cstring>

#include "document/pictures/PictureCodecs.h"
#include "platform/OvClipbrd.h"
#include "platform/RegularFile.h"

namespace vellum {

namespace {

constexpr int64_t kMaxPictureFile = 256LL * 1024 * 1024;

uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

QImage MetafilePlaceholder(int width, int height) {
  QImage image(std::max(width, 16), std::max(height, 16), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QColor(128, 128, 128));
  p.drawRect(0, 0, image.width() - 1, image.height() - 1);
  p.drawLine(0, 0, image.width() - 1, image.height() - 1);
  p.drawLine(0, image.height() - 1, image.width() - 1, 0);
  return image;
}

}  // namespace

PictureFormat SniffPictureFormat(const uint8_t* data, size_t size) {
  if (!data || size < 4) return PictureFormat::None;
  if (std::memcmp(data, "GIF8", 4) == 0) return PictureFormat::Gif;
  if (data[0] == 0xFF && data[1] == 0xD8) return PictureFormat::Jpeg;
  if (data[0] == 'B' && data[1] == 'M') return PictureFormat::Bmp;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::Png;
  if (U32At(data) == 0x9AC6CDD7u) return PictureFormat::Metafile;                        // placeable WMF
  if (size >= 44 && U32At(data) == 1 && U32At(data + 40) == 0x464D4520u) return PictureFormat::Metafile;  // EMF
  if ((U16At(data) == 1 || U16At(data) == 2) && U16At(data + 2) == 9) return PictureFormat::Metafile;   // plain WMF
  return PictureFormat::Other;
}

void TKDXpicture::Clear() {
  std::lock_guard<std::mutex> lock(decoding_);
  pending_.clear();
  size_ = QSize();
  image_ = QImage();
  format_ = PictureFormat::None;
  frames_ = 0;
  animation_.clear();
}

void TKDXpicture::SetImageNameL(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Clear();
  if (name.empty()) return;
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(name, bytes, kMaxPictureFile)) return;
  LoadFromBytes(bytes.data(), bytes.size());
}

bool TKDXpicture::LoadFromBytes(const uint8_t* data, size_t size) {
  Clear();
  const PictureFormat format = SniffPictureFormat(data, size);
  if (format == PictureFormat::None) return false;
  if (format == PictureFormat::Metafile) {
    int w = 0, h = 0;
    if (!MetafileSize(data, size, w, h) || w <= 0 || h <= 0) w = h = 32;
    // The placeholder is drawn at the declared size: the size is checked before it is made.
    if (int64_t(w) * h > kMaxDeclaredPicturePixels) return false;
    image_ = MetafilePlaceholder(w, h);
    size_ = image_.size();
    format_ = format;
    frames_ = 1;
    return true;
  }
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QSize declared = reader.size();
  // A header announcing an enormous picture is not decoded.
  if (declared.isValid() && int64_t(declared.width()) * declared.height() > kMaxDeclaredPicturePixels) return false;
  // Still pictures of these kinds are measured now and decoded when first painted: opening a page of
  // many pictures reads only their headers.
  if ((format == PictureFormat::Jpeg || format == PictureFormat::Png) && declared.isValid() && !declared.isEmpty()) {
    std::lock_guard<std::mutex> lock(decoding_);
    pending_ = std::move(bytes);
    size_ = declared;
    format_ = format;
    frames_ = 1;
    return true;
  }
  const int count = reader.imageCount();
  QImage image = reader.read();
  if (image.isNull() && format == PictureFormat::Gif) image = DecodeGifFirstFrame(data, size);
  if (image.isNull()) return false;
  image_ = std::move(image);
  size_ = image_.size();
  format_ = format;
  frames_ = std::max(count, 1);
  if (frames_ > 1) animation_ = std::move(bytes);
  return true;
}

bool TKDXpicture::HasGraphic() const {
  std::lock_guard<std::mutex> lock(decoding_);
  return !image_.isNull() || !pending_.isEmpty();
}

const QImage& TKDXpicture::Image() const {
  DecodePending();
  return image_;
}

void TKDXpicture::DecodePending() const {
  std::lock_guard<std::mutex> lock(decoding_);
  if (pending_.isEmpty()) return;
  QByteArray bytes = std::move(pending_);
  pending_.clear();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  // The picture keeps the size its header gave: a body that decodes to something else is not shown.
  if (image.isNull() || image.size() != size_) return;
  // A JPEG (grey ones included) is kept as 32-bit RGB: a window paints that without converting it.
  if (format_ == PictureFormat::Jpeg && image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  image_ = std::move(image);
}

bool TKDXpicture::ApplyTransparency(bool on) {
  if (format_ != PictureFormat::Gif || name_.empty()) return false;
  const bool ok = SetGifTransparency(name_, on);
  const std::string name = name_;
  name_.clear();
  SetImageNameL(name);
  return ok;
}

void TKDXpicture::CopyToClipboard() const {
  if (HasGraphic()) OvClipboard().PutPicture(Image());
}

bool PictureIsOpaque(const TKDXpicture* picture) {
  if (!picture || !picture->HasGraphic()) return true;
  switch (picture->Format()) {
    case PictureFormat::Metafile: return false;
    case PictureFormat::Gif: return !picture->GifTransparent();
    default: return true;
  }
}

}  // namespace vellum
