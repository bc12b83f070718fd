// The document's predefined page order: its stored tree of contents.
#pragma once
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXorderedTree;
class TKDXset;

// The document's tree-of-contents object when it has one (asking never makes one).
TKDXoggetto* ExistingPageTree(TKDXset& doc);

// The pages "Print all" prints: those of the stored tree of contents in its order, else every live page
// by number. A page the tree lists twice comes once, at its first place.
std::vector<TKDXoggetto*> PagesInDefaultOrder(TKDXset& doc);

// The live pages of a tree of contents in its order, each once (at its first place).
std::vector<TKDXoggetto*> PagesInTreeOrder(const TKDXorderedTree& tree);

}  // namespace vellum
