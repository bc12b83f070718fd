/*
 * Registers two dialog launchers with the dialog services, one for floating-frame values and one
 * for frame-set layouts. Each builds its dialog on the stack for a single call, runs it modally
 * and writes to the caller's reference argument only when ExecModal returns 1; otherwise it
 * returns false and leaves that argument as it was. The hooks given to the floating dialog capture
 * locals by reference, which works because the dialog lives no longer than the call.
 */
#include "dialogs/frames/FramesPackage.h"

#include <QColorDialog>

#include "platform/ModalDialogs.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/frames/TFFloat.h"
#include "dialogs/frames/TFpropCorn.h"
#include "authoring/ProgramFolders.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"

namespace vellum {

void InstallFrameDialogs(DialogServices& services) {
  services.SetFloatingEditor([](CommandContext& c, FloatingValues& values, int32_t host, bool existing) {
    TFFloat dialog(c.window.DialogParent());
    TKDXset& doc = c.document;
    dialog.PageName = [&doc](int32_t page) {
      TKDXoggetto* p = doc.GetObject(testoHtml, page);
      return p ? p->GetName() : std::string();
    };
    dialog.HoldsHost = [&doc, host](int32_t page) { return PageWouldHoldItself(doc, page, host); };
    dialog.SetDocument(&doc, host);
    // A page of the e-book chosen in the link editor.
    dialog.ChoosePage = [&c](int32_t current) -> int32_t {
      if (!c.services) return -1;
      LinkEditorRequest request;
      request.mode = 5;
      request.editedObject = current >= 0 ? c.document.GetObject(testoHtml, current) : nullptr;
      const LinkEditorResult r = c.services->OpenLinkEditor(c, request);
      // Cancelling, or choosing an object that isn't a page, gives -1, like having no services.
      return r.ok && r.chosenObject && r.chosenObject->Kind() == testoHtml ? r.chosenObject->Index() : -1;
    };
    dialog.ChooseColour = [&dialog](uint32_t& colour) {
      // Red is in the lowest byte: red 255, green 128, blue 0 is 0x0080FF. Cancelling gives an
      // invalid colour and leaves the value unchanged.
      const QColor chosen = QColorDialog::getColor(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), &dialog);
      if (!chosen.isValid()) return false;
      colour = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
               (static_cast<uint32_t>(chosen.blue()) << 16);
      return true;
    };
    dialog.SetFloating(values, existing);
    if (ExecModal(dialog) != 1) return false;
    values = dialog.Floating();
    return true;
  });
  services.SetFrameSetManager([](CommandContext& c, bool templatesTab, std::unique_ptr<TKDXoggetto>& layout) {
    if (!c.editor) return false;
    TFpropCorn dialog(c.document, *c.editor, c.folders.userData + "/FrameTemplates", c.window.DialogParent());
    if (templatesTab) dialog.ShowTemplatesTab();
    if (ExecModal(dialog) != 1) return false;
    // Ownership of the layout passes to the caller.
    layout = dialog.TakeLayout();
    return true;
  });
}

}  // namespace vellum
