// The reading window to the first paint of the sample's cover page, beside a bare Qt main window, both
// made in this one process.
// Ours: the reading window made on the sample e-book and shown, after the reading program's start-up
// steps, until its page box first paints.
// Anchor: a QMainWindow with a label made and shown, until the label first paints.
// Then the whole reading program, each start a new process, on the 67.7 MB e-book of the storage
// benchmark (10,000 pages, 50,000 objects), beside the bare program of a reader on the same file.
// Ours: reader_window, a program of its own linking what the reading program links, that starts as the
// reading program does (the about box standing in, the main window made on the e-book and shown) until
// the first paint of the e-book's page, and says so on its output.
// Anchor: bare_window given the same file and the ranges a load of it reads (recorded from the load's own
// reads): a bare Qt program that reads only those into memory that stays, asked for as 2 MB pages as the
// load's blocks are, then shows a main window with a text page and says so at its first paint in the
// same way. Beside it, the former anchor: the same program reading the whole file.
// Both are timed by this program from the launch to the line on the output.
// Run it on an X display (scripts/bench uses a virtual one): on the offscreen platform the bare window
// paints within its show and the anchor measures next to nothing. The sides take turns over several
// rounds; the median of the round-by-round ratios is reported.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "BenchBooks.h"
#include "BenchLaunch.h"
#include "BenchReadLog.h"
#include "BenchSupport.h"
#include "common/system/ProgramProfile.h"
#include "authoring/SampleEbook.h"
#include "document/TKDXset.h"
#include "reader/ReadingStartup.h"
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

double Launch(const QString& program, const std::string& file) {
  return bench::SecondsUntilPainted(program, {QString::fromStdString(file)});
}

// The whole reading program on the large e-book, beside the bare program reading the same file.
void WholeProcessRow(const QString& home) {
  const std::string large = home.toStdString() + "/stored.kdx";
  {
    vellum::TKDXset doc;
    doc.NewDocument();
    bench::BuildStoredBook(doc, 1);
    doc.Header().SetCoverPage(0);
    if (!doc.SaveToFile(large)) {
      std::printf("cannot write the large e-book\n");
      return;
    }
  }
  const std::string rangesPath = home.toStdString() + "/stored.ranges";
  const std::vector<readlog::Range> ranges = readlog::RangesReadBy(large, [&] {
    vellum::TKDXset doc;
    doc.LoadFromFile(large);
  });
  readlog::WriteRangesFile(rangesPath, ranges);
  size_t rangeBytes = 0;
  for (const readlog::Range& x : ranges) rangeBytes += x.length;
  const QString readerProgram = VELLUM_READER_WINDOW, bareProgram = VELLUM_BARE_WINDOW;
  const auto bareOnRanges = [&] {
    return bench::SecondsUntilPainted(bareProgram, {QString::fromStdString(large), QString::fromStdString(rangesPath)});
  };
  constexpr int kRounds = 9;
  // One start of each first: the executables and their libraries are read once.
  Launch(bareProgram, large);
  Launch(readerProgram, large);
  std::vector<double> reader, bare, bareRanges;
  for (int r = 0; r < kRounds; ++r) {
    if (r % 2 == 0) bareRanges.push_back(bareOnRanges()), bare.push_back(Launch(bareProgram, large));
    reader.push_back(Launch(readerProgram, large));
    if (r % 2) bare.push_back(Launch(bareProgram, large)), bareRanges.push_back(bareOnRanges());
  }
  std::printf("whole processes on the %.1f MB e-book, median of %d rounds taking turns: reading program to its page "
              "%.1f ms (range %.1f-%.1f ms); the bare program reading it whole, text page %.1f ms (range %.1f-%.1f ms)\n",
              double(std::filesystem::file_size(large)) / 1e6, kRounds, bench::Median(reader) * 1e3,
              *std::min_element(reader.begin(), reader.end()) * 1e3, *std::max_element(reader.begin(), reader.end()) * 1e3,
              bench::Median(bare) * 1e3, *std::min_element(bare.begin(), bare.end()) * 1e3,
              *std::max_element(bare.begin(), bare.end()) * 1e3);
  std::printf("  the bare program reading only what the load reads (%.1f MB in %zu reads), text page %.1f ms (range "
              "%.1f-%.1f ms)\n",
              double(rangeBytes) / 1e6, ranges.size(), bench::Median(bareRanges) * 1e3,
              *std::min_element(bareRanges.begin(), bareRanges.end()) * 1e3,
              *std::max_element(bareRanges.begin(), bareRanges.end()) * 1e3);
  bench::PrintLoad();
  bench::PrintRatio("reading program on the 10,000-page, 50,000-object e-book / bare program reading what the load reads",
                    bench::RatioOf(reader, bareRanges), 2.0);
  bench::PrintRatio("reading program on the 10,000-page, 50,000-object e-book / bare program reading the whole file "
                    "(the former anchor)",
                    bench::RatioOf(reader, bare));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  // The desktop's recent documents that each reading window adds to are the benchmark's own too.
  qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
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
  // The reading program's start-up steps before its first window.
  vellum::reader::StartupContext context;
  vellum::reader::ReadingStartup(request, context);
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
  // The children keep their settings in the benchmark's own folders, as the window above does, and a
  // runtime folder of their own: a reading program of the user's that runs would be handed the e-book.
  const QString runtime = dir.path() + "/runtime";
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  WholeProcessRow(dir.path());
  return 0;
}
