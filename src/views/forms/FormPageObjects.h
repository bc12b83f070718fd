// The objects of the page a form view stands on, in text order, with the views that show them.
#pragma once
#include <vector>

namespace vellum {

class TKDXoggetto;
class TMyyVisual;

struct PageObjectList {
  std::vector<TKDXoggetto*> objects;  // every inline object (and page-local link object) in text order
  std::vector<TMyyVisual*> views;     // the view of each, nullptr for objects without one
};

// The list of the page whose text box holds the view (the page's main box, table cells included).
PageObjectList PageObjectsOf(const TMyyVisual& view);

}  // namespace vellum
