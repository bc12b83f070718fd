// Text metrics on the printer: fonts sized in printer pixels.
#include "views/print/PrinterTextMeasurer.h"

#include <algorithm>

#include "platform/Win1252.h"

namespace vellum {

QFont PrinterTextMeasurer::PaintFont(const TMyFont& f) const {
  QFont q(ToUnicode(f.Name));
  const int64_t px = (int64_t(MeasuredFontSize(f.Size)) * dpi_ + 36) / 72;
  q.setPixelSize(static_cast<int>(std::clamp<int64_t>(px, 1, 100000)));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  q.setKerning(true);
  // Printers are not hinted: outlines keep their design widths at every resolution.
  q.setHintingPreference(QFont::PreferNoHinting);
  return q;
}

}  // namespace vellum
