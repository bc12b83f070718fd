// Background spell marking of a 1,000-paragraph page beside hunspell checking the same words directly
// on one thread; then keystrokes into the page while background runs are going. The headline figure is
// the last one, "every word new": the checker keeps its verdict on each word it has asked about, so on
// the first page (a few words again and again) its cache answers what hunspell checks anew each time.
// Ours: a background run over the page, from its start until the last paragraph's marks are on the main
// thread (words split off, words in capitals, with digits and Roman numerals left out, the rest checked).
// Anchor: the same paragraphs split into words the same way (letters and digits, apostrophes inside),
// the same words left out, each remaining word checked by hunspell directly on one thread.
// The sides take turns over several rounds (hunspell's time varies from process to process, so both
// are measured in this one); the median of the round-by-round ratios is reported.
#include <hunspell/hunspell.hxx>

#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

using namespace vellum;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  const DictionaryFiles files = FindDictionary(1033);
  if (files.aff.empty()) {
    std::printf("no English dictionary installed\n");
    return 1;
  }
  constexpr int kParagraphs = 1000;
  std::string markup;
  std::vector<std::string> texts;
  for (int i = 0; i < kParagraphs; ++i) {
    texts.push_back(bench::ParagraphText(i));
    markup += "<Z S0 >" + texts.back();
  }
  markup += '\0';

  TKDXset doc;
  auto* page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  page->SetFirstStreamText(markup);
  TKDXpage view(&doc, nullptr);
  view.resize(640, 700);
  view.show();
  view.LoadPage(page);
  QCoreApplication::processEvents();
  TOvSpellChecker checker;
  checker.Open();
  view.SetSpeller(&checker);
  view.AutoSpellCheck = true;

  Hunspell direct(files.aff.c_str(), files.dic.c_str());
  size_t wrong = 0, words = 0;
  static const QRegularExpression romanNumeral(QStringLiteral("^M{0,4}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})$"));
  auto anchor = [&] {
    wrong = words = 0;
    for (const std::string& t : texts) {
      size_t i = 0;
      while (i < t.size()) {
        while (i < t.size() && !std::isalnum(static_cast<unsigned char>(t[i]))) ++i;
        size_t j = i;
        while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) ||
                                (t[j] == '\'' && j + 1 < t.size() && std::isalnum(static_cast<unsigned char>(t[j + 1])))))
          ++j;
        if (j > i) {
          const std::string word = t.substr(i, j - i);
          const bool digits = std::any_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
          const bool capitals = word.size() > 1 && std::none_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
          const bool roman = word.find_first_not_of("IVXLCDMivxlcdm") == std::string::npos &&
                             romanNumeral.match(QString::fromLatin1(word.c_str()).toUpper()).hasMatch();
          if (!digits && !capitals && !roman) {
            ++words;
            if (!direct.spell(word)) wrong += word.size();
          }
        }
        i = j;
      }
    }
  };
  auto ours = [&] {
    view.RunSpellThread(1);
    while (view.SpellThreadRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  };
  const bench::Turns t = bench::TakeTurns(9, ours, anchor);
  size_t marked = 0;
  for (int i = 0; i < kParagraphs; ++i)
    marked += static_cast<size_t>(std::count(view.Box()->Paragraph(i)->Marks.begin(), view.Box()->Paragraph(i)->Marks.end(), '!'));
  std::printf("page: %d paragraphs, %zu words checked; misspelt characters marked %zu, found directly %zu\n", kParagraphs,
              words, marked, wrong);
  std::printf("background marking %.2f ms, hunspell directly %.2f ms (medians of 9 rounds taking turns)\n",
              bench::Median(t.ours) * 1e3, bench::Median(t.anchor) * 1e3);
  bench::PrintRatio("background / direct, words repeated (the checker's cache answers most; the headline is every word new)",
                    bench::RatioOf(t));

  // Typing while runs go: every keystroke ends the run in progress before it changes the text.
  TKDXbox& box = *view.Box();
  box.SetCaret(box.MeasurePos(ParaChar{500, 10}));
  std::vector<double> keys;
  for (int k = 0; k < 200; ++k) {
    view.RunSpellThread(1);
    const auto t0 = bench::Clock::now();
    box.GetTextAttributes()->InsertChar('a');
    box.MoveCaretRight();
    keys.push_back(bench::SecondsSince(t0) * 1e6);
    QCoreApplication::processEvents();
  }
  std::sort(keys.begin(), keys.end());
  std::printf("keystrokes during runs: median %.1f us, worst %.1f us\n", keys[keys.size() / 2], keys.back());
  bench::PrintRatio("worst keystroke / one 60 Hz frame", {keys.back() / 16667.0, keys.front() / 16667.0, keys.back() / 16667.0}, 1.0);

  // The page above repeats a few words, and the checker keeps its verdict on each word it asked the
  // dictionary about. Here every word is new to it: each round a page of words made up for that round
  // (no verdict of an earlier run serves), checked by both sides alike.
  auto madeUp = [](int round, int n) {
    std::string w = "qu";
    for (int v = round * 1000003 + n; v > 0; v /= 26) w += static_cast<char>('a' + v % 26);
    return w;
  };
  std::vector<double> freshOurs, freshAnchor;
  size_t freshWords = 0;
  for (int round = 0; round < 9; ++round) {
    texts.clear();
    markup.clear();
    for (int i = 0, n = 0; i < 300; ++i) {
      std::string t;
      for (int w = 0; w < 30; ++w) t += (w ? " " : "") + madeUp(round + 1, n++);
      markup += "<Z S0 >" + t;
      texts.push_back(std::move(t));
    }
    markup += '\0';
    view.UnloadPage();
    page->SetFirstStreamText(markup);
    view.LoadPage(page);
    QCoreApplication::processEvents();
    if (round % 2 == 0) {
      freshOurs.push_back(bench::Seconds(ours));
      freshAnchor.push_back(bench::Seconds(anchor));
    } else {
      freshAnchor.push_back(bench::Seconds(anchor));
      freshOurs.push_back(bench::Seconds(ours));
    }
    freshWords = words;
  }
  std::printf("every word new: %zu words a round; background marking %.2f ms, hunspell directly %.2f ms\n", freshWords,
              bench::Median(freshOurs) * 1e3, bench::Median(freshAnchor) * 1e3);
  bench::PrintRatio("background / direct, every word new (headline)", bench::RatioOf(freshOurs, freshAnchor), 1.5);
  bench::PrintLoad();
  return 0;
}
