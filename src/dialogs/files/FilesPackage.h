// The files package: the find-files dialog and the new-e-book dialog in the window's dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallFileDialogs(DialogServices& services);

}  // namespace vellum
