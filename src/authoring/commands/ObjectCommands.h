// The properties of the page objects other than pictures and tables: form fields and buttons, media,
// anchors and the objects of the insert-object dialog.
#pragma once
#include "authoring/commands/CommandContext.h"

class QObject;
class QWidget;

namespace vellum {

class TKDXoggetto;
class TMyyVisual;

// The editor's properties event: an object of the page was double-clicked.
void EditorProperties(CommandContext& c, QObject* object);
// The dialog of an object by its kind (annotations, media; local database objects are refused with a
// message); view, when given, records the undo step and is rebuilt.
void EditObjectProperties(CommandContext& c, TKDXoggetto* object, TMyyVisual* view);
// Whether EditObjectProperties has a dialog (or a word) for the object: form fields, for one, have none.
bool HasPropertiesDialog(const TKDXoggetto* object);
// The link a pop-up menu's "Go to related page..." follows for the object view holding control (a window
// object's special link); nullptr when there is none, and in help-viewer mode.
TKDXoggetto* RelatedLinkOf(CommandContext& c, QWidget* control);

}  // namespace vellum
