// Every command area registers with the authoring program's registry.
#include "authoring/commands/CommandAreas.h"

#include "authoring/CommandTable.h"

namespace vellum {

// Calls the registration function of each listed area on the same registry, one after another in
// list order.
void RegisterAuthoringCommands(CommandRegistry& r) {
  // The functions share one signature, so a plain pointer can walk them; a new area joins by
  // adding its function to this list.
  for (void (*area)(CommandRegistry&) :
       {RegisterFileCommands, RegisterPrintCommands, RegisterEditCommands, RegisterSearchCommands, RegisterExchangeCommands,
        RegisterLinkCommands, RegisterFormatCommands, RegisterInsertCommands, RegisterPictureCommands, RegisterTableCommands,
        RegisterObjectCommands, RegisterFrameCommands, RegisterPageCommands, RegisterPageNavigationCommands,
        RegisterViewCommands, RegisterToolsCommands, RegisterOptionsCommands, RegisterHelpCommands})
    area(r);
}

}  // namespace vellum
