// The options commands other commands open: the program options on a tab of their choice.
#pragma once
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"

namespace vellum {

// The program options dialog on the tab; OK applies and stores the values.
void OpenProgramOptionsOn(CommandContext& c, ProgramOptionsTab tab);

}  // namespace vellum
