// Which kind of control the editor is editing, for the object tool bars, menus and status panels.
#pragma once
#include "authoring/CommandState.h"

class QWidget;

namespace vellum {

EditedObject EditedObjectOf(const QWidget* control);
// A page object (picture or area, table, floating frame, button, other view) rather than text is being
// worked on: the clipboard commands then act on the object.
bool IsPageObject(EditedObject edited);

}  // namespace vellum
