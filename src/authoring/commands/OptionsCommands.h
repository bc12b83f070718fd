// The options commands other commands open: the program options on a tab of their choice.
#pragma once
#include <functional>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"

namespace vellum {

// The program options dialog on the tab; OK applies and stores the values.
void OpenProgramOptionsOn(CommandContext& c, ProgramOptionsTab tab);

// The e-mail set-up of either program: edit gets the stored set-up (without its password) and answers
// whether the user pressed OK; the set-up it returns is then stored under the running program's settings.
void RunEmailSetup(const std::function<bool(EmailSetupValues&)>& edit);

}  // namespace vellum
