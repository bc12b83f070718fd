// Start-up to first paint: the authoring main window on the sample e-book, side by side with a bare
// QMainWindow in the same run (the anchor). Prints both times and their ratio; run it under a display
// (xvfb-run) or with QT_QPA_PLATFORM=offscreen. Offscreen the anchor costs well under a millisecond (no
// window is made on a screen), so there the ratio mostly shows what opening and laying out the e-book
// costs; on a display both sides include making the window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;

namespace {

// Watches for the first paint of any widget inside one window.
class FirstPaint : public QObject {
 public:
  QWidget* window = nullptr;
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && window && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window) painted = true;
    return false;
  }
};

// Seconds from before the window is made until its first paint; the window is then closed.
double TimeToFirstPaint(const std::function<QWidget*()>& make) {
  FirstPaint watch;
  qApp->installEventFilter(&watch);
  const auto t0 = bench::Clock::now();
  QWidget* w = make();
  watch.window = w;
  w->show();
  while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double s = bench::SecondsSince(t0);
  qApp->removeEventFilter(&watch);
  delete w;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  SetProgramProfile(ProgramProfile::Authoring);
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  const std::string sample = home.path().toStdString() + "/index.kdx";
  if (!WriteSampleEbook(sample)) return 1;
  const StartRequest request = ParseCommandLine({sample});

  auto bare = [] {
    auto* w = new QMainWindow;
    w->resize(1000, 720);
    w->setCentralWidget(new QLabel("bare"));
    return static_cast<QWidget*>(w);
  };
  auto main = [&] {
    auto* w = new TMainForm(request);
    w->resize(1000, 720);
    return static_cast<QWidget*>(w);
  };
  TimeToFirstPaint(bare);  // warm-up: fonts and platform plugin
  double bestBare = 1e30, bestMain = 1e30;
  for (int i = 0; i < 5; ++i) {
    bestBare = std::min(bestBare, TimeToFirstPaint(bare));
    bestMain = std::min(bestMain, TimeToFirstPaint(main));
  }
  // Where the time goes: making the window alone, without showing it.
  double bestMake = 1e30;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = bench::Clock::now();
    QWidget* w = main();
    bestMake = std::min(bestMake, bench::SecondsSince(t0));
    delete w;
  }
  std::printf("making the main window without showing it: %.1f ms\n", bestMake * 1e3);
  std::printf("first paint: bare QMainWindow %.1f ms, scrivel on the sample %.1f ms, ratio %.2f (goal <= 2)\n",
              bestBare * 1e3, bestMain * 1e3, bestMain / bestBare);
  return 0;
}
