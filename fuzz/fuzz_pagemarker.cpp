// Fuzz target: reading the page marker of an HTML page, and the lines of a tree of contents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/help/HelpProjectText.h"
#include "convert/html/PageMarkers.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PageMarkerInfo info = ReadPageMarkerText(text);
  if (!info.Found && (info.Page != 0 || !info.DocumentFile.empty())) __builtin_trap();
  if (info.DocumentFile.size() > text.size()) __builtin_trap();
  std::string level = "1", line;
  int32_t number = -1;
  DecodeTreeLine(text, level, number, line);
  if (ProjectLineText(text).find_first_of("\r\n") != std::string::npos) __builtin_trap();
  if (SitemapIndent(number).size() > 4 + 2 * kDeepestSitemapLevel) __builtin_trap();
  return 0;
}
