// Moving between pages: the cover and contents pages, the history of pages shown, page +1 and -1 and
// choosing a page from the preview. The history, the page steps and the page chooser come with the
// page history and the link dialog:
//   HistoryBack (Indietro1, BPrecedente), HistoryForward (Avanti1, Bseguente), PagePlus, PageMinus,
//   SelectPageFromPreview, AllHypertextPages, GoToHeader (VaiATestata1), GoToFooter (VaiAPie1).
#include "authoring/commands/PageNavigationCommands.h"

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/BrowseHistory.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/FileCommands.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoList.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

bool DeletedSlot(const TKDXset& doc, int page) {
  const TKDXoggetto* o = doc.GetObject(testoHtml, page);
  return o && o->IsDeleted();
}

// A live page: a deleted slot that could not be stepped over counts as none (a new page is shown).
bool HasPage(const TKDXset& doc, int page) {
  const TKDXoggetto* o = page >= 0 ? doc.GetObject(testoHtml, page) : nullptr;
  return o && !o->IsDeleted();
}

// The header (part 0) or footer page of the page whose text the pop-up menu was opened on (else of the
// active box): the editor goes there to edit it.
void GoToPagePart(CommandContext& c, int part) {
  if (!c.editor || c.state.helpViewerMode) return;
  TKDXbox* box = nullptr;
  for (QWidget* w = c.window.PopupTarget(); w && !box; w = w->parentWidget()) box = dynamic_cast<TKDXbox*>(w);
  if (!box) box = ActiveTextBox(*c.editor);
  const TKDXpage* view = box ? box->Page() : nullptr;
  if (!view) return;
  // The page that view shows, as it is being edited (its copy holds what its properties say now).
  const TKDXoggetto* page = view->EditCopy();
  if (!page) page = view->SourcePage();
  if (!page) return;
  int32_t n = HeaderFooter::ReadFrom(page->Record()).Part(part);
  if (n == HeaderFooter::DocumentPart) n = part == 0 ? c.document.Header().HeaderPage() : c.document.Header().FooterPage();
  const TKDXoggetto* target = c.document.GetObject(testoHtml, n);
  if (n >= 0 && target && !target->IsDeleted()) c.editor->ActivateLink(MakeObjectNumber(testoHtml, n));
  else c.editor->FocusActiveControl();
}

}  // namespace

int32_t NextSlidePage(CommandContext& c) {
  if (!c.editor || c.state.helpViewerMode) return -1;
  const TKDXbox* box = ActiveTextBox(*c.editor);
  const TKDXpage* view = box ? box->Page() : nullptr;
  // The page as it is being edited: its copy holds what its properties say now.
  const TKDXoggetto* page = view ? view->EditCopy() : nullptr;
  if (!page) return -1;
  const TimedChange next = TimedChange::ReadFrom(page->Record());
  if (!next.Set() || KindOfNumber(next.target) != testoHtml) return -1;
  const int32_t index = next.target & kMaxObjectIndex;
  const TKDXoggetto* target = c.document.GetObject(testoHtml, index);
  return target && !target->IsDeleted() ? index : -1;
}

PageBoxTarget PageNumberTarget(const TKDXset& doc, int typed, int mainPage) {
  const int n = doc.ObjectCount(testoHtml);
  PageBoxTarget t;
  int b = typed < 0 ? 0 : typed;
  if (b < n) {
    const int d = b - mainPage;
    bool deleted = false;
    do {
      deleted = DeletedSlot(doc, b);
      if (deleted && b + d >= 0 && b + d < n) b += d;
    } while (deleted && b + d >= 0 && b + d < n && b != 0 && d != 0);
  } else {
    t.beyond = true;
  }
  t.page = HasPage(doc, b) ? b : n;
  return t;
}

PageBoxTarget PageStepTarget(const TKDXset& doc, int shown, int step) {
  const int n = doc.ObjectCount(testoHtml);
  PageBoxTarget t;
  int a = shown + step;
  if (a < n) {
    if (a < 0) {
      a = 0;
    } else {
      bool deleted = false;
      do {
        deleted = DeletedSlot(doc, a);
        if (deleted && a + step >= 0 && a + step < n) a += step;
      } while (deleted && a + step >= 0 && a + step < n && a != 0);
    }
  } else {
    t.beyond = true;
  }
  t.page = HasPage(doc, a) ? a : n;
  return t;
}

