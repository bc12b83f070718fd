// The export and import commands: the export dialog preselected by a file extension, and the import
// dialog. They come with those dialogs; until then they stand disabled.
//   Export (Esporta1, BFileExport), ExportPages, ExportHtml, ExportWinHelp, ExportHtmlHelp,
//   Import (Importa1), ImportTextFiles (Filesditesto1), ImportButton (BfileImport).
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterExchangeCommands(CommandRegistry&) {}

}  // namespace vellum
