// Puts the album and the deletion dialog into a window's dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallAlbumDialogs(DialogServices& services);

}  // namespace vellum
