// The files package: the find-files dialog and the new-e-book dialog in the window's dialog services.
#include "dialogs/files/FilesPackage.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/ProgramFolders.h"
#include "dialogs/files/TFNewHyp.h"
#include "dialogs/files/TFTrovaFile.h"

namespace vellum {

// Registers two handlers that each build a dialog on the stack, fill it from the request, run it
// modally and copy the answer into a result. An exec() value of 1 means accepted; with anything
// else the result's file stays unset. The services must be able to run one handler inside the
// other, as the new-document dialog opens the file finder through them.
void InstallFileDialogs(DialogServices& services) {
  services.SetFileFinder([](CommandContext& c, const FindFileRequest& request) {
    TFTrovaFile dialog(c.window.DialogParent());
    dialog.SetMode(request.mode);
    if (!request.name.empty()) dialog.SetSearchName(request.name);
    FindFileResult result;
    // Accepting without a found file counts as a cancel, so ok promises a non-empty file.
    result.ok = dialog.exec() == 1 && !dialog.FoundFile().empty();
    if (result.ok) result.file = dialog.FoundFile();
    return result;
  });
  services.SetNewHypertext([](CommandContext& c, const NewHypertextRequest& request) {
    TFNewHyp dialog(c.window.DialogParent());
    dialog.SetTemplateFolders(c.folders.hypTemplates, c.folders.userHypTemplates);
    // Holding c by reference is enough: the dialog and this callback end before the handler
    // returns.
    dialog.FindFile = [&c] {
      // Without services the default result stands in, and a result that is not ok becomes an
      // empty string, which FindFileClick ignores.
      const FindFileResult found = c.services ? c.services->FindFile(c, FindFileRequest{}) : FindFileResult{};
      return found.ok ? found.file : std::string();
    };
    dialog.SetChosenFile(request.chosenFile);
    NewHypertextResult result;
    result.ok = dialog.exec() == 1;
    if (result.ok) result.chosenFile = dialog.ChosenFile();
    return result;
  });
}

}  // namespace vellum
