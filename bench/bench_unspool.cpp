// Extracts an archive of about 200 MB with the stub's core, unzip, Python's zipfile and (when installed)
// bsdtar, and prints the ratios (goal: the stub within 1.2 times unzip's time).
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "stub/Unspool.h"

namespace fs = std::filesystem;

namespace {

// Makes one set of input files, zips it, and writes the same archive bytes again behind a 24-byte
// prefix for the stub. Three rounds then time each extractor into a folder emptied beforehand, and
// the ratios use the shortest time of each. The stub's core runs inside this process, with Silent
// and NoLaunch answering where a user and a started program would, while the other extractors are
// started through the shell, so their times include starting a process. At the end the sizes of
// the stub's files are compared with the inputs and the work folder is removed.
struct Silent : vellum::stub::StubQuestions {
  int messages = 0;
  void Message(const std::string& c, const std::string& t) override {
    ++messages;
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }
  std::string AskPassword() override { return ""; }
  bool AskOverwrite(const std::string&, bool&) override { return true; }
  void Status(const std::string&) override {}
  void ShowLicence(const std::string&) override {}
};
// Reports a launch as done without starting a process, so none adds to the measured time.
struct NoLaunch : vellum::stub::StubLauncher {
  bool Launch(const std::string&, const std::vector<std::string>&, const std::string&) override { return true; }
};

// Text made of random words (compresses about 3:1) and random bytes (does not compress).
void MakeInputs(const fs::path& dir) {
  // With a fixed seed the generator gives the same numbers on every run, so changing the order of
  // the draws below changes the input files.
  std::mt19937_64 rng(42);
  const char* words[] = {"page", "link", "frame", "reader", "chapter", "index", "the", "of", "and", "book",
                         "picture", "table", "hypertext", "window", "author", "licence", "text", "a"};
  for (int f = 0; f < 4; ++f) {
    std::ofstream out(dir / ("chapter" + std::to_string(f) + ".txt"), std::ios::binary);
    std::string buf;
    // Each text file ends with the first word that reaches 30 MiB, so the four hold about 120 MiB.
    while (buf.size() < 30u * 1024 * 1024) {
      buf += words[rng() % (sizeof words / sizeof *words)];
      buf += (rng() % 12 == 0) ? '\n' : ' ';
    }
    out << buf;
  }
  std::ofstream bin(dir / "pictures.bin", std::ios::binary);
  // 131072 values of 8 bytes make 1 MiB, refilled before each of the 80 writes so that no block
  // repeats.
  std::vector<uint64_t> block(1 << 17);
  for (int i = 0; i < 80; ++i) {  // 80 MB
    for (auto& v : block) v = rng();
    bin.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

void MakeZip(const fs::path& inputs, const fs::path& zipPath) {
  int err = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& e : fs::directory_iterator(inputs)) {
    // Offset 0 and length -1 take the whole file. libzip reads it only in zip_close, so the inputs
    // must stay in place until then.
    zip_source_t* src = zip_source_file(za, e.path().c_str(), 0, -1);
    zip_file_add(za, e.path().filename().c_str(), src, 0);
  }
  zip_close(za);
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("bench-unspool-" + std::to_string(::getpid()));
  fs::create_directories(work / "in");
  MakeInputs(work / "in");
  MakeZip(work / "in", work / "book.zip");

  // The packed copy for the stub: a 16-byte stub, the length field, the same archive bytes.
  const uintmax_t zipSize = fs::file_size(work / "book.zip");
  {
    std::ofstream packed(work / "book.bin", std::ios::binary);
    const uint32_t total = static_cast<uint32_t>(16 + 8 + zipSize);
    packed << std::string(16, 'S');
    // Lowest byte first: a total of 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) packed << static_cast<char>((total >> (8 * i)) & 0xFF);
    // Four zero bytes fill the length field to 8, so the archive starts at 16 + 8 = 24, the offset
    // given to TUnspool below.
    packed << std::string(4, '\0');
    std::ifstream zip(work / "book.zip", std::ios::binary);
    packed << zip.rdbuf();
  }
  std::printf("archive: %.1f MB\n", zipSize / 1048576.0);

  // Every side starts after a sync, so that none pays for writing back what the one before it wrote,
  // and gets the same number of tries on the same archive.
  auto timed = [&](const std::string& cmd, const fs::path& dest, double& best) {
    // Removed before the sync and the clock, so that deleting the last round's files is not timed.
    fs::remove_all(dest);
    ::sync();
    const auto t0 = bench::Clock::now();
    const int rc = std::system(cmd.c_str());
    best = std::min(best, bench::SecondsSince(t0));
    if (rc != 0) std::fprintf(stderr, "%s returned %d\n", cmd.c_str(), rc);
  };
  const std::string zip = "'" + (work / "book.zip").string() + "'";
  const bool haveBsdtar = std::system("command -v bsdtar > /dev/null 2>&1") == 0;
  const bool havePython = std::system("command -v python3 > /dev/null 2>&1") == 0;
  double best_ours = 1e9, best_unzip = 1e9, best_python = 1e9, best_bsdtar = 1e9;
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(work / "ours");
    ::sync();
    auto t0 = bench::Clock::now();
    {
      vellum::stub::FileArchiveSource source((work / "book.bin").string());
      Silent q;
      NoLaunch l;
      vellum::stub::TUnspool core(source, 24, q, l);
      core.overwriteMode = vellum::stub::TUnspool::OverwriteAll;
      core.ExtractArchive(vellum::stub::TUnspool::Pass::List);
      core.Install((work / "ours").string());
      if (!core.LastPassSucceeded()) std::fprintf(stderr, "the stub's extraction failed\n");
    }
    // Read after the block has closed, so opening the archive, both passes and destroying the core
    // and its source all count.
    best_ours = std::min(best_ours, bench::SecondsSince(t0));
    timed("unzip -qq -o " + zip + " -d '" + (work / "unzip").string() + "'", work / "unzip", best_unzip);
    if (havePython)
      timed("python3 -m zipfile -e " + zip + " '" + (work / "python").string() + "'", work / "python", best_python);
    if (haveBsdtar) {
      fs::create_directories(work / "bsdtar");
      // timed removes the folder first and bsdtar -C needs one that exists, so the command makes
      // it again.
      timed("mkdir -p '" + (work / "bsdtar").string() + "' && bsdtar -xf " + zip + " -C '" + (work / "bsdtar").string() + "'",
            work / "bsdtar", best_bsdtar);
    }
  }
  // Looks at the last round's output, and at sizes only, not contents.
  for (const auto& e : fs::directory_iterator(work / "in")) {
    if (fs::file_size(e.path()) != fs::file_size(work / "ours" / e.path().filename()))
      std::fprintf(stderr, "size differs: %s\n", e.path().filename().c_str());
  }
  std::printf("best of 3 each, after a sync: stub core %.3f s, unzip %.3f s", best_ours, best_unzip);
  if (havePython) std::printf(", Python zipfile %.3f s", best_python);
  if (haveBsdtar) std::printf(", bsdtar %.3f s", best_bsdtar);
  // The goal is tested on the unrounded ratio: 1.204 prints as 1.20 and is still missed.
  std::printf("\nratio stub / unzip: %.2f (goal <= 1.2: %s)\n", best_ours / best_unzip,
              best_ours / best_unzip <= 1.2 ? "met" : "MISSED");
  if (havePython) std::printf("ratio stub / Python zipfile: %.2f\n", best_ours / best_python);
  if (haveBsdtar) std::printf("ratio stub / bsdtar: %.2f\n", best_ours / best_bsdtar);
  fs::remove_all(work);
  return 0;
}
