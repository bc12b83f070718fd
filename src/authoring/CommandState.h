// From the window's state to what each command and menu shows: enabled, visible, checked. Pure.
#pragma once
#include "authoring/CommandIds.h"

namespace vellum {

struct CommandStateInput {
  bool helpViewerMode = false;
  bool editMode = false;
  bool canUndo = false;
  bool examplesPresent = false;  // es_kdx/index.kdx beside the program
  bool textActive = false;       // a text box of the editor is the control being edited
  bool hasSelection = false;     // that box has a selection
  bool canCut = false, canCopy = false, canPaste = false;  // the editor's clipboard entries are there
};

struct CommandStatus {
  bool enabled = false;
  bool visible = true;
  bool checked = false;
};

// Commands whose work needs the editor, the converters, the printing or a dialog that this build does
// not have yet stand in the menus disabled.
bool CommandAvailable(CommandId id);

CommandStatus StateOf(CommandId id, const CommandStateInput& in);
bool MenuVisible(MenuId menu, const CommandStateInput& in);

}  // namespace vellum
