// Opening a page with 200 pictures, beside opening the same page's text alone and decoding the 200
// pictures alone. Prints the best of several rounds of each and their ratios.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/TKDXpicture.h"
#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "support/DocumentObjects.h"
#include "textbox/FrameSetLink.h"
#include "textbox/uKDXbox.h"
#include "textbox/uKDXpag.h"
#include "views/ViewsLayer.h"

using namespace vellum;

namespace {

constexpr int kPictures = 200;

std::string Hex8(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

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
  SetFrameSetResolver([](QWidget* control) -> FrameSetLink* {
    for (QWidget* w = control; w; w = w->parentWidget())
      if (auto* f = dynamic_cast<Frame*>(w)) return f;
    return nullptr;
  });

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
    withPictures += "<Z S0 >" + words + " <$" + Hex8(uint32_t(placed->Number())) + ">";
    textOnly += "<Z S0 >" + words;
  }
  auto* pictures = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  pictures->SetFirstStreamText(withPictures + std::string(1, '\0'));
  auto* text = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  text->SetFirstStreamText(textOnly + std::string(1, '\0'));

  OpenPage(doc, pictures);  // extracts the pictures to the work folder once, as a first opening does
  constexpr int kRounds = 7;
  const double open = bench::BestSeconds(kRounds, [&] {
    doc.ClearImageCache();
    OpenPage(doc, pictures);
  });
  const double textAlone = bench::BestSeconds(kRounds, [&] { OpenPage(doc, text); });
  const double decode = bench::BestSeconds(kRounds, [&] {
    for (const auto& j : jpegs) {
      TKDXpicture p;
      p.LoadFromBytes(j.data(), j.size());
    }
  });
  std::printf("page with %d pictures: %.1f ms\n", kPictures, open * 1e3);
  std::printf("same text alone:        %.1f ms\n", textAlone * 1e3);
  std::printf("decoding alone:         %.1f ms\n", decode * 1e3);
  std::printf("ratio pictures page / text alone: %.2f\n", open / textAlone);
  std::printf("ratio pictures page / (text alone + decoding alone): %.2f\n", open / (textAlone + decode));
  return 0;
}
