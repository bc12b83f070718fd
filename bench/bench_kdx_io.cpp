// Benchmark: creating, saving and loading documents of 10,000 to 200,000 pages, against appending and
// plain file I/O, and loading a small file of 50,000 one-byte picture records.
// Creating: ours registers each new page at the first free slot, the anchor appends it at the end.
// Saving: ours saves the document over its file (records, texts, stored files and pictures copied from
// the open file, synced, renamed over the target, the folder synced); the anchor writes as many bytes
// into a new file with one write, syncs it, renames it over its target and syncs the folder.
// Loading: ours loads the document; the anchor reads exactly the bytes the load read, the same ranges in
// the same order (recorded from the load's own reads), with pread, each range into its own place in
// memory as large as all of them (a load keeps what it read), the memory warm as a warm load's is and
// asked for as 2 MB pages, as the load's blocks of records and long contents are; beside it, the same in
// 4 KB pages, and the same reads into one buffer reused. Pictures and stored files stay on disk on both
// sides. In a fresh process the goal's anchor reads those ranges into fresh memory that stays, each range
// in its own place (a load keeps what it read), asked for as 2 MB pages; beside it, the same in 4 KB
// pages, the same reads as cat reads a file, through one small buffer reused, and into one buffer as
// large as the largest range (made in the timed part).
// Memory: a fresh process loads the document; the allocator's own counters (mallinfo2) with the blocks
// of records mapped apart give the bytes per loaded object, and the process's peak memory less its memory before the load the load's peak.
// Memory after closing: in a fresh process, the process's memory before the large e-book was opened, with
// it open and after File > New ebook closed it, on the document alone and through the authoring window's
// own File > Open and File > New ebook commands.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "BenchBooks.h"
#include "BenchReadLog.h"
#include "BenchSupport.h"
#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "convert/ConvertLayer.h"
#include "dialogs/DialogPackages.h"
#include "document/TKDXset.h"
#include "document/storage/TKDXrecord.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using kdxtest::NewObject;
using bench::Clock;

namespace {

constexpr int kTries = 5;  // rounds of every measurement below, the two sides taking turns

int ObjectsOf(const TKDXset& doc) {
  int n = 0;
  for (int k = 0; k < 27; ++k) n += doc.ObjectCount(k);
  return n;
}

// Bytes the allocator has handed out and not yet been given back, and the blocks of records a load
// maps apart from it.
int64_t AllocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd) + TRecordBlock::MappedBytes();
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// ---- creating pages: registering at the first free slot against appending

double CreatePage(int n, bool firstFree) {
  TKDXset doc;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    TKDXoggetto* p = NewObject(doc, testoHtml);
    p->Register(firstFree ? -1 : doc.ObjectCount(testoHtml));
  }
  return bench::SecondsSince(t0);
}

void CreatePages(int n) {
  std::vector<double> normal, append;
  for (int r = 0; r < kTries; ++r) {
    normal.push_back(CreatePage(n, true));
    append.push_back(CreatePage(n, false));
  }
  std::printf("creating %d pages: at the first free slot %.3f s, appending %.3f s (medians)\n", n, bench::Median(normal),
              bench::Median(append));
  bench::PrintRatio("first free slot / appending", bench::RatioOf(normal, append), 1.5);
}

// ---- plain I/O

// The anchor of saving: as many bytes written beside the target, synced, renamed over it, the folder synced.
double PlainWrite(const std::string& path, const std::vector<char>& data) {
  const auto t0 = Clock::now();
  if (!bench::WriteBesideAndRename(path, data.data(), data.size())) std::printf("plain write failed\n");
  return bench::SecondsSince(t0);
}

// The ranges a load of path reads, in its order.
std::vector<readlog::Range> RangesOfLoad(const std::string& path) {
  return readlog::RangesReadBy(path, [&] {
    TKDXset doc;
    doc.LoadFromFile(path);
  });
}

// The same ranges with pread into a reused buffer (touched before any timing): reads that keep nothing.
void ReadRanges(const std::string& path, const std::vector<readlog::Range>& ranges, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (const readlog::Range& r : ranges) {
    size_t done = 0;
    while (done < r.length) {
      const ssize_t n = ::pread(fd, buffer.data() + done, r.length - done, r.at + int64_t(done));
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done != r.length) std::printf("short read\n");
  }
  ::close(fd);
}

