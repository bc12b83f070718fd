// The option dialogs' package: each is made for one use, shown modally over the window and freed.
#include "dialogs/options/OptionDialogs.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/options/TFemail.h"
#include "dialogs/options/TFopzProg.h"
#include "platform/ModalDialogs.h"

namespace vellum {

namespace {

// The values are copied out while the dialog still exists, and only after OK, so a cancelled
// dialog leaves the caller's values untouched.
bool EditProgramOptions(CommandContext& c, ProgramOptionsTab tab, ProgramOptionValues& values) {
  TFopzProg dialog(c.window.DialogParent());
  dialog.SetValues(values, tab);
  if (ExecModal(dialog) != QDialog::Accepted) return false;
  values = dialog.Values();
  return true;
}

bool EditEmailSetup(CommandContext& c, EmailSetupValues& values) { return ShowEmailSetup(c.window.DialogParent(), values); }

}  // namespace

// Needs just a parent widget, so it can be used without a command context; EditEmailSetup passes
// its window's parent on to it.
bool ShowEmailSetup(QWidget* parent, EmailSetupValues& values) {
  TFemail dialog(parent);
  dialog.SetValues(values);
  if (ExecModal(dialog) != QDialog::Accepted) return false;
  values = dialog.Values();
  return true;
}

// Registers plain functions that keep no state between calls, so the same pointers can serve
// several windows.
void InstallOptionDialogs(DialogServices& services) {
  services.SetProgramOptionsDialog(&EditProgramOptions);
  services.SetEmailSetupDialog(&EditEmailSetup);
}

}  // namespace vellum
