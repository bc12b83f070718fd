// Text metrics through Qt at 96 dpi, and the box measurer for exact layout tests.
#include "text/TextMeasurer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTextLayout>
#include <QString>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "platform/Win1252.h"

namespace vellum {

int32_t PointsToPixels(int32_t points) {
  // Rounded like MulDiv(points, 96, 72).
  const int64_t p = static_cast<int64_t>(points) * 96;
  return static_cast<int32_t>(p >= 0 ? (p + 36) / 72 : -((-p + 36) / 72));
}

int32_t MeasuredFontSize(int32_t size) {
  const int64_t s = size < 0 ? -static_cast<int64_t>(size) : size;
  return static_cast<int32_t>(std::clamp<int64_t>(s, 1, 1638));
}

int32_t TextMeasurer::Extent(std::string_view text) {
  int32_t w = 0;
  unsigned char prev = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    w += CharWidth(prev, c);
    prev = c;
  }
  return w;
}

QFont TextMeasurer::PaintFont(const TMyFont& f) const {
  QFont q(ToUnicode(f.Name));
  q.setPixelSize(std::max(1, PointsToPixels(MeasuredFontSize(f.Size))));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  q.setKerning(true);
  q.setHintingPreference(QFont::PreferFullHinting);
  return q;
}

namespace {
std::string FontKey(const TMyFont& f) {
  return f.Name + '\x01' + std::to_string(MeasuredFontSize(f.Size)) + '\x01' + std::to_string(f.Style & 0x0F);
}
constexpr int16_t kUnknown = INT16_MIN;
constexpr int32_t kUnmeasured = INT32_MIN;
}  // namespace

struct QtTextMeasurer::FontCache {
  QFont font;
  QFontMetricsF metrics;
  TextMetrics text;
  // Measured when first asked: a character the font lacks makes Qt look through the fallback fonts,
  // which costs more than laying out a page, and most pages use few characters.
  std::array<int32_t, 256> advance;
  std::array<qreal, 256> exact{};
  // Pairs by their first character: a row of 256, kUnknown until asked, made when a pair of its first
  // character is first asked (a font of a few words fills a handful of rows, not all 64K pairs).
  std::array<std::unique_ptr<std::array<int16_t, 256>>, 256> kerning;
  std::unique_ptr<PaintGlyphs> glyphs;  // made when painting first asks
  QHash<QString, ShapedText> shaped;    // runs painting shaped, by their text

  explicit FontCache(const QFont& f) : font(f), metrics(f) {
    text.ascent = static_cast<int32_t>(std::lround(metrics.ascent()));
    text.descent = static_cast<int32_t>(std::lround(metrics.descent()));
    text.height = text.ascent + text.descent;
    advance.fill(kUnmeasured);
  }
  int32_t Advance(unsigned char c) {
    if (advance[c] == kUnmeasured) {
      exact[c] = metrics.horizontalAdvance(QChar(CharToUnicode(c)));
      advance[c] = static_cast<int32_t>(std::lround(exact[c]));
    }
    return advance[c];
  }
  int32_t Kern(unsigned char a, unsigned char b) {
    auto& row = kerning[a];
    if (!row) {
      row = std::make_unique<std::array<int16_t, 256>>();
      row->fill(kUnknown);
    }
    int16_t& k = (*row)[b];
    if (k == kUnknown) {
      Advance(a);
      Advance(b);
      QString pair;
      pair += QChar(CharToUnicode(a));
      pair += QChar(CharToUnicode(b));
      const qreal d = metrics.horizontalAdvance(pair) - exact[a] - exact[b];
      k = static_cast<int16_t>(std::lround(d));
    }
    return k;
  }
};

