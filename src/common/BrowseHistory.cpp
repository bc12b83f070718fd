// The pages a window has shown.
#include "common/BrowseHistory.h"

namespace vellum {

bool BrowseHistory::Record(const std::string& entry) {
  if (selected_ >= 0 && items_[selected_] == entry) return false;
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

std::string HistoryLink(const std::string& file, int page) { return "zettar://" + file + "|" + std::to_string(page); }

}  // namespace vellum
