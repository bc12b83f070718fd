// The frames package: the independent-frame dialog and the frame-set manager in the window's dialog services.
#pragma once

namespace vellum {

class DialogServices;
void InstallFrameDialogs(DialogServices& services);

}  // namespace vellum
