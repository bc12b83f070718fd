// Benchmark: RTF import of a 5 MB document against other readers of the same file, and RTF export of a
// 10,000-page document against the plain-text export of the same pages.
// Import, ours: the file's bytes, already in memory, made into pages of a new document. Anchors: pandoc
// reading the file into plain text (-t plain, to /dev/null), and unrtf --text writing its text to
// /dev/null, the nearest plain parser; each a process started for the round (its start is part of its
// time, as reading the file is).
// Export, ours: the 10,000 pages written as one RTF file (styles, fonts, links, tables; synced). Anchors:
// the same pages written by the plain-text export (one file, synced), and the very bytes of our RTF file
// written plainly (one write into a new file, one fsync).
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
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

constexpr int kImportRounds = 3;  // pandoc takes tens of seconds a round
constexpr int kExportRounds = 7;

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

int main(int argc, char** argv) {
  // The RTF header asks the platform for font metrics, which needs the application object (as in the program).
  QGuiApplication app(argc, argv);
  ScriptedPrompts prompts;  // the size question of a large export is answered "continue"
  for (int i = 0; i < 100; ++i) prompts.QueueAnswer(PromptAnswer::Yes);
  const std::string folder = MakePrivateWorkFolder("bench");

  // "export" as the argument runs the export part alone (to profile it).
  const bool importToo = !(argc == 2 && std::string(argv[1]) == "export");
  bool failed = false;
  if (importToo) {
  // ---- import of about 5 MB
  std::string big;
  {
    TKDXset doc;
    Build(doc, 7000);
    TKDXtortf out;
    out.LinkedKDXset = &doc;
    out.ExportFileName = folder + "/big.rtf";
    std::vector<int32_t> list;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) list.push_back(i);
    out.ExportPages(list);
    big = out.ExportFileName;
  }
  const std::string file = testfiles::ReadFile(big);
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  auto run = [&](const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) failed = true;
  };
  auto import = [&] {
    TKDXset doc;
    TKDXtortf in;
    in.LinkedKDXset = &doc;
    in.ParagraphsPerPage = 300;
    int32_t result = -1;
    in.ImportData(bytes, big, 0, result);
  };
  const QString rtfFile = QString::fromStdString(big);
  std::vector<double> ours, pandoc, unrtf;
  for (int r = 0; r < kImportRounds; ++r) {
    ours.push_back(bench::Seconds(import));
    unrtf.push_back(bench::Seconds([&] { run("unrtf", {"--text", rtfFile}); }));
    pandoc.push_back(bench::Seconds([&] { run("pandoc", {"-f", "rtf", "-t", "plain", "-o", "/dev/null", rtfFile}); }));
  }
  std::printf("RTF import of %zu bytes, median of %d rounds taking turns: %.3f s\n", bytes.size(), kImportRounds,
              bench::Median(ours));
  if (failed) {
    std::printf("  pandoc or unrtf failed: no import ratio\n");
  } else {
    std::printf("  pandoc -f rtf -t plain: %.3f s; unrtf --text: %.3f s\n", bench::Median(pandoc), bench::Median(unrtf));
    bench::PrintRatio("import / pandoc", bench::RatioOf(ours, pandoc), 1.0);
    bench::PrintRatio("import / unrtf", bench::RatioOf(ours, unrtf));
  }
  }

  // ---- export of 10,000 pages
  TKDXset doc;
  Build(doc, 10000);
  std::vector<int32_t> list;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) list.push_back(i);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportFileName = folder + "/all.rtf";
  TKDXtoTxt txt;
  txt.LinkedKDXset = &doc;
  txt.ExportFileName = folder + "/all.txt";
  rtf.ExportPages(list);
  const std::string rtfBytes = testfiles::ReadFile(rtf.ExportFileName);
  const std::string plainFile = folder + "/plain.rtf";
  auto writePlainly = [&] {
    ::unlink(plainFile.c_str());
    const int fd = ::open(plainFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, rtfBytes.data(), rtfBytes.size()) != ssize_t(rtfBytes.size()) || ::fsync(fd) != 0)
      std::printf("plain write failed\n");
    if (fd >= 0) ::close(fd);
  };
  // Three sides a round, the order turning round by round.
  bench::Turns t;
  std::vector<double> plain;
  for (int r = 0; r < kExportRounds; ++r) {
    const auto ours = [&] { t.ours.push_back(bench::Seconds([&] { rtf.ExportPages(list); })); };
    const auto text = [&] { t.anchor.push_back(bench::Seconds([&] { txt.ExportPages(list); })); };
    const auto bytes = [&] { plain.push_back(bench::Seconds(writePlainly)); };
    if (r % 2 == 0) ours(), text(), bytes();
    else bytes(), text(), ours();
  }
  std::printf("RTF export of 10000 pages (%zu bytes): %.3f s; plain-text export of the same pages (%zu bytes): %.3f s; "
              "the RTF file's bytes written plainly + fsync: %.3f s (medians of %d rounds)\n",
              rtfBytes.size(), bench::Median(t.ours), testfiles::ReadFile(txt.ExportFileName).size(), bench::Median(t.anchor),
              bench::Median(plain), kExportRounds);
  bench::PrintLoad();
  bench::PrintRatio("RTF export / text export", bench::RatioOf(t), 2.0);
  bench::PrintRatio("RTF export / the same bytes written plainly + fsync", bench::RatioOf(t.ours, plain));
  return failed ? 1 : 0;
}
