#include "dialogs/objects/ObjectsPackage.h"

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/objects/TFcommenti.h"
#include "dialogs/objects/TFmultimedia.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "document/TKDXoggetto.h"
#include "document/TOvPropLoader.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"

namespace vellum {

void InstallObjectDialogs(DialogServices& services) {
  services.SetInsertObjectEditor([](CommandContext& c, InsertObjectValues& values, const InsertObjectRequest& request) {
    TFcommenti dialog(c.window.DialogParent());
    dialog.SetDocument(&c.document);
    dialog.Prompts = &c.prompts;
    dialog.SetWindowNames(request.windowNames);
    dialog.SetValues(values, request.existing, TFcommenti::StartPage(request.startPage), request.pageName);
    // The window's page, chosen in the link editor starting at the page being edited.
    dialog.ChoosePage = [&c] {
      TFcommenti::ChosenPage chosen;
      if (!c.services) return chosen;
      LinkEditorRequest r;
      r.mode = 7;
      if (TKDXtesto* page = c.services->CurrentPageText()) r.editedObject = c.document.ObjectByNumber(page->Number());
      const LinkEditorResult result = c.services->OpenLinkEditor(c, r);
      if (result.ok && result.chosenObject) {
        chosen.number = result.chosenObject->Number();
        chosen.name = result.chosenObject->GetName();
      }
      return chosen;
    };
    // References the HTML makes to objects of the e-book.
    dialog.WrapperPanel->OnGetRif = [&c](QObject* sender, int code, int32_t& number) {
      if (c.services) c.services->ChooseObjectReference(c, sender, code, number);
    };
    if (dialog.exec() != 1) return int(InsertObjectCancelled);
    values = dialog.Values();
    return int(dialog.EditPageAfter() ? InsertObjectOkEdit : InsertObjectOk);
  });
  services.SetMediaEditor([](CommandContext& c, MediaValues& values, const std::string& fileName, bool existing) {
    TFmultimedia dialog(c.window.DialogParent());
    dialog.SetDocument(&c.document);
    // A new instance chooses among the library's prototypes; an existing one keeps its own.
    TKDXset* library = c.window.PrototypeLibrary();
    dialog.CustomOffered = library != nullptr;
    if (existing) {
      if (values.kind == kPrototypeInstance) dialog.SetInstancePrototype(c.document.ObjectByNumber(values.reference));
    } else {
      dialog.SetLibrary(library);
    }
    // "Library": another library file, looked for in the folder of the one in use; the window loads it.
    dialog.ChooseLibrary = [&c]() -> TKDXset* {
      TKDXset* current = c.window.PrototypeLibrary();
      FileQuestion q;
      q.mode = FileQuestion::Open;
      q.filter = "Prototypes Libraries (*.cus)|*.cus;";
      if (current && !current->KDXFileName().empty()) q.initialFolder = std::filesystem::path(current->KDXFileName()).parent_path().string();
      if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return nullptr;
      return c.window.OpenPrototypeLibrary(q.fileName);
    };
    // "Edit file...": the album on its stored files with the file selected.
    dialog.EditFile = [&c](int32_t fileNumber) {
      if (c.services) c.services->ShowAlbum(c, 1, fileNumber);
    };
    dialog.SetMedia(values, fileName, existing);
    // A property naming an image is chosen with the image chooser, a page or stored file in the link
    // editor; the value becomes the chosen object's number.
    dialog.ChooseReference = [&c](TProp& prop) {
      if (!c.services) return;
      bool ok = false;
      int32_t number = QString::fromStdString(prop.Value).toInt(&ok);
      if (!ok) number = -1;
      const int code = prop.Kind == 7 ? RefPicture : RefLinkFirst;
      c.services->ChooseObjectReference(c, nullptr, code, number);
      if (number >= 0) prop.Value = std::to_string(number);
    };
    dialog.WrapperPanel->OnGetRif = [&c](QObject* sender, int code, int32_t& number) {
      if (c.services) c.services->ChooseObjectReference(c, sender, code, number);
    };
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
