// Changes that reach every live page of a document at once: the mark of a change and the background.
#pragma once
#include <cstdint>
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXset;

// The live pages in index order.
std::vector<TKDXoggetto*> LivePages(const TKDXset& document);

// Every page counts as changed since the last save (its version is at least the document's counter).
void MarkAllPagesChanged(TKDXset& document);

// Every page takes the background colour and picture (index of a picture object, -1 none); all count
// as changed.
void SetBackgroundOfAllPages(TKDXset& document, int32_t colour, int32_t picture);

}  // namespace vellum
