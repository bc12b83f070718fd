// The program's options: the program options dialog (on its editor or its browser tab) and the e-mail
// set-up. They come with those dialogs; until then they stand disabled.
//   ProgramOptions (Opzionidelprogramma1), BrowserOptions (Opzioni2), EmailOptions (Emailoptions1).
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterOptionsCommands(CommandRegistry&) {}

}  // namespace vellum
