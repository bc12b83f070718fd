// The folder chooser asks through the prompts in force.
#include "common/PathDialog.h"

#include "platform/UserPrompts.h"

namespace vellum {

bool TPathDialog::Execute() {
  std::string folder = Directory;
  if (!Prompts().ChooseFolder("\r" + StatusText, folder) || folder.empty()) return false;
  Directory = folder;
  return true;
}

}  // namespace vellum
