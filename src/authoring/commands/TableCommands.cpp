// The Table menu's and the table tool bar's commands on the table being edited (the table view, or
// the table of the cell being edited). They come with the table dialogs; until then they stand disabled.
//   TableProperties, SelectTable, AddColumn, AddRow, DeleteColumn, DeleteRow, AddRowsColumns.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterTableCommands(CommandRegistry&) {}

}  // namespace vellum
