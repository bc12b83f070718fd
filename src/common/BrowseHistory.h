// The pages a window has shown, for its Previous and Next buttons and its history box: links
// "zettar://" + file + "|" + page, with "#a" + anchor after the page when it was shown at an anchor; the
// selected item is the place shown. Both programs keep one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class BrowseHistory {
 public:
  // A place other than the selected one goes in after it and becomes the selected item (later items
  // stay); true when it was added. The place of the item after the selected one is not added again:
  // that item becomes the selected one, as Next would make it (Selected() tells).
  bool Record(const std::string& entry);
  // Selects item i; false when there is none.
  bool Select(int i);
  void Clear();
  // Drops every item that begins with prefix; the selection stays on its item, or goes to the item
  // before it when its own is dropped. True when an item was dropped.
  bool DropStartingWith(const std::string& prefix);
  int Selected() const { return selected_; }
  const std::vector<std::string>& Items() const { return items_; }
  bool HasPrevious() const { return selected_ > 0; }
  bool HasNext() const { return selected_ >= 0 && selected_ + 1 < static_cast<int>(items_.size()); }

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
};

// The history's link of a page of a document file (shown at the anchor, when one is given), and what
// every link of that file begins with.
std::string HistoryLink(const std::string& file, int page, int32_t anchor = -1);
std::string HistoryLinkPrefix(const std::string& file);

// The place an entry names: its document link without the anchor (what the document's link reader
// reads) and the anchor, -1 for an entry that names none.
struct HistoryPlace {
  std::string link;
  int32_t anchor = -1;
};
HistoryPlace SplitHistoryLink(const std::string& entry);

}  // namespace vellum
