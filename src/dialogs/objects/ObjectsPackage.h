// The objects package: the insert-object (annotation) and multimedia dialogs in the window's services.
#pragma once

namespace vellum {

class DialogServices;
void InstallObjectDialogs(DialogServices& services);

}  // namespace vellum
