// The reading window's rules that need no widget.
#include "reader/ReaderWindowState.h"

#include <algorithm>
#include <stdexcept>

namespace vellum::reader {

// Decides from plain values which document opens first, whether a saved window position is usable,
// and how the recent list changes. File checks arrive as a callback and screens as rectangles.
// Only RecentFiles keeps state between calls.
int LockLevel(bool fullScreen, bool allScreen) { return (allScreen ? 2 : 0) + (fullScreen ? 1 : 0); }

StartDocument ChooseStartDocument(const StartRequest& request, const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& exists) {
  StartDocument d;
  if (request.document.empty() || request.mode == StartMode::Uninstall || request.mode == StartMode::Delete) return d;
  // An absolute path that does not exist gets no second try in the program folder, so d.file stays
  // empty.
  if (exists(request.document)) {
    d.file = request.document;
  } else if (request.document[0] != '/' && exists(programFolder + "/" + request.document)) {
    d.file = programFolder + "/" + request.document;
  }
  if (!d.file.empty() && request.hasPage) d.link = PageLink(d.file, request.page);
  return d;
}

namespace {
std::optional<int> WholeNumber(const std::string& text) {
  try {
    size_t used = 0;
    const int v = std::stoi(text, &used);
    // stoi stops at the first non-digit: "12px" uses 2 of 4 characters and is refused.
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}
}  // namespace

std::optional<QPoint> RestoredPosition(const std::string& left, const std::string& top, int width,
                                       const std::vector<QRect>& screens) {
  const auto x = WholeNumber(left), y = WholeNumber(top);
  if (!x || !y || width <= 0) return std::nullopt;
  // Enough of the title bar to take hold of it.
  const QRect strip(*x, *y, width, 24);
  for (const QRect& s : screens) {
    const QRect shared = strip.intersected(s);
    // With width 800, x = -720 leaves 80 pixels on a screen starting at 0 and passes; -721 fails.
    // A window narrower than 80 must show its full width.
    if (shared.width() >= std::min(width, 80) && shared.height() >= 12) return QPoint(*x, *y);
  }
  return std::nullopt;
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
  // Erasing one match is enough, since Use never lists a name twice.
  if (it != files_.end()) files_.erase(it);
}

}  // namespace vellum::reader
