// The dialog services' option slots: program options, the e-mail set-up, symbols, the windows list and the
// tool bars' modes.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"

namespace vellum {

void DialogServices::SetProgramOptionsDialog(ProgramOptionsDialog f) {
  programOptions_ = f ? std::move(f) : [](CommandContext& c, ProgramOptionsTab, ProgramOptionValues&) {
    ShowStandIn(c, kNoProgramOptions);
    return false;
  };
}

bool DialogServices::EditProgramOptions(CommandContext& c, ProgramOptionsTab tab, ProgramOptionValues& values) const {
  return programOptions_(c, tab, values);
}

void DialogServices::SetEmailSetupDialog(EmailSetupDialog f) {
  emailSetup_ = f ? std::move(f) : [](CommandContext& c, EmailSetupValues&) {
    ShowStandIn(c, kNoEmailSetup);
    return false;
  };
}

bool DialogServices::EditEmailSetup(CommandContext& c, EmailSetupValues& values) const { return emailSetup_(c, values); }

void DialogServices::SetSymbolChooser(SymbolChooser f) {
  symbolChooser_ = f ? std::move(f) : [](CommandContext& c, const std::string&, unsigned char&) {
    ShowStandIn(c, kNoSymbolChooser);
    return false;
  };
}

bool DialogServices::ChooseSymbol(CommandContext& c, const std::string& font, unsigned char& chosen) const {
  return symbolChooser_(c, font, chosen);
}

void DialogServices::SetWindowsDialog(WindowsDialog f) {
  windowsDialog_ = f ? std::move(f) : [](CommandContext& c, const std::vector<QWidget*>&) { ShowStandIn(c, kNoWindowsDialog); };
}

void DialogServices::ShowWindowList(CommandContext& c, const std::vector<QWidget*>& windows) const { windowsDialog_(c, windows); }

void DialogServices::SetToolbarsDialog(ToolbarsDialog f) {
  toolbarsDialog_ = f ? std::move(f) : [](CommandContext& c, const std::vector<TOvToolBar97*>&) { ShowStandIn(c, kNoToolbarsDialog); };
}

void DialogServices::ShowToolbarModes(CommandContext& c, const std::vector<TOvToolBar97*>& bars) const {
  toolbarsDialog_(c, bars);
}

}  // namespace vellum
