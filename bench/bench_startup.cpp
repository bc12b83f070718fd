// Start-up to first paint, whole processes: the authoring program opening the sample e-book and a
// 10,000-page e-book, beside a bare Qt program, each launched as a new process; and the authoring program
// opening the 67.7 MB e-book of the storage benchmark (10,000 pages, 50,000 objects) beside the bare
// program of an editor: the same bare program reading what a load of that e-book reads (the ranges
// recorded from the load's own reads) into memory that stays, asked for as 2 MB pages as the load's
// blocks are, and showing a text page; beside it, the former anchor, which reads the whole file.
// Ours: a new process of authoring_window, a program of its own linking what the authoring program
// links, that starts as the authoring program does (its layers registered, the command line read, the
// start-up steps, the main window made on the e-book and shown) until the first paint of that window;
// the process then says so on its output and ends.
// Anchor: a new process of bare_window, a program of its own linking only Qt Widgets, that makes a
// QApplication and a QMainWindow with a text page (a QTextEdit), shows it, and says so at its first paint
// in the same way.
// Ready for input: authoring_window --ready goes on past the first paint until the window takes keys
// (the work held until the first paint has run and the event loop waits for input), against the same
// bare program to its first paint.
// All are timed by this program from the launch to the line on the output. The sides take turns over
// several rounds; the median of the round-by-round ratios is reported. Run it under a display
// (scripts/bench uses a virtual one): offscreen, a window paints without being put on a screen.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "BenchReadLog.h"
#include "BenchLaunch.h"
#include "BenchSupport.h"
#include "authoring/SampleEbook.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {

constexpr int kRounds = 9;
constexpr int kPages = 10000;

double Launch(const QString& program, const QStringList& arguments) {
  return bench::SecondsUntilPainted(program, arguments);
}

void BuildLargeBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  for (int i = 0; i < kPages; ++i) {
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->SetStatus(0);
    page->SetName("Page " + std::to_string(i));
    page->SetFirstStreamText("<Z S0 >Page " + std::to_string(i) + "<Z S0 >" + bench::ParagraphText(i) + '\0');
  }
  doc.Header().SetCoverPage(0);
  if (!doc.SaveToFile(path)) std::printf("cannot write the large e-book\n");
}

void BuildStoredBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  bench::BuildStoredBook(doc, 1);
  doc.Header().SetCoverPage(0);
  if (!doc.SaveToFile(path)) std::printf("cannot write the stored e-book\n");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir home;
  // The children share a settings folder of their own, not the user's.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const std::string sample = home.path().toStdString() + "/index.kdx";
  const std::string large = home.path().toStdString() + "/large.kdx";
  if (!WriteSampleEbook(sample)) return 1;
  BuildLargeBook(large);
  const std::string stored = home.path().toStdString() + "/stored.kdx";
  BuildStoredBook(stored);
  const std::string storedRanges = home.path().toStdString() + "/stored.ranges";
  const std::vector<readlog::Range> ranges = readlog::RangesReadBy(stored, [&] {
    TKDXset doc;
    doc.LoadFromFile(stored);
  });
  readlog::WriteRangesFile(storedRanges, ranges);
  size_t rangeBytes = 0;
  for (const readlog::Range& r : ranges) rangeBytes += r.length;

  const QString authoringProgram = VELLUM_AUTHORING_WINDOW;
  const QString bareProgram = VELLUM_BARE_WINDOW;
  auto launchBare = [&] { return Launch(bareProgram, {}); };
  auto launchOurs = [&](const std::string& book) {
    return Launch(authoringProgram, {QString::fromStdString(book)});
  };
  auto launchReady = [&](const std::string& book) {
    return Launch(authoringProgram, {"--ready", QString::fromStdString(book)});
  };
  auto launchBareReading = [&](const std::string& file) { return Launch(bareProgram, {QString::fromStdString(file)}); };
  auto launchBareReadingRanges = [&] {
    return Launch(bareProgram, {QString::fromStdString(stored), QString::fromStdString(storedRanges)});
  };
  std::vector<double> bare, onSample, onLarge, readySample, onStored, bareOnStored, bareOnStoredRanges;
  // One start of each before the rounds: the executables and their libraries are read once.
  launchBare();
  launchOurs(sample);
  for (int r = 0; r < kRounds; ++r) {
    const bool barFirst = r % 2 == 0;
    if (barFirst) bare.push_back(launchBare());
    onSample.push_back(launchOurs(sample));
    readySample.push_back(launchReady(sample));
    onLarge.push_back(launchOurs(large));
    if (barFirst) bareOnStoredRanges.push_back(launchBareReadingRanges());
    if (barFirst) bareOnStored.push_back(launchBareReading(stored));
    onStored.push_back(launchOurs(stored));
    if (!barFirst) bareOnStored.push_back(launchBareReading(stored));
    if (!barFirst) bareOnStoredRanges.push_back(launchBareReadingRanges());
    if (!barFirst) bare.push_back(launchBare());
  }
  std::printf("start-up to first paint, whole processes, median of %d rounds taking turns (%s)\n", kRounds,
              qPrintable(QGuiApplication::platformName()));
  std::printf("  bare Qt program (a main window with a text page) %.1f ms; authoring program on the sample %.1f ms, on %d pages %.1f ms\n",
              bench::Median(bare) * 1e3, bench::Median(onSample) * 1e3, kPages, bench::Median(onLarge) * 1e3);
  std::printf("  ranges: bare %.1f-%.1f ms, sample %.1f-%.1f ms, %d pages %.1f-%.1f ms\n",
              *std::min_element(bare.begin(), bare.end()) * 1e3, *std::max_element(bare.begin(), bare.end()) * 1e3,
              *std::min_element(onSample.begin(), onSample.end()) * 1e3,
              *std::max_element(onSample.begin(), onSample.end()) * 1e3, kPages,
              *std::min_element(onLarge.begin(), onLarge.end()) * 1e3,
              *std::max_element(onLarge.begin(), onLarge.end()) * 1e3);
  std::printf("  authoring program on the sample ready for input %.1f ms (range %.1f-%.1f ms)\n", bench::Median(readySample) * 1e3,
              *std::min_element(readySample.begin(), readySample.end()) * 1e3,
              *std::max_element(readySample.begin(), readySample.end()) * 1e3);
  std::printf("  authoring program on the %.1f MB e-book %.1f ms (range %.1f-%.1f ms); the bare program reading it "
              "whole, text page %.1f ms (range %.1f-%.1f ms)\n",
              double(std::filesystem::file_size(stored)) / 1e6, bench::Median(onStored) * 1e3,
              *std::min_element(onStored.begin(), onStored.end()) * 1e3,
              *std::max_element(onStored.begin(), onStored.end()) * 1e3, bench::Median(bareOnStored) * 1e3,
              *std::min_element(bareOnStored.begin(), bareOnStored.end()) * 1e3,
              *std::max_element(bareOnStored.begin(), bareOnStored.end()) * 1e3);
  std::printf("  the bare program reading only what the load reads (%.1f MB in %zu reads), text page %.1f ms (range "
              "%.1f-%.1f ms)\n",
              double(rangeBytes) / 1e6, ranges.size(), bench::Median(bareOnStoredRanges) * 1e3,
              *std::min_element(bareOnStoredRanges.begin(), bareOnStoredRanges.end()) * 1e3,
              *std::max_element(bareOnStoredRanges.begin(), bareOnStoredRanges.end()) * 1e3);
  bench::PrintLoad();
  bench::PrintRatio("authoring on the sample / bare main window with a text page (QTextEdit)",
                    bench::RatioOf(onSample, bare), 1.5);
  bench::PrintRatio("authoring on the sample ready for input / bare main window with a text page painted",
                    bench::RatioOf(readySample, bare), 1.5);
  bench::PrintRatio("authoring on 10,000 pages / bare main window with a text page", bench::RatioOf(onLarge, bare), 2.0);
  bench::PrintRatio("authoring on the 10,000-page, 50,000-object e-book / bare editor reading what the load reads",
                    bench::RatioOf(onStored, bareOnStoredRanges), 2.0);
  bench::PrintRatio("authoring on the 10,000-page, 50,000-object e-book / bare editor reading the whole file (the "
                    "former anchor)",
                    bench::RatioOf(onStored, bareOnStored));
  return 0;
}
