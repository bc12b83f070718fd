// Keywords and the twenty keyword slots of a page: finding or adding a keyword by name, putting one
// into a page, and taking one out of every page. The importers and the keywords window share them.
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

class TKDXoggetto;
class TKDXset;

// The document's keyword of that name: an equal one already there, else a new one registered at the
// end (added says which); nullptr for an empty name.
TKDXoggetto* FindOrAddKeyword(TKDXset& doc, const std::string& name, bool* added = nullptr);

// Puts the keyword's index into the first empty slot of the page, unless a slot holds it already.
// False when nothing was written: the keyword is there already, or all slots are taken.
bool AddKeywordToPage(TKDXoggetto& page, int32_t keywordIndex);

// Empties every slot of the page that holds the index; the number of slots emptied.
int RemoveKeywordFromPage(TKDXoggetto& page, int32_t keywordIndex);

// The same for every live page of the document; the number of pages changed.
int RemoveKeywordFromPages(TKDXset& doc, int32_t keywordIndex);

}  // namespace vellum
