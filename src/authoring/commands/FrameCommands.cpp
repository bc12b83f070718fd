// The frame commands: floating frames, frame-set layouts and the frame-set manager.
//   InsertFloatingFrame, FloatingProperties, LoadFramesetLayout (Caricadisposizionecornici2),
//   LoadFramesetLayoutAsked (Caricadisposizionecornici1), SaveFramesetLayout (SalvaDispCornici),
//   FramesetManager, FramesetButton (PropCorn), ShowFrames (Mostracornici1), ShowFramesButton (NestedButton),
//   EditFrame (Editacornicedasola1).
#include "authoring/commands/FrameCommands.h"

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "common/ByteFields.h"
#include "common/Messages.h"
#include "document/FrameLayoutFiles.h"
#include "document/FrameSetHtml.h"
#include "document/InlineObjectRecords.h"
#include "document/TFrameRecord.h"
#include "authoring/ProgramFolders.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXFrame.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyyFloating.h"

namespace vellum {
namespace {

bool Editing(const CommandContext& c) { return c.editor && !c.state.helpViewerMode && !c.editor->ReadOnly(); }

// The document page a box shows (-1: a page not in the document yet).
int32_t PageOf(const TKDXbox* box) {
  const TKDXpage* view = box ? box->Page() : nullptr;
  const TKDXoggetto* page = view ? view->SourcePage() : nullptr;
  return page && page->Registered() && page->Kind() == testoHtml ? page->Index() : -1;
}

// The floating frame the pop-up menu was opened on (or the one holding that control); else the active
// control when it is one.
TMyyFloating* TargetFloatingFrame(CommandContext& c) {
  for (QWidget* w = c.window.PopupTarget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TMyyFloating*>(w)) return f;
  return c.editor ? dynamic_cast<TMyyFloating*>(EditedControl(*c.editor)) : nullptr;
}

void FloatingButtonClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  TKDXbox* box = EditedTextBox(*c.editor);
  if (!box || box->ReadOnly()) return;
  ReadyGuard ready(c.state);
  const int32_t host = PageOf(box);
  FloatingValues values;
  values.page = host == 0 ? 1 : 0;
  // The dialog refuses a page that would show the host page again, so nothing is made for it.
  if (!c.services->EditFloating(c, values, host, false)) return;
  auto frame = std::make_unique<TKDXoggetto>();
  frame->SetOwner(&c.document);
  frame->SetKind(inputStat);
  frame->ResetToDefaults();
  frame->InitContent();
  WriteFloating(*frame, values, host);
  box->setFocus();
  if (box->TextAttributes().InsertObject(std::move(frame), true) && c.state.editMode) c.state.modified = true;
}

void ProprietaFloatingClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  QPointer<TMyyFloating> view = TargetFloatingFrame(c);
  if (!view || !view->Model()) return;
  ReadyGuard ready(c.state);
  TKDXoggetto* object = view->Model();
  FloatingValues values;
  ReadFloating(*object, values);
  const int32_t host = PageOf(view->ParentBox());
  if (!c.services->EditFloating(c, values, host, true) || !view) return;
  if (!FloatingWriteChanges(*object, values, host)) return;  // OK that changes nothing records no undo step
  view->CreateUndoEntry();
  WriteFloating(*object, values, host);
  view->UpdateView();
  view->RequestPlacement(false);
  if (c.state.editMode) c.state.modified = true;
}

// "Edit...": the page the floating frame shows becomes the editor's page, to be edited.
void EditaFloatingClick(CommandContext& c) {
  if (!c.editor || c.state.helpViewerMode) return;
  TMyyFloating* view = TargetFloatingFrame(c);
  TKDXCustomFrameSet* inner = view ? view->Inner() : nullptr;
  if (!inner || inner->MainPageNumber() < 0) return;
  c.editor->ActivateLink(MakeObjectNumber(testoHtml, inner->MainPageNumber()));
}

// "Previous...": the floating frame shows the page it showed before.
void PrecedenteFloatClick(CommandContext& c) {
  TMyyFloating* view = TargetFloatingFrame(c);
  if (TKDXCustomFrameSet* inner = view ? view->Inner() : nullptr) inner->ShowLastVisitedPage();
}

