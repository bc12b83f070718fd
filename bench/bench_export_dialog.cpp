// Benchmark: a 10,000-page document exported as a web site through the export dialog (its page list
// filled, every page checked, progress shown) against the HTML exporter alone on the same pages.
// Ours: the dialog made, the site format chosen and exported into its folder. Anchor: the exporter the
// dialog drives, on the same pages into a folder of its own. Both replace the site of their last round.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/exchange/TFexp.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "support/DocumentObjects.h"
#include "text/StyleRecord.h"

using namespace vellum;

namespace {

constexpr int kPages = 10000;

void Build(TKDXset& doc) {
  doc.NewDocument();
  doc.SetExpPrefix("bench");
  TKDXoggetto* s = kdxtest::NewObject(doc, stileParagrafo);
  s->SetStatus(kStyleStatusLive);
  s->SetName("Body");
  stylerec::SetFontName(s->Record().Data(), "Arial");
  s->Register(-1);
  const std::string body = "<Z S" + std::to_string(doc.StyleIndexByName("Body")) + " >";
  for (int i = 0; i < kPages; ++i) {
    char next[16];
    std::snprintf(next, sizeof next, "<$%08x>", static_cast<uint32_t>((i + 1) % kPages));
    std::string text;
    for (int p = 0; p < 4; ++p) text += body + bench::ParagraphText(i * 4 + p);
    text += body + "see " + next + "the next page<%>.";
    text += '\0';
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->SetStatus(0);
    page->SetName("Page " + std::to_string(i));
    page->SetFirstStreamText(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = MakePrivateWorkFolder("bench");
  // The dialog keeps its options in a settings folder of the benchmark's own.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "/config"));
  TKDXset doc;
  Build(doc);
  std::vector<int32_t> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back(i);

  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = folder + "/alone";
  bool ok = true;
  const bench::Turns t = bench::TakeTurns(
      5,
      [&] {
        TFexp d(doc, ExportDialogValues{"bench.kdx"}, nullptr);
        d.SelectFormat(kExportSite);
        d.SetFolder(folder + "/dialog");
        ok = d.DoExport().ok && ok;
      },
      [&] { conv.ExportPages(pages); });
  RemoveFolderTree(folder);
  std::printf("%d pages: HTML exporter alone %.3f s, through the export dialog %.3f s%s (medians of 5 rounds)\n", kPages,
              bench::Median(t.anchor), bench::Median(t.ours), ok ? "" : " (FAILED)");
  bench::PrintRatio("dialog / exporter", bench::RatioOf(t), 1.2);
  return ok ? 0 : 1;
}
