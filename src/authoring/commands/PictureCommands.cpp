// The Image menu's and the images tool bar's commands on the placed picture being edited (or the one
// its pop-up menu was opened on) and its clickable areas. They come with the picture dialogs; until then
// they stand disabled (the pictures' own pop-up menus copy, paste, follow links, add areas and zoom).
//   ImageProperties, EditImage, AddClickArea, FollowImageLink, ImageZoom50, ImageZoom100,
//   DeleteClickArea, BringToFront, SendToBack.
#include "authoring/commands/PictureCommands.h"

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void EditorImageFromClip(CommandContext&, QObject*, TKDXoggetto*&) {
  // The picture-from-clipboard dialog is not built yet: a picture on the clipboard is not pasted.
}

void RegisterPictureCommands(CommandRegistry&) {}

}  // namespace vellum
