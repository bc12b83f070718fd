// The view commands' dialogs: the windows list and the tool bars' visibility, in a window's services.
#pragma once

namespace vellum {

class DialogServices;

void InstallViewDialogs(DialogServices& services);

}  // namespace vellum
