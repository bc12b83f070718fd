// Packing the sample e-book into a self-extracting e-book as the "Save SFX .exe ebook" command does, and
// the packed size beside the sizes of its parts: the stub, the reading program (the stripped copy the
// packer takes, and the build's own beside it), the licence text and the document. No anchor: sizes
// and the packing time are reported, with the packed size over the sum of the parts.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "authoring/SampleEbook.h"
#include "authoring/packing/SfxPacking.h"

using namespace vellum;

namespace {
[[maybe_unused]] long long SizeOf(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(n);
}
}  // namespace

int main(int argc, char** argv) {
#ifndef VELLUM_EBOOK_UTILS
  (void)argc, (void)argv;
  std::printf("this build makes no stub or reading program: nothing to pack\n");
  return 0;
#else
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const std::string utils = VELLUM_EBOOK_UTILS;
  const std::string book = home.path().toStdString() + "/index.kdx";
  if (!WriteSampleEbook(book)) return 1;
  const std::string statement = "The sample e-book, packed by the benchmark.";
  packing::SfxPackValues values{book, home.path().toStdString() + "/index.exe", utils};
  std::vector<double> times;
  bool ok = true;
  for (int r = 0; r < 5; ++r) times.push_back(bench::Seconds([&] { ok = packing::PackSfxEbook(values, statement).ok && ok; }));
  if (!ok) {
    std::printf("packing failed (are %s/Unspool.exe and Lectel.exe built?)\n", utils.c_str());
    return 1;
  }
  const long long stub = SizeOf(utils + "/Unspool.exe"), reader = SizeOf(utils + "/Lectel.exe"),
                  builtReader = SizeOf(VELLUM_READING_PROGRAM), document = SizeOf(book),
                  packed = SizeOf(values.outputPath);
  const long long parts = stub + reader + document + static_cast<long long>(statement.size());
  std::printf("self-extracting sample e-book: %lld bytes, packed in %.3f s (median of 5)\n", packed,
              bench::Median(times));
  std::printf("  parts: stub %lld, reading program %lld (the build's unstripped copy %lld), document %lld, licence "
              "statement %zu; together %lld\n",
              stub, reader, builtReader, document, statement.size(), parts);
  std::printf("  packed / parts together: %.3f, no goal\n", double(packed) / double(parts));
  return 0;
#endif
}
