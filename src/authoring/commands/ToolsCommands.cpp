// The Tools menu: spell checking, the tool-bar and window dialogs, the custom component prototypes and
// the skin. Only the page's spell check is here yet; the others come with their dialogs:
//   SpellCheckHypertext, ToolbarsDialog, WindowsDialog, CustomPrototypes, Skin.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "common/Messages.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

// The page's spell check from the caret, once the dictionary is there.
void Controlloortografia1Click(CommandContext& c) {
  TOvSpellChecker* checker = c.window.Speller();
  if (!checker || !c.editor || checker->Loading()) return;  // the dictionary is still being read
  if (!checker->Loaded()) {
    ShowInfo("No spelling dictionary is installed for this language.");
    return;
  }
  c.editor->SpellCheckFromCaret();
}

}  // namespace

void RegisterToolsCommands(CommandRegistry& r) { r.Register(CommandId::SpellCheck, Controlloortografia1Click); }

}  // namespace vellum
