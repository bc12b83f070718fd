// The Format menu's and the format and paragraph tool bars' commands on the text being edited.
#pragma once
#include "authoring/commands/CommandContext.h"

namespace vellum {

// The editor added a paragraph style (a paste brought one in): the style box lists it.
void EditorAddStyle(CommandContext& c);

}  // namespace vellum