namespace {

void ShowBoxTarget(CommandContext& c, TOvSpinEdit* box, const PageBoxTarget& t) {
  if (box) {
    box->setStyleSheet(t.beyond ? "color: rgb(255,0,0);" : "");
    box->SetValue(t.page);
  }
  if (c.editor && c.editor->MainPageNumber() != t.page) c.editor->SetMainPageNumber(t.page);
}

// The undo step of the page a step past the last page made: the editor goes back to the page it came
// from and the new page's slot is deleted.
class NewPageStep : public TKDXbackup {
 public:
  NewPageStep(TKDXCustomFrameSet& editor, TKDXset& doc, int page, int from)
      : TKDXbackup(&editor, 0, "New page"), doc_(doc), page_(page), from_(from) {}
  QObject* Restore() override {
    auto* editor = dynamic_cast<TKDXCustomFrameSet*>(ResolveChain());
    if (editor && editor->MainPageNumber() == page_) editor->SetMainPageNumber(HasPage(doc_, from_) ? from_ : 0);
    if (TKDXoggetto* p = doc_.GetObject(testoHtml, page_); p && !p->IsDeleted()) p->ResetToDefaults();
    doc_.Modified = true;
    return UndoNothingToSelect();
  }

 private:
  TKDXset& doc_;
  int page_, from_;
};

void PageStep(CommandContext& c, int step) {
  if (!c.editor || c.editor->ReadOnly()) return;
  ReadyGuard ready(c.state);
  TOvSpinEdit* box = c.window.PageNumberBox();
  const int shown = box ? box->Value() : c.editor->MainPageNumber();
  const int from = c.editor->MainPageNumber();
  const int slots = c.document.ObjectCount(testoHtml);
  ShowBoxTarget(c, box, PageStepTarget(c.document, shown < 0 ? 0 : shown, step));
  // A step past the last page makes a new page: the author is told, and one undo takes it away.
  if (c.document.ObjectCount(testoHtml) > slots && c.editor->MainPageNumber() >= slots) {
    const int page = c.editor->MainPageNumber();
    c.document.UndoHistory().PushUndo("New page", std::make_unique<NewPageStep>(*c.editor, c.document, page, from));
    c.state.modified = true;
    c.window.ShowStatusText("New page " + std::to_string(page) + " added after the last page (Undo takes it away).");
  }
}

// The link editor's "Show..." list of the e-book's pages; OK shows the page chosen.
void SelectPageFromPreviewClick(CommandContext& c) {
  if (!c.services || !c.editor) return;
  ReadyGuard ready(c.state);
  // The list gives each page's size and a preview of it: the page being edited hands its edits to the
  // document first, as the album does, and stays open with its undo steps.
  if (c.editor->MainPageNumber() >= 0) StoreEditedPages(c);
  LinkEditorRequest request;
  request.mode = 6;
  request.editedObject = c.document.GetObject(testoHtml, c.editor->MainPageNumber());
  const LinkEditorResult answer = c.services->OpenLinkEditor(c, request);
  if (answer.ok && answer.chosenObject && answer.chosenObject->Kind() == testoHtml)
    c.editor->SetMainPageNumber(answer.chosenObject->Index());
}

void HistoryStep(CommandContext& c, int step) {
  BrowseHistory* history = c.window.PageHistory();
  if (!history || history->Selected() < 0) return;
  const int i = history->Selected() + step;
  if (i >= 0 && i < static_cast<int>(history->Items().size())) c.window.GoToHistoryEntry(i);
}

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

void GoToPageNumber(CommandContext& c) {
  if (!c.editor) return;
  TOvSpinEdit* box = c.window.PageNumberBox();
  if (!box) return;
  ReadyGuard ready(c.state);
  ShowBoxTarget(c, box, PageNumberTarget(c.document, box->Value(), c.editor->MainPageNumber()));
}

void RegisterPageNavigationCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::GoToHeader, [](CommandContext& c) { GoToPagePart(c, 0); });
  r.Register(C::GoToFooter, [](CommandContext& c) { GoToPagePart(c, 1); });
  r.Register(C::GoToNextSlide, [](CommandContext& c) {
    if (const int32_t page = NextSlidePage(c); page >= 0) c.editor->SetMainPageNumber(page);
  });
  r.Register(C::PagePlus, [](CommandContext& c) { PageStep(c, 1); });
  r.Register(C::PageMinus, [](CommandContext& c) { PageStep(c, -1); });
  r.Register({C::SelectPageFromPreview, C::AllHypertextPages}, SelectPageFromPreviewClick);
  r.Register(C::HistoryBack, [](CommandContext& c) { HistoryStep(c, -1); },
             [](const CommandStateInput& in) { return in.historyBack; });
  r.Register(C::HistoryForward, [](CommandContext& c) { HistoryStep(c, 1); },
             [](const CommandStateInput& in) { return in.historyForward; });
  r.Register(CommandId::Cover, CoverButtonClick);        // Copertina1, CoverButton
  r.Register(CommandId::Contents, SummaryButtonClick);   // Sommario1, SummaryButton
}

}  // namespace vellum
