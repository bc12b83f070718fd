// Searching a word through every page of a 10,000-page document, against a plain search over the same
// strings in memory.
// Ours: the search as the Find dialog runs it, page by page (MatchesSearch: the page's markup, tags
// left out, case folded unless the case must match).
// Anchor: the same markup strings of the same pages, already in memory, searched with memmem; ignoring
// case, each string is first folded to lower case (the same 1252 folding, through a table) into a
// reused buffer.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <string.h>

#include <QCoreApplication>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {
constexpr int kPages = 10000;
constexpr int kRounds = 9;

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TKDXset doc;
  std::mt19937 gen(3);
  std::vector<std::string> texts;
  size_t bytes = 0;
  for (int i = 0; i < kPages; ++i) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    texts.push_back(PageText(gen, i));
    bytes += texts.back().size();
    p->SetFirstStreamText(texts.back());
    p->Record().SetU8(195, 2);
  }

  std::printf("search through %d pages (%.1f MB of markup), %d rounds taking turns\n", kPages, bytes / 1e6, kRounds);
  for (const bool caseSensitive : {false, true}) {
    int found = 0, anchorFound = 0;
    std::string folded;
    char lower[256];
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<char>(LowerChar1252(static_cast<unsigned char>(c)));
    const std::string word = caseSensitive ? "Zebra" : "zebra";
    const bench::Turns t = bench::TakeTurns(
        kRounds,
        [&] {
          found = 0;
          for (int i = 0; i < kPages; ++i)
            if (!doc.GetObject(testoHtml, i)->MatchesSearch("Zebra", "", caseSensitive ? 2 : 0, "", "").empty()) ++found;
        },
        [&] {
          anchorFound = 0;
          for (const std::string& text : texts) {
            const std::string* s = &text;
            if (!caseSensitive) {
              folded.resize(text.size());
              for (size_t i = 0; i < text.size(); ++i) folded[i] = lower[static_cast<unsigned char>(text[i])];
              s = &folded;
            }
            if (memmem(s->data(), s->size(), word.data(), word.size())) ++anchorFound;
          }
        });
    std::printf("%s: ours %.2f ms (%d pages found), memmem %.2f ms (%d pages)\n",
                caseSensitive ? "with case" : "ignoring case", bench::Median(t.ours) * 1e3, found,
                bench::Median(t.anchor) * 1e3, anchorFound);
    bench::PrintRatio(std::string("search / memmem, ") + (caseSensitive ? "with case" : "ignoring case"),
                      bench::RatioOf(t), 1.5);
  }
  bench::PrintLoad();
  return 0;
}
