// From the window's state to what each command and menu shows: enabled, visible, checked. Pure: the
// command table says when an item is shown, the registered rules when it is enabled and checked.
#pragma once
#include "authoring/CommandIds.h"

namespace vellum {

class CommandRegistry;

struct CommandStateInput {
  bool helpViewerMode = false;
  bool editMode = false;
  bool canUndo = false;
  bool examplesPresent = false;  // es_kdx/index.kdx beside the program
  bool textActive = false;       // a text box of the editor is the control being edited
  bool hasSelection = false;     // the editor's text box has a selection (also a read-only one, in preview)
  bool objectActive = false;     // a picture, clickable area or other object view of the page is selected
  bool canCut = false, canCopy = false, canPaste = false;  // the editor's clipboard entries are there
  bool historyBack = false, historyForward = false;
  bool lastAnchorKnown = false;  // an anchor was inserted (its number is remembered)  // the page history has an entry before / after the shown one
};

struct CommandStatus {
  bool enabled = false;
  bool visible = true;
  bool checked = false;
};

// A command without a registered handler stands disabled; a hidden one is disabled too.
CommandStatus StateOf(const CommandRegistry& registry, CommandId id, const CommandStateInput& in);
// The same with the authoring program's registry.
CommandStatus StateOf(CommandId id, const CommandStateInput& in);
bool MenuVisible(MenuId menu, const CommandStateInput& in);

}  // namespace vellum
