// Which kind of control the editor is editing, for the object tool bars, menus and status panels.
#pragma once
#include "authoring/CommandState.h"

class QWidget;

namespace vellum {

EditedObject EditedObjectOf(const QWidget* control);

}  // namespace vellum
