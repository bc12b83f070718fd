// What the pages of a document lead to, copied out of it on the main thread so that a worker can look
// through the copy while the user goes on editing the document itself.
#pragma once
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXset;

struct ReferenceSnapshot {
  struct Page {
    ObjectNumber number = -1;
    std::string markup;       // the page text's markup; empty for a page that cannot be read
    std::string attributes;   // the attribute text of its second stream
    std::vector<ObjectNumber> fields;  // timed change, header, footer (not -1)
  };
  std::vector<Page> pages;  // the live pages in index order
  // For every number a page may name: what naming it adds (a live page, link or stored file, a special
  // link resolved to its target), and what a non-page object leads to in turn.
  std::unordered_map<ObjectNumber, ObjectNumber> leadsTo;
  std::unordered_map<ObjectNumber, std::vector<ObjectNumber>> objectReferences;
};

// Taken on the main thread: copies of the page texts and the references of every other live object.
ReferenceSnapshot TakeReferenceSnapshot(TKDXset& doc);

// Over the copy alone (any thread): the numbers of the pages, links and stored files the page leads to,
// each once, in the order TKDXoggetto::CollectReferences gives them.
std::vector<ObjectNumber> PageReferences(const ReferenceSnapshot& s, const ReferenceSnapshot::Page& page);

// The pages of the copy that lead to target, in index order, handed over in groups of `group` (the rest
// at the end); stops early, handing nothing more over, once stop is set.
template <typename HandOver>
void FindLinkingPages(const ReferenceSnapshot& s, ObjectNumber target, const std::atomic<bool>& stop, size_t group,
                      HandOver handOver) {
  std::vector<ObjectNumber> found;
  for (const ReferenceSnapshot::Page& p : s.pages) {
    if (stop) return;
    const std::vector<ObjectNumber> refs = PageReferences(s, p);
    for (ObjectNumber r : refs)
      if (r == target) {
        found.push_back(p.number);
        break;
      }
    if (found.size() >= group) {
      handOver(std::move(found));
      found.clear();
    }
  }
  if (!found.empty() && !stop) handOver(std::move(found));
}

}  // namespace vellum
