// Benchmark: importing a 5 MB HTML page (our export of a long page: styled paragraphs, bold and italic
// runs, links, lists) against other readers of the same file.
// Ours: the import as the user runs it, from the file into a new page of a document (parsed, styles
// and links turned into page markup).
// Anchors: pandoc reading the file into its own document tree (-t native, written to /dev/null), and
// xmllint's HTML parser reading it without output (--html --noout), the nearest plain parser; each a
// process started for the round (its start is part of its time).
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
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

namespace {
constexpr int kRounds = 3;  // pandoc takes most of a minute a round
}  // namespace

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
  bool failed = false;
  // xmllint ends with a non-zero code when it reports an error in the page; it has still read it all.
  auto run = [&](const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || (program == "pandoc" && p.exitCode() != 0))
      failed = true;
  };
  const QString html = QString::fromStdString(file);
  std::vector<double> ours, pandoc, xmllint;
  auto import = [&] {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml in;
    in.LinkedKDXset = &doc;
    const int32_t made = in.ImportFiles({file}, 0);
    const std::string text = made >= 0 ? kdxtest::PageText(*doc.GetObject(testoHtml, made)) : std::string();
    paragraphs = 0;
    for (size_t at = text.find("<Z S"); at != std::string::npos; at = text.find("<Z S", at + 1)) ++paragraphs;
  };
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(bench::Seconds(import));
    xmllint.push_back(bench::Seconds([&] { run("xmllint", {"--html", "--noout", html}); }));
    pandoc.push_back(bench::Seconds([&] { run("pandoc", {"-f", "html", "-t", "native", "-o", "/dev/null", html}); }));
  }
  std::printf("HTML import of %zu bytes (%d paragraphs), median of %d rounds taking turns: %.3f s\n", bytes, paragraphs,
              kRounds, bench::Median(ours));
  if (failed) {
    std::printf("  pandoc or xmllint failed: no ratio\n");
    return 1;
  }
  std::printf("  pandoc -f html -t native: %.3f s; xmllint --html --noout: %.3f s\n", bench::Median(pandoc),
              bench::Median(xmllint));
  bench::PrintRatio("import / pandoc", bench::RatioOf(ours, pandoc), 1.0);
  bench::PrintRatio("import / xmllint", bench::RatioOf(ours, xmllint));
  return 0;
}