// The anchor of a warm load: the same ranges read into memory as large as all of them, each range in its
// own place, as a load keeps what it read; the memory is made and touched before any timing and serves
// every round, as a warm load finds the memory of the loads before it. The goal's anchor keeps them in
// 2 MB pages, as the load's blocks are asked for; beside it, ordinary 4 KB pages.
void ReadRangesKept(const std::string& path, const std::vector<readlog::Range>& ranges, char* kept) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  size_t at = 0;
  for (const readlog::Range& r : ranges) {
    size_t done = 0;
    while (done < r.length) {
      const ssize_t n = ::pread(fd, kept + at + done, r.length - done, r.at + int64_t(done));
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done != r.length) std::printf("short read\n");
    at += r.length;
  }
  ::close(fd);
}

int64_t StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + key.size());
  return 0;
}

// In a fresh process (this program with --load-memory): the allocator's bytes per loaded object, and the
// process's peak memory during the load less its memory before it.
int LoadMemory(const std::string& path) {
  const int64_t before = AllocatedBytes(), rssBefore = StatusKb("VmRSS");
  TKDXset doc;
  doc.LoadFromFile(path);
  const int64_t after = AllocatedBytes();
  const int objects = std::max(ObjectsOf(doc), 1);
  std::printf("  memory per loaded object %lld bytes (goal <= 800: %s); peak of the load %lld MB, %lld bytes per object\n",
              static_cast<long long>((after - before) / objects), Verdict((after - before) / objects <= 800),
              static_cast<long long>((StatusKb("VmHWM") - rssBefore) / 1024),
              static_cast<long long>((StatusKb("VmHWM") - rssBefore) * 1024 / objects));
  return 0;
}

// In a fresh process (this program with --close-memory): the process's memory before an e-book is
// opened, with it and another opened after it, and after it was closed as File > New ebook closes it
// (the document emptied, the memory of the closed e-book given back).
int CloseMemory(const std::string& path) {
  const int64_t before = StatusKb("VmRSS");
  int64_t open = 0;
  {
    TKDXset doc;
    if (!doc.LoadFromFile(path)) return 1;
    if (!doc.LoadFromFile(path)) return 1;
    open = StatusKb("VmRSS");
    doc.CloseToNewDocument();
    const int64_t after = StatusKb("VmRSS");
    std::printf("  memory: %lld MB before the e-book was opened, %lld MB with it open (a second time), %lld MB after "
                "File > New ebook\n",
                static_cast<long long>(before / 1024), static_cast<long long>(open / 1024),
                static_cast<long long>(after / 1024));
    std::printf("  ratio memory after closing less before / 100 MB: %.2f, goal <= 1: %s\n",
                double(after - before) / 1024 / 100, after - before <= 100 * 1024 ? "met" : "MISSED");
  }
  return 0;
}

