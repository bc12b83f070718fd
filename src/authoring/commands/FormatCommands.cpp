// The Format menu's and the format and paragraph tool bars' commands on the text being edited: each
// goes to the tool bars, which apply it to the edited box with one undo step. The font, style and link
// dialogs, the header and footer items and the frame-set items come with their dialogs.
#include "authoring/commands/FormatCommands.h"

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/FormatToolbars.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/TKDXset.h"
#include "document/undo/UndoGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

// A command of the tool bars; nothing in a window without them.
template <typename F>
CommandHandler OnBars(F f) {
  return [f](CommandContext& c) {
    if (FormatToolbars* bars = c.window.FormatBars()) f(*bars);
  };
}

// Character and paragraph commands of the menu: only while a text box is edited.
bool TextEdited(const CommandStateInput& in) { return in.textActive && in.editMode && !in.helpViewerMode; }

// The style list and a new style: while editing.
bool Editing(const CommandStateInput& in) { return in.editMode && !in.helpViewerMode; }

// Format > Font...: the font dialog starts with the format at the caret; on OK the selection takes its
// name, size, colour and style bits, as one undo step.
void SelectFont(CommandContext& c) {
  if (!c.editor || !c.services) return;
  TKDXbox* box = EditedTextBox(*c.editor);
  TKDXTextAttributes* ta = box && !box->ReadOnly() ? box->GetTextAttributes() : nullptr;
  if (!ta) return;
  ReadyGuard ready(c.state);
  TMyFont font;
  ta->AssignTo(font);
  const TMyFont shown = font;
  // OK with the font as it was shown changes nothing and records no undo step.
  if (c.services->ChooseFont(c, font) && !(font == shown)) {
    UndoGroup step(c.document, "Font");
    ta->Assign(font, false);
    c.state.modified = true;
  }
  c.editor->FocusActiveControl();
}

}  // namespace

void EditorAddStyle(CommandContext& c) {
  if (FormatToolbars* bars = c.window.FormatBars()) bars->FillStyleCombo();
}

void RegisterFormatCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::FormatNormal, OnBars([](FormatToolbars& b) { b.ApplyPosition(0); }), TextEdited);
  r.Register(C::FormatSuperscript, OnBars([](FormatToolbars& b) { b.ApplyPosition(2); }), TextEdited);
  r.Register(C::FormatSubscript, OnBars([](FormatToolbars& b) { b.ApplyPosition(1); }), TextEdited);
  r.Register(C::Reformat, OnBars([](FormatToolbars& b) { b.ApplyComboStyle(); }), TextEdited);
  r.Register(C::FormatFont, SelectFont, TextEdited);
  r.Register(C::FormatStyles, OnBars([](FormatToolbars& b) { b.StylesCommand(); }), Editing);
  r.Register(C::NewStyle, OnBars([](FormatToolbars& b) { b.NewStyleCommand(); }), Editing);
  r.Register(C::ParagraphStyle, OnBars([](FormatToolbars& b) { b.ParagraphStyleCommand(); }), TextEdited);
  // The buttons act on the box being edited; the bars are enabled only while there is one.
  r.Register(C::BoldButton, OnBars([](FormatToolbars& b) { b.BoldButtonClick(); }));
  r.Register(C::ItalicButton, OnBars([](FormatToolbars& b) { b.ItalicButtonClick(); }));
  r.Register(C::AlignLeft, OnBars([](FormatToolbars& b) { b.AlignButtonClick(0); }));
  r.Register(C::AlignRight, OnBars([](FormatToolbars& b) { b.AlignButtonClick(1); }));
  r.Register(C::AlignCenter, OnBars([](FormatToolbars& b) { b.AlignButtonClick(2); }));
  r.Register(C::Justify, OnBars([](FormatToolbars& b) { b.AlignButtonClick(3); }));
  r.Register(C::Bullets, OnBars([](FormatToolbars& b) { b.BulletsClicked(); }));
  r.Register(C::Numbering, OnBars([](FormatToolbars& b) { b.NumbersClicked(); }));
  r.Register(C::ReduceIndent, OnBars([](FormatToolbars& b) { b.RiduciRientroButtonClick(); }));
  r.Register(C::IncreaseIndent, OnBars([](FormatToolbars& b) { b.AumentaRientroButtonClick(); }));
}

}  // namespace vellum
