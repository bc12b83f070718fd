// The option dialogs' package: the program options and the e-mail set-up in a window's dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallOptionDialogs(DialogServices& services);

}  // namespace vellum
