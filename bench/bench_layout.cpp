// Lays out a page of 1,000 paragraphs with our layout and with QTextDocument at the same width.
// Ours: every paragraph of the parsed page laid out again at a width that changes by a pixel each
// round. Anchor: QTextDocument holding the same text in the same font laying out the whole document at
// a width that changes the same way. The sides take turns over several rounds; the median of the
// round-by-round ratios is reported (parsing alone and parsing with layout are reported beside it).
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "text/ParagraphMarkup.h"

using namespace vellum;

namespace {
struct OneStyle : StyleSource {
  StyleRecord rec;
  const uint8_t* StyleRecordBytes(int32_t i) const override { return i == 0 ? rec.data() : nullptr; }
};

template <typename F>
double BestMs(int runs, F&& f) { return bench::BestSeconds(runs, f) * 1e3; }
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  constexpr int kParagraphs = 1000;
  constexpr int kWidth = 600;

  OneStyle styles;
  QtTextMeasurer measurer;
  ParagraphBox box;
  box.measurer = &measurer;
  box.width = kWidth;
  box.height = 400;

  std::vector<std::string> texts;
  QString plain;
  std::string markup;  // the same text as stored markup, with a bold word and a link in every paragraph
  for (int i = 0; i < kParagraphs; ++i) {
    const std::string t = bench::ParagraphText(i);
    const size_t blank = t.find(' ', t.size() / 2);
    markup += "<Z S0 >" + t.substr(0, blank) + " <Y y1 >bold<Y y0 > <$00000002>link<%>" + t.substr(blank) + "\r\n";
    texts.push_back(t.substr(0, blank) + " bold link" + t.substr(blank));
    if (i) plain += QChar::ParagraphSeparator;
    plain += QString::fromLatin1(texts.back().c_str());
  }

  box.styles = &styles;
  markup += '\0';
  std::vector<std::unique_ptr<TKDXparag>> paras;
  auto parse = [&] {
    TMemoryStream s(std::vector<uint8_t>(markup.begin(), markup.end()));
    paras = ReadMarkupStream(&box, s, mmSave);
  };
  const double firstParseMs = BestMs(1, parse);  // includes building the font caches
  const double parseMs = BestMs(10, parse);
  const double parseLayoutMs = BestMs(10, [&] {
    parse();
    int32_t y = TextStartTop(*paras.front());
    for (auto& p : paras) y = p->Layout(y);
  });
  int widthToggle = 0;
  size_t lines = 0;
  constexpr int kLayoutTries = 15;  // the same on both sides

  QTextDocument doc;
  QFont font = measurer.PaintFont(TMyFont{"Times New Roman", 0, 0, 12, 0});
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  doc.setPlainText(plain);
  int qtToggle = 0;
  const bench::Turns t = bench::TakeTurns(
      kLayoutTries,
      [&] {
        box.width = kWidth + (widthToggle++ & 1);
        int32_t y = TextStartTop(*paras.front());
        lines = 0;
        for (auto& p : paras) {
          y = p->Layout(y);
          lines += p->Lines().size();
        }
      },
      [&] {
        doc.setTextWidth(kWidth - 20 + (qtToggle++ & 1));
        doc.documentLayout()->documentSize();
      });
  const double oursMs = bench::Median(t.ours) * 1e3, qtMs = bench::Median(t.anchor) * 1e3;
  int qtLineCount = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) qtLineCount += b.layout()->lineCount();

  std::printf("paragraphs: %d, width %d px, medians of %d layouts on each side, taking turns\n", kParagraphs, kWidth,
              kLayoutTries);
  std::printf("first parse with empty font caches: %.2f ms\n", firstParseMs);
  std::printf("parse and measure:   %.3f ms, %.2f us per paragraph\n", parseMs, parseMs * 1000 / kParagraphs);
  std::printf("parse and lay out:   %.3f ms, %.2f us per paragraph\n", parseLayoutMs, parseLayoutMs * 1000 / kParagraphs);
  std::printf("our full relayout:   %.3f ms (%zu lines), %.2f us per paragraph\n", oursMs, lines, oursMs * 1000 / kParagraphs);
  std::printf("QTextDocument:       %.3f ms (%d lines), %.2f us per paragraph\n", qtMs, qtLineCount, qtMs * 1000 / kParagraphs);
  bench::PrintRatio("relayout / QTextDocument", bench::RatioOf(t), 1.0);
  std::printf("  whole relayout %.3f ms, goal under 16 ms: %s\n", oursMs, oursMs < 16 ? "met" : "MISSED");
  std::printf("  ratio parse and lay out / QTextDocument layout: %.3f, no goal\n", parseLayoutMs / qtMs);
  return 0;
}
