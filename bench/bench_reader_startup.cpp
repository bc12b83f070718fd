// The reading window to the first paint of the sample's cover page, beside a bare Qt main window, both
// made in this one process (the start of the process itself is measured by bench_startup).
// Ours: the reading window made on the sample e-book and shown, until its page box first paints.
// Anchor: a QMainWindow with a label made and shown, until the label first paints.
// Run it on an X display (scripts/bench uses a virtual one): on the offscreen platform the bare window
// paints within its show and the anchor measures next to nothing. The sides take turns over several
// rounds; the median of the round-by-round ratios is reported.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "common/system/ProgramProfile.h"
#include "authoring/SampleEbook.h"
#include "document/TKDXset.h"
#include "reader/TMainForm.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace {

// Watches for the first paint of the widget that shows the content: the bare window's label, the
// reading window's page box (it exists only once the document's page is shown).
class PaintSeen : public QObject {
 public:
  std::function<QWidget*()> content;
  bool seen = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o == content()) seen = true;
    return QObject::eventFilter(o, e);
  }
};

// The time from making the window to the first paint of its content; closing is not counted.
template <class W, class Make, class Content>
double FirstPaintSeconds(Make&& make, Content&& content) {
  const auto t0 = bench::Clock::now();
  W* w = make();
  PaintSeen watch;
  watch.content = [&] { return content(w); };
  qApp->installEventFilter(&watch);
  w->show();
  while (!watch.seen) QApplication::processEvents(QEventLoop::AllEvents, 5);
  qApp->removeEventFilter(&watch);
  const double seconds = bench::SecondsSince(t0);
  w->close();
  delete w;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  vellum::SetProgramProfile(vellum::ProgramProfile::Reading);
  const std::string book = dir.path().toStdString() + "/index.kdx";
  {
    vellum::TKDXset doc;
    doc.NewDocument();
    vellum::BuildSampleEbook(doc);
    if (!doc.SaveToFile(book)) {
      std::fprintf(stderr, "cannot write the sample\n");
      return 1;
    }
  }
  const auto request = vellum::reader::ParseReadingCommandLine({book});
  const int rounds = 21;
  using vellum::reader::TMainForm;
  auto bare = [] {
    return FirstPaintSeconds<QMainWindow>(
        [] {
          auto* w = new QMainWindow;
          w->setCentralWidget(new QLabel("bare"));
          w->resize(900, 640);
          return w;
        },
        [](QMainWindow* w) { return w->centralWidget(); });
  };
  auto reader = [&] {
    return FirstPaintSeconds<TMainForm>(
        [&] { return new TMainForm(request, dir.path().toStdString()); },
        [](TMainForm* w) -> QWidget* {
          const auto frames = w->Editor()->FrameList();
          return frames.empty() ? nullptr : frames.front()->MainBox();
        });
  };
  bare();  // fonts and the platform plugin, once
  std::vector<double> bareTimes, readerTimes;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) bareTimes.push_back(bare());
    readerTimes.push_back(reader());
    if (r % 2 == 0) bareTimes.push_back(bare());
  }
  std::printf("bare main window to first paint: %.3f ms; reading window to the sample's cover page: %.3f ms (medians)\n",
              bench::Median(bareTimes) * 1e3, bench::Median(readerTimes) * 1e3);
  bench::PrintRatio("reading window / bare", bench::RatioOf(readerTimes, bareTimes), 2.0);
  return 0;
}
