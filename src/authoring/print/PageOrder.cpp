// The document's predefined page order.
#include "authoring/print/PageOrder.h"

#include <set>

#include "document/TKDXoggetto.h"
#include "document/TKDXorderedTree.h"
#include "document/TKDXset.h"
#include "document/storage/DocumentHeader.h"

namespace vellum {

TKDXoggetto* ExistingPageTree(TKDXset& doc) {
  const int32_t number = doc.Header().PageTree();
  return number > 0 ? doc.ObjectByNumber(number) : nullptr;
}

std::vector<TKDXoggetto*> PagesInDefaultOrder(TKDXset& doc) {
  std::vector<TKDXoggetto*> pages;
  TKDXoggetto* stored = ExistingPageTree(doc);
  if (stored && stored->HasFirstStream()) {
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Reload();
    return PagesInTreeOrder(tree);
  }
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) pages.push_back(p);
  return pages;
}

std::vector<TKDXoggetto*> PagesInTreeOrder(const TKDXorderedTree& tree) {
  std::vector<TKDXoggetto*> inOrder, pages;
  tree.GetObjectsInOrder(inOrder);
  std::set<const TKDXoggetto*> met;
  for (TKDXoggetto* o : inOrder)
    if (o && !o->IsDeleted() && o->Kind() == testoHtml && met.insert(o).second) pages.push_back(o);
  return pages;
}

}  // namespace vellum
