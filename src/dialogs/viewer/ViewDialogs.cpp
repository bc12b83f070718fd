// The view commands' dialogs: each made for one use, shown modally over the window and freed.
#include "dialogs/viewer/ViewDialogs.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/ProgramFolders.h"
#include "dialogs/viewer/DialogLinkHost.h"
#include "dialogs/viewer/TFFinestre.h"
#include "dialogs/viewer/TFdemo.h"
#include "dialogs/viewer/TFtoolbar.h"
#include "platform/ModalDialogs.h"

namespace vellum {

namespace {

// Supplies the dialogs behind the view commands as plain functions that InstallViewDialogs
// registers with a window's services. Each one builds its dialog on the stack, fills it before
// running it modally and drops it on return, so no state carries over between uses.
void ShowWindowList(CommandContext& c, const std::vector<QWidget*>& windows) {
  TFFinestre dialog(c.window.DialogParent());
  dialog.SetWindows(windows);
  ExecModal(dialog);
}

void ShowToolbarModes(CommandContext& c, const std::vector<TOvToolBar97*>& bars) {
  TFtoolbar dialog(c.window.DialogParent());
  dialog.SetToolbars(bars);
  ExecModal(dialog);
}

}  // namespace

// The separate windows service is handed over by address, while the quick presentation reads its
// program folder and parent from the context at each call.
void InstallViewDialogs(DialogServices& services) {
  services.SetWindowsDialog(&ShowWindowList);
  services.SetToolbarsDialog(&ShowToolbarModes);
  services.SetSeparateWindows(&SeparateViewerWindows());
  services.SetQuickPresentation([](CommandContext& c) { ShowQuickPresentation(c.folders.program, c.window.DialogParent()); });
}

}  // namespace vellum
