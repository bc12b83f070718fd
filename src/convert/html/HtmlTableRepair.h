// The last check of an imported page's markup: every table reference is followed by exactly its cells.
#pragma once
#include <string>

namespace vellum {

class TKDXset;

// Walks the finished markup of one imported page once. A table with columns gets at least one row and
// a cell-background block of rows x columns entries (-1 where none was read), and exactly rows x columns
// "<T>" follow its reference: missing cells are added empty at the end, a "<T>" outside every table
// becomes three tabs, and a table without columns becomes eleven tabs. Every table stands at the start
// of its own paragraph and every cell starts with a paragraph tag. Other object references stay as they
// are. Tables are looked up in doc; without a document the markup only gets its leading paragraph tag.
std::string RepairTableMarkup(const std::string& markup, TKDXset* doc);

}  // namespace vellum
