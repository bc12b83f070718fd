// Benchmark: plain-text export of a 10,000-page document, against writing the same text bytes plainly.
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

// The anchor: the same bytes into a file of the same folder, flushed to the disk as the export does.
void PlainWrite(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fflush(f);
  fsync(fileno(f));
  std::fclose(f);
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

  const double exportSeconds = bench::BestSeconds(9, [&] { conv.ExportPages(pages); });
  const std::string text = testfiles::ReadFile(conv.ExportFileName);
  const std::string plainPath = folder + "/plain.txt";
  const double plainSeconds = bench::BestSeconds(9, [&] { PlainWrite(plainPath, text); });
  if (testfiles::ReadFile(plainPath) != text) return 1;

  std::printf("text export of 10000 pages (%zu bytes): %.4f s\n", text.size(), exportSeconds);
  std::printf("plain write of the same bytes:            %.4f s\n", plainSeconds);
  std::printf("ratio export / plain write: %.2f (goal <= 2)\n", exportSeconds / plainSeconds);
  return 0;
}
