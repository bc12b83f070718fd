// Loading pictures: Qt's readers first, giflib for GIFs Qt cannot read, metafiles as placeholders.
#include "document/pictures/TKDXpicture.h"

#include "document/pictures/MetafileSize.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstring>

#include "document/pictures/PictureCodecs.h"
#include "platform/OvClipbrd.h"
#include "platform/RegularFile.h"

namespace vellum {

namespace {

constexpr int64_t kMaxPictureFile = 256LL * 1024 * 1024;

uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The placeholder of a metafile (whose drawing commands are not played): a white box with its
// diagonals, drawn at whatever size it is shown.
void DrawMetafilePlaceholder(QPainter& p, const QRectF& target) {
  if (target.isEmpty()) return;
  p.save();
  p.fillRect(target, Qt::white);
  p.setPen(QPen(QColor(128, 128, 128), 0));
  p.setBrush(Qt::NoBrush);
  const QRectF box = target.adjusted(0, 0, -1, -1);
  p.drawRect(box);
  p.drawLine(box.topLeft(), box.bottomRight());
  p.drawLine(box.bottomLeft(), box.topRight());
  p.restore();
}

// size scaled down, keeping its proportions, to at most maxPixels pixels (at least one a side).
QSize Reduced(QSize size, int64_t maxPixels) {
  const int64_t pixels = int64_t(size.width()) * size.height();
  if (pixels <= maxPixels) return size;
  const double f = std::sqrt(double(maxPixels) / double(pixels));
  return QSize(std::max(1, int(size.width() * f)), std::max(1, int(size.height() * f)));
}

std::string TooLarge(QSize size) {
  return "The picture is too large: " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
         " pixels (at most " + std::to_string(kMaxDeclaredPicturePixels) + " pixels are taken).";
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
  refusal_.clear();
}

void TKDXpicture::SetImageNameL(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Clear();
  if (name.empty()) return;
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(name, bytes, kMaxPictureFile)) {
    refusal_ = "The file cannot be read as a picture (it must be a readable file of at most " +
               std::to_string(kMaxPictureFile >> 20) + " MB).";
    return;
  }
  if (!LoadFromBytes(bytes.data(), bytes.size()) && refusal_.empty()) refusal_ = "The file holds no picture this program reads.";
}

bool TKDXpicture::LoadFromBytes(const uint8_t* data, size_t size) {
  Clear();
  const PictureFormat format = SniffPictureFormat(data, size);
  if (format == PictureFormat::None) return false;
  if (format == PictureFormat::Metafile) {
    int w = 0, h = 0;
    if (!MetafileSize(data, size, w, h) || w <= 0 || h <= 0) w = h = 32;
    w = std::max(w, 16);
    h = std::max(h, 16);
    if (int64_t(w) * h > kMaxDeclaredPicturePixels) {
      refusal_ = TooLarge(QSize(w, h));
      return false;
    }
    // Only the size is kept: the placeholder is drawn when painted, so a few bytes that declare a huge
    // picture cost no image of that size.
    size_ = QSize(w, h);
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
  if (declared.isValid() && int64_t(declared.width()) * declared.height() > kMaxDeclaredPicturePixels) {
    refusal_ = TooLarge(declared);
    return false;
  }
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
  if (image.isNull()) {
    refusal_ = "The picture cannot be read: " + reader.errorString().toStdString();
    return false;
  }
  image_ = std::move(image);
  size_ = image_.size();
  format_ = format;
  frames_ = std::max(count, 1);
  if (frames_ > 1) animation_ = std::move(bytes);
  return true;
}

bool TKDXpicture::HasGraphic() const {
  std::lock_guard<std::mutex> lock(decoding_);
  return !image_.isNull() || !pending_.isEmpty() || format_ == PictureFormat::Metafile;
}

const QImage& TKDXpicture::Image() const {
  DecodePending();
  std::lock_guard<std::mutex> lock(decoding_);
  if (format_ == PictureFormat::Metafile && image_.isNull()) {
    // A small stand-in for those who need pixels (the clipboard, a printed tile): never the
    // declared size.
    const double f = std::min(1.0, double(kMetafileStandInSide) / std::max(size_.width(), size_.height()));
    QImage standIn(std::max(1, int(size_.width() * f)), std::max(1, int(size_.height() * f)), QImage::Format_RGB32);
    QPainter p(&standIn);
    DrawMetafilePlaceholder(p, QRectF(standIn.rect()));
    p.end();
    image_ = std::move(standIn);
  }
  return image_;
}

void TKDXpicture::Draw(QPainter& painter, const QRectF& target) const {
  if (format_ == PictureFormat::Metafile) {
    DrawMetafilePlaceholder(painter, target);
    return;
  }
  const QImage& image = Image();
  if (!image.isNull()) painter.drawImage(target, image);
}

void TKDXpicture::DrawTiles(QPainter& painter, const QRect& area, QPoint origin) const {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0 || area.isEmpty()) return;
  const auto below = [](int v, int step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step; };
  const int x0 = origin.x() + below(area.left() - origin.x(), w);
  const int y0 = origin.y() + below(area.top() - origin.y(), h);
  if (format_ != PictureFormat::Metafile) {
    const QImage& image = Image();
    if (image.isNull()) return;
    // A picture decoded at its own size is tiled by the painter in one call: a pattern of a few pixels
    // over a large cell costs no draw per tile.
    if (image.size() == QSize(w, h)) {
      painter.drawTiledPixmap(area, QPixmap::fromImage(image), QPoint(area.left() - x0, area.top() - y0));
      return;
    }
  }
  for (int64_t y = y0; y <= area.bottom(); y += h)
    for (int64_t x = x0; x <= area.right(); x += w) Draw(painter, QRectF(double(x), double(y), w, h));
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
  // A picture of very many pixels is decoded reduced (the readers of PNG and JPEG do that line by line)
  // and drawn scaled to the size it is shown at.
  const QSize wanted = Reduced(size_, kMaxDecodedPicturePixels);
  if (wanted != size_) reader.setScaledSize(wanted);
  QImage image = reader.read();
  // The picture keeps the size its header gave: a body that decodes to something else is not shown.
  if (image.isNull() || image.size() != wanted) {
    refusal_ = "The picture cannot be decoded: " +
               (image.isNull() ? reader.errorString().toStdString() : std::string("its size is not the one it states."));
    return;
  }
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
