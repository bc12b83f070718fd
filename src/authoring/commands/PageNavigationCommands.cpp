// Moving between pages: the cover and contents pages, the history of pages shown, page +1 and -1 and
// choosing a page from the preview. The history, the page steps and the page chooser come with the
// page history and the link dialog:
//   HistoryBack (Indietro1, BPrecedente), HistoryForward (Avanti1, Bseguente), PagePlus, PageMinus,
//   SelectPageFromPreview, AllHypertextPages.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

// The editor shows the document's cover page as its main page.
void CoverButtonClick(CommandContext& c) {
  if (!c.editor) return;
  ReadyGuard ready(c.state);
  c.editor->ShowCoverPage();
}

// The editor shows the document's contents page as its main page.
void SummaryButtonClick(CommandContext& c) {
  if (!c.editor) return;
  ReadyGuard ready(c.state);
  c.editor->ShowSummaryPage();
}

}  // namespace

void RegisterPageNavigationCommands(CommandRegistry& r) {
  r.Register(CommandId::Cover, CoverButtonClick);        // Copertina1, CoverButton
  r.Register(CommandId::Contents, SummaryButtonClick);   // Sommario1, SummaryButton
}

}  // namespace vellum
