// The numbers and levels of list paragraphs, as every view and writer counts them.
#pragma once
#include <cstdint>
#include <vector>

#include "text/StyleRecord.h"

namespace vellum {

// Paragraphs are given in order. A list paragraph (numbered or bulleted) belongs to the level of its
// left margin: a paragraph more indented than the one before opens a level inside it, and a numbered
// paragraph counts on from the last one of its level, whatever items of deeper levels came between. A
// paragraph outside lists ends every list. A numbered paragraph given a start shows that number and
// begins a list of its own there, which the items after it count on.
class ListNumbering {
 public:
  struct Item {
    int32_t number = 1;  // the number a numbered paragraph shows
    int level = 0;       // 0 the outermost list, 1 a list inside it...
    int32_t list = 0;    // the list it belongs to, counted from 1 in the order lists begin (0: none)
    int32_t first = 1;   // the number that list begins with
  };
  Item Next(uint8_t numbering, int32_t leftMargin, int32_t start = 0) {
    if (numbering != nbNumbered && numbering != nbBullet) {
      levels_.clear();
      return {};
    }
    if (numbering != nbNumbered || start < 1) start = 0;
    while (!levels_.empty() && levels_.back().margin > leftMargin) levels_.pop_back();
    if (!levels_.empty() && levels_.back().margin == leftMargin) {
      Level& l = levels_.back();
      if (l.kind == numbering && start == 0) ++l.count;
      else l = {leftMargin, numbering, start ? start : 1, ++lists_, start ? start : 1};
    } else {
      levels_.push_back({leftMargin, numbering, start ? start : 1, ++lists_, start ? start : 1});
    }
    const Level& l = levels_.back();
    return {l.count, static_cast<int>(levels_.size()) - 1, l.list, l.first};
  }
  // Ends every list: the next list paragraph starts a new one.
  void Reset() { levels_.clear(); }

 private:
  struct Level {
    int32_t margin;
    uint8_t kind;
    int32_t count;
    int32_t list;
    int32_t first;
  };
  std::vector<Level> levels_;
  int32_t lists_ = 0;
};

// Gives every paragraph of one text (a page, a table cell) the number and level its list shows, counted
// from the text's first paragraph. Every painter of a whole text calls it before painting, so a page, a
// cell painted by its table, a printed text and a preview show the same numbers and bullets.
template <typename Paragraphs>
void NumberListParagraphs(Paragraphs& paragraphs) {
  ListNumbering lists;
  for (auto& p : paragraphs) {
    const ListNumbering::Item item = lists.Next(p->Format().Numbering(), p->Format().LeftMargin(), p->Format().ListStart());
    p->Number = item.number;
    p->ListLevel = item.level;
  }
}

}  // namespace vellum
