// The Edit menu's commands that need no text box: the switch between edit mode and preview with the
// document's edit password.
#include "authoring/commands/EditCommands.h"

#include "common/Messages.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"

namespace vellum {

bool EditButtonClick(CommandContext& c, bool wantEdit) {
  if (c.state.helpViewerMode) return false;
  ReadyGuard ready(c.state);
  if (wantEdit) {
    const std::string password = c.document.GetEditPassword();
    if (password != "." && !password.empty()) {
      std::string answer;
      const bool ok = c.prompts.InputBox("Editor mode", "Please insert edit password", answer, true);
      if (!ok || answer != password) {
        ShowError("Password KO!");
        c.state.editMode = false;
        c.window.EditModeChanged();
        return false;
      }
    }
  }
  c.state.editMode = wantEdit;
  c.window.EditModeChanged();
  return wantEdit;
}

}  // namespace vellum
