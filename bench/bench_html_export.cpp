// Benchmark: web-site export of a 10,000-page document (styles, links, a table every tenth page) over the
// site of the round before, against writing the same files plainly.
// Ours: the export as the user runs it: every page made and written into the site's folder, each file
// under a temporary name renamed over the previous site's file, then one sync of the file system.
// Anchor: the very files our export wrote (names and bytes, read back once before timing) written
// plainly into a new folder, one sync of the file system, the previous round's folder removed.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported. A
// digest of the site's names and bytes is printed, to compare the bytes an export writes before and
// after a change to it.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"

using namespace vellum;

namespace {

constexpr int kPages = 10000;
constexpr int kRounds = 5;

void Build(TKDXset& doc) {
  doc.NewDocument();
  doc.SetExpPrefix("bench");
  for (const char* name : {"Heading", "Body"}) {
    TKDXoggetto* s = kdxtest::NewObject(doc, stileParagrafo);
    s->SetStatus(kStyleStatusLive);
    s->SetName(name);
    stylerec::SetFontName(s->Record().Data(), "Arial");
    s->Register(-1);
  }
  const std::string heading = "<Z S" + std::to_string(doc.StyleIndexByName("Heading")) + " >";
  const std::string body = "<Z S" + std::to_string(doc.StyleIndexByName("Body")) + " >";
  TKDXoggetto* web = kdxtest::AddObject(doc, internetLink);
  web->SetName("https://example.org/");
  TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
  table->Record().SetU8(93, 2);
  table->Record().SetU8(94, 2);
  char tableRef[16], webRef[16];
  std::snprintf(tableRef, sizeof tableRef, "<$%08x>", static_cast<uint32_t>(table->Number()));
  std::snprintf(webRef, sizeof webRef, "<$%08x>", static_cast<uint32_t>(web->Number()));
  for (int i = 0; i < kPages; ++i) {
    char next[16];
    std::snprintf(next, sizeof next, "<$%08x>", static_cast<uint32_t>((i + 1) % kPages));
    std::string text = heading + "Page " + std::to_string(i);
    for (int p = 0; p < 4; ++p) {
      text += body + bench::ParagraphText(i * 4 + p);
      if (p == 1) text += std::string(" see ") + next + "the next page<%> or <Y y1 >" + webRef + "the web<%><Y y0 >.";
    }
    if (i % 10 == 0) text += body + tableRef + body + "a<T>" + body + "b<T>" + body + "c<T>" + body + "d<T>";
    text += '\0';
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->SetStatus(0);
    page->SetName("Page " + std::to_string(i));
    page->SetFirstStreamText(text);
  }
}

// The files of a folder, names relative to it, and their bytes.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string path = it.next().toStdString();
    files.emplace_back(path.substr(folder.size() + 1), testfiles::ReadFile(path));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The anchor's round: the files plainly into a new folder, one sync, the previous folder removed.
void WritePlainly(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& previous) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : files) {
    const std::string path = folder + "/" + name;
    if (name.find('/') != std::string::npos) std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::printf("plain write failed\n");
    if (fd >= 0 && ::close(fd) != 0) std::printf("plain write failed\n");
  }
  // Its failures are looked at as the export's are.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::syncfs(dir) != 0) std::printf("plain sync failed\n");
  if (dir >= 0) ::close(dir);
  std::error_code ec;
  std::filesystem::remove_all(previous, ec);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TKDXset doc;
  Build(doc);
  const std::string folder = MakePrivateWorkFolder("bench");
  std::vector<int32_t> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back(i);

  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = folder + "/site";
  long events = 0;
  conv.OnExpProgress = [&](QObject*, int, int, int) { ++events; };
  conv.ExportPages(pages);  // the first site, which every timed round replaces
  const long eventsPerExport = events;
  const auto files = FilesOf(conv.ExportPath);
  size_t bytes = 0;
  for (const auto& f : files) bytes += f.second.size();

  int plainRound = 0;
  WritePlainly(folder + "/plain0", files, std::string());
  const bench::Turns t = bench::TakeTurns(
      kRounds, [&] { conv.ExportPages(pages); },
      [&] {
        ++plainRound;
        WritePlainly(folder + "/plain" + std::to_string(plainRound), files, folder + "/plain" + std::to_string(plainRound - 1));
      });
  const bool same = FilesOf(conv.ExportPath) == files;
  RemoveFolderTree(folder);
  uint64_t digest = 14695981039346656037ull;  // FNV-1a over every name and its bytes
  for (const auto& [name, content] : files)
    for (const std::string* part : {&name, &content})
      for (const char c : *part + '\0') digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  std::printf("web-site export of %d pages over the previous site: %zu files, %.1f MB, %ld progress events, digest %016llx\n",
              kPages, files.size(), double(bytes) / 1048576.0, eventsPerExport, static_cast<unsigned long long>(digest));
  if (!same) std::printf("  the export wrote different files from round to round: no ratio\n");
  std::printf("  median of %d rounds: export %.3f s, the same files written plainly + one sync %.3f s\n", kRounds,
              bench::Median(t.ours), bench::Median(t.anchor));
  bench::PrintLoad();
  bench::PrintRatio("export / plain files + one sync", bench::RatioOf(t), 1.5);
  return same ? 0 : 1;
}
