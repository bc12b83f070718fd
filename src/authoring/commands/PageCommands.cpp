// The page commands: new page and pasted page, page properties with their header and footer, the
// document's keywords and properties, the album, deleting pages, the slides, the link explorer and the
// predefined page order. They come with their dialogs; until then they stand disabled.
//   AddNewPage (Nuovapagina2, NuovaPagina), InsertNewPage, PastePageFrom (Incollapaginada1), AllPages,
//   PageProperties (BpropPagina), HeaderAndFooter, ChoosePageInFrame, PageSlides, NoHeader, NoFooter,
//   Keywords (Parolechiave1, KeyPageButton), HypertextProperties, Passwords, Album, DeletePages,
//   Slides, HypertextSearch, LinkDiagram, ReloadPage, SelectAll, SelectAllInBox (Selezionatutto3).
#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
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

// Another page's content pasted into the page being edited (at the caret of its text box, which a
// header's cell shown on the page is not).
void PastePageFromClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services || !c.editor || !EditedTextBox(*c.editor)) return;
  ReadyGuard ready(c.state);
  LinkEditorRequest request;
  request.mode = 10;
  const LinkEditorResult answer = c.services->OpenLinkEditor(c, request);
  if (answer.ok) c.state.modified = true;
}

// The whole text of the box is selected: a table cell's own text, or a page's without its tables' cells.
void SelectAllIn(TKDXbox* box) {
  if (!box) return;
  if (box->focusPolicy() != Qt::NoFocus) box->setFocus();
  box->SelectAll();
  box->ShowSelection();
}

// Edit > Select all: the box being edited. Text the page shows but does not edit (a shared header's
// cell) takes no selection, and the page's text is not where the focus is: nothing then.
void SelectAllClick(CommandContext& c) {
  if (c.editor && !c.editor->FocusInInactiveText()) SelectAllIn(c.editor->ActiveBox());
}

// "Select all" and "Select text in cell" of the pop-up menus: the text box the menu was opened on.
void SelectAllInBoxClick(CommandContext& c) {
  if (!c.editor) return;
  auto* box = dynamic_cast<TKDXbox*>(c.window.PopupTarget());
  if (!box || !c.editor->isAncestorOf(box)) box = c.editor->ActiveBox();
  if (box) c.editor->SetActiveControl(box);
  SelectAllIn(box);
}

bool NotInHelp(const CommandStateInput& in) { return !in.helpViewerMode; }

bool EditingDocument(const CommandStateInput& in) { return in.editMode && !in.helpViewerMode; }

bool PageEdited(const CommandStateInput& in) { return (in.textActive || in.inactiveText) && in.editMode && !in.helpViewerMode; }

// The page properties of the page being edited, opened on a tab.
void DiPagina1Click(CommandContext& c, uint8_t tab) {
  if (c.state.helpViewerMode || !c.services || !c.editor || !ActiveTextBox(*c.editor)) return;
  TKDXpage* view = c.services->CurrentPageView();
  if (!view) return;
  ReadyGuard ready(c.state);
  c.services->EditPageProperties(c, {view, tab});
  c.editor->FocusActiveControl();
}

// Hypertext > Slides...: the editor leaves its page (its record is written back), the slides starting
// there are edited, and the page is shown again.
void Slides1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services || !c.editor) return;
  const int page = c.editor->MainPageNumber();
  if (page < 0) return;
  ReadyGuard ready(c.state);
  // Leaving the page stores it, which may put a new object in its place: the page is looked up after.
  TPosList positions;
  c.editor->SavePositions(positions);
  c.editor->SetMainPageNumber(-1);
  if (TKDXoggetto* start = c.document.GetObject(testoHtml, page); start && !start->IsDeleted())
    c.services->EditSlides(c, start);
  c.editor->SetMainPageNumber(page);
  if (c.editor->MainPageNumber() == page) c.editor->RestorePositions(positions);
}

// Hypertext > Current hypertext properties..., and Password... on the password tab.
void Proprietaipertesto1Click(CommandContext& c, bool passwords) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  c.services->EditHypertextOptions(c, passwords);
}

// A modified page hands its edits to the document and stays open: the user keeps the undo steps.
void StoreShownPage(CommandContext& c) {
  if (c.editor && c.editor->MainPageNumber() >= 0) StoreEditedPages(c);
}

// The album (F12), or its pages tab for deleting pages.
void AlbumClick(CommandContext& c, int tab) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  StoreShownPage(c);
  c.services->ShowAlbum(c, tab);
}

// The stored-file link's "Edit file...": the album on its files tab with that file selected.
void Editafile1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services || !c.editor || !c.editor->ClickedLink) return;
  // Leaving the page may rebuild its objects: the file is found again by its number.
  const ObjectNumber file = c.editor->ClickedLink->Number();
  ReadyGuard ready(c.state);
  StoreShownPage(c);
  c.services->ShowAlbum(c, 1, file);
}

// "Reload page" (preview): the editor shows no page, then the shown page again, read anew from the e-book.
void Ricaricapagina1Click(CommandContext& c) {
  if (!c.editor) return;
  const int page = c.editor->MainPageNumber();
  if (page < 0) return;
  c.editor->SetMainPageNumber(-1);
  c.editor->SetMainPageNumber(page);
}

}  // namespace

void RegisterPageCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::Album, [](CommandContext& c) { AlbumClick(c, 0); }, NotInHelp);
  r.Register({C::DeletePages, C::AllPages}, [](CommandContext& c) { AlbumClick(c, 3); }, NotInHelp);
  r.Register(C::EditStoredFile, Editafile1Click, NotInHelp);
  r.Register({C::AddNewPage, C::InsertNewPage}, NewPageClick, NotInHelp);
  r.Register(C::PastePageFrom, PastePageFromClick, [](const CommandStateInput& in) { return in.textActive && !in.helpViewerMode; });
  r.Register(C::SelectAll, SelectAllClick, [](const CommandStateInput& in) { return !in.inactiveText; });
  r.Register(C::SelectAllInBox, SelectAllInBoxClick);
  r.Register(C::PageProperties, [](CommandContext& c) { DiPagina1Click(c, 3); }, PageEdited);
  r.Register(C::HeaderAndFooter, [](CommandContext& c) { DiPagina1Click(c, 2); }, PageEdited);
  r.Register(C::ChoosePageInFrame, [](CommandContext& c) { DiPagina1Click(c, 1); }, PageEdited);
  r.Register(C::PageSlides, [](CommandContext& c) { DiPagina1Click(c, 4); }, PageEdited);
  r.Register({C::HtmlAtPageStart, C::HtmlMeta, C::ScriptAtPageStart}, [](CommandContext& c) { DiPagina1Click(c, 0); }, PageEdited);
  r.Register(C::HypertextProperties, [](CommandContext& c) { Proprietaipertesto1Click(c, false); }, EditingDocument);
  r.Register(C::Passwords, [](CommandContext& c) { Proprietaipertesto1Click(c, true); }, EditingDocument);
  r.Register(C::ReloadPage, Ricaricapagina1Click);
  r.Register(C::Slides, Slides1Click, [](const CommandStateInput& in) { return in.editMode && !in.helpViewerMode; });
}

}  // namespace vellum