// In a fresh process (this program with --window-memory): the authoring window as the program starts
// it, on an empty e-book; File > Open of the e-book at path, then of it again, then of a small e-book in its
// place, of the large one again, and File > New ebook, each through its menu command; the process's
// memory before the e-book was opened, with it open, after the small one replaced it and after File > New
// ebook, and the seconds of each open.
int WindowMemory(int argc, char** argv, const std::string& path) {
  SetProgramProfile(ProgramProfile::Authoring);
  RegisterDialogPackages();
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  RegisterConvertLayer();
  const StartRequest request = ParseCommandLine({});
  if (!AuthoringStartup(request)) return 1;
  ScriptedPrompts prompts;
  const std::string small = path + ".small.kdx";
  {
    TKDXset doc;
    doc.NewDocument();
    if (!doc.SaveToFile(small)) return 1;
  }
  int64_t before = 0, open = 0, replaced = 0, after = 0;
  {
    TMainForm form(request);
    form.resize(1000, 720);
    form.show();
    // What runs after the window's first paint (the spelling dictionary's load among it) has run, as it
    // has by the time a user picks a command.
    const auto settle = [] {
      const auto until = Clock::now() + std::chrono::seconds(1);
      while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const auto openFile = [&](const std::string& file) {
      prompts.QueueFile(true, file);
      const double seconds = bench::Seconds([&] { form.Action(CommandId::FileOpen)->trigger(); });
      settle();
      return seconds;
    };
    settle();
    before = StatusKb("VmRSS");
    std::vector<double> opens;
    opens.push_back(openFile(path));
    opens.push_back(openFile(path));
    open = StatusKb("VmRSS");
    const int pages = form.Document().ObjectCount(testoHtml);
    const double smallSeconds = openFile(small);
    replaced = StatusKb("VmRSS");
    const bool smallOpen = form.Document().KDXFileName() == small;
    opens.push_back(openFile(path));
    const bool largeAgain = form.Document().ObjectCount(testoHtml) == pages;
    form.Action(CommandId::FileNew)->trigger();
    settle();
    after = StatusKb("VmRSS");
    if (pages < 1000 || !smallOpen || !largeAgain || form.Document().ObjectCount(testoHtml) > 1 ||
        prompts.UnexpectedCount() > 0) {
      std::printf("  authoring window: the e-books did not open and close as asked (%d pages)\n", pages);
      return 1;
    }
    std::printf("  authoring window, through File > Open, the same again, a small e-book, the large one again and "
                "File > New ebook: %lld MB before the e-book was opened, %lld MB with it open, %lld MB after a small "
                "e-book was opened in its place, %lld MB after File > New ebook\n",
                static_cast<long long>(before / 1024), static_cast<long long>(open / 1024),
                static_cast<long long>(replaced / 1024), static_cast<long long>(after / 1024));
    std::printf("  File > Open of the large e-book: %.3f s into the empty window, %.3f s over itself, %.3f s over "
                "the small one; of the small one over the large one %.3f s\n",
                opens[0], opens[1], opens[2], smallSeconds);
    std::printf("  ratio window memory after a small e-book replaced the large one less before / 100 MB: %.2f, goal "
                "<= 1: %s\n",
                double(replaced - before) / 1024 / 100, Verdict(replaced - before <= 100 * 1024));
    std::printf("  ratio window memory after closing less before / 100 MB: %.2f, goal <= 1: %s\n",
                double(after - before) / 1024 / 100, Verdict(after - before <= 100 * 1024));
    std::fflush(stdout);
    form.State().modified = false;
  }
  prompts.Clear();
  std::filesystem::remove(small);
  return 0;
}

// ---- loading in a fresh process, as a user who opens a book meets it

// In a fresh process (this program with --load): the seconds of one load of path, on the output.
int LoadOnce(const std::string& path) {
  const auto t0 = Clock::now();
  TKDXset doc;
  const bool ok = doc.LoadFromFile(path);
  std::printf("%.6f\n", ok ? bench::SecondsSince(t0) : -1.0);
  std::fflush(stdout);
  RemovePrivateTempFolderAtOnce();  // the exit handlers that would remove it are skipped
  ::_exit(0);  // the document is not freed: a user's program goes on with it
}

// In a fresh process (this program with --read): the seconds of reading the ranges kept in rangesPath
// from path into one buffer of this process as large as the largest range, made inside the timed part
// (its fresh memory is touched as a load's is).
int ReadOnce(const std::string& path, const std::string& rangesPath) {
  const std::vector<readlog::Range> ranges = readlog::ReadRangesFile(rangesPath);
  size_t largest = 0;
  for (const readlog::Range& x : ranges) largest = std::max(largest, x.length);
  const auto t0 = Clock::now();
  std::vector<char> buffer(largest);
  ReadRanges(path, ranges, buffer);
  std::printf("%.6f\n", bench::SecondsSince(t0));
  std::fflush(stdout);
  ::_exit(0);
}

// In a fresh process (this program with --cat): the seconds of reading the same ranges as cat reads a
// file: through one small buffer (128 KiB, cat's), reused for every read.
int CatOnce(const std::string& path, const std::string& rangesPath) {
  const std::vector<readlog::Range> ranges = readlog::ReadRangesFile(rangesPath);
  constexpr size_t kCatBuffer = size_t(128) << 10;
  const auto t0 = Clock::now();
  std::vector<char> buffer(kCatBuffer);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (const readlog::Range& r : ranges) {
    size_t done = 0;
    while (done < r.length) {
      const ssize_t n = ::pread(fd, buffer.data(), std::min(kCatBuffer, r.length - done), r.at + int64_t(done));
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done != r.length) std::printf("short read\n");
  }
  ::close(fd);
  std::printf("%.6f\n", bench::SecondsSince(t0));
  std::fflush(stdout);
  ::_exit(0);
}

// In a fresh process (this program with --keep, or --keep-huge for memory asked for as 2 MB pages, as the
// load's blocks of records and long contents are): the seconds of reading the same ranges into fresh
// memory that stays, as large as all of them, each range in its own place (made in the timed part,
// never freed: a load keeps what it read).
int KeepOnce(const std::string& path, const std::string& rangesPath, bool hugePages) {
  const std::vector<readlog::Range> ranges = readlog::ReadRangesFile(rangesPath);
  size_t total = 0;
  for (const readlog::Range& x : ranges) total += x.length;
  const auto t0 = Clock::now();
  char* kept = hugePages ? bench::HugePageMemory(total) : static_cast<char*>(std::malloc(std::max<size_t>(total, 1)));
  if (!kept) ::_exit(1);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  size_t at = 0;
  for (const readlog::Range& r : ranges) {
    size_t done = 0;
    while (done < r.length) {
      const ssize_t n = ::pread(fd, kept + at + done, r.length - done, r.at + int64_t(done));
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done != r.length) std::printf("short read\n");
    at += r.length;
  }
  ::close(fd);
  std::printf("%.6f\n", bench::SecondsSince(t0));
  std::fflush(stdout);
  ::_exit(0);  // the memory stays until the process ends, as a load's does
}

// Runs this program with arguments and reads the seconds it prints.
double SecondsOfChild(const std::string& arguments) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  FILE* p = ::popen(("'" + self + "' " + arguments).c_str(), "r");
  if (!p) return 1e9;
  double s = 1e9;
  if (std::fscanf(p, "%lf", &s) != 1 || s < 0) s = 1e9;
  ::pclose(p);
  return s;
}

