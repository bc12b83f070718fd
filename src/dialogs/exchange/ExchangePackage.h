// The export and import dialogs and the HTML open choice as the authoring program's commands reach them
// through the dialog services.
#pragma once

namespace vellum {

class DialogServices;

void InstallExchangeDialogs(DialogServices& services);

}  // namespace vellum
