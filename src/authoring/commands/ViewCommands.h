// What the window shows for the object being edited: the tool bars and object menus that fit it, the
// status bar's description, the hints of objects, the contents tree.
#pragma once
#include "authoring/commands/CommandContext.h"

class QObject;
class QString;

namespace vellum {

class TKDXoggetto;

// The editor's events: a control became the one being edited, stopped being it, a frame was clicked,
// the mouse rests on an object (hint to fill in; left empty: no hint).
void EditorEditStart(CommandContext& c, QObject* control);
void EditorEditStop(CommandContext& c, QObject* control);
void EditorClickFrame(CommandContext& c, QObject* frame);
void EditorGetHint(CommandContext& c, TKDXoggetto* object, QString& hint);

}  // namespace vellum
