// The search commands: the search form on its word, keyword or replace tab, and searching again in the
// page or the following pages. They come with the search form; until then they stand disabled.
//   Search (Cercasostituisci1), SearchReplace (CercaSostituisci2), SearchAgainInPage, SearchAgainInEbook,
//   SearchByKeyword (Cercaperparolachiave1), SearchButton (CercaKeyButton), BooleanSearch.
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"

namespace vellum {

void RegisterSearchCommands(CommandRegistry&) {}

}  // namespace vellum
