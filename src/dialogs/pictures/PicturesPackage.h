// Puts the picture dialogs into a window's dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallPictureDialogs(DialogServices& services);

}  // namespace vellum
