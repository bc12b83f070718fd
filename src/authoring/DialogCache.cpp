// The most-recently-used cache of the dialogs kept alive between uses.
#include "authoring/DialogCache.h"

#include <algorithm>
#include <charconv>

namespace vellum {

int FormLimitFrom(const std::string& option) {
  int v = 3;
  const char* end = option.data() + option.size();
  auto [p, ec] = std::from_chars(option.data(), end, v);
  if (ec != std::errc() || p != end) return 3;
  return std::max(v, 3);
}

void DialogCache::SetLimit(int limit) {
  limit_ = std::max(limit, 3);
  while (entries_.size() > size_t(limit_)) {
    delete entries_.front().form.data();
    entries_.erase(entries_.begin());
  }
}

QWidget* DialogCache::Get(const std::string& dialogClass, const std::function<QWidget*()>& make) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.dialogClass == dialogClass; });
  if (it != entries_.end() && it->form) {
    Entry e = *it;
    entries_.erase(it);
    entries_.push_back(e);
    return e.form;
  }
  if (it != entries_.end()) entries_.erase(it);  // deleted from outside meanwhile
  QWidget* form = make();
  entries_.push_back({dialogClass, form});
  SetLimit(limit_);
  return form;
}

QWidget* DialogCache::Find(const std::string& dialogClass) const {
  for (const Entry& e : entries_)
    if (e.dialogClass == dialogClass) return e.form;
  return nullptr;
}

std::vector<std::string> DialogCache::Classes() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.dialogClass);
  return out;
}

void DialogCache::Clear() {
  for (Entry& e : entries_) delete e.form.data();
  entries_.clear();
}

}  // namespace vellum
