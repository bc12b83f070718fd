// From the window's state to what each command and menu shows: enabled, visible, checked. Pure: the
// command table says when an item is shown, the registered rules when it is enabled and checked.
#pragma once
#include <cstdint>

#include "authoring/CommandIds.h"

namespace vellum {

class CommandRegistry;

// The kind of control being edited, as the object tool bars and menus follow it.
enum class EditedObject : uint8_t { None, Text, TableCell, Picture, Table, FloatingFrame, Button, OtherObject };

struct CommandStateInput {
  bool helpViewerMode = false;
  bool editMode = false;
  bool canUndo = false;
  bool examplesPresent = false;  // es_kdx/index.kdx beside the program
  bool textActive = false;       // a text box of the editor is the control being edited
  bool inactiveText = false;     // the focus is in text shown on the page but edited on its own (a header's)
  bool hasSelection = false;     // the editor's text box has a selection (also a read-only one, in preview)
  bool objectActive = false;     // the active control is a page object, not text (edit mode and preview)
  bool canCut = false, canCopy = false, canPaste = false;  // the editor's clipboard entries are there
  bool historyBack = false, historyForward = false;  // the page history has an entry before / after the shown one
  bool lastAnchorKnown = false;  // an anchor was inserted (its number is remembered)
  bool showNested = false;       // the editor shows pages with their own frames ("Show frames" down)
  EditedObject edited = EditedObject::None;  // the control being edited (in edit mode)
  uint8_t caretLink = 0;  // at the caret of the editor's text box: 0 no link, 1 a link, 2 a special link
  bool buttonLink = false;  // the control being edited is a form button with a link
  int tableColumns = 0, tableRows = 0;  // the table of the cell being edited (0 outside a cell)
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
// Whether a shown menu of the bar can be opened: the Insert menu stays in its place, greyed, while an
// object rather than text is edited.
bool MenuEnabled(MenuId menu, const CommandStateInput& in);
// The one object menu shown for the control being edited (MenuId::None: none of them).
MenuId ObjectMenuOf(EditedObject edited);
// Whether an object tool bar (format, paragraph, insertions, table, images, floating frames) is enabled
// for the control being edited; other tool bars answer true.
bool ObjectToolbarEnabled(ToolbarId bar, EditedObject edited);

}  // namespace vellum
