// Keywords and the keyword slots of pages.
#include "document/PageKeywordSlots.h"

#include "document/NewObject.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"

namespace vellum {

// Names a trial keyword object and has FindEqualObject look for its like. On a match the trial
// object is deleted and the existing one returned; otherwise it is registered at the end of the
// keyword list. An empty name gives null.
TKDXoggetto* FindOrAddKeyword(TKDXset& doc, const std::string& name, bool* added) {
  if (added) *added = false;
  if (name.empty()) return nullptr;
  auto* k = NewDocumentObject(&doc, keyword);
  k->SetName(name);
  if (TKDXoggetto* use = doc.FindEqualObject(*k)) {
    delete k;
    return use;
  }
  k->Register(doc.ObjectCount(keyword));
  if (added) *added = true;
  return k;
}

bool AddKeywordToPage(TKDXoggetto& page, int32_t keywordIndex) {
  PageKeywords slots = PageKeywords::ReadFrom(page.Record());
  if (keywordIndex < 0 || slots.Holds(keywordIndex)) return false;
  for (int32_t& s : slots.slot) {
    // A negative slot is free, and the first free one takes the index. When all are taken the page
    // stays unchanged and the result is false.
    if (s >= 0) continue;
    s = keywordIndex;
    slots.WriteTo(page.Record());
    return true;
  }
  return false;
}

int RemoveKeywordFromPage(TKDXoggetto& page, int32_t keywordIndex) {
  PageKeywords slots = PageKeywords::ReadFrom(page.Record());
  int emptied = 0;
  for (int32_t& s : slots.slot)
    if (s == keywordIndex) {
      s = PageKeywords::Empty;
      ++emptied;
    }
  if (emptied) slots.WriteTo(page.Record());
  return emptied;
}

// Counts pages, not slots: a page holding the keyword in two slots adds 1.
int RemoveKeywordFromPages(TKDXset& doc, int32_t keywordIndex) {
  int changed = 0;
  for (int i = 0, n = doc.ObjectCount(testoHtml); i < n; ++i) {
    TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (page && !page->IsDeleted() && RemoveKeywordFromPage(*page, keywordIndex) > 0) ++changed;
  }
  return changed;
}

}  // namespace vellum
