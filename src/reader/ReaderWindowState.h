// Pure rules of the reading window: which document to show first, the lock level, the recent files.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "reader/StartRequest.h"

namespace vellum::reader {

// Lock level from the document's display flags: all-screen gives 2, full screen adds 1.
int LockLevel(bool fullScreen, bool allScreen);

// The document the first show opens: the requested one, else the same name in the program folder;
// empty when neither exists. link is set to the page link when a page was asked for.
struct StartDocument {
  std::string file;
  std::string link;
};
StartDocument ChooseStartDocument(const StartRequest& request, const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& exists);

// The recent-files list: at most five names, exact comparison, the newest last.
class RecentFiles {
 public:
  static constexpr size_t kMax = 5;
  // True when the file was already listed (moved to the end); otherwise added, the oldest dropped.
  bool Use(const std::string& file);
  void Remove(const std::string& file);
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::vector<std::string> files_;
};

}  // namespace vellum::reader
