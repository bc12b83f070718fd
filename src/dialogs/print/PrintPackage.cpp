// The print dialog as the authoring program's commands reach it: on the window's document, its editor's
// page and its page set-up.
#include "dialogs/print/PrintPackage.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/print/TFprint.h"
#include "document/TKDXset.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

bool ShowPrintDialog(CommandContext& c, int orderOnly) {
  PrintDialogValues values;
  values.orderOnly = orderOnly;
  values.editorPage = c.editor ? c.editor->MainPageNumber() : c.document.CoverPageNumber();
  values.setup = c.window.PageSetup();
  values.choosePages = [&c] { return c.services ? c.services->ChoosePages(c) : PageChoiceResult{}; };
  TFprint dialog(c.document, values, c.window.DialogParent());
  dialog.exec();
  return dialog.TreeStored();
}

}  // namespace

void InstallPrintDialog(DialogServices& services) { services.SetPrintDialog(ShowPrintDialog); }

}  // namespace vellum