// The frame-set manager on the shown page; OK gives the page its new layout (or takes its frames away
// when the layout is not divided) and shows the page again.
void FrameSetManager(CommandContext& c, bool templatesTab) {
  if (!Editing(c) || !c.services) return;
  TKDXCustomFrameSet& e = *c.editor;
  const int page = e.MainPageNumber();
  if (!c.document.GetObject(testoHtml, page)) return;
  ReadyGuard ready(c.state);
  std::unique_ptr<TKDXoggetto> layout;
  if (!c.services->EditFrameLayout(c, templatesTab, layout)) return;
  if (!layout && !e.HasFrames() && !c.document.PageFrameMap(page)) return;
  // OK with the layout the editor shows (as it would store it) changes nothing and leaves the e-book
  // unmodified.
  if (SameFrameLayout(e.CreateFrameSetObject().get(), layout.get())) return;
  // Leaving the page stores what the editor shows (its frames included); the new layout replaces that.
  e.ClosePage();
  SetPageFrameLayout(c.document, page, std::move(layout));
  e.SetMainPageNumber(page);
  e.Modified = true;
  c.state.modified = true;
}

void LoadLayoutAsked(CommandContext& c) {
  if (!Editing(c)) return;
  if (AskYesNo("Are you sure?") == IDYES) FrameSetManager(c, true);
}

// The editor's layout into a .frm file of the user's choice.
void SaveLayout(CommandContext& c) {
  if (!c.editor || c.state.helpViewerMode) return;
  TKDXFrame* root = c.editor->RootFrame();
  if (!root) return;
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = "Frameset layout (*.frm)|*.frm";
  q.defaultExtension = "frm";
  q.initialFolder = c.folders.userData + "/FrameTemplates";
  if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return;
  TMemoryStream layout;
  WriteFrameSetHeader(layout);
  root->WriteRecords(layout, 0);
  if (!WriteFrameLayoutFile(q.fileName, layout)) ShowError("Cannot write the file " + q.fileName);
}

// "Show frames": the pages with their own frames, or each page alone; the menu item and the button follow
// the editor (the window's command state) and the frame-set manager's button is there only with frames.
void NestedButtonClick(CommandContext& c) {
  if (c.editor) c.editor->SetShowNested(!c.editor->ShowNested());
}

// "Edit frame...": the page of the frame the menu was opened in, shown alone for editing.
void Editacornicedasola1Click(CommandContext& c) {
  if (!c.editor || c.state.helpViewerMode) return;
  auto* box = dynamic_cast<TKDXbox*>(c.window.PopupTarget());
  if (!box) box = ActiveTextBox(*c.editor);
  const int32_t page = FramePageOf(box);
  if (page < 0) return;
  // Showing the page alone rebuilds the frames (the box goes): the page is known before.
  c.editor->SetShowNested(false);
  c.editor->ActivateLink(MakeObjectNumber(testoHtml, page));
}

}  // namespace

int32_t FramePageOf(const TKDXbox* box) {
  const TKDXpage* view = box ? box->Page() : nullptr;
  const TKDXFrame* frame = view ? OwnerFrame(view) : nullptr;
  const FramePageView* pageView = frame ? frame->PageView() : nullptr;
  if (!pageView || pageView->NewPage()) return -1;
  const TKDXoggetto* page = pageView->PageObject();
  return page && page->Registered() && !page->IsDeleted() && page->Kind() == testoHtml ? page->Index() : -1;
}

void RegisterFrameCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::InsertFloatingFrame, FloatingButtonClick, [](const CommandStateInput& in) { return in.textActive; });
  r.Register(C::FloatingProperties, ProprietaFloatingClick);
  r.Register(C::EditFloating, EditaFloatingClick);
  r.Register(C::PreviousInFloating, PrecedenteFloatClick);
  auto editing = [](const CommandStateInput& in) { return in.editMode && !in.helpViewerMode; };
  r.Register(C::FramesetManager, [](CommandContext& c) { FrameSetManager(c, false); }, editing);
  r.Register(C::FramesetButton, [](CommandContext& c) { FrameSetManager(c, false); }, editing);
  r.Register(C::LoadFramesetLayout, [](CommandContext& c) { FrameSetManager(c, true); }, editing);
  r.Register(C::LoadFramesetLayoutAsked, LoadLayoutAsked, editing);
  r.Register(C::SaveFramesetLayout, SaveLayout, [](const CommandStateInput& in) { return !in.helpViewerMode; });
  r.Register({C::ShowFrames, C::ShowFramesButton}, NestedButtonClick, nullptr,
             [](const CommandStateInput& in) { return in.showNested; });
  r.Register(C::EditFrame, Editacornicedasola1Click, editing);
}

}  // namespace vellum
