#include "dialogs/objects/ObjectsPackage.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/objects/TFcommenti.h"
#include "dialogs/objects/TFmultimedia.h"
#include "document/TKDXoggetto.h"

namespace vellum {

void InstallObjectDialogs(DialogServices& services) {
  services.SetAnnotationEditor([](CommandContext& c, AnnotationValues& values, bool existing) {
    TFcommenti dialog(c.window.DialogParent());
    dialog.SetAnnotation(values, existing);
    if (dialog.exec() != 1) return false;
    values = dialog.Annotation();
    return true;
  });
  services.SetMediaEditor([](CommandContext& c, MediaValues& values, const std::string& fileName, bool existing) {
    TFmultimedia dialog(c.window.DialogParent());
    dialog.SetMedia(values, fileName, existing);
    // A stored file of the e-book, chosen in the link editor.
    dialog.ChooseFile = [&c] {
      ChosenMediaFile chosen;
      if (!c.services) return chosen;
      LinkEditorRequest request;
      request.mode = 11;
      const LinkEditorResult r = c.services->OpenLinkEditor(c, request);
      if (r.ok && r.chosenObject) {
        chosen.number = r.chosenObject->Number();
        chosen.name = r.chosenObject->GetFileName();
        if (chosen.name.empty()) chosen.name = r.chosenObject->GetName();
      }
      return chosen;
    };
    const int result = dialog.exec();
    if (result == TFmultimedia::Ok) values = dialog.Media();
    return result;
  });
}

}  // namespace vellum
