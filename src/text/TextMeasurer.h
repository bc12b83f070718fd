// The measurement seam: text metrics and whole-pixel widths of characters in a character format.
#pragma once
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/TMyFont.h"

namespace vellum {

struct TextMetrics {
  int32_t height = 0;   // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
};

// The glyphs of the 256 Windows-1252 characters in a paint font: laid-out runs are drawn from them at the
// widths layout gave the characters, without shaping the text a second time.
struct PaintGlyphs {
  QRawFont raw;
  qreal ascent = 0;  // the paint font's ascent, where drawing puts the baseline below a cell top
  bool underline = false, strikeOut = false;
  std::array<quint32, 256> glyph{};  // 0: none (control characters; characters the font lacks)
  std::array<int32_t, 256> advance{};  // the whole-pixel advance layout measured, without kerning
};

// A run of text shaped once in a paint font, drawn again from its glyphs: the runs of the fonts that
// drew it, its width, and where to put them below a cell top so that the baseline lies the paint font's
// ascent below it.
struct ShapedText {
  QList<QGlyphRun> runs;
  qreal width = 0;
  qreal top = 0;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Selects the font that the other calls measure in.
  virtual void SetFont(const TMyFont& font) = 0;
  virtual TextMetrics Metrics() = 0;
  // Width of one character, with the pair kerning after prev (0: no previous character).
  virtual int32_t CharWidth(unsigned char prev, unsigned char c) = 0;
  // Width of a run of Windows-1252 characters: the sum of its characters' widths with pair kerning.
  int32_t Extent(std::string_view text);
  // The font that painting draws this format with (96 dpi pixel size, whole-pixel metrics).
  virtual QFont PaintFont(const TMyFont& font) const;
  // The glyphs of the paint font of a format, when this measurer draws runs from glyphs; nullptr when
  // painting shapes its runs through QPainter::drawText. It selects the font as SetFont does.
  virtual const PaintGlyphs* Glyphs(const TMyFont&) { return nullptr; }
  // The text shaped in the paint font of a format as QPainter::drawText shapes it, kept for the next
  // paints; nullptr when this measurer keeps none (or the font is underlined or struck through). It selects the font as SetFont does; the result holds
  // until the next call on a measurer (the screen's measurers share what they keep).
  virtual const ShapedText* Shaped(const TMyFont&, const QString&) { return nullptr; }
};

// Qt's metrics of the fonts at 96 dpi: advances rounded to whole pixels, pair kerning as Qt gives it.
// Widths are cached per font, so measuring a character costs a table look-up after the first time. The
// screen's measurers of the application's thread (one a page view) share their fonts' widths and shaped
// runs: a page shown again, or another page in the same fonts, measures nothing again. What they share
// goes with the application and is dropped when the installed fonts change.
class QtTextMeasurer : public TextMeasurer {
 public:
  QtTextMeasurer();
  ~QtTextMeasurer() override;
  void SetFont(const TMyFont& font) override;
  TextMetrics Metrics() override;
  int32_t CharWidth(unsigned char prev, unsigned char c) override;
  const PaintGlyphs* Glyphs(const TMyFont& font) override;
  const ShapedText* Shaped(const TMyFont& font, const QString& text) override;

 protected:
  // Painting draws runs from the fonts' glyphs (off: it shapes them). The screen keeps Qt's shaping of
  // hinted fonts; a printer places every glyph where its unhinted width put it.
  bool glyphRuns_ = false;

 private:
  struct FontCache;
  using FontCaches = std::unordered_map<std::string, std::shared_ptr<FontCache>>;
  // The fonts this measurer measures in: the screen's shared ones, else its own.
  FontCaches& Caches();
  FontCaches cache_;
  std::shared_ptr<FontCache> current_;  // kept while selected, also when the shared fonts are dropped
};

// Every character is a box: width = size in points (+1 when bold), ascent = size, descent = size / 4,
// so layout tests work with exact numbers. Kerning pairs and single widths can be set.
class BoxTextMeasurer : public TextMeasurer {
 public:
  void SetFont(const TMyFont& font) override { font_ = font; }
  TextMetrics Metrics() override;
  int32_t CharWidth(unsigned char prev, unsigned char c) override;

  void SetWidth(unsigned char c, int32_t w) { widths_[c] = w; }
  void SetKerning(unsigned char a, unsigned char b, int32_t delta) { kerning_[(a << 8) | b] = delta; }

 private:
  TMyFont font_;
  std::unordered_map<int, int32_t> widths_;
  std::unordered_map<int, int32_t> kerning_;
};

// Pixel size of a font of size points at 96 dpi.
int32_t PointsToPixels(int32_t points);
// The size fonts are measured and painted at: the magnitude of a stored size, within 1 .. 1638 points.
int32_t MeasuredFontSize(int32_t size);

}  // namespace vellum