void SaveAndLoad(const std::string& folder, int scale, bool checkSave) {
  const std::string path = folder + "/bench.kdx";
  const std::string plain = folder + "/plain.bin";
  int objects = 0, pages = 0;
  size_t size = 0;
  bench::Turns save;
  {
    TKDXset doc;
    bench::BuildStoredBook(doc, scale);
    objects = ObjectsOf(doc);
    pages = doc.ObjectCount(testoHtml);
    if (!doc.SaveToFile(path)) {
      std::printf("save failed\n");
      return;
    }
    size = static_cast<size_t>(std::filesystem::file_size(path));
    if (checkSave) {
      const std::vector<char> data(size, 'x');
      // Over the open file: contents of stored files and pictures come from it.
      save = bench::TakeTurns(kTries, [&] { doc.SaveToFile(path); }, [&] { PlainWrite(plain, data); });
    }
  }
  const std::vector<readlog::Range> ranges = RangesOfLoad(path);
  size_t largest = 0, read = 0;
  for (const readlog::Range& r : ranges) {
    largest = std::max(largest, r.length);
    read += r.length;
  }
  std::vector<char> buffer(largest, 'x'), kept(read, 'x');
  char* keptHuge = bench::HugePageMemory(read);  // never given back, as a load keeps what it read
  if (!keptHuge) {
    std::printf("no memory for the anchor\n");
    return;
  }
  std::fill(keptHuge, keptHuge + read, 'x');
  ReadRanges(path, ranges, buffer);
  ReadRangesKept(path, ranges, kept.data());
  ReadRangesKept(path, ranges, keptHuge);
  // A small document loads in milliseconds: more rounds keep a busy machine's noise out.
  const int loadTries = scale == 1 ? 3 * kTries : kTries;
  // The e-book loaded in the round before is closed just before the load, apart from it: the anchor reads
  // into memory it never gives back, and closing an e-book is no part of loading one (its time is given
  // beside, and the two together against the anchor).
  std::optional<TKDXset> loaded;
  const auto loadOnce = [&] {
    loaded.emplace();
    loaded->LoadFromFile(path);
  };
  // Three sides take turns: the load, the same reads each into its own place in memory as large as all
  // of them (the goal's anchor), and the same reads into one buffer as large as the largest (beside it).
  bench::Turns load;
  std::vector<double> reused, smallPages, closes, closeAndLoad;
  for (int r = 0; r < loadTries; ++r) {
    const auto ours = [&] {
      closes.push_back(bench::Seconds([&] { loaded.reset(); }));
      load.ours.push_back(bench::Seconds(loadOnce));
      closeAndLoad.push_back(closes.back() + load.ours.back());
    };
    const auto inPlace = [&] { load.anchor.push_back(bench::Seconds([&] { ReadRangesKept(path, ranges, keptHuge); })); };
    const auto in4k = [&] { smallPages.push_back(bench::Seconds([&] { ReadRangesKept(path, ranges, kept.data()); })); };
    const auto once = [&] { reused.push_back(bench::Seconds([&] { ReadRanges(path, ranges, buffer); })); };
    if (r % 2 == 0) ours(), inPlace(), in4k(), once();
    else once(), in4k(), inPlace(), ours();
  }
  int inMemory = 0;
  for (int k : {genLink, immagine})
    for (int i = 0; i < loaded->ObjectCount(k); ++i) inMemory += loaded->GetObject(k, i)->FirstMemoryStream() != nullptr;
  loaded.reset();
  std::printf("document of %d pages, %d objects, %.1f MB (%lld stored bytes per object)\n", pages, objects,
              double(size) / 1048576.0, static_cast<long long>(size / static_cast<size_t>(objects)));
  if (checkSave) {
    std::printf("  save %.4f s, write, sync, rename and folder sync of as many bytes %.4f s (medians)\n",
                bench::Median(save.ours), bench::Median(save.anchor));
    bench::PrintRatio("save / write, sync, rename and folder sync", bench::RatioOf(save), 2.0);
  }
  std::printf("  load %.4f s reading %.1f%% of the file in %zu reads (closing the e-book loaded before it %.4f s); the "
              "same reads each into its own place in 2 MB pages %.4f s, in 4 KB pages %.4f s, into one buffer reused "
              "%.4f s (medians)\n",
              bench::Median(load.ours), 100.0 * double(read) / double(size), ranges.size(), bench::Median(closes),
              bench::Median(load.anchor), bench::Median(smallPages), bench::Median(reused));
  if (inMemory) std::printf("  stored files and pictures whose contents were read on load: %d\n", inMemory);
  bench::PrintLoad();
  bench::PrintRatio("load / reading the same bytes each into its own place (2 MB pages, as the load's blocks)",
                    bench::RatioOf(load), 2.0);
  bench::PrintRatio("closing the e-book before and the load / reading the same bytes each into its own place (2 MB "
                    "pages)",
                    bench::RatioOf(closeAndLoad, load.anchor));
  bench::PrintRatio("load / reading the same bytes each into its own place in 4 KB pages (the former anchor)",
                    bench::RatioOf(load.ours, smallPages));
  bench::PrintRatio("load / the same reads into one buffer reused", bench::RatioOf(load.ours, reused));
  std::fflush(stdout);
  {
    const std::string rangesPath = folder + "/ranges.bin";
    readlog::WriteRangesFile(rangesPath, ranges);
    bench::Turns fresh;
    std::vector<double> cat, kept, keptHugePages;
    for (int r = 0; r < kTries; ++r) {
      const auto ours = [&] { fresh.ours.push_back(SecondsOfChild("--load '" + path + "'")); };
      const auto anchor = [&] { fresh.anchor.push_back(SecondsOfChild("--read '" + path + "' '" + rangesPath + "'")); };
      const auto asCat = [&] { cat.push_back(SecondsOfChild("--cat '" + path + "' '" + rangesPath + "'")); };
      const auto keep = [&] { kept.push_back(SecondsOfChild("--keep '" + path + "' '" + rangesPath + "'")); };
      const auto keepHuge = [&] {
        keptHugePages.push_back(SecondsOfChild("--keep-huge '" + path + "' '" + rangesPath + "'"));
      };
      if (r % 2 == 0) ours(), keepHuge(), keep(), anchor(), asCat();
      else asCat(), anchor(), keep(), keepHuge(), ours();
    }
    auto range = [](const std::vector<double>& v) {
      char text[96];
      std::snprintf(text, sizeof text, "%.4f s (%.4f-%.4f)", bench::Median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
      return std::string(text);
    };
    std::printf("  in a fresh process (medians, ranges): load %s; the same bytes read into fresh memory that stays, in "
                "2 MB pages %s, in 4 KB pages %s; the same reads into one fresh buffer %s; the same reads as cat reads "
                "(one 128 KiB buffer reused) %s\n",
                range(fresh.ours).c_str(), range(keptHugePages).c_str(), range(kept).c_str(), range(fresh.anchor).c_str(),
                range(cat).c_str());
    bench::PrintLoad();
    bench::PrintRatio("load in a fresh process / the same bytes read into fresh memory that stays, in 2 MB pages as the "
                      "load's blocks, in a fresh process",
                      bench::RatioOf(fresh.ours, keptHugePages), 2.0);
    bench::PrintRatio("load in a fresh process / the same bytes read into fresh memory that stays in 4 KB pages (the "
                      "former anchor)",
                      bench::RatioOf(fresh.ours, kept));
    bench::PrintRatio("load in a fresh process / the same reads as cat reads them in a fresh process",
                      bench::RatioOf(fresh.ours, cat));
    bench::PrintRatio("load in a fresh process / the same reads into one fresh buffer in a fresh process",
                      bench::RatioOf(fresh));
    std::filesystem::remove(rangesPath);
    std::fflush(stdout);
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (std::system(("'" + self + "' --load-memory '" + path + "'").c_str()) != 0) std::printf("  memory: no figure\n");
  if (std::system(("'" + self + "' --close-memory '" + path + "'").c_str()) != 0) std::printf("  memory: no figure\n");
  {
    // The window's settings and lists go to folders of the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    if (std::system(("'" + self + "' --window-memory '" + path + "'").c_str()) != 0)
      std::printf("  window memory: no figure\n");
  }
  std::filesystem::remove(path);
  std::filesystem::remove(plain);
}

// A small file whose 50,000 picture records are one byte each: every record is an old one whose name
// is upgraded and found taken, so each is checked against all names read before it.
void ManyOldPictureRecords(const std::string& folder) {
  constexpr int kCount = 50000;
  std::vector<uint8_t> file(1978, 0);
  file[0] = 'N', file[1] = 'O', file[2] = 'R', file[3] = 'O';
  file[1620] = 25;
  file[1621] = 2;
  auto i32 = [&file](int64_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(uint64_t(v) >> (8 * i)));
  };
  for (int k = 0; k <= 25; ++k) {
    i32(0);
    i32(k == immagine ? 1 : 0);
    i32(k == immagine ? kCount : 0);
  }
  i32(kCount);
  file.resize(file.size() + kCount, 0);
  const std::string path = folder + "/pictures.kdx";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  int loaded = 0;
  const double t = bench::BestSeconds(kTries, [&] {
    TKDXset doc;
    doc.LoadFromFile(path);
    loaded = doc.ObjectCount(immagine);
  });
  std::printf("file of %d one-byte picture records (%zu bytes): load %.3f s, %d objects (goal: seconds, %s)\n", kCount,
              file.size(), t, loaded, Verdict(t < 5.0 && loaded == kCount));
}

}  // namespace

