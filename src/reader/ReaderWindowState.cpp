// The reading window's rules that need no widget.
#include "reader/ReaderWindowState.h"

#include <algorithm>

namespace vellum::reader {

int LockLevel(bool fullScreen, bool allScreen) { return (allScreen ? 2 : 0) + (fullScreen ? 1 : 0); }

StartDocument ChooseStartDocument(const StartRequest& request, const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& exists) {
  StartDocument d;
  if (request.document.empty() || request.mode == StartMode::Uninstall || request.mode == StartMode::Delete) return d;
  if (exists(request.document)) {
    d.file = request.document;
  } else if (request.document[0] != '/' && exists(programFolder + "/" + request.document)) {
    d.file = programFolder + "/" + request.document;
  }
  if (!d.file.empty() && request.hasPage) d.link = PageLink(d.file, request.page);
  return d;
}

bool RecentFiles::Use(const std::string& file) {
  const auto it = std::find(files_.begin(), files_.end(), file);
  if (it != files_.end()) {
    files_.erase(it);
    files_.push_back(file);
    return true;
  }
  if (files_.size() >= kMax) files_.erase(files_.begin());
  files_.push_back(file);
  return false;
}

void RecentFiles::Remove(const std::string& file) {
  const auto it = std::find(files_.begin(), files_.end(), file);
  if (it != files_.end()) files_.erase(it);
}

}  // namespace vellum::reader
