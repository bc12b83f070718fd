// Benchmark: plain-text export of a 10,000-page document, against writing the same text bytes plainly.
// Ours: the export as the user runs it: every page's markup made into text and written to one file,
// which is synced to the disk (written safely: a temporary file renamed over the target).
// Anchor: the very bytes the export wrote, already in memory, written with one write to a new file of
// the same folder, synced, renamed over its target and the folder synced: the steps of our safe write.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"

using namespace vellum;

namespace {

void Build(TKDXset& doc) {
  std::string text;
  for (int p = 0; p < 4; ++p) {
    text += "<Z S0 >";
    while (text.size() < 300u * (p + 1)) text += "Some words of a page, with a link <$01000001>here<%> &amp; more text. ";
  }
  text += '\0';
  for (int i = 0; i < 10000; ++i) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(text);
  kdxtest::AddObject(doc, internetLink);
  kdxtest::AddObject(doc, internetLink);
}

// The anchor: the same bytes written safely into the same folder, as the export writes its file.
void PlainWrite(const std::string& path, const std::string& data) {
  if (!bench::WriteBesideAndRename(path, data.data(), data.size())) std::printf("plain write failed\n");
}

}  // namespace

int main() {
  TKDXset doc;
  Build(doc);
  const std::string folder = MakePrivateWorkFolder("bench");
  TKDXtoTxt conv;
  conv.LinkedKDXset = &doc;
  conv.ExportFileName = folder + "/export.txt";
  std::vector<int32_t> pages;
  for (int i = 0; i < 10000; ++i) pages.push_back(i);

  conv.ExportPages(pages);
  const std::string text = testfiles::ReadFile(conv.ExportFileName);
  const std::string plainPath = folder + "/plain.txt";
  const bench::Turns t = bench::TakeTurns(15, [&] { conv.ExportPages(pages); }, [&] { PlainWrite(plainPath, text); });
  const bool same = testfiles::ReadFile(plainPath) == text && testfiles::ReadFile(conv.ExportFileName) == text;
  RemoveFolderTree(folder);
  if (!same) return 1;

  std::printf("text export of 10000 pages (%zu bytes): %.4f s; write, fsync, rename and folder sync of the same bytes: %.4f s (medians of 15 rounds)\n",
              text.size(), bench::Median(t.ours), bench::Median(t.anchor));
  bench::PrintRatio("text export / write, fsync, rename and folder sync", bench::RatioOf(t), 2.0);
  return 0;
}
