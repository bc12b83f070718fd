// The page commands: new page and pasted page, page properties with their header and footer, the
// document's keywords and properties, the album, deleting pages, the slides, the link explorer and the
// predefined page order. They come with their dialogs; until then they stand disabled.
//   AddNewPage (Nuovapagina2, NuovaPagina), InsertNewPage, PastePageFrom (Incollapaginada1), AllPages,
//   PageProperties (BpropPagina), HeaderAndFooter, ChoosePageInFrame, PageSlides, NoHeader, NoFooter,
//   Keywords (Parolechiave1, KeyPageButton), HypertextProperties, Passwords, Album, DeletePages,
//   Slides, HypertextSearch, LinkDiagram, ReloadPage, SelectAll.
#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

bool PageEdited(const CommandStateInput& in) { return in.textActive && in.editMode && !in.helpViewerMode; }

// The page properties of the page being edited, opened on a tab.
void DiPagina1Click(CommandContext& c, uint8_t tab) {
  if (c.state.helpViewerMode || !c.services || !c.editor || !ActiveTextBox(*c.editor)) return;
  TKDXpage* view = c.services->CurrentPageView();
  if (!view) return;
  ReadyGuard ready(c.state);
  c.services->EditPageProperties(c, {view, tab});
  c.editor->FocusActiveControl();
}

}  // namespace

void RegisterPageCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::PageProperties, [](CommandContext& c) { DiPagina1Click(c, 3); }, PageEdited);
  r.Register(C::HeaderAndFooter, [](CommandContext& c) { DiPagina1Click(c, 2); }, PageEdited);
  r.Register(C::PageSlides, [](CommandContext& c) { DiPagina1Click(c, 4); }, PageEdited);
}

}  // namespace vellum
