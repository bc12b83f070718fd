// The objects of a form view's page, in text order.
#include "views/forms/FormPageObjects.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "textbox/controls/InlineObjectView.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

// Climbs from the view's text box to the page's main box, then lists the objects of its paragraphs
// in order, each beside its view. Both lists grow together, so one index serves an object and its
// view.
PageObjectList PageObjectsOf(const TMyyVisual& view) {
  PageObjectList list;
  TKDXbox* box = view.ParentBox();
  if (box && box->Page() && box->Page()->Box()) box = box->Page()->Box();
  if (!box) return list;
  std::vector<std::pair<std::string, TKDXoggetto*>> names;
  for (const auto& p : box->Paragraphs()) CollectParagraphObjectNames(*p, names);
  // Child widgets come in no text order, so this map finds each object's view while the names set
  // the order.
  std::unordered_map<const TKDXoggetto*, TMyyVisual*> shown;
  for (TMyyVisual* v : box->findChildren<TMyyVisual*>(Qt::FindDirectChildrenOnly))
    if (v->Model()) shown[v->Model()] = v;
  for (const auto& entry : names) {
    const auto it = shown.find(entry.second);
    list.objects.push_back(entry.second);
    list.views.push_back(it == shown.end() ? nullptr : it->second);
  }
  return list;
}

}  // namespace vellum
