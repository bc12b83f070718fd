// Reading back the marker comment of an exported page: the page it was and the document it came from.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

struct PageMarkerInfo {
  // A marker with its ";" was read: tells a page 0 that the marker names from a file without one.
  bool Found = false;
  // The page number the marker names; 0 when there is none or it is not a decimal number.
  int32_t Page = 0;
  // The document file the marker names, as written there; empty unless its extension is ".kdx" (any case).
  std::string DocumentFile;
};

// The markers an exported page carries, the current spelling first; both open a line of their own.
inline constexpr std::string_view kPageMarkerOpen = "<!-- pagZettar=\"";
inline constexpr std::string_view kOldPageMarkerOpen = "<!--pageZettar=\"";
// Only this many lines from the file's start are searched, and no more bytes than this are read.
inline constexpr int kPageMarkerLines = 100;
inline constexpr size_t kPageMarkerBytes = 4u << 20;

// The marker of an HTML file. The first of its first 100 lines that holds a marker decides, whether or
// not that marker holds a page. Never fails: a missing or unreadable file gives page 0 and no name.
PageMarkerInfo ReadPageMarker(const std::string& fileName);
// The same from the file's bytes already in memory (lines end with LF, CR LF or CR).
PageMarkerInfo ReadPageMarkerText(std::string_view bytes);

}  // namespace vellum
