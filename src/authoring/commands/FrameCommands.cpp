// The frame commands: floating frames, frame-set layouts and the frame-set manager, and showing the
// frames of nested layouts. They come with the frame dialogs; until then they stand disabled.
//   FloatingProperties, EditFloating, PreviousInFloating, LoadFramesetLayout (Caricadisposizionecornici2),
//   FramesetManager, FramesetButton (PropCorn), ShowFrames (Mostracornici1), ShowFramesButton (NestedButton).
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterFrameCommands(CommandRegistry&) {}

}  // namespace vellum
