// The Format menu's and the format and paragraph tool bars' commands on the text being edited: each
// goes to the tool bars, which apply it to the edited box with one undo step. The font, style and link
// dialogs, the header and footer items and the frame-set items come with their dialogs.
#include "authoring/commands/FormatCommands.h"

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/FormatToolbars.h"
#include "authoring/commands/CommandAreas.h"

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