// Arguments pick parts (create, small, large, pictures), e.g. to profile one; none runs them all.
int main(int argc, char** argv) {
  ScriptedPrompts prompts;
  if (argc == 3 && std::string(argv[1]) == "--load-memory") return LoadMemory(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--close-memory") return CloseMemory(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--window-memory") return WindowMemory(argc, argv, argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--load") return LoadOnce(argv[2]);
  // The small document alone (or the document of the given scale: 10 is the large one), to profile its load.
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--write-book") {
    TKDXset doc;
    bench::BuildStoredBook(doc, argc == 4 ? std::max(1, std::atoi(argv[3])) : 1);
    return doc.SaveToFile(argv[2]) ? 0 : 1;
  }
  // The ranges a load of a file reads, kept in a file for --read, --cat, --keep and --keep-huge (to
  // profile a side alone).
  if (argc == 4 && std::string(argv[1]) == "--write-ranges") {
    readlog::WriteRangesFile(argv[3], RangesOfLoad(argv[2]));
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--read") return ReadOnce(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--cat") return CatOnce(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--keep") return KeepOnce(argv[2], argv[3], false);
  if (argc == 4 && std::string(argv[1]) == "--keep-huge") return KeepOnce(argv[2], argv[3], true);
  if (argc == 4 && std::string(argv[1]) == "--warm-loads") {  // loads of one file in one process, to profile them
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      TKDXset doc;
      if (!doc.LoadFromFile(argv[2])) return 1;
    }
    return 0;
  }
  const std::string folder = MakePrivateWorkFolder("bench");
  std::printf("kdx documents, %d rounds taking turns (loading the small document: %d)\n", kTries, 3 * kTries);
  auto part = [&](const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == name) return true;
    return false;
  };

  if (part("create"))
    for (int n : {10000, 50000, 200000}) CreatePages(n);
  if (part("small")) SaveAndLoad(folder, 1, true);
  if (part("large")) SaveAndLoad(folder, 10, false);
  if (part("pictures")) ManyOldPictureRecords(folder);
  RemoveFolderTree(folder);
  return 0;
}
