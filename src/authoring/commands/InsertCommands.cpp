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
#include "document/NewObject.h"
#include "document/TKDXoggetto.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

constexpr uint8_t kAnchorSubType = 14;

// An anchor at the caret, numbered one above the page's highest; remembered for "Define link to last
// inserted anchor".
void InsertAnchorClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor) return;
  auto* box = dynamic_cast<TKDXbox*>(c.editor->ActiveControl());
  if (!box || box->ReadOnly()) return;
  const int32_t number = box->Page() ? box->Page()->NextAnchorNumber() : 0;
  std::unique_ptr<TKDXoggetto> anchor(NewDocumentObject(&c.document, shortObj));
  anchor->Record().SetU8(4, kAnchorSubType);
  anchor->Record().SetI32(5, number);
  if (box->TextAttributes().InsertObject(std::move(anchor), true)) {
    c.state.lastAnchorNumber = number;
    c.state.modified = true;
  }
}

}  // namespace

void RegisterInsertCommands(CommandRegistry& r) {
  r.Register(CommandId::InsertAnchor, InsertAnchorClick,
             [](const CommandStateInput& in) { return in.textActive && !in.helpViewerMode; });
}

}  // namespace vellum
