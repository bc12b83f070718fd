// The search commands: the search form on its word, keyword or replace tab, and searching again in the
// page or the following pages.
//   Search (Cercasostituisci1), SearchReplace (CercaSostituisci2), SearchAgainInPage, SearchAgainInEbook,
//   SearchByKeyword (Cercaperparolachiave1), SearchButton (CercaKeyButton), BooleanSearch; and the
//   keywords window the keyword search reads: Keywords (Parolechiave1, KeyPageButton); and the summary
//   of pages from the same dialogs: InsertContents (Indice1); and the link explorer: HypertextSearch
//   (Ricercheipertestualiecancellazioni1), LinkDiagram (Diagrammadeicollegamenti1).
#include <QWidget>

#include "authoring/CommandTable.h"
#include "authoring/DialogCache.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/CommandState.h"
#include "document/TKDXset.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

void Show(CommandContext& c, SearchTab tab, SearchStep step = SearchStep::Show) {
  if (c.services) c.services->ShowSearch(c, tab, step);
}

// Search...: the window stays above the main window exactly while that is maximised. F3 and F4 open the
// window as Search... does when there is none yet.
void KeepAboveWhenMaximised(CommandContext& c) {
  QWidget* window = c.window.DialogParent();
  if (c.dialogs && window) SetStayOnTop(c.dialogs->Find(kSearchFormClass), window->isMaximized());
}

void Cercasostituisci1Click(CommandContext& c) {
  Show(c, SearchTab::Word);
  KeepAboveWhenMaximised(c);
}

void Repeat(CommandContext& c, SearchStep step) {
  const bool opened = c.dialogs && c.dialogs->Find(kSearchFormClass);
  Show(c, SearchTab::Word, step);
  if (!opened) KeepAboveWhenMaximised(c);
}

// The key button opens the word tab when the document has no keywords; the menu item always the
// keyword tab.
void CercaKeyButtonClick(CommandContext& c) {
  Show(c, c.document.ObjectCount(keyword) > 0 ? SearchTab::Keyword : SearchTab::Word);
}

// A summary of pages at the caret of the box being edited: the dialog's entries, click mode and frame.
// None from text the page shows but does not edit (a shared header's cell): the page's caret is not
// where the keys go.
void Indice1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor || !c.services || c.editor->FocusInInactiveText() || !c.editor->TextAttributes()) return;
  ReadyGuard ready(c.state);
  const PageIndexChoice choice = c.services->ChoosePageIndex(c);
  TKDXTextAttributes* text = c.editor->FocusInInactiveText() ? nullptr : c.editor->TextAttributes();
  if (!choice.ok || !text) return;
  std::vector<PageIndexEntry> entries;
  for (const auto& [line, page] : choice.entries) entries.push_back({line, page});
  text->InsertPageIndex(entries, choice.clickMode, choice.frame);
}

}  // namespace

void RegisterSearchCommands(CommandRegistry& r) {
  r.Register(CommandId::Search, Cercasostituisci1Click);
  r.Register(CommandId::BooleanSearch, [](CommandContext& c) { Show(c, SearchTab::Word); });
  r.Register(CommandId::SearchReplace, [](CommandContext& c) { Show(c, SearchTab::Replace); });
  r.Register(CommandId::SearchByKeyword, [](CommandContext& c) { Show(c, SearchTab::Keyword); });
  r.Register(CommandId::SearchButton, CercaKeyButtonClick);
  r.Register(CommandId::SearchAgainInPage, [](CommandContext& c) { Repeat(c, SearchStep::AgainInPage); });
  r.Register(CommandId::SearchAgainInEbook, [](CommandContext& c) { Repeat(c, SearchStep::AgainInEbook); });
  r.Register(CommandId::InsertContents, Indice1Click, [](const CommandStateInput& in) { return !in.inactiveText; });
  r.Register(CommandId::HypertextSearch, [](CommandContext& c) {
    if (c.services) c.services->ShowLinkExplorer(c, 0);
  });
  r.Register(CommandId::LinkDiagram, [](CommandContext& c) {
    if (c.services) c.services->ShowLinkExplorer(c, 1);
  });
  r.Register(CommandId::Keywords, [](CommandContext& c) {
    if (c.services && !c.state.helpViewerMode) c.services->ShowKeywords(c);
  });
}

}  // namespace vellum
