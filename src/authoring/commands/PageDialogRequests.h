// The page dialogs' requests and answers: pages chosen, the summary, the search window, styles and
// page properties.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXoggetto;
class TKDXpage;

// The page chooser's answer: the object numbers of the chosen pages in the order the user added them.
struct PageChoiceResult {
  bool ok = false;
  std::vector<ObjectNumber> pages;
};

// The summary of pages to insert at the caret: entries "level.text" with their page (nullptr for a
// chapter), the click mode (0 the whole page, 1 the current frame, 2 the frame named) and that frame.
struct PageIndexChoice {
  bool ok = false;
  std::vector<std::pair<std::string, TKDXoggetto*>> entries;
  int32_t clickMode = 1;
  std::string frame;
};

// The tabs the search window opens on: pages for a keyword, a word, replace.
enum class SearchTab { Keyword, Word, Replace };
// What the search window does once shown: nothing more, or search again in the page (F3) or in the
// following pages (F4) on the tab it shows.
enum class SearchStep { Show, AgainInPage, AgainInEbook };

// The style dialog in a mode: 0 the list of the document's styles, 1 one style changed (currentStyle
// required), 2 a new style. exampleStyle, when given, is what the edited copy starts from (an unregistered
// object the opener keeps).
struct StyleDialogRequest {
  uint8_t mode = 0;
  TKDXoggetto* currentStyle = nullptr;
  const TKDXoggetto* exampleStyle = nullptr;
};
struct StyleDialogResult {
  bool ok = false;
  TKDXoggetto* currentStyle = nullptr;  // the style stored last (a new one is registered)
};

// The answers of the two-way style question.
enum StyleQuestionAnswer : int { StyleRedefine = 1, StyleCancelled = 2, StyleReformat = 3 };

// The page properties of the page a page view shows, opened on a tab: 0 script and meta, 1 frame, 2 header
// and footer, 3 text properties, 4 more functions.
struct PagePropertiesRequest {
  TKDXpage* view = nullptr;
  uint8_t startTab = 3;
};

}  // namespace vellum
