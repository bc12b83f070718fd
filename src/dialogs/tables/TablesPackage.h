// The tables package: the new-table, table-properties and add-rows/columns dialogs in the window's
// dialog services.
#pragma once

namespace vellum {

class DialogServices;
void InstallTableDialogs(DialogServices& services);

}  // namespace vellum
