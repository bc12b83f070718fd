// Following the links the editor activates, and the commands that make and edit links: the link and
// special-link dialogs for a selection, a picture or a clickable area, autoreferenced links, link
// properties and following the link at the caret. They come with the link dialogs; until then they
// stand disabled.
//   InsertLink (Collegamento1), LinkButton, InsertSpecialLink (Collegamentospeciale1),
//   LinkToShoppingCart, AutoreferencedLink, QuickLinkCover (Copertina2), LinkProperties
//   (Proprietcollegamento2), FollowLinkAtCaret, DefineImageLink, DefineImageSpecialLink, ImageLinkButton
//   (LinkImmagine), AreaLink (LinkZone), AreaSpecialLink (DefCollSpecZone), AreaLinkToLastAnchor.
#include "authoring/commands/LinkCommands.h"

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/LinkAddress.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

void EditorDoLink(CommandContext& c, QObject*, QObject*, TKDXoggetto* link) {
  // A link activated in the editor (a click in preview, Ctrl+click or F2 while editing): a document link
  // to a page of the open document shows that page; a web address opens in preview. Other documents,
  // programs, stored files and separate windows come with the window's link dispatcher.
  TKDXCustomFrameSet* editor = c.editor;
  if (!editor || !link || link->Kind() != internetLink || editor->MainPageNumber() < 0) return;
  const std::string text = link->GetName();
  if (text.rfind("zettar:", 0) != 0) {
    // While editing, the box itself opens a web address (F2); in preview the click opens it here.
    if (editor->ReadOnly()) OpenLinkAddress(text);
    return;
  }
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (!c.document.ParseDocumentLink(text, file, same, page)) return;
  if (!same && !file.empty() && file != c.document.KDXFileName()) return;
  if (page == -2) {
    editor->ShowCoverPage();
  } else {
    // Only a page the document has: showing any other number would add an empty page to it.
    TKDXoggetto* target = page >= 0 ? c.document.GetObject(testoHtml, page) : nullptr;
    if (!target || target->IsDeleted() || page == editor->MainPageNumber()) return;
    editor->SetMainPageNumber(page);
  }
  if (!editor->ReadOnly()) editor->FocusActiveControl();
}

void RegisterLinkCommands(CommandRegistry&) {}

}  // namespace vellum
