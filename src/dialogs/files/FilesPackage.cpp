// The files package: the find-files dialog and the new-e-book dialog in the window's dialog services.
#include "dialogs/files/FilesPackage.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/files/TFTrovaFile.h"

namespace vellum {

void InstallFileDialogs(DialogServices& services) {
  services.SetFileFinder([](CommandContext& c, const FindFileRequest& request) {
    TFTrovaFile dialog(c.window.DialogParent());
    dialog.SetMode(request.mode);
    if (!request.name.empty()) dialog.SetSearchName(request.name);
    FindFileResult result;
    result.ok = dialog.exec() == 1 && !dialog.FoundFile().empty();
    if (result.ok) result.file = dialog.FoundFile();
    return result;
  });
}

}  // namespace vellum
