// A picture loaded from a file or from bytes: its still image, format, frames and the file it came from.
#pragma once
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <QSize>
#include <QRectF>

class QPainter;
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vellum {

enum class PictureFormat { None, Gif, Jpeg, Bmp, Png, Metafile, Other };

// The most pixels a picture of any kind may declare: a larger one is not loaded (a few bytes of header
// must not cost gigabytes).
constexpr int64_t kMaxDeclaredPicturePixels = 64LL * 1024 * 1024;
// The most pixels a picture is decoded to: a larger one is decoded reduced to this many and drawn
// scaled to the size it is shown at.
constexpr int64_t kMaxDecodedPicturePixels = 16LL * 1024 * 1024;
// The decoded pictures of the pages shown hold at most this many bytes together: past it, the pictures
// drawn longest ago are let go (and decoded again when next drawn), and a picture drawn smaller than it
// is is decoded reduced to the size drawn.
constexpr int64_t kDecodedPictureBudget = 128LL * 1024 * 1024;
// A metafile's stand-in image is at most this many pixels a side; the placeholder itself is drawn when
// painted, at the size shown.
constexpr int kMetafileStandInSide = 256;

// Pictures are shared: the document's cache and every view that shows one hold a reference, so a
// picture the cache lets go stays alive while a view still paints it.
class TKDXpicture {
 public:
  TKDXpicture() = default;
  ~TKDXpicture();
  TKDXpicture(const TKDXpicture&) = delete;
  TKDXpicture& operator=(const TKDXpicture&) = delete;

  const std::string& ImageNameL() const { return name_; }
  // Nothing when the name is the current one. Otherwise the name is kept and the picture loaded from
  // the file, which must be a regular file the user can read (never a device or a FIFO); a file that
  // cannot be read or decoded leaves the picture empty.
  void SetImageNameL(const std::string& name);
  // Reads a picture from bytes (the name is left as it is); false leaves it empty. A picture of any
  // kind is only measured here (by the frame its decoder makes; a GIF's frames must lie within its
  // picture): its pixels are decoded when they are first asked for, and again after the budget of
  // decoded pictures let them go. Only a GIF animates.
  bool LoadFromBytes(const uint8_t* data, size_t size);
  void Clear();

  // A picture whose pixels are still to be decoded counts as one until decoding them fails.
  bool HasGraphic() const;
  // The still picture (the first frame of an animation), decoded on first use; a null image when empty.
  // A JPEG's pixels are kept as 32-bit RGB, the form a window paints without converting them. The image
  // may be smaller than Width() x Height(): a picture of more than kMaxDecodedPicturePixels is decoded
  // reduced, and a metafile has only a small stand-in. Draw() paints either at the size asked for.
  const QImage& Image() const;
  // Paints the picture into target, scaled to it; a metafile's placeholder is drawn right there.
  void Draw(QPainter& painter, const QRectF& target) const;
  // Paints the picture as tiles of Width() x Height() over area, the grid starting at origin.
  void DrawTiles(QPainter& painter, const QRect& area, QPoint origin) const;
  // Why the last load or decode came to nothing (empty when it did not fail): shown to the user who
  // picked the file.
  const std::string& Refusal() const { return refusal_; }
  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  PictureFormat Format() const { return format_; }
  int FrameCount() const { return frames_; }
  // The file's bytes, kept for pictures with more than one frame so that a player can animate them
  // (not for pictures of more than kMaxDecodedPicturePixels, which show their first frame only).
  const QByteArray& AnimationBytes() const { return animation_; }
  // A GIF whose first frame has a transparent colour (or leaves part of the picture uncovered).
  bool GifTransparent() const { return format_ == PictureFormat::Gif && gifTransparent_; }

  // For a GIF loaded from a named file: switches transparency in every frame, writes the file back and
  // loads it again; other pictures are left alone. False when nothing was changed.
  bool ApplyTransparency(bool on);
  // For a picture loaded from a named file: writes bytes (what the file held before a change) over the
  // file and loads it again. False when the file cannot be written.
  bool RestoreFile(const std::vector<uint8_t>& bytes);
  // Puts the picture on the clipboard when it has one.
  void CopyToClipboard() const;

 private:
  friend class DecodedPictures;
  // Decodes the picture to at least wanted (at most its own size reduced to kMaxDecodedPicturePixels)
  // unless it holds that already.
  void DecodeTo(QSize wanted) const;
  QSize FullDecodeSize() const;

  std::string name_;
  QSize size_;
  // The bytes of a picture decoded on demand, kept to decode it again; empty for the others.
  mutable std::mutex decoding_;
  QByteArray source_;
  mutable bool decodeFailed_ = false;
  mutable QImage image_;
  mutable std::atomic<uint64_t> lastDrawn_{0};
  bool gifTransparent_ = false;
  PictureFormat format_ = PictureFormat::None;
  int frames_ = 0;
  QByteArray animation_;
  mutable std::string refusal_;
};

using PictureRef = std::shared_ptr<TKDXpicture>;

// The bytes the decoded pictures hold now against kDecodedPictureBudget.
int64_t DecodedPictureBytes();

// No graphic: true; a metafile: false; a GIF: whether its first frame has no transparent colour; any
// other picture: true.
bool PictureIsOpaque(const TKDXpicture* picture);

// The format the bytes begin with.
PictureFormat SniffPictureFormat(const uint8_t* data, size_t size);

// The size of the frame the bytes' decoder will make, read from headers only: a GIF's screen, a PNG's
// header, the first entry of an icon file by its own header (not the size its directory states), a
// metafile's stated size (16 x 16 at least), others as Qt's reader states them. False when no size can
// be found without decoding.
bool MeasurePictureBytes(const uint8_t* data, size_t size, QSize& frame);

}  // namespace vellum
