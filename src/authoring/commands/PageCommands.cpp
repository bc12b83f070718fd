// The page commands: new page and pasted page, page properties with their header and footer, the
// document's keywords and properties, the album, deleting pages, the slides, the link explorer and the
// predefined page order. They come with their dialogs; until then they stand disabled.
//   AddNewPage (Nuovapagina2, NuovaPagina), InsertNewPage, PastePageFrom (Incollapaginada1), AllPages,
//   PageProperties (BpropPagina), HeaderAndFooter, ChoosePageInFrame, PageSlides, NoHeader, NoFooter,
//   Keywords (Parolechiave1, KeyPageButton), HypertextProperties, Passwords, Album, DeletePages,
//   Slides, HypertextSearch, LinkDiagram, ReloadPage, SelectAll.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterPageCommands(CommandRegistry&) {}

}  // namespace vellum
