// Benchmark: RTF import of a 5 MB document against pandoc reading the same file, and RTF export of a
// 10,000-page document against the plain-text export of the same pages.
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "convert/text/TKDXtoTxt.h"
#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/RtfBook.h"
#include "support/TestFiles.h"

using namespace vellum;

namespace {

// Pages of four paragraphs in two styles with bold runs and a link, and a small table on every tenth page.
void Build(TKDXset& doc, int pages) {
  const kdxtest::BookStyles s = kdxtest::AddBookStyles(doc);
  TKDXoggetto* link = kdxtest::AddObject(doc, internetLink);
  link->SetName("https://example.org/");
  TKDXoggetto* table = kdxtest::AddTable(doc, 2, 2);
  for (int i = 0; i < pages; ++i) {
    std::string m = "<Z S" + std::to_string(s.heading) + " >Page " + std::to_string(i);
    for (int p = 0; p < 3; ++p)
      m += "<Z S" + std::to_string(s.body) + " >" + bench::ParagraphText(i * 3 + p) + " <Y y1 >strong words<Y y0 > and a <$" +
           kdxtest::Hex8(link->Number()) + ">link<%>.";
    if (i % 10 == 0)
      m += "<Z S" + std::to_string(s.body) + " ><$" + kdxtest::Hex8(table->Number()) + "><Z S1 >a<T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T>";
    kdxtest::AddPage(doc, "Page", m);
  }
}

}  // namespace

int main() {
  ScriptedPrompts prompts;  // the size question of a large export is answered "continue"
  for (int i = 0; i < 100; ++i) prompts.QueueAnswer(PromptAnswer::Yes);
  const std::string folder = MakePrivateWorkFolder("bench");
  std::vector<int32_t> list;

  // ---- import of about 5 MB
  std::string big;
  {
    TKDXset doc;
    Build(doc, 7000);
    TKDXtortf out;
    out.LinkedKDXset = &doc;
    out.ExportFileName = folder + "/big.rtf";
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) list.push_back(i);
    out.ExportPages(list);
    big = out.ExportFileName;
  }
  const std::string file = testfiles::ReadFile(big);
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  const double importSeconds = bench::BestSeconds(3, [&] {
    TKDXset doc;
    TKDXtortf in;
    in.LinkedKDXset = &doc;
    in.ParagraphsPerPage = 300;
    int32_t result = -1;
    in.ImportData(bytes, big, 0, result);
  });
  double pandocSeconds = 1e30;
  for (int r = 0; r < 3; ++r) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("pandoc", {"-f", "rtf", "-t", "plain", "-o", "/dev/null", QString::fromStdString(big)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      std::printf("pandoc failed\n");
      return 1;
    }
    pandocSeconds = std::min(pandocSeconds, t.nsecsElapsed() / 1e9);
  }
  std::printf("RTF import of %zu bytes: %.3f s\n", bytes.size(), importSeconds);
  std::printf("pandoc reading the same file: %.3f s\n", pandocSeconds);
  std::printf("ratio import / pandoc: %.3f (goal < 1)\n", importSeconds / pandocSeconds);

  // ---- export of 10,000 pages
  TKDXset doc;
  Build(doc, 10000);
  list.clear();
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) list.push_back(i);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportFileName = folder + "/all.rtf";
  TKDXtoTxt txt;
  txt.LinkedKDXset = &doc;
  txt.ExportFileName = folder + "/all.txt";
  const double rtfSeconds = bench::BestSeconds(3, [&] { rtf.ExportPages(list); });
  const double txtSeconds = bench::BestSeconds(3, [&] { txt.ExportPages(list); });
  std::printf("RTF export of 10000 pages (%zu bytes): %.3f s\n", testfiles::ReadFile(rtf.ExportFileName).size(), rtfSeconds);
  std::printf("plain-text export of the same pages (%zu bytes): %.3f s\n", testfiles::ReadFile(txt.ExportFileName).size(), txtSeconds);
  std::printf("ratio RTF / plain text: %.2f\n", rtfSeconds / txtSeconds);
  return 0;
}
