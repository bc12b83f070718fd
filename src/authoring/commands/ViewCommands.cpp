// What the window shows for the object being edited. The tool bars and object menus follow the editor's
// active control: the window refreshes its command state when a control starts or stops being edited
// (TMainFormHooks.cpp), and after every edit, key and click. The frame-click modified mark and the object
// hints are not built yet.
//   SeeTocTree (Seetree1).
#include "authoring/commands/ViewCommands.h"

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"

namespace vellum {

void EditorEditStart(CommandContext&, QObject*) {}
void EditorEditStop(CommandContext&, QObject*) {}
void EditorClickFrame(CommandContext&, QObject*) {}
void EditorGetHint(CommandContext&, TKDXoggetto*, QString&) {}

// "See TOC tree": the contents tree beside the editor, shown or hidden.
void Seetree1Click(CommandContext& c) { c.window.SetContentsTreeVisible(!c.window.ContentsTreeVisible()); }

void RegisterViewCommands(CommandRegistry& r) { r.Register(CommandId::SeeTocTree, Seetree1Click); }

}  // namespace vellum
