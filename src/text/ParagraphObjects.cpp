// Inline objects and styles of paragraphs, with the cells of their tables.
#include "text/ParagraphObjects.h"

#include <algorithm>

#include "text/ParagraphMarkup.h"

namespace vellum {
namespace {
// Calls f for every paragraph in the cells of the table at position i; a table inside itself is visited once.
template <typename F>
void ForCellParagraphs(const TKDXparag& p, int32_t ref, std::vector<int32_t>& open, F&& f) {
  // A paragraph reaches its tables only through its box's object registry, so without a box,
  // without a registry, or for an object of another kind, nothing is visited.
  MarkupObjects* objects = p.Box() ? p.Box()->objects : nullptr;
  int32_t kind = -1;
  if (!objects || !objects->FindInline(ref, kind) || kind != kTableObjectKind) return;
  // The open list is the path from the outermost table down to this one. If table 5 holds table 7
  // and that names 5 again, the path is 5, 7 and the second 5 ends the descent.
  if (std::find(open.begin(), open.end(), ref) != open.end()) return;
  open.push_back(ref);
  const int32_t cells = objects->TableCellCount(ref);
  for (int32_t c = 0; c < cells; ++c) {
    ParagraphBox* box = nullptr;
    if (auto* paras = objects->TableCell(ref, c, box)) {
      for (const auto& cp : *paras) f(*cp);
    }
  }
  // Leaving the path lets the same table be walked again where it turns up beside this one instead
  // of inside it.
  open.pop_back();
}

// An object's index goes in before those found in its cells, and repeats are kept. The range
// limits only the outermost paragraph; cell paragraphs are taken whole.
void Collect(const TKDXparag& p, std::vector<int32_t>& list, int32_t from, int32_t to, std::vector<int32_t>& open) {
  const int32_t n = static_cast<int32_t>(p.Text().size());
  if (to < 0 || to > n) to = n;
  p.Records().ForEachObject(std::max(from, 0), to, [&](int32_t, int32_t o) {
    // A record holds a position in Objects(), not a registry index, and one outside that list is
    // skipped.
    if (o < 0 || o >= static_cast<int32_t>(p.Objects().size())) return;
    const int32_t ref = p.Objects()[static_cast<size_t>(o)];
    list.push_back(ref);
    ForCellParagraphs(p, ref, open, [&](const TKDXparag& cp) { Collect(cp, list, 0, -1, open); });
  });
}

void Styles(const TKDXparag& p, std::vector<int32_t>& list, std::vector<int32_t>& open) {
  const int32_t s = p.Format().Base().index;
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
  for (int32_t ref : p.Objects()) ForCellParagraphs(p, ref, open, [&](const TKDXparag& cp) { Styles(cp, list, open); });
}
}  // namespace

void CollectInlineObjectIds(const TKDXparag& paragraph, std::vector<int32_t>& list, int32_t from, int32_t to) {
  std::vector<int32_t> open;
  Collect(paragraph, list, from, to, open);
}

void RemoveInlineObjectIds(const TKDXparag& paragraph, std::vector<int32_t>& list) {
  std::vector<int32_t> ids;
  CollectInlineObjectIds(paragraph, ids, 0, -1);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](int32_t v) { return std::find(ids.begin(), ids.end(), v) != ids.end(); }),
             list.end());
}

void CollectParagraphStyles(const TKDXparag& paragraph, std::vector<int32_t>& list) {
  std::vector<int32_t> open;
  Styles(paragraph, list, open);
}

}  // namespace vellum
