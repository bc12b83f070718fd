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

namespace vellum {

void EditorDoLink(CommandContext&, QObject*, QObject*, TKDXoggetto*) {
  // The window's link dispatcher (other documents, programs, stored files, web addresses, separate
  // windows) is not built yet; the editor has shown a linked page of its own document already.
}

void RegisterLinkCommands(CommandRegistry&) {}

}  // namespace vellum
