// What the window shows for the object being edited. The tool bars and object menus that follow the
// edited object, the frame-click modified mark and the object hints are not built yet: the window
// refreshes its command state after every edit, key and click instead.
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
