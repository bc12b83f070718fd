// The document's predefined page order.
#include "authoring/print/PageOrder.h"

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
    std::vector<TKDXoggetto*> inOrder;
    tree.GetObjectsInOrder(inOrder);
    for (TKDXoggetto* o : inOrder)
      if (o && !o->IsDeleted() && o->Kind() == testoHtml) pages.push_back(o);
    return pages;
  }
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) pages.push_back(p);
  return pages;
}

}  // namespace vellum
