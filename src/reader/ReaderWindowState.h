// Pure rules of the reading window: which document to show first, the lock level, the recent files.
#pragma once
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/BrowseHistory.h"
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

// The window position kept between runs (whole numbers as text). It is used again only when a strip
// along the top of the window, where the title bar is, lies on one of the screens: a position saved on
// a screen that has gone since would put the window out of reach.
std::optional<QPoint> RestoredPosition(const std::string& left, const std::string& top, int width,
                                       const std::vector<QRect>& screens);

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

// The browsed pages, shared with the authoring window.
using BrowseHistory = vellum::BrowseHistory;

}  // namespace vellum::reader
