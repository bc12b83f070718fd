// Searching a word through every page of a 10,000-page document, against grep -c over the same texts
// exported as plain text files (one file per page).
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {
constexpr int kPages = 10000;
constexpr int kRounds = 5;

std::string PageText(std::mt19937& gen, int page) {
  static const char* words[] = {"the ",   "Page ",  "protected ", "of ",   "a ",   "book ",  "reads ",   "hypertext ",
                                "chapter ", "link ", "and ",       "with ", "Text ", "words ", "between ", "tags "};
  std::string t = "<Z S0 A0 C0000FF >";
  for (int para = 0; para < 6; ++para) {
    t += "<Z S0 A0 C0000FF ><Y c000000 F\"Times New Roman\" s12 y0 p0 >";
    for (int w = 0; w < 40; ++w) {
      t += words[gen() % 16];
      if (gen() % 25 == 0) t += "<Y c000000 F\"Arial\" s12 y1 p0 >";
    }
  }
  if (page % 100 == 7) t += "Zebra ";  // the searched word: on one page in a hundred
  t += '\0';
  return t;
}

std::string PlainText(const std::string& markup) {
  std::string out;
  bool inTag = false;
  for (char c : markup) {
    if (c == '\0') break;
    if (c == '<') {
      inTag = true;
      if (&c != markup.data()) out += "\r\n";
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      out += c;
    }
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TKDXset doc;
  std::mt19937 gen(3);
  QTemporaryDir dir;
  size_t bytes = 0;
  for (int i = 0; i < kPages; ++i) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    const std::string text = PageText(gen, i);
    bytes += text.size();
    p->SetFirstStreamText(text);
    p->Record().SetU8(195, 2);
    std::ofstream f(dir.filePath(QString("p%1.txt").arg(i)).toStdString(), std::ios::binary);
    const std::string plain = PlainText(text);
    f.write(plain.data(), static_cast<std::streamsize>(plain.size()));
  }

  for (const bool caseSensitive : {false, true}) {
    int found = 0;
    const double ours = bench::BestSeconds(kRounds, [&] {
      found = 0;
      for (int i = 0; i < kPages; ++i)
        if (!doc.GetObject(testoHtml, i)->MatchesSearch("Zebra", "", caseSensitive ? 2 : 0, "", "").empty()) ++found;
    });
    int grepFound = 0;
    const double grep = bench::BestSeconds(kRounds, [&] {
      QProcess p;
      QStringList args = {"-r", "-c"};
      if (!caseSensitive) args << "-i";
      args << "Zebra" << dir.path();
      p.start("grep", args);
      p.waitForFinished(-1);
      grepFound = 0;
      for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty() && !line.endsWith(":0")) ++grepFound;
    });
    std::printf("search %s through %d pages (%.1f MB of markup): ours %.3f s (%d pages), grep -c %.3f s (%d files), "
                "ratio %.2f\n",
                caseSensitive ? "with case" : "ignoring case", kPages, bytes / 1e6, ours, found, grep, grepFound,
                ours / grep);
  }
  return 0;
}
