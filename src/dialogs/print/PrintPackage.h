// The print dialog as the authoring program's commands reach it through the dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallPrintDialog(DialogServices& services);

}  // namespace vellum
