// Start-up to first paint of the reading window with a document, beside a bare Qt main window (anchor).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchSupport.h"
#include "common/ProgramProfile.h"
#include "document/uKDXset.h"
#include "reader/TMainForm.h"

namespace {

// Watches for the first paint of a widget.
class PaintSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) seen = true;
    return QObject::eventFilter(o, e);
  }
};

// The shortest time from making the window to its first paint; closing it is not counted.
template <class Make>
double FirstPaintSeconds(int rounds, Make&& make) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = bench::Clock::now();
    auto w = make();
    PaintSeen watch;
    w->centralWidget()->installEventFilter(&watch);
    w->show();
    while (!watch.seen) QApplication::processEvents(QEventLoop::AllEvents, 5);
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
  const std::string book = dir.path().toStdString() + "/Sample.kdx";
  {
    vellum::TKDXset doc;
    doc.NewDocument();
    if (!doc.SaveToFile(book)) {
      std::fprintf(stderr, "cannot write the sample\n");
      return 1;
    }
  }
  const auto request = vellum::reader::ParseReadingCommandLine({book});
  const int rounds = 20;
  const double bare = FirstPaintSeconds(rounds, [] {
    auto* w = new QMainWindow;
    w->setCentralWidget(new QLabel("bare"));
    w->resize(900, 640);
    return w;
  });
  const double reader = FirstPaintSeconds(rounds, [&] {
    return new vellum::reader::TMainForm(request, dir.path().toStdString());
  });
  std::printf("bare main window to first paint: %.3f ms\n", bare * 1e3);
  std::printf("reading window with the sample to first paint: %.3f ms\n", reader * 1e3);
  std::printf("ratio reading/bare: %.2f (goal <= 2)\n", reader / bare);
  return 0;
}
