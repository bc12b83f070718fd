// A folder chooser through the prompt seam.
#pragma once
#include <string>

namespace vellum {

class TPathDialog {
 public:
  // Shown after a line break as the title above the folder list.
  std::string StatusText;
  // The start folder and, after success, the chosen one.
  std::string Directory;
  // True when a folder was chosen.
  bool Execute();
};

}  // namespace vellum
