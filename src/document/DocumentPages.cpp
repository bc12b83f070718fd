// Changes that reach every live page of a document at once.
#include "document/DocumentPages.h"

#include "document/ObjectKinds.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"

namespace vellum {

// Deleted slots are skipped, so a position in the result need not equal the page's index.
std::vector<TKDXoggetto*> LivePages(const TKDXset& document) {
  std::vector<TKDXoggetto*> pages;
  for (int i = 0; i < document.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = document.GetObject(testoHtml, i); p && !p->IsDeleted()) pages.push_back(p);
  return pages;
}

void MarkAllPagesChanged(TKDXset& document) {
  const int32_t version = document.Header().DocVersion() - 1;
  // Versions only go up: with DocVersion() at 8, a page at 5 rises to 7, while one at 7 or 8 keeps
  // its number.
  for (TKDXoggetto* p : LivePages(document))
    if (p->GetVersion() < version) p->SetVersion(version);
}

void SetBackgroundOfAllPages(TKDXset& document, int32_t colour, int32_t picture) {
  for (TKDXoggetto* p : LivePages(document)) {
    // The colours are read first because WriteTo stores the whole set; the ones not changed here
    // go back as read.
    PageColours colours = PageColours::ReadFrom(p->Record());
    colours.background = colour;
    colours.backgroundPicture = picture;
    colours.WriteTo(p->Record());
  }
  MarkAllPagesChanged(document);
}

}  // namespace vellum
