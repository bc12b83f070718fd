// Start-up to first paint of the reading window showing the sample's cover page, beside a bare Qt main
// window (anchor). Run it on an X display (scripts/bench uses a virtual one): on the offscreen platform
// the bare window paints within its show and the anchor measures next to nothing.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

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

// The shortest time from making the window to the first paint of its content; closing is not counted.
template <class W, class Make, class Content>
double FirstPaintSeconds(int rounds, Make&& make, Content&& content) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = bench::Clock::now();
    W* w = make();
    PaintSeen watch;
    watch.content = [&] { return content(w); };
    qApp->installEventFilter(&watch);
    w->show();
    while (!watch.seen) QApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    best = std::min(best, bench::SecondsSince(t0));
    w->close();
    delete w;
  }
  return best;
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
  const int rounds = 20;
  const double bare = FirstPaintSeconds<QMainWindow>(
      rounds,
      [] {
        auto* w = new QMainWindow;
        w->setCentralWidget(new QLabel("bare"));
        w->resize(900, 640);
        return w;
      },
      [](QMainWindow* w) { return w->centralWidget(); });
  using vellum::reader::TMainForm;
  const double reader = FirstPaintSeconds<TMainForm>(
      rounds, [&] { return new TMainForm(request, dir.path().toStdString()); },
      [](TMainForm* w) -> QWidget* {
        const auto frames = w->Editor()->FrameList();
        return frames.empty() ? nullptr : frames.front()->MainBox();
      });
  std::printf("bare main window to first paint: %.3f ms\n", bare * 1e3);
  std::printf("reading window to the first paint of the sample's cover page: %.3f ms\n", reader * 1e3);
  std::printf("ratio reading/bare: %.2f (goal <= 2)\n", reader / bare);
  return 0;
}
