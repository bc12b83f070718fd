// The Insert menu's and the insertions tool bar's commands: pictures, tables, media and custom
// components, HTML, script, annotation and window objects, page indexes and anchors, floating frames.
// They come with their dialogs; until then they stand disabled. The form, button, local-database and
// embedded-object items have no behaviour in this system and stay hidden.
//   InsertImage, InsertTable, InsertMultimedia, InsertFloatingFrame, InsertCustomComponent,
//   InsertContents (Indice1), InsertAnchor (Ancora1), InsertHtmlInText, HtmlAtPageStart, HtmlMeta,
//   InsertScriptInText, ScriptAtPageStart, InsertAnnotation, InsertWindowScript.
#include <memory>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/NewObject.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/UndoGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

constexpr uint8_t kAnchorSubType = 14;

// An anchor at the caret, numbered one above the page's highest; remembered for "Define link to last
// inserted anchor". An anchor only marks a place: with a selection it goes in before the selected text,
// which stays, with its links.
void InsertAnchorClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor) return;
  auto* box = dynamic_cast<TKDXbox*>(EditedControl(*c.editor));
  if (!box || box->ReadOnly()) return;
  if (box->SelExists) box->SelectRange(box->GetSelStart(), box->GetSelStart());
  const int32_t number = box->Page() ? box->Page()->NextAnchorNumber() : 0;
  std::unique_ptr<TKDXoggetto> anchor(NewDocumentObject(&c.document, shortObj));
  anchor->Record().SetU8(4, kAnchorSubType);
  anchor->Record().SetI32(5, number);
  if (box->TextAttributes().InsertObject(std::move(anchor), true)) {
    c.state.lastAnchorNumber = number;
    c.state.modified = true;
  }
}

// Insert > Image: the chooser takes several pictures at once; each is placed at the caret in the order
// chosen.
void ImageButtonClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor || !c.services) return;
  TKDXbox* box = EditedTextBox(*c.editor);
  if (!box || box->ReadOnly()) return;
  ReadyGuard ready(c.state);
  // The pictures placed and a transparency the chooser gave an album picture are one undo step.
  UndoGroup step(c.document, "Object insertion");
  ImageChoiceRequest request;
  request.mode = 4;
  const ImageChoiceResult answer = c.services->ChooseImages(c, request);
  std::vector<TKDXoggetto*> images = answer.chosenImages;
  if (images.empty() && answer.chosenImage) images.push_back(answer.chosenImage);
  if (!answer.ok) {
    for (TKDXoggetto* o : images)
      if (o && !o->Registered()) delete o;
    return;
  }
  box->setFocus();
  for (TKDXoggetto* image : images) {
    if (!image) continue;
    // Placing registers the picture.
    std::unique_ptr<TKDXoggetto> placed(c.document.AddImmagineNew(image));
    if (placed && box->TextAttributes().InsertObject(std::move(placed), true)) c.state.modified = true;
  }
}

}  // namespace

void RegisterInsertCommands(CommandRegistry& r) {
  r.Register(CommandId::InsertImage, ImageButtonClick,
             [](const CommandStateInput& in) { return in.textActive && !in.helpViewerMode; });
  r.Register(CommandId::InsertAnchor, InsertAnchorClick,
             [](const CommandStateInput& in) { return in.textActive && !in.helpViewerMode; });
}

}  // namespace vellum
