// Benchmark: importing ten .doc files through the word processor, against the word processor alone.
// Ours: the import as the Import dialog runs it for "DOC (Word): more pages": the ten files converted
// to RTF by LibreOffice (the program's one office profile, kept for its life) and read as pages.
// Anchor: "soffice --headless --convert-to rtf" of the same ten files in one call, on a profile of its
// own that it keeps between rounds as a user's office keeps its profile.
// Both sides are measured once warm (profiles made); they take turns over several rounds and the
// median of the round-by-round ratios is reported.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "authoring/word/OfficeLink.h"
#include "authoring/exchange/ImportRun.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"

using namespace vellum;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A flat text document of a few paragraphs; the office program makes a .doc of it.
void WriteFlatText(const std::string& path, int n) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>\n";
  for (int p = 0; p < 40; ++p) out << "<text:p>Document " << n << ", paragraph " << p << ": " << bench::ParagraphText(p + n) << "</text:p>\n";
  out << "</office:text></office:body></office:document>\n";
}

bool RunSoffice(const QStringList& arguments) {
  QProcess p;
  p.start(Q(OfficeProgram()), arguments);
  return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (OfficeProgram().empty()) {
    std::printf("LibreOffice (soffice) is not installed: nothing measured\n");
    return 0;
  }
  const std::string folder = MakePrivateWorkFolder("bench");
  const std::string anchorProfile = "-env:UserInstallation=file://" + folder + "/anchor-profile";
  std::vector<std::string> docs;
  QStringList sources;
  for (int i = 0; i < 10; ++i) {
    const std::string flat = folder + "/letter" + std::to_string(i) + ".fodt";
    WriteFlatText(flat, i);
    sources << Q(flat);
    docs.push_back(folder + "/letter" + std::to_string(i) + ".doc");
  }
  if (!RunSoffice(QStringList{Q(anchorProfile), "--headless", "--convert-to", "doc", "--outdir", Q(folder)} + sources)) {
    std::printf("the .doc files could not be made\n");
    return 1;
  }
  QStringList docList;
  for (const std::string& d : docs) docList << Q(d);

  int pages = 0;
  auto ours = [&] {
    TKDXset doc;
    doc.NewDocument();
    ImportSettings s;
    s.format = kImportDocPages;
    s.files = docs;
    const ImportOutcome out = RunImport(doc, s, {}, [](const std::vector<std::string>& files, const std::vector<std::string>& targets,
                                                       std::string& message) {
      return ConvertWithOffice(files, targets, "rtf", message);
    });
    pages = out.ok ? doc.ObjectCount(testoHtml) : -1;
  };
  const std::string anchorOut = folder + "/anchor";
  auto anchor = [&] {
    if (!RunSoffice(QStringList{Q(anchorProfile), "--headless", "--convert-to", "rtf", "--outdir", Q(anchorOut)} + docList))
      std::printf("the anchor's conversion failed\n");
  };
  ours();  // the program's profile made once, as on the first import of a session
  anchor();
  if (pages <= 0) {
    std::printf("the import failed\n");
    return 1;
  }
  const bench::Turns t = bench::TakeTurns(5, ours, anchor);
  RemoveFolderTree(folder);
  std::vector<double> overhead;
  for (size_t i = 0; i < t.ours.size() && i < t.anchor.size(); ++i) overhead.push_back((t.ours[i] - t.anchor[i]) / double(docs.size()));
  std::printf("import of ten .doc files (%d pages): %.2f s; soffice --convert-to rtf of the ten in one call: %.2f s "
              "(medians of 5 rounds)\n",
              pages, bench::Median(t.ours), bench::Median(t.anchor));
  // The anchor is the very call the import makes: the ratio shows what the import adds to it, and so does
  // the time it adds per file.
  std::printf("  the import's own time beyond the soffice call: %.1f ms per file (median of the rounds; range %.1f-%.1f ms)\n",
              bench::Median(overhead) * 1e3, *std::min_element(overhead.begin(), overhead.end()) * 1e3,
              *std::max_element(overhead.begin(), overhead.end()) * 1e3);
  bench::PrintLoad();
  bench::PrintRatio("DOC import / one soffice call", bench::RatioOf(t), 1.3);
  return 0;
}
