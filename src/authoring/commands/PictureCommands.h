// The commands on placed pictures and their clickable areas.
#pragma once
#include <string>

#include "authoring/commands/CommandContext.h"

class QObject;

namespace vellum {

class TKDXoggetto;

// The editor's picture-from-clipboard event: a picture on the clipboard is being pasted into a text box
// (control); object is the placed picture to fill in, nullptr for a new placement, and stays nullptr
// when nothing is to be pasted.
void EditorImageFromClip(CommandContext& c, QObject* control, TKDXoggetto*& object);

// A picture file dropped on the editor while a text box is active: the image chooser opens on it, then
// the picture properties of the new placement, which goes to the caret.
void DropPictureFile(CommandContext& c, const std::string& file);

}  // namespace vellum
