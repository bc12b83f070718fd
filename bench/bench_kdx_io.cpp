// Benchmark: creating, saving and loading documents of 10,000 to 200,000 pages, against appending and
// plain file I/O, and loading a small file of 50,000 one-byte picture records.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;
using kdxtest::AddObject;
using kdxtest::NewObject;
using bench::Clock;

namespace {

constexpr int kTries = 3;  // every measurement below, on both sides

std::unique_ptr<TMemoryStream> Bytes(size_t n, char c) {
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(n, static_cast<uint8_t>(c)));
}

// 10,000 pages and 40,000 other objects per unit of scale.
void Build(TKDXset& doc, int scale) {
  std::string text = "<Z S0 >";
  while (text.size() < 1200) text += "Some words of a page, with a link <$01000001>here<%> and more text. ";
  text += '\0';
  for (int i = 0; i < 10000 * scale; ++i) {
    TKDXoggetto* p = AddObject(doc, testoHtml);
    p->SetName("Page " + std::to_string(i));
    p->SetFirstStreamText(text);
  }
  for (int i = 0; i < 10000 * scale; ++i) AddObject(doc, internetLink)->SetName("http://example.org/" + std::to_string(i));
  for (int i = 0; i < 8000 * scale; ++i) AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
  for (int i = 0; i < 6000 * scale; ++i) AddObject(doc, immagine)->SetFirstStream(Bytes(3000, 'p'));
  for (int i = 0; i < 4000 * scale; ++i) AddObject(doc, genLink)->SetFirstStream(Bytes(6000, 'f'));
  for (int i = 0; i < 6000 * scale; ++i) AddObject(doc, immagineNew)->Record().SetI32(0, i);
  for (int i = 0; i < 4000 * scale; ++i) AddObject(doc, speclink)->SetSecondStream(Bytes(40, 'a'));
  for (int i = 0; i < 2000 * scale; ++i) AddObject(doc, tabellaHtml)->SetFirstStream(Bytes(16, 't'));
}

int ObjectsOf(const TKDXset& doc) {
  int n = 0;
  for (int k = 0; k < 27; ++k) n += doc.ObjectCount(k);
  return n;
}

int64_t PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Bytes the allocator has handed out and not yet been given back.
int64_t AllocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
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

// Best of kTries on each side, the sides taking turns so that neither always runs on a colder heap.
void CreatePages(int n) {
  double normal = 1e30, append = 1e30;
  for (int r = 0; r < kTries; ++r) {
    normal = std::min(normal, CreatePage(n, true));
    append = std::min(append, CreatePage(n, false));
  }
  std::printf("creating %d pages: at the first free slot %.3f s, appending %.3f s: ratio %.2f (goal <= 1.5: %s)\n", n,
              normal, append, normal / append, Verdict(normal / append <= 1.5));
}

// ---- plain I/O: the same bytes, a buffer that is reused (its memory touched before timing)

double PlainWrite(const std::string& path, const std::vector<char>& data) {
  const auto t0 = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::fsync(fd);
  ::close(fd);
  return bench::SecondsSince(t0);
}

double PlainRead(const std::string& path, std::vector<char>& buffer) {
  const auto t0 = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t r = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  ::close(fd);
  if (done != buffer.size()) std::printf("short read\n");
  return bench::SecondsSince(t0);
}

void SaveAndLoad(const std::string& folder, int scale, bool checkSave) {
  const std::string path = folder + "/bench.kdx";
  const std::string plain = folder + "/plain.bin";
  int objects = 0, pages = 0;
  size_t size = 0;
  double save = 1e30, write = 1e30;
  {
    TKDXset doc;
    Build(doc, scale);
    objects = ObjectsOf(doc);
    pages = doc.ObjectCount(testoHtml);
    if (!doc.SaveToFile(path)) {
      std::printf("save failed\n");
      return;
    }
    size = static_cast<size_t>(std::filesystem::file_size(path));
    if (checkSave) {
      const std::vector<char> data(size, 'x');
      for (int r = 0; r < kTries; ++r) {
        auto t0 = Clock::now();
        doc.SaveToFile(path);  // over the open file: contents of stored files and pictures come from it
        save = std::min(save, bench::SecondsSince(t0));
        write = std::min(write, PlainWrite(plain, data));
      }
    }
  }
  std::vector<char> buffer(size, 'x');  // the reused buffer: touched once, before any timing
  PlainRead(path, buffer);
  double load = 1e30, read = 1e30;
  int64_t perObject = 0;
  // A small document loads in milliseconds: more tries on both sides keep a busy machine's noise out.
  const int loadTries = scale == 1 ? 5 * kTries : kTries;
  for (int r = 0; r < loadTries; ++r) {
    const int64_t before = AllocatedBytes();
    {
      TKDXset fresh;
      auto t0 = Clock::now();
      fresh.LoadFromFile(path);
      load = std::min(load, bench::SecondsSince(t0));
      perObject = (AllocatedBytes() - before) / std::max(ObjectsOf(fresh), 1);
      if (r == 0) {
        int inMemory = 0;
        for (int k : {genLink, immagine})
          for (int i = 0; i < fresh.ObjectCount(k); ++i) inMemory += fresh.GetObject(k, i)->FirstMemoryStream() != nullptr;
        if (inMemory) std::printf("  stored files and pictures whose contents were read on load: %d\n", inMemory);
      }
    }
    read = std::min(read, PlainRead(path, buffer));
  }
  std::printf("document of %d pages, %d objects, %.1f MB (%lld stored bytes per object)\n", pages, objects,
              double(size) / 1048576.0, static_cast<long long>(size / static_cast<size_t>(objects)));
  if (checkSave)
    std::printf("  save %.4f s, write and sync %.4f s: ratio %.2f (goal <= 2: %s)\n", save, write, save / write,
                Verdict(save / write <= 2.0));
  std::printf("  load %.4f s, read into a reused buffer %.4f s: ratio %.2f (goal <= 2: %s)\n", load, read, load / read,
              Verdict(load / read <= 2.0));
  std::printf("  memory per loaded object %lld bytes; peak memory of the process so far %lld MB\n",
              static_cast<long long>(perObject), static_cast<long long>(PeakKb() / 1024));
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
  const std::string folder = MakePrivateWorkFolder("bench");
  std::printf("kdx documents, best of %d on every side (loading the small document: %d)\n", kTries, 5 * kTries);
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
