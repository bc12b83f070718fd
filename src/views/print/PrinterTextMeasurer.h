// Text metrics on the printer: the fonts at the printer's resolution, measured as the screen measures
// them at 96 dpi, so printed lines break where the printer's own widths say.
#pragma once
#include "text/TextMeasurer.h"

namespace vellum {

class PrinterTextMeasurer : public QtTextMeasurer {
 public:
  explicit PrinterTextMeasurer(int dpi) : dpi_(dpi > 0 ? dpi : 96) { glyphRuns_ = true; }
  QFont PaintFont(const TMyFont& font) const override;
  int Dpi() const { return dpi_; }

 private:
  int dpi_;
};

}  // namespace vellum
