// Painting of a laid-out paragraph: runs of characters, numbers and bullets, selection, hatching, spelling marks.
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>
#include <QPalette>
#include <algorithm>

#include "platform/Win1252.h"
#include "text/TKDXparag.h"

namespace vellum {

QColor ColorFromRef(int32_t c) {
  const auto u = static_cast<uint32_t>(c);
  if ((u >> 24) == 0x80) {
    const QPalette pal = QGuiApplication::palette();
    switch (u & 0xFF) {
      case 5: return pal.color(QPalette::Base);             // window background
      case 13: return pal.color(QPalette::Highlight);
      case 14: return pal.color(QPalette::HighlightedText);
      case 15: return pal.color(QPalette::Button);
      case 16: return pal.color(QPalette::Dark);
      case 20: return pal.color(QPalette::Light);
      default: return pal.color(QPalette::WindowText);
    }
  }
  return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

namespace {
// Device coordinates: sums of stored widths are kept in 64 bits and limited before they reach Qt.
int C(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -10000000, 10000000)); }

// Draws text with its cell top at top, in font f.
void DrawAt(QPainter& p, TextMeasurer* m, const TMyFont& f, int64_t x, int64_t top, const QString& s) {
  const QFont q = m ? m->PaintFont(f) : QFont();
  p.setFont(q);
  const QFontMetricsF fm(q);
  p.drawText(QPointF(C(x), C(top) + fm.ascent()), s);
}
}  // namespace

