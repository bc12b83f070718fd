// Opening a page of 200 paragraphs with a picture at the end of each and a table after every tenth,
// beside opening the very same page without its 200 pictures: the same paragraphs, the same 20 tables
// (each page has its own, alike in every byte), the same words. Both sides do the same: a page view is
// made in a frame, the page is loaded into it and the frame is shown and its first screen painted; the
// picture side first forgets every decoded picture, as a page opened for the first time finds none. The
// two sides take turns over several rounds, and the median of the round-by-round ratios is printed
// beside its goal, with the range. Decoding the 200 pictures alone is printed beside them. Then the
// scrolling of that page: the repaint of one scroll step against one frame of a 60 Hz display
// (16.7 ms). A picture is measured from its header when the page opens and decoded when first painted.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "common/HexText.h"
#include "document/pictures/TKDXpicture.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "support/PageScene.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/ViewsLayer.h"

using namespace vellum;

namespace {

constexpr int kPictures = 200;
constexpr int kTables = 20;
constexpr double kFrame60Hz = 1.0 / 60.0;

// A 120 x 90 JPEG of coloured noise (so that decoding has real work), different for every seed.
std::vector<uint8_t> NoisyJpeg(int seed) {
  std::mt19937 rng(uint32_t(seed) * 7919u + 1);
  QImage image(120, 90, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(int(rng() % 256), (x * 2 + seed) % 256, (y * 3) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The frame set the page's views find (it only has to be there).
struct Frame : QWidget, FrameSetLink {
  void DoEditStart(QWidget*) override {}
  void DoEditStop(QWidget*) override {}
};

// A table of 3 rows and 3 columns whose cells hold a few words each; its markup after the marker.
std::string TableMarkup(TKDXset& doc, int seed) {
  TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = table->Record();
  r.SetU8(93, 3);
  r.SetU8(94, 3);
  for (int c = 0; c < 3; ++c) r.SetI16(97 + 2 * c, 1);
  r.SetU8(55, 1);
  r.SetU8(89, 100);
  r.SetU8(91, 2);
  r.SetU8(92, 1);
  r.SetI32(207, 0xFFFFFF);
  std::string cells;
  for (int c = 0; c < 9; ++c) cells += "<Z S0 >" + bench::ParagraphText(seed * 9 + c).substr(0, 40) + "<T>";
  return "<Z S0 ><$" + IntToHexDigits(uint32_t(table->Number()), 8) + ">" + cells;
}

// Repaint times of the steps of a scroll through the page, one mouse-wheel notch (three lines) at a
// time: the whole view is repainted after each step, as when every part of it moved.
std::vector<double> ScrollSteps(TKDXset& doc, TKDXtesto* page) {
  Frame frame;
  frame.resize(800, 600);
  auto* view = new TKDXpage(&doc, &frame, &frame, nullptr);
  view->setGeometry(0, 0, 800, 600);
  view->LoadPage(page);
  frame.show();
  frame.grab();
  QScrollBar* bar = view->verticalScrollBar();
  const int step = 3 * std::max(bar->singleStep(), 1);
  std::vector<double> times;
  for (int v = bar->minimum() + step; v <= bar->maximum(); v += step) {
    const auto t0 = bench::Clock::now();
    bar->setValue(v);
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    times.push_back(bench::SecondsSince(t0));
  }
  delete view;
  return times;
}

double OpenPage(TKDXset& doc, TKDXtesto* page) {
  Frame frame;
  frame.resize(800, 600);
  const auto t0 = bench::Clock::now();
  auto* view = new TKDXpage(&doc, &frame, &frame, nullptr);
  view->setGeometry(0, 0, 800, 600);
  view->LoadPage(page);
  frame.show();
  QImage shot = frame.grab().toImage();  // the first screen painted
  const double s = bench::SecondsSince(t0);
  delete view;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterViewsLayer();
  kdxtest::FindFrameSetsAmongParents();

  TKDXset doc;
  doc.NewDocument();
  std::vector<std::vector<uint8_t>> jpegs;
  std::string withPictures, textOnly;
  for (int i = 0; i < kPictures; ++i) {
    jpegs.push_back(NoisyJpeg(i));
    TKDXoggetto* picture = kdxtest::AddObject(doc, immagine);
    picture->SetFileName("p" + std::to_string(i) + ".jpg");
    picture->SetFirstStream(std::make_unique<TMemoryStream>(jpegs.back()));
    TKDXoggetto* placed = kdxtest::AddObject(doc, immagineNew);
    placed->Record().SetI32(0, picture->Index());
    const std::string words = bench::ParagraphText(i).substr(0, 120);
    withPictures += "<Z S0 >" + words + " <$" + IntToHexDigits(uint32_t(placed->Number()), 8) + ">";
    textOnly += "<Z S0 >" + words + " ";
    // A table after every tenth picture, on both pages alike.
    if (i % (kPictures / kTables) == kPictures / kTables - 1) {
      withPictures += TableMarkup(doc, i);
      textOnly += TableMarkup(doc, i);
    }
  }
  auto* pictures = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  pictures->SetFirstStreamText(withPictures + std::string(1, '\0'));
  auto* text = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  text->SetFirstStreamText(textOnly + std::string(1, '\0'));

  OpenPage(doc, pictures);  // extracts the pictures to the work folder once, as a first opening does
  constexpr int kRounds = 9;
  const bench::Turns turns = bench::TakeTurns(
      kRounds,
      [&] {
        doc.ClearImageCache();
        OpenPage(doc, pictures);
      },
      [&] { OpenPage(doc, text); });
  const double open = bench::Median(turns.ours), textAlone = bench::Median(turns.anchor);
  const double decode = bench::BestSeconds(kRounds, [&] {
    for (const auto& j : jpegs) {
      TKDXpicture p;
      p.LoadFromBytes(j.data(), j.size());
      (void)p.Image();  // the pixels themselves, as the first paint decodes them
    }
  });
  // Scrolling: every step of a scroll from top to bottom, a few times over, the median and the worst.
  std::vector<double> steps;
  for (int round = 0; round < 3; ++round) {
    const std::vector<double> one = ScrollSteps(doc, pictures);
    steps.insert(steps.end(), one.begin(), one.end());
  }
  std::sort(steps.begin(), steps.end());
  const double median = steps.empty() ? 0 : steps[steps.size() / 2];
  const double p95 = steps.empty() ? 0 : steps[std::min(steps.size() - 1, steps.size() * 95 / 100)];
  const double worst = steps.empty() ? 0 : steps.back();
  std::vector<double> textSteps = ScrollSteps(doc, text);
  std::sort(textSteps.begin(), textSteps.end());
  const double textMedian = textSteps.empty() ? 0 : textSteps[textSteps.size() / 2];

  std::printf("page with %d pictures and %d tables: %.1f ms\n", kPictures, kTables, open * 1e3);
  std::printf("same page without its pictures (the same %d tables): %.1f ms (medians of %d rounds taking turns)\n",
              kTables, textAlone * 1e3, kRounds);
  std::printf("decoding alone:         %.1f ms\n", decode * 1e3);
  bench::PrintRatio("pictures page / same page without pictures", bench::RatioOf(turns), 3.0);
  std::printf("ratio pictures page / (page without pictures + decoding alone): %.2f, no goal\n", open / (textAlone + decode));
  std::printf("scroll steps: %zu; repaint of one step: median %.2f ms, 95%% %.2f ms, worst %.2f ms (text alone: median %.2f ms)\n",
              steps.size(), median * 1e3, p95 * 1e3, worst * 1e3, textMedian * 1e3);
  std::printf("ratio scroll step / 60 Hz frame: median %.2f, 95%% %.2f, worst %.2f\n", median / kFrame60Hz,
              p95 / kFrame60Hz, worst / kFrame60Hz);
  return 0;
}
