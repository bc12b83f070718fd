// The Edit menu's commands that need no text box: the switch between edit mode and preview with the
// document's edit password.
#pragma once
#include "authoring/commands/CommandContext.h"

namespace vellum {

// Switches to edit mode (wantEdit) or preview. Edit mode on a document with an edit password asks for
// it first; a wrong or cancelled answer keeps the preview ("Password KO!"). Answers the mode in force.
bool EditButtonClick(CommandContext& c, bool wantEdit);

}  // namespace vellum
