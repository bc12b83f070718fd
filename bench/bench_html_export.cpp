// Benchmark: HTML export of a 10,000-page document (styles, links, a table every tenth page), against
// pandoc turning the same pages' text from plain text into HTML; progress events are counted.
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"

using namespace vellum;

namespace {

constexpr int kPages = 10000;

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
  const double exportSeconds = bench::BestSeconds(3, [&] { conv.ExportPages(pages); });

  // The anchor: the same pages' text, one paragraph per line with blank lines between, through pandoc.
  TKDXtoTxt txt;
  txt.LinkedKDXset = &doc;
  std::string text;
  for (int i = 0; i < kPages; ++i) {
    std::string markup = doc.GetObject(testoHtml, i)->FirstMemoryStream()->AsString();
    std::string plain = txt.MarkupToText(markup);
    for (size_t at; (at = plain.find("\r\n")) != std::string::npos;) plain.replace(at, 2, "\n\n");
    text += plain + "\n\n";
  }
  const std::string input = folder + "/pages.txt";
  testfiles::WriteFile(input, text);
  bool pandocRan = true;
  const double pandocSeconds = bench::BestSeconds(3, [&] {
    QProcess p;
    p.start("pandoc", {"-f", "commonmark", "-t", "html", "-o", QString::fromStdString(folder + "/pandoc.html"),
                       QString::fromStdString(input)});
    pandocRan = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  });
  RemoveFolderTree(folder);
  std::printf("HTML export of %d pages (%ld progress events): %.3f s\n", kPages, events / 3, exportSeconds);
  if (!pandocRan) {
    std::printf("pandoc did not run: no ratio\n");
    return 1;
  }
  std::printf("pandoc, the same text (%zu bytes) to HTML:    %.3f s\n", text.size(), pandocSeconds);
  std::printf("ratio export / pandoc: %.2f (goal < 1)\n", exportSeconds / pandocSeconds);
  return 0;
}
