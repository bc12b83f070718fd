// The recent-file list of the File menu: at most five names, oldest first, kept in the option store.
#include "authoring/RecentFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/OptionStore.h"

namespace vellum {

// The plain text test comes first so that equal names match even when no such file exists. If
// neither path exists, equivalent reports an error, and an error counts as different.
bool RecentFiles::SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ea;
  const bool equal = std::filesystem::equivalent(a, b, ea);
  return !ea && equal;
}

void RecentFiles::Remove(const std::string& name) {
  std::erase_if(names_, [&](const std::string& n) { return SameFile(n, name); });
}

void RecentFiles::Add(const std::string& name) {
  if (name.empty()) return;
  Remove(name);
  // With a b c d e in the list, adding b gives a c d e b, and adding f then drops a from the
  // front.
  names_.push_back(name);
  while (names_.size() > kLimit) names_.erase(names_.begin());
}

void RecentFiles::Load() {
  names_.clear();
  // The index is a slot in the store, not a place in the list: an empty slot leaves no gap in
  // names_.
  for (size_t i = 0; i < kLimit; ++i) {
    const std::string name = ReadSectionValue("RecentFile", std::to_string(i));
    if (name.empty()) continue;
    if (std::none_of(names_.begin(), names_.end(), [&](const std::string& n) { return SameFile(n, name); }))
      names_.push_back(name);
  }
}

void RecentFiles::Save() const {
  for (size_t i = 0; i < kLimit; ++i)
    WriteSectionValue("RecentFile", std::to_string(i), i < names_.size() ? names_[i] : std::string());
}

}  // namespace vellum
