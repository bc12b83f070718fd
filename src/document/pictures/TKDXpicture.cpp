// Loading pictures: Qt's readers first, giflib for GIFs Qt cannot read, metafiles as placeholders.
#include "document/pictures/TKDXpicture.h"

#include "document/pictures/MetafileSize.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "document/pictures/PictureCodecs.h"
#include "platform/OvClipbrd.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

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

// size halved as often as it takes to hold at most maxPixels pixels (at least one a side): a picture
// past the pixel limit is decoded at a half, a quarter, an eighth... of its size, which the JPEG reader
// makes while it decodes (libjpeg scales by halves as it reads), where another size would first be
// decoded whole and then scaled.
QSize Reduced(QSize size, int64_t maxPixels) {
  int shift = 0;
  auto pixelsAt = [&](int s) { return int64_t(std::max(1, size.width() >> s)) * std::max(1, size.height() >> s); };
  while (shift < 30 && pixelsAt(shift) > maxPixels) ++shift;
  return QSize(std::max(1, size.width() >> shift), std::max(1, size.height() >> shift));
}

uint32_t U32Be(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
int32_t ClampSide(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 1 << 30)); }

// The size a PNG's header states (its decoder makes exactly that); false when the bytes are no PNG.
bool PngSize(const uint8_t* d, size_t n, QSize& size) {
  if (n < 24 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  size = QSize(ClampSide(U32Be(d + 16)), ClampSide(U32Be(d + 20)));
  return true;
}

// An icon (or cursor) file: a directory of entries, each a PNG or a bitmap without its file header.
bool IsIconFile(const uint8_t* d, size_t n) {
  return n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && U16At(d + 4) > 0;
}

// The first entry of an icon file, the one shown: where its bytes lie and the size its own header gives
// (a PNG's, or a bitmap's, whose height counts its mask twice), never the size the directory states,
// which is a byte a side and says nothing of what the decoder will make. False when the entry is cut
// off or its header unreadable.
struct IconEntry {
  size_t offset = 0, length = 0;
  QSize size;
  bool png = false;
};
bool FirstIconEntry(const uint8_t* d, size_t n, IconEntry& entry) {
  if (!IsIconFile(d, n) || n < 6 + 16) return false;
  const uint8_t* e = d + 6;
  entry.length = U32At(e + 8);
  entry.offset = U32At(e + 12);
  if (entry.offset >= n || entry.length > n - entry.offset) return false;
  const uint8_t* p = d + entry.offset;
  if (PngSize(p, entry.length, entry.size)) {
    entry.png = true;
    return true;
  }
  if (entry.length < 16 || U32At(p) < 12) return false;
  const int64_t w = int32_t(U32At(p + 4)), h = int32_t(U32At(p + 8));
  entry.size = QSize(ClampSide(w < 0 ? -w : w), ClampSide((h < 0 ? -h : h) / 2));
  return true;
}

std::string TooLarge(QSize size) {
  return "The picture is too large: " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
         " pixels (at most " + std::to_string(kMaxDeclaredPicturePixels) + " pixels are taken).";
}

}  // namespace

// The account of decoded pictures that can be decoded again: past kDecodedPictureBudget, the pictures
// drawn longest ago let go of their pixels.
class DecodedPictures {
 public:
  static DecodedPictures& Get() {
    static DecodedPictures account;
    return account;
  }
  uint64_t Tick() { return ++tick_; }
  // Called while picture holds its own lock, before it decodes bytes more. A picture busy in another
  // thread is passed over.
  void MakeRoom(const TKDXpicture* picture, int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total_ + bytes <= kDecodedPictureBudget) return;
    std::vector<const TKDXpicture*> others;
    for (const auto& [p, held] : held_)
      if (p != picture) others.push_back(p);
    std::sort(others.begin(), others.end(), [](const TKDXpicture* a, const TKDXpicture* b) { return a->lastDrawn_ < b->lastDrawn_; });
    for (const TKDXpicture* p : others) {
      if (total_ + bytes <= kDecodedPictureBudget) break;
      std::unique_lock<std::mutex> busy(p->decoding_, std::try_to_lock);
      if (!busy) continue;
      p->image_ = QImage();
      total_ -= held_[p];
      held_.erase(p);
    }
  }
  void Hold(const TKDXpicture* picture, int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t& held = held_[picture];
    total_ += bytes - held;
    held = bytes;
  }
  int64_t Total() {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }
  void Release(const TKDXpicture* picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = held_.find(picture);
    if (it == held_.end()) return;
    total_ -= it->second;
    held_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const TKDXpicture*, int64_t> held_;
  int64_t total_ = 0;
  std::atomic<uint64_t> tick_{0};
};

