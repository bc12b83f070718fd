// The folder chooser asks through the prompts in force.
#include "common/system/TPathDialog.h"

#include "platform/UserPrompts.h"

namespace vellum {

bool TPathDialog::Execute() {
  std::string folder = Directory;
  if (!Prompts().ChooseFolder("\r" + StatusText, folder) || folder.empty()) return false;
  Directory = folder;
  return true;
}

}  // namespace vellum
