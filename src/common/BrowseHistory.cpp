// The pages a window has shown.
#include "common/BrowseHistory.h"

#include <algorithm>

namespace vellum {

// Keeps a list of shown places and the index of the selected one, and builds and splits the link
// texts such a list holds. Going to a new place inserts it behind the selection instead of cutting
// off what follows: with A, B, C and A selected, recording X gives A, X, B, C with X selected. The
// index is -1 exactly while the list is empty.
bool BrowseHistory::Record(const std::string& entry) {
  if (selected_ >= 0 && items_[selected_] == entry) return false;
  if (selected_ + 1 < static_cast<int>(items_.size()) && items_[selected_ + 1] == entry) {
    ++selected_;
    return false;
  }
  items_.insert(items_.begin() + (selected_ + 1), entry);
  ++selected_;
  return true;
}

bool BrowseHistory::Select(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size())) return false;
  selected_ = i;
  return true;
}

void BrowseHistory::Clear() {
  items_.clear();
  selected_ = -1;
}

bool BrowseHistory::DropStartingWith(const std::string& prefix) {
  std::vector<std::string> kept;
  int selected = -1;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (items_[i].compare(0, prefix.size(), prefix) != 0) kept.push_back(items_[i]);
    // Taken after the push, so it is the item's new index when it was kept, else that of the last
    // item kept before it. It stays -1 when nothing before it was kept, which the max below turns
    // into the first item left.
    if (i == selected_) selected = static_cast<int>(kept.size()) - 1;
  }
  if (kept.size() == items_.size()) return false;
  items_ = std::move(kept);
  selected_ = items_.empty() ? -1 : std::max(selected, 0);
  return true;
}

std::string HistoryLinkPrefix(const std::string& file) { return "zettar://" + file + "|"; }

std::string HistoryLink(const std::string& file, int page, int32_t anchor) {
  std::string link = HistoryLinkPrefix(file) + std::to_string(page);
  if (anchor >= 0) link += "#a" + std::to_string(anchor);
  return link;
}

HistoryPlace SplitHistoryLink(const std::string& entry) {
  // Only "|", digits, "#a", digits at the end: anything else is a link of its own, read as it stands.
  const size_t bar = entry.rfind('|');
  const size_t mark = bar == std::string::npos ? std::string::npos : entry.find("#a", bar);
  auto digits = [&](size_t from, size_t to) {
    // At most nine digits, so that the anchor always fits an int32_t and std::stol cannot throw.
    if (to <= from || to - from > 9) return false;
    for (size_t i = from; i < to; ++i)
      if (entry[i] < '0' || entry[i] > '9') return false;
    return true;
  };
  if (mark == std::string::npos || !digits(bar + 1, mark) || !digits(mark + 2, entry.size())) return {entry, -1};
  return {entry.substr(0, mark), static_cast<int32_t>(std::stol(entry.substr(mark + 2)))};
}

}  // namespace vellum
