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
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

// A new page from the link editor's "New..." tabs: empty, copied, from a template or an HTML file. The
// page being edited is stored first so that a copy of it takes what was typed.
void NewPageClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  if (c.editor && !c.editor->ReadOnly()) c.editor->StoreShownPages();
  LinkEditorRequest request;
  request.mode = 9;
  const LinkEditorResult answer = c.services->OpenLinkEditor(c, request);
  if (answer.ok) c.state.modified = true;
}

// Another page's content pasted into the page being edited.
void PastePageFromClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  LinkEditorRequest request;
  request.mode = 10;
  const LinkEditorResult answer = c.services->OpenLinkEditor(c, request);
  if (answer.ok) c.state.modified = true;
}

// The whole text of the box being edited is selected.
void SelectAllClick(CommandContext& c) {
  auto* box = c.editor ? c.editor->ActiveBox() : nullptr;
  if (!box) return;
  if (box->focusPolicy() != Qt::NoFocus) box->setFocus();
  box->SelectAll();
  box->ShowSelection();
}

bool NotInHelp(const CommandStateInput& in) { return !in.helpViewerMode; }

}  // namespace

void RegisterPageCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register({C::AddNewPage, C::InsertNewPage}, NewPageClick, NotInHelp);
  r.Register(C::PastePageFrom, PastePageFromClick, [](const CommandStateInput& in) { return in.textActive && !in.helpViewerMode; });
  r.Register(C::SelectAll, SelectAllClick);
}

}  // namespace vellum
