// Benchmark: importing a 5 MB HTML page (our export of a long page: styled paragraphs, bold and italic
// runs, links, lists) against pandoc reading the same file into its own document tree.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/RtfBook.h"
#include "support/TestFiles.h"

using namespace vellum;

int main() {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  std::string file;
  {
    TKDXset doc;
    doc.NewDocument();
    doc.SetExpPrefix("big");
    const kdxtest::BookStyles s = kdxtest::AddBookStyles(doc);
    TKDXoggetto* link = kdxtest::AddObject(doc, internetLink);
    link->SetName("https://example.org/");
    link->SetStatus(4);
    std::string m;
    for (int i = 0; i < 15000; ++i) {
      if (i % 50 == 0) m += "<Z S" + std::to_string(s.heading) + " >Part " + std::to_string(i / 50);
      const std::string style = std::to_string(s.body);
      m += "<Z S" + style + (i % 7 == 3 ? " N10" : "") + " >" + bench::ParagraphText(i) + " <Y y1 >strong words<Y y0 > and <Y y2 >slanted<Y y0 > with a <$" +
           kdxtest::Hex8(link->Number()) + ">link<%> &amp; more.";
    }
    TKDXtesto* page = kdxtest::AddPage(doc, "Big", m);
    TKDXtoHtml out;
    out.LinkedKDXset = &doc;
    out.ExportPath = folder;
    out.ExportPages({page->Index()});
    file = folder + "/" + out.TargetFileName(*page, 0);
  }
  const size_t bytes = testfiles::ReadFile(file).size();
  int paragraphs = 0;
  const double importSeconds = bench::BestSeconds(3, [&] {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml in;
    in.LinkedKDXset = &doc;
    const int32_t made = in.ImportFiles({file}, 0);
    const std::string text = made >= 0 ? kdxtest::PageText(*doc.GetObject(testoHtml, made)) : std::string();
    paragraphs = 0;
    for (size_t at = text.find("<Z S"); at != std::string::npos; at = text.find("<Z S", at + 1)) ++paragraphs;
  });
  double pandocSeconds = 1e30;
  for (int r = 0; r < 3; ++r) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("pandoc", {"-f", "html", "-t", "native", "-o", "/dev/null", QString::fromStdString(file)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      std::printf("pandoc failed\n");
      return 1;
    }
    pandocSeconds = std::min(pandocSeconds, t.nsecsElapsed() / 1e9);
  }
  std::printf("HTML import of %zu bytes (%d paragraphs): %.3f s\n", bytes, paragraphs, importSeconds);
  std::printf("pandoc -f html -t native reading the same file: %.3f s\n", pandocSeconds);
  std::printf("ratio import / pandoc: %.3f (goal < 1)\n", importSeconds / pandocSeconds);
  return 0;
}
