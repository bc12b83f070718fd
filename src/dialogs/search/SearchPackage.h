// The search package: the search window in the authoring program's dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallSearchPackage(DialogServices& services);

}  // namespace vellum
