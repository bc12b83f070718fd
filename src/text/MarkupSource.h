// What the markup reader is reading, named for its warnings: a page's text is read under its page's
// name, so that "Truncated line!" says where the damage is.
#pragma once
#include <string>

namespace vellum {

// Names the text read for as long as it lives ("page \"Intro\""); the name before comes back after.
class MarkupSourceName {
 public:
  explicit MarkupSourceName(std::string name);
  ~MarkupSourceName();
  MarkupSourceName(const MarkupSourceName&) = delete;
  MarkupSourceName& operator=(const MarkupSourceName&) = delete;

 private:
  std::string previous_;
};

// The name of the text being read; empty when none was given.
const std::string& CurrentMarkupSource();

}  // namespace vellum
