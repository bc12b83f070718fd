// Printables of the objects in a page's text, and how pictures reach the printer.
#include "views/print/TPrintual.h"

#include <QPainter>
#include <algorithm>

#include "common/NameText.h"
#include "document/pictures/TKDXpicture.h"
#include "document/TKDXset.h"
#include "document/TKDXoggetto.h"
#include "platform/RegularFile.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/print/TKDXboxP.h"
#include "views/print/TKDXpageP.h"

namespace vellum {

namespace {
int32_t Scaled(int64_t v, int32_t percent) {
  return static_cast<int32_t>(std::clamp<int64_t>(v * percent / 100, 0, INT32_MAX));
}
// Pictures larger than this many pixels are not read from outside files.
constexpr int64_t kMaxExternalPictureBytes = 64 << 20;
}  // namespace

void TPrintual::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
}

int64_t TPrintual::AbsoluteLeft() const {
  int64_t x = 0;
  for (const TPrintual* p = this; p && p->Holder; p = p->Holder) x += p->left_;
  return x;
}

int64_t TPrintual::AbsoluteTop() const {
  int64_t y = 0;
  for (const TPrintual* p = this; p && p->Holder; p = p->Holder) y += p->top_;
  return y;
}

void TMyyPrintual::PrintSize(int32_t scaleX, int32_t scaleY, int32_t& w, int32_t& h) const {
  w = Scaled(width_, scaleX);
  h = Scaled(height_, scaleY);
}

void TMyyRectangleP::PrintSize(int32_t, int32_t, int32_t& w, int32_t& h) const {
  w = 0;
  h = 10;
}

// ---------------------------------------------------------------------------------------------- pictures

bool TMyyImageP::IsOpaque() const {
  if (!object_) return true;
  const QImage image = Picture();
  return image.isNull() || !image.hasAlphaChannel();
}

void TMyyImageP::SetAvailableWidth(int32_t) {
  if (!object_) return;
  const TKDXrecord& r = object_->Record();
  int32_t w = r.I16(19), h = r.I16(21);
  nativeW_ = r.I16(15);
  nativeH_ = r.I16(17);
  if (TKDXoggetto* picture = object_->GetPictureObject()) {
    object_->MeasurePicture();
    const int32_t pw = picture->Record().I16(85), ph = picture->Record().I16(87);
    // A picture of another size than the object knows drops the zoom, as on screen.
    if (pw != nativeW_ || ph != nativeH_) nativeW_ = w = pw, nativeH_ = h = ph;
  } else {
    const QImage image = Picture();
    if (!image.isNull()) {
      if (nativeW_ <= 0 || nativeH_ <= 0) nativeW_ = w = image.width(), nativeH_ = h = image.height();
    }
  }
  // A shown side never set (-1) is the natural one, as on screen and in the line's layout.
  if (w <= 0) w = nativeW_;
  if (h <= 0) h = nativeH_;
  width_ = std::max(w, 0);
  height_ = std::max(h, 0);
}

QImage TMyyImageP::Picture() const {
  if (!object_) return {};
  if (PictureRef p = object_->GetPicture(); p && !p->Image().isNull()) return p->Image();
  if (object_->Record().I32(0) >= 0) return {};  // its picture object holds the data
  if (!externalTried_) {
    externalTried_ = true;
    // As on screen: the bare name in the document's work folder, read only as a regular readable file.
    std::string value;
    TKDXset* doc = object_->Owner();
    const std::string name = object_->FindAttribute("externalfile", value) ? FileNameOfPath(value) : std::string();
    std::vector<uint8_t> bytes;
    if (doc && !name.empty() && name != "." && name != ".." &&
        ReadRegularFile(doc->GetWorkFolder() + "/" + name, bytes, kMaxExternalPictureBytes)) {
      TKDXpicture picture;
      if (picture.LoadFromBytes(bytes.data(), bytes.size())) external_ = picture.Image();
    }
  }
  return external_;
}

void TMyyImageP::Print() {
  if (!Job || width_ <= 0 || height_ <= 0) return;
  const QImage image = Picture();
  if (image.isNull()) return;
  TKDXpageP& job = *Job;
  const int64_t x = job.LeftOffset() + AbsoluteLeft();
  const int64_t y = job.TopOffset() - job.WindowTop() + AbsoluteTop();
  // Scales in percent of the picture's own pixels: the printed size over the picture's size.
  const auto percent = [](int64_t shown, int32_t scale, int side) {
    return side > 0 ? static_cast<int32_t>(std::clamp<int64_t>(shown * scale / side, 0, INT32_MAX)) : 0;
  };
  const int32_t sx = percent(width_, job.Scale().PictureScaleX(), image.width());
  const int32_t sy = percent(height_, job.Scale().PictureScaleY(), image.height());
  PictureRef p = object_->GetPicture();
  if (p && p->Format() == PictureFormat::Jpeg) PrintBitmap(job, x, y, image, sx, sy);
  else PrintBitmap(job, x, y, OverWhite(image), sx, sy);
}

std::unique_ptr<TMyyPrintual> CreatePrintual(TKDXoggetto& object) {
  std::unique_ptr<TMyyPrintual> p;
  switch (PrintualClassOf(object.Kind(), object.Status())) {
    case PrintualClass::Image: p = std::make_unique<TMyyImageP>(); break;
    case PrintualClass::Rectangle: p = std::make_unique<TMyyRectangleP>(); break;
    case PrintualClass::Table: return nullptr;  // the job makes tables: they hold printable boxes
    case PrintualClass::None: return nullptr;
  }
  p->SetObject(&object);
  return p;
}

// ---------------------------------------------------------------------------------------------- bitmaps

QImage OverWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image;
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

void PrintBitmap(TKDXpageP& job, int64_t x, int64_t y, const QImage& image, int32_t scaleX, int32_t scaleY) {
  if (image.isNull() || scaleX <= 0 || scaleY <= 0) return;
  const int64_t w = image.width();
  // Wider than the printable width: both scales shrink by the same ratio.
  if (w * scaleX / 100 > job.PrintableWidth() && w > 0) {
    const int64_t nx = int64_t(job.PrintableWidth()) * 100 / w;
    scaleY = static_cast<int32_t>((int64_t(scaleY) * nx + scaleX / 2) / scaleX);
    scaleX = static_cast<int32_t>(nx);
  }
  const int64_t pw = w * scaleX / 100, ph = int64_t(image.height()) * scaleY / 100;
  if (pw <= 0 || ph <= 0) return;
  job.EnsureSheet();
  const auto c = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -10000000, 10000000)); };
  job.Painter().drawImage(QRect(c(x), c(y), c(pw), c(ph)), image);
}

void PrintTransparentBitmap(TKDXpageP& job, int64_t x, int64_t y, const QImage& image, int32_t scale) {
  PrintBitmap(job, x, y, OverWhite(image), scale, scale);
}

}  // namespace vellum
