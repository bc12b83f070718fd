// The properties of the page objects other than pictures and tables: form fields and buttons, media,
// anchors and the objects of the insert-object dialog.
#pragma once
#include "authoring/commands/CommandContext.h"

class QObject;

namespace vellum {

// The editor's properties event: an object of the page was double-clicked.
void EditorProperties(CommandContext& c, QObject* object);

}  // namespace vellum
