// Benchmark: saving and loading a document of 10,000 pages and 50,000 objects, against plain file I/O.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;
using kdxtest::AddObject;
using bench::Clock;

namespace {

std::unique_ptr<TMemoryStream> Bytes(size_t n, char c) {
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(n, static_cast<uint8_t>(c)));
}

void Build(TKDXset& doc) {
  std::string text = "<Z S0 >";
  while (text.size() < 1200) text += "Some words of a page, with a link <$01000001>here<%> and more text. ";
  text += '\0';
  for (int i = 0; i < 10000; ++i) {
    TKDXoggetto* p = AddObject(doc, testoHtml);
    p->SetName("Page " + std::to_string(i));
    p->SetFirstStreamText(text);
  }
  for (int i = 0; i < 10000; ++i) AddObject(doc, internetLink)->SetName("http://example.org/" + std::to_string(i));
  for (int i = 0; i < 8000; ++i) AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
  for (int i = 0; i < 6000; ++i) AddObject(doc, immagine)->SetFirstStream(Bytes(3000, 'p'));
  for (int i = 0; i < 4000; ++i) AddObject(doc, genLink)->SetFirstStream(Bytes(6000, 'f'));
  for (int i = 0; i < 6000; ++i) AddObject(doc, immagineNew)->Record().SetI32(0, i);
  for (int i = 0; i < 4000; ++i) AddObject(doc, speclink)->SetSecondStream(Bytes(40, 'a'));
  for (int i = 0; i < 2000; ++i) AddObject(doc, tabellaHtml)->SetFirstStream(Bytes(16, 't'));
}

int64_t PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double PlainWrite(const std::string& path, const std::vector<char>& data) {
  const auto t0 = Clock::now();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fflush(f);
  fsync(fileno(f));
  std::fclose(f);
  return bench::SecondsSince(t0);
}

double PlainRead(const std::string& path, size_t n) {
  const auto t0 = Clock::now();
  std::vector<char> data(n);
  FILE* f = std::fopen(path.c_str(), "rb");
  const size_t got = std::fread(data.data(), 1, n, f);
  std::fclose(f);
  if (got != n) std::printf("short read\n");
  return bench::SecondsSince(t0);
}

}  // namespace

int main() {
  ScriptedPrompts prompts;
  const std::string folder = MakePrivateWorkFolder("bench");
  const std::string path = folder + "/bench.kdx";
  const std::string plain = folder + "/plain.bin";

  TKDXset doc;
  Build(doc);
  int objects = 0;
  for (int k = 0; k < 27; ++k) objects += doc.ObjectCount(k);
  const int64_t built = PeakKb();

  const int rounds = 5;
  std::vector<double> save, load, write, read, asIs;
  if (!doc.SaveToFile(path)) {
    std::printf("save failed\n");
    return 1;
  }
  const size_t size = static_cast<size_t>(std::filesystem::file_size(path));
  const std::vector<char> data(size, 'x');
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    doc.SaveToFile(path);  // over the open file: contents of stored files and pictures come from it
    save.push_back(bench::SecondsSince(t0));
    write.push_back(PlainWrite(plain, data));
    t0 = Clock::now();
    doc.SaveToFile(folder + "/copy.kdx", 2, 1);  // as-is: written elsewhere, no reload
    asIs.push_back(bench::SecondsSince(t0));
    TKDXset fresh;
    t0 = Clock::now();
    fresh.LoadFromFile(path);
    load.push_back(bench::SecondsSince(t0));
    read.push_back(PlainRead(plain, size));
    if (r == 0) {
      int inMemory = 0;
      for (int k : {genLink, immagine})
        for (int i = 0; i < fresh.ObjectCount(k); ++i)
          inMemory += fresh.GetObject(k, i)->FirstMemoryStream() != nullptr;
      std::printf("stored files and pictures whose contents were read on load: %d\n", inMemory);
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("document: %d pages, %d objects, %zu bytes\n", doc.ObjectCount(testoHtml), objects, size);
  std::printf("save %.4f s, plain write %.4f s, ratio %.2f\n", median(save), median(write), median(save) / median(write));
  std::printf("  of which writing alone (no reload) %.4f s, ratio %.2f\n", median(asIs), median(asIs) / median(write));
  std::printf("load %.4f s, plain read %.4f s, ratio %.2f\n", median(load), median(read), median(load) / median(read));
  std::printf("peak memory %lld KB (after building the document: %lld KB)\n", static_cast<long long>(PeakKb()),
              static_cast<long long>(built));
  RemoveFolderTree(folder);
  return 0;
}