void TKDXparag::Paint(QPainter& p, int32_t paragraphIndex, int64_t bandTop, int64_t bandBottom,
                      const QRect* visible) const {
  if (lines_.empty()) return;
  TextMeasurer* m = box_ ? box_->measurer : nullptr;
  const int64_t originY = int64_t(top_) + format_.SpaceAbove();
  const int32_t boxWidth = box_ ? box_->width : width_;
  p.save();

  if (box_ && !box_->readOnly && !box_->tableCell && (Origin == poLeadingShared || Origin == poTrailingShared)) {
    const QRect band(0, C(int64_t(top_) - 2), boxWidth, C(int64_t(bottom_) - top_ + 4));
    p.fillRect(band, QBrush(box_->buttonHighlight, Qt::FDiagPattern));
    p.fillRect(band, QBrush(box_->buttonShadow, Qt::BDiagPattern));
  }

  auto inBand = [&](const TKDXline& l) {
    const int64_t t = originY + l.top;
    return t >= bandTop && t < bandBottom;
  };
  const NumberPlacement np = NumberPosition();
  if (np.shown && inBand(lines_.front())) {
    p.setPen(ColorFromRef(format_.Color()));
    // A list inside a list shows a hollow bullet, one deeper a square one.
    const QString s = np.bullet ? QString(QChar(ListLevel == 0 ? 0x2022 : ListLevel == 1 ? 0x25E6 : 0x25AA)) : ToUnicode(np.text);
    DrawAt(p, m, format_.AsMyFont(), np.x, np.top, s);
  }

  // Selected range of this paragraph, as character positions [selFrom, selTo).
  int32_t selFrom = 0, selTo = 0;
  if (box_ && box_->hasSelection) {
    const int32_t n = static_cast<int32_t>(text_.size());
    if (paragraphIndex >= box_->selStartParagraph && paragraphIndex <= box_->selEndParagraph) {
      selFrom = paragraphIndex == box_->selStartParagraph ? box_->selStartChar : 0;
      selTo = paragraphIndex == box_->selEndParagraph ? box_->selEndChar : n;
    }
  }
  auto selected = [&](int32_t i) { return i >= selFrom && i < selTo; };

  RunningFont rf(format_);
  const int32_t n = static_cast<int32_t>(text_.size());
  int32_t lowering = 0;
  auto takeFont = [&]() {
    lowering = 0;
    if (m && rf.Font().Position == vpLowered) {
      m->SetFont(rf.Font());
      lowering = m->Metrics().height / 2;
    }
  };
  auto formatAt = records_.FormatReader();
  auto linkAt = records_.LinkReader();
  // The format and link of position i take effect; true when the font may have changed.
  auto apply = [&](int32_t i) {
    const int32_t format = formatAt.At(i), link = linkAt.At(i);
    bool changed = false;
    if (format >= 0 && format < static_cast<int32_t>(formats_.size())) {
      rf.SetFormat(formats_[format].AsMyFont());
      changed = true;
    }
    if (link != rf.Link()) {
      if (link == -1) rf.EndLink();
      else rf.StartLink(link);
      changed = true;
    }
    return changed;
  };
  auto step = [&](int32_t i) {
    if (apply(i)) takeFont();
  };
  // Steps through [from, to) without drawing: formats and links are runs, and a run's positions after
  // its first change nothing (a format taken again is the same font), so it costs its runs.
  auto skip = [&](int32_t from, int32_t to) {
    bool changed = false;
    for (int32_t k = from; k < to; k = std::min(formatAt.RunEnd(), linkAt.RunEnd())) changed |= apply(k);
    if (changed) takeFont();
  };

  // Text of [from, to) with its cell top at top, shaped by Qt: whole when Qt's width of it is close to
  // the laid-out width, else character by character at the laid-out positions.
  auto drawShaped = [&](int32_t from, int32_t to, int64_t x, int64_t top) {
    const QString run = ToUnicode(std::string_view(text_).substr(from, to - from));
    int64_t runWidth = 0;
    for (int32_t k = from; k < to; ++k) runWidth += records_.Width(k);
    // Shaped at an earlier paint: drawn from its glyphs, as drawText would draw it.
    if (const ShapedText* shaped = m ? m->Shaped(rf.Font(), run) : nullptr;
        shaped && (to - from == 1 || std::abs(shaped->width - runWidth) <= 4)) {
      const QPointF origin(C(x), C(top) + shaped->top);
      for (const QGlyphRun& g : shaped->runs) p.drawGlyphRun(origin, g);
      return;
    }
    const QFont q = m ? m->PaintFont(rf.Font()) : QFont();
    const QFontMetricsF fm(q);
    if (to - from == 1 || std::abs(fm.horizontalAdvance(run) - runWidth) <= 4) {
      DrawAt(p, m, rf.Font(), x, top, run);
    } else {
      for (int32_t k = from; k < to; ++k) {
        DrawAt(p, m, rf.Font(), x, top, run.mid(k - from, 1));
        x += records_.Width(k);
      }
    }
  };
  QVector<quint32> glyphs;
  QVector<QPointF> positions;
  // Text of [from, to) from the font's glyphs, each at its laid-out place; false (nothing drawn) when the
  // font lacks a glyph of the run. A character's measured width is its own advance plus its kerning with
  // the character before: the glyph starts that kerning away from where the character starts (a blank
  // widened by justification keeps its extra room after its glyph).
  auto drawGlyphs = [&](const PaintGlyphs& g, int32_t from, int32_t to, int64_t x, int64_t top) {
    glyphs.clear();
    positions.clear();
    int64_t cx = 0;
    for (int32_t k = from; k < to; ++k) {
      const auto c = static_cast<unsigned char>(text_[k]);
      const quint32 glyph = g.glyph[c];
      const int32_t w = records_.Width(k);
      if (glyph) {
        glyphs.push_back(glyph);
        positions.push_back(QPointF(qreal(cx + records_.LayoutWidth(k) - g.advance[c]), 0));
      } else if (c >= 32) {
        return false;
      }
      cx += w;
    }
    if (glyphs.isEmpty()) return true;
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline(g.underline);
    run.setStrikeOut(g.strikeOut);
    p.drawGlyphRun(QPointF(C(x), C(top) + g.ascent), run);
    return true;
  };

  // Lines lie one below the other: those above the band and the visible area are stepped over at once
  // (formats and links still run through their characters), and painting stops below them, so a paint
  // costs the lines it draws, not all lines of a long paragraph.
  const auto firstDrawn = std::partition_point(lines_.begin(), lines_.end(), [&](const TKDXline& l) {
    const int64_t t = originY + l.top;
    return t < bandTop || (visible && t + l.height < visible->top());
  });
  const auto endDrawn = std::partition_point(firstDrawn, lines_.end(), [&](const TKDXline& l) {
    const int64_t t = originY + l.top;
    return t < bandBottom && !(visible && t > visible->bottom());
  });
  if (firstDrawn != lines_.end()) skip(0, std::min(firstDrawn->first, n));
  int32_t i = 0;
  for (auto it = firstDrawn; it != endDrawn; ++it) {
    const TKDXline& l = *it;
    const int64_t lineTop = originY + l.top;
    const int64_t baseline = lineTop + l.maxAscent;
    int64_t x = int64_t(l.indent) + l.alignOffset;
    const int32_t end = std::min(l.first + l.count, n);
    const bool outside = visible && (lineTop > visible->bottom() || lineTop + l.height < visible->top());
    if (!inBand(l) || outside) {
      // Formats and links still run through the skipped characters.
      skip(l.first, end);
      continue;
    }
    // Where drawing may stop: past the right edge of what is visible.
    const int64_t rightEdge = visible ? int64_t(visible->right()) + 1 : INT64_MAX;
    for (i = l.first; i < end;) {
      step(i);
      if (visible && (x + records_.Width(i) < visible->left() || x >= rightEdge)) {
        // Left of or past what is visible: nothing drawn, formats and links still run through.
        x += records_.Width(i);
        ++i;
        continue;
      }
      const PaintGlyphs* g = m && records_.Object(i) < 0 ? m->Glyphs(rf.Font()) : nullptr;
      // A run: no format change, the same link, no object, the same selection state; shaped runs also
      // stop at blanks, so that Qt's widths of them stay close to the laid-out ones.
      int32_t j = i + 1;
      if (records_.Object(i) < 0 && (g || text_[i] != ' ')) {
        int64_t reach = x + records_.Width(i);
        while (j < end && reach < rightEdge) {
          if (records_.Format(j) >= 0 || records_.Link(j) != rf.Link() || records_.Object(j) >= 0 ||
              (!g && text_[j] == ' ') || selected(j) != selected(i))
            break;
          reach += records_.Width(j);
          ++j;
        }
      }
      int64_t runWidth = 0;
      for (int32_t k = i; k < j; ++k) runWidth += records_.Width(k);
      const bool sel = selected(i);
      if (sel) p.fillRect(QRect(C(x), C(lineTop), C(runWidth), l.height), box_->highlight);
      if (records_.Object(i) < 0) {
        p.setPen(sel ? box_->highlightText : ColorFromRef(rf.Font().Color));
        const int64_t top = baseline + lowering - records_.Ascent(i);
        if (!g || !drawGlyphs(*g, i, j, x, top)) {
          // Blank by blank, as the shaped runs go.
          int64_t sx = x;
          for (int32_t a = i; a < j;) {
            int32_t b = a + 1;
            if (text_[a] != ' ')
              while (b < j && text_[b] != ' ') ++b;
            drawShaped(a, b, sx, top);
            for (int32_t k = a; k < b; ++k) sx += records_.Width(k);
            a = b;
          }
        }
      }
      x += runWidth;
      for (int32_t k = i + 1; k < j; ++k) step(k);
      i = j;
    }

    // Spelling marks: two dotted red lines under every run of marked characters, while the text can be
    // edited (a read-only box, in preview or reading, keeps its marks without showing them).
    if (!Marks.empty() && !(box_ && box_->readOnly)) {
      int64_t mx = int64_t(l.indent) + l.alignOffset;
      for (int32_t k = l.first; k < end; ++k) {
        const int32_t w = records_.Width(k);
        if (k < static_cast<int32_t>(Marks.size()) && Marks[k] == '!') {
          int32_t e = k;
          int64_t ex = mx;
          while (e < end && e < static_cast<int32_t>(Marks.size()) && Marks[e] == '!') ex += records_.Width(e++);
          p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
          p.drawLine(C(mx), C(baseline + 2), C(ex - 1), C(baseline + 2));
          if (ex - 1 >= mx + 2) p.drawLine(C(mx + 2), C(baseline + 1), C(ex - 1), C(baseline + 1));
          for (; k < e; ++k) mx += records_.Width(k);
          --k;
          continue;
        }
        mx += w;
      }
    }
  }
  p.restore();
}

}  // namespace vellum
