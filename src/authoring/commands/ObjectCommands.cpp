// The properties of the page objects other than pictures and tables, and the Button menu. They come
// with the object dialogs; until then they stand disabled.
//   ButtonProperties, FollowButtonLink.
#include "authoring/commands/ObjectCommands.h"

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void EditorProperties(CommandContext&, QObject*) {
  // The object dialogs are not built yet: a double click on an object opens nothing.
}

void RegisterObjectCommands(CommandRegistry&) {}

}  // namespace vellum
