// The recent-file list of the File menu: at most five names, oldest first, kept in the option store.
#pragma once
#include <string>
#include <vector>

namespace vellum {

class RecentFiles {
 public:
  static constexpr size_t kLimit = 5;

  // Adds a name or moves it to the newest end; the oldest falls out past five. Names are compared as
  // the same file on disk (the canonical path when both exist, else the exact text), for adding and
  // removing alike.
  void Add(const std::string& name);
  void Remove(const std::string& name);
  const std::vector<std::string>& Names() const { return names_; }
  bool Empty() const { return names_.empty(); }

  // Reads "RecentFile\0".."4", skipping empty values and names already listed.
  void Load();
  // Writes the list as "RecentFile\0" upward and clears the values after it, so a shorter list leaves
  // no stale entry behind.
  void Save() const;

  static bool SameFile(const std::string& a, const std::string& b);

 private:
  std::vector<std::string> names_;
};

}  // namespace vellum
