// The frame commands: floating frames, frame-set layouts and the frame-set manager, and showing the
// frames of nested layouts. Those without their dialogs yet stand disabled.
//   InsertFloatingFrame, FloatingProperties, EditFloating, PreviousInFloating, LoadFramesetLayout
//   (Caricadisposizionecornici2), FramesetManager, FramesetButton (PropCorn), ShowFrames (Mostracornici1),
//   ShowFramesButton (NestedButton).
#include <QPointer>
#include <memory>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/InlineObjectRecords.h"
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

int32_t PageOf(const TKDXbox* box) { return box && box->Page() ? box->Page()->UndoChainIndex() : -1; }

// The floating frame the pop-up menu was opened on (or the one holding that control); else the active
// control when it is one.
TMyyFloating* TargetFloatingFrame(CommandContext& c) {
  for (QWidget* w = c.window.PopupTarget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TMyyFloating*>(w)) return f;
  return c.editor ? dynamic_cast<TMyyFloating*>(c.editor->ActiveControl()) : nullptr;
}

void FloatingButtonClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  TKDXbox* box = ActiveTextBox(*c.editor);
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
  view->CreateUndoEntry();
  WriteFloating(*object, values, host);
  view->UpdateView();
  view->RequestPlacement(false);
  if (c.state.editMode) c.state.modified = true;
}

}  // namespace

void RegisterFrameCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::InsertFloatingFrame, FloatingButtonClick, [](const CommandStateInput& in) { return in.textActive; });
  r.Register(C::FloatingProperties, ProprietaFloatingClick);
}

}  // namespace vellum
