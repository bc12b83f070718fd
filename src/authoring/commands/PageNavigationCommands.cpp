// Moving between pages: the cover and contents pages, the history of pages shown, page +1 and -1 and
// choosing a page from the preview.
//   Cover (Copertina1, CoverButton), Contents (Sommario1, SummaryButton), HistoryBack (Indietro1,
//   BPrecedente), HistoryForward (Avanti1, Bseguente), PagePlus, PageMinus, SelectPageFromPreview,
//   AllHypertextPages.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterPageNavigationCommands(CommandRegistry&) {}

}  // namespace vellum
