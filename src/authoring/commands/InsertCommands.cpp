// The Insert menu's and the insertions tool bar's commands: pictures, tables, media and custom
// components, HTML, script, annotation and window objects, page indexes and anchors, floating frames.
// They come with their dialogs; until then they stand disabled. The form, button, local-database and
// embedded-object items have no behaviour in this system and stay hidden.
//   InsertImage, InsertTable, InsertMultimedia, InsertFloatingFrame, InsertCustomComponent,
//   InsertContents (Indice1), InsertAnchor (Ancora1), InsertHtmlInText, HtmlAtPageStart, HtmlMeta,
//   InsertScriptInText, ScriptAtPageStart, InsertAnnotation, InsertWindowScript.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterInsertCommands(CommandRegistry&) {}

}  // namespace vellum
