// Background spell marking of a 1,000-paragraph page beside hunspell checking the same words directly
// on one thread; then keystrokes into the page while background runs are going.
#include <hunspell/hunspell.hxx>

#include <QApplication>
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

  // Ours: from the start of a run to the last paragraph's marks on the main thread.
  size_t marked = 0;
  const double ours = bench::BestSeconds(5, [&] {
    view.RunSpellThread(1);
    while (view.SpellThreadRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  });
  for (int i = 0; i < kParagraphs; ++i)
    marked += static_cast<size_t>(std::count(view.Box()->Paragraph(i)->Marks.begin(), view.Box()->Paragraph(i)->Marks.end(), '!'));

  // The anchor: hunspell on the same words, split at everything that is not a letter.
  Hunspell direct(files.aff.c_str(), files.dic.c_str());
  size_t wrong = 0, words = 0;
  const double anchor = bench::BestSeconds(5, [&] {
    wrong = words = 0;
    for (const std::string& t : texts) {
      size_t i = 0;
      while (i < t.size()) {
        while (i < t.size() && !std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
        size_t j = i;
        while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j]))) ++j;
        if (j > i) {
          ++words;
          if (!direct.spell(t.substr(i, j - i))) wrong += j - i;
        }
        i = j;
      }
    }
  });
  std::printf("page: %d paragraphs, %zu words; misspelt characters marked %zu, found directly %zu\n", kParagraphs,
              words, marked, wrong);
  std::printf("background marking (best of 5): %8.2f ms\n", ours * 1e3);
  std::printf("hunspell directly (best of 5):  %8.2f ms\n", anchor * 1e3);
  std::printf("ratio background / direct: %.2f (goal at most 1.5)\n", ours / anchor);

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
  std::printf("keystrokes during runs: median %.1f us, worst %.1f us; worst / one 60 Hz frame: %.3f (goal below 1)\n",
              keys[keys.size() / 2], keys.back(), keys.back() / 16667.0);
  return 0;
}