const PaintGlyphs* QtTextMeasurer::Glyphs(const TMyFont& f) {
  if (!glyphRuns_) return nullptr;
  SetFont(f);
  FontCache& c = *current_;
  if (!c.glyphs) {
    auto g = std::make_unique<PaintGlyphs>();
    g->raw = QRawFont::fromFont(c.font);
    g->ascent = c.metrics.ascent();
    g->underline = c.font.underline();
    g->strikeOut = c.font.strikeOut();
    if (g->raw.isValid()) {
      for (int ch = 32; ch < 256; ++ch) {
        const QChar u(CharToUnicode(static_cast<unsigned char>(ch)));
        quint32 index = 0;
        int count = 1;
        if (g->raw.glyphIndexesForChars(&u, 1, &index, &count) && count == 1) g->glyph[static_cast<size_t>(ch)] = index;
      }
    }
    // Drawing uses the advance of the characters the font has a glyph of: the font's own, quick to
    // measure; the others are drawn another way and keep 0 here.
    for (int ch = 0; ch < 256; ++ch)
      if (g->glyph[static_cast<size_t>(ch)]) g->advance[static_cast<size_t>(ch)] = c.Advance(static_cast<unsigned char>(ch));
    c.glyphs = std::move(g);
  }
  return c.glyphs.get();
}

const ShapedText* QtTextMeasurer::Shaped(const TMyFont& f, const QString& text) {
  if (glyphRuns_) return nullptr;
  SetFont(f);
  FontCache& c = *current_;
  // A glyph run draws its underline and strike-out line where a moved painter does not put them: such
  // text is drawn as drawText draws it.
  if (c.font.underline() || c.font.strikeOut()) return nullptr;
  auto it = c.shaped.find(text);
  if (it == c.shaped.end()) {
    // A page repaints the same words over and over; a text of very many different ones only costs a
    // cache made again.
    if (c.shaped.size() >= 8192) c.shaped.clear();
    QTextLayout layout(text, c.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText s;
    if (line.isValid()) {
      s.runs = line.glyphRuns();
      s.width = line.horizontalAdvance();
      s.top = c.metrics.ascent() - line.ascent();
    }
    it = c.shaped.insert(text, std::move(s));
  }
  return &it.value();
}

QtTextMeasurer::QtTextMeasurer() = default;
QtTextMeasurer::~QtTextMeasurer() = default;

namespace {

// The fonts the screen's measurers share, held by the application: they go before Qt's fonts do.
template <class Caches>
class SharedFonts : public QObject {
 public:
  explicit SharedFonts(QObject* application) : QObject(application) {
    // A font installed or removed may change what a family name gives.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { fonts.clear(); });
  }
  Caches fonts;
};

}  // namespace

QtTextMeasurer::FontCaches& QtTextMeasurer::Caches() {
  // Shared by the screen's measurers only: a printer's paint font differs, and fonts are not shared
  // between threads.
  QGuiApplication* app = qGuiApp;
  if (glyphRuns_ || typeid(*this) != typeid(QtTextMeasurer) || !app || QThread::currentThread() != app->thread())
    return cache_;
  static QPointer<SharedFonts<FontCaches>> shared;
  if (!shared) shared = new SharedFonts<FontCaches>(app);
  return shared->fonts;
}

void QtTextMeasurer::SetFont(const TMyFont& f) {
  const std::string key = FontKey(f);
  FontCaches& caches = Caches();
  auto it = caches.find(key);
  if (it == caches.end()) {
    // Documents name few fonts; a stream that names very many only costs a rebuilt cache.
    if (caches.size() >= 64) caches.clear();
    it = caches.emplace(key, std::make_shared<FontCache>(PaintFont(f))).first;
  }
  current_ = it->second;
}

TextMetrics QtTextMeasurer::Metrics() {
  if (!current_) SetFont(TMyFont{});
  return current_->text;
}

int32_t QtTextMeasurer::CharWidth(unsigned char prev, unsigned char c) {
  if (!current_) SetFont(TMyFont{});
  int32_t w = current_->advance[c];
  if (w == kUnmeasured) w = current_->Advance(c);
  if (prev) w += current_->Kern(prev, c);
  return w;
}

TextMetrics BoxTextMeasurer::Metrics() {
  const int32_t s = MeasuredFontSize(font_.Size);
  return TextMetrics{s + s / 4, s, s / 4};
}

int32_t BoxTextMeasurer::CharWidth(unsigned char prev, unsigned char c) {
  int32_t w = MeasuredFontSize(font_.Size) + ((font_.Style & fsBold) ? 1 : 0);
  if (auto it = widths_.find(c); it != widths_.end()) w = it->second;
  if (prev) {
    if (auto k = kerning_.find((prev << 8) | c); k != kerning_.end()) w += k->second;
  }
  return w;
}

}  // namespace vellum