TKDXpicture::~TKDXpicture() { DecodedPictures::Get().Release(this); }

int64_t DecodedPictureBytes() { return DecodedPictures::Get().Total(); }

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

bool MeasurePictureBytes(const uint8_t* data, size_t size, QSize& frame) {
  frame = QSize();
  const PictureFormat format = SniffPictureFormat(data, size);
  if (format == PictureFormat::None) return false;
  if (format == PictureFormat::Metafile) {
    int w = 0, h = 0;
    if (!MetafileSize(data, size, w, h) || w <= 0 || h <= 0) w = h = 32;
    frame = QSize(std::max(w, 16), std::max(h, 16));
    return true;
  }
  if (format == PictureFormat::Gif) {
    GifOutline outline;
    if (!MeasureGif(data, size, outline)) return false;
    frame = QSize(outline.width, outline.height);
    return true;
  }
  if (format == PictureFormat::Png) return PngSize(data, size, frame);
  if (IsIconFile(data, size)) {
    IconEntry entry;
    if (!FirstIconEntry(data, size, entry)) return false;
    frame = entry.size;
    return !frame.isEmpty();
  }
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  frame = reader.size();
  return frame.isValid() && !frame.isEmpty();
}

void TKDXpicture::Clear() {
  std::lock_guard<std::mutex> lock(decoding_);
  DecodedPictures::Get().Release(this);
  source_.clear();
  decodeFailed_ = false;
  gifTransparent_ = false;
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
  if (format == PictureFormat::Gif) {
    // Measured from its blocks: no reader is given a frame larger than its picture or a picture past
    // the limit, and the pixels are decoded when first drawn.
    GifOutline outline;
    if (!MeasureGif(data, size, outline)) {
      refusal_ = "The picture cannot be read: it is no GIF with a picture in it.";
      return false;
    }
    const QSize screen(outline.width, outline.height);
    if (int64_t(screen.width()) * screen.height() > kMaxDeclaredPicturePixels) {
      refusal_ = TooLarge(screen);
      return false;
    }
    if (outline.frameLarger) {
      refusal_ = "The picture is damaged: a frame of it is larger than the picture (" + std::to_string(screen.width()) +
                 " x " + std::to_string(screen.height()) + " pixels).";
      return false;
    }
    std::lock_guard<std::mutex> lock(decoding_);
    source_ = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    size_ = screen;
    format_ = format;
    frames_ = outline.frames;
    gifTransparent_ = outline.firstTransparent;
    // An animation is played at its full size: past the decoding limit only its first frame shows.
    if (frames_ > 1 && int64_t(screen.width()) * screen.height() <= kMaxDecodedPicturePixels) animation_ = source_;
    return true;
  }
  // Every other picture is measured by the frame its decoder will make (an icon file by its entry's
  // own header, not by its directory) and decoded when first painted, within the budget of decoded
  // pictures and reduced past the pixel limit like the others.
  QSize frame;
  if (!MeasurePictureBytes(data, size, frame) || frame.isEmpty()) {
    refusal_ = "The picture cannot be read: its size cannot be found before it is decoded.";
    return false;
  }
  if (int64_t(frame.width()) * frame.height() > kMaxDeclaredPicturePixels) {
    refusal_ = TooLarge(frame);
    return false;
  }
  std::lock_guard<std::mutex> lock(decoding_);
  IconEntry entry;
  if (format == PictureFormat::Other && FirstIconEntry(data, size, entry) && entry.png) {
    // An icon holding a PNG is decoded through the PNG reader, which reduces while it reads.
    source_ = QByteArray(reinterpret_cast<const char*>(data + entry.offset), static_cast<qsizetype>(entry.length));
  } else {
    source_ = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  size_ = frame;
  format_ = format;
  frames_ = 1;
  return true;
}

bool TKDXpicture::HasGraphic() const {
  std::lock_guard<std::mutex> lock(decoding_);
  return !image_.isNull() || (!source_.isEmpty() && !decodeFailed_) || format_ == PictureFormat::Metafile;
}

QSize TKDXpicture::FullDecodeSize() const { return Reduced(size_, kMaxDecodedPicturePixels); }

const QImage& TKDXpicture::Image() const {
  DecodeTo(FullDecodeSize());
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
  // Drawn smaller than it is, the picture is decoded reduced by halves to no less than the size drawn.
  const QSize full = FullDecodeSize();
  const QRectF device = painter.worldTransform().mapRect(target);
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double need = std::max(device.width() * ratio / std::max(1, full.width()), device.height() * ratio / std::max(1, full.height()));
  int shrink = 1;
  while (shrink < 8 && need * shrink * 2 <= 1.0) shrink *= 2;
  DecodeTo(QSize(std::max(1, (full.width() + shrink - 1) / shrink), std::max(1, (full.height() + shrink - 1) / shrink)));
  std::lock_guard<std::mutex> lock(decoding_);
  if (!image_.isNull()) painter.drawImage(target, image_);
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

void TKDXpicture::DecodeTo(QSize wanted) const {
  std::lock_guard<std::mutex> lock(decoding_);
  lastDrawn_ = DecodedPictures::Get().Tick();
  if (source_.isEmpty() || decodeFailed_) return;
  if (!image_.isNull() && image_.width() >= wanted.width() && image_.height() >= wanted.height()) return;
  const QSize full = Reduced(size_, kMaxDecodedPicturePixels);
  wanted = wanted.boundedTo(full);
  const int64_t bytes = int64_t(wanted.width()) * wanted.height() * 4;
  DecodedPictures::Get().MakeRoom(this, bytes);
  QImage image;
  std::string why;
  if (format_ == PictureFormat::Gif) {
    // giflib reads the frame line by line into the reduced canvas: a large picture never exists at
    // its full size.
    image = DecodeGifFirstFrame(reinterpret_cast<const uint8_t*>(source_.constData()), size_t(source_.size()), wanted);
    if (image.isNull()) why = "it is damaged.";
  } else {
    QByteArray bytesRead = source_;
    QBuffer buffer(&bytesRead);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // A picture of very many pixels is decoded reduced (the readers of PNG and JPEG do that line by
    // line) and drawn scaled to the size it is shown at.
    if (wanted != size_) reader.setScaledSize(wanted);
    image = reader.read();
    if (image.isNull()) why = reader.errorString().toStdString();
  }
  // The picture keeps the size its header gave: a body that decodes to something else is not shown.
  if (image.isNull() || image.size() != wanted) {
    decodeFailed_ = true;
    image_ = QImage();
    DecodedPictures::Get().Release(this);
    refusal_ = "The picture cannot be decoded: " + (image.isNull() ? why : std::string("its size is not the one it states."));
    return;
  }
  // A JPEG (grey ones included) is kept as 32-bit RGB: a window paints that without converting it.
  if (format_ == PictureFormat::Jpeg && image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  image_ = std::move(image);
  DecodedPictures::Get().Hold(this, bytes);
}

bool TKDXpicture::ApplyTransparency(bool on) {
  if (format_ != PictureFormat::Gif || name_.empty()) return false;
  const bool ok = SetGifTransparency(name_, on);
  const std::string name = name_;
  name_.clear();
  SetImageNameL(name);
  return ok;
}

bool TKDXpicture::RestoreFile(const std::vector<uint8_t>& bytes) {
  if (name_.empty()) return false;
  bool ok = true;
  {
    struct Active {
      Active() { GifRewriteActive = true; }
      ~Active() { GifRewriteActive = false; }
    } active;
    try {
      TSafeFile file(name_);
      file.Stream().WriteBuffer(bytes.data(), bytes.size());
      file.Commit();
    } catch (const EStreamError&) {
      ok = false;
    }
  }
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
