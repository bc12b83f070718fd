// The Edit menu's commands: undo and its drop-down list, cut, copy and paste on the editor, and the
// switch between edit mode and preview with the document's edit password.
#pragma once
#include "authoring/commands/CommandContext.h"

namespace vellum {

class TKDXbox;

// Switches to edit mode (wantEdit) or preview. Edit mode on a document with an edit password asks for
// it first; a wrong or cancelled answer keeps the preview ("Password KO!"). Answers the mode in force.
bool EditButtonClick(CommandContext& c, bool wantEdit);
// The edit button and "Read only": the other mode than the one in force.
void ToggleEditMode(CommandContext& c);

// The text box being edited: the editor's active control, else the box last worked in, else the
// focused box inside the editor; nullptr when there is none.
TKDXbox* ActiveTextBox(const TKDXCustomFrameSet& editor);
// The text box whose text a command puts something into or changes at its caret or selection: the
// active text box, none while the focus is in text shown here but edited on its own page (a shared
// header's table cell), where keys change nothing either.
TKDXbox* EditedTextBox(const TKDXCustomFrameSet& editor);
// The control such a command acts on (the editor's active control: a text box or a page object), none
// while the focus is in that text.
QWidget* EditedControl(const TKDXCustomFrameSet& editor);

// Undoes the newest step of the document (also in preview) and puts the focus where the step says.
void UndoButtonClick(CommandContext& c);
// Drops down the list of undo steps under the arrow and undoes as many as the user picks.
void UndoDropClick(CommandContext& c);
// The editor's clipboard entries on its active control; copy also in the help viewer.
void EditCut(CommandContext& c);
void EditCopy(CommandContext& c);
void EditPaste(CommandContext& c);

}  // namespace vellum
