// Collecting the inline objects and styles that paragraphs use, descending into the cells of tables.
#pragma once
#include <cstdint>
#include <vector>

#include "text/TKDXparag.h"

namespace vellum {

// Adds the registry index of every inline object at positions from <= i < to (to = -1: the text's end),
// and of every object in the cells of tables there.
void CollectInlineObjectIds(const TKDXparag& paragraph, std::vector<int32_t>& list, int32_t from, int32_t to);
// Removes the indexes of all the paragraph's inline objects, those in table cells too, from the list.
void RemoveInlineObjectIds(const TKDXparag& paragraph, std::vector<int32_t>& list);
// Adds the paragraph's base style index, and those of the paragraphs in its tables' cells, each once.
void CollectParagraphStyles(const TKDXparag& paragraph, std::vector<int32_t>& list);

}  // namespace vellum
