// The document's predefined page order: its stored tree of contents.
#pragma once
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXset;

// The document's tree-of-contents object when it has one (asking never makes one).
TKDXoggetto* ExistingPageTree(TKDXset& doc);

// The pages "Print all" prints: those of the stored tree of contents in its order, else every live page
// by number.
std::vector<TKDXoggetto*> PagesInDefaultOrder(TKDXset& doc);

}  // namespace vellum
