// The program's options: the program options dialog (on its editor or its browser tab) and the e-mail
// set-up; each dialog returns the user's values and the command stores and applies them.
//   ProgramOptions (Opzionidelprogramma1), BrowserOptions (Opzioni2), EmailOptions (Emailoptions1).
#include <algorithm>
#include <exception>

#include "authoring/commands/OptionsCommands.h"
#include "authoring/CommandTable.h"
#include "authoring/DialogCache.h"
#include "authoring/ProgramOptions.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "common/Messages.h"
#include "common/requests/MailSettings.h"
#include "platform/KdxMessages.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

// The speller takes another language: the editor stays read-only meanwhile; a dictionary that cannot
// be read brings the previous language back.
void SwitchSpellerLanguage(CommandContext& c, TOvSpellChecker& checker, int32_t language) {
  const bool wasReadOnly = !c.editor || c.editor->ReadOnly();
  if (c.editor && !wasReadOnly) c.editor->SetReadOnly(true);
  const int32_t previous = checker.LoadedLanguage() ? checker.LoadedLanguage() : checker.Language();
  checker.Close();
  checker.SetLanguage(language);
  try {
    checker.Open();
  } catch (const ESpellError&) {
    checker.Close();
    checker.SetLanguage(previous);
    try {
      checker.Open();
    } catch (const ESpellError&) {
    }
  }
  if (c.editor && !wasReadOnly) c.editor->SetReadOnly(false);
}

void OpenProgramOptions(CommandContext& c, ProgramOptionsTab tab) {
  if (!c.services) return;
  ReadyGuard ready(c.state);
  ProgramOptionValues v = ReadProgramOptionValues(c.dialogs ? c.dialogs->Limit() : ProgramOptionValues::kFormLimMin);
  TOvSpellChecker* checker = c.state.helpViewerMode ? nullptr : c.window.Speller();
  if (checker) {
    // The speller's part shows only with a dictionary: one not yet read is read now, of the first
    // installed language when there is none of the speller's own.
    if (!checker->Loaded() && !checker->Loading()) {
      const std::vector<int32_t> installed = GetSpellerLanguages();
      try {
        checker->Open();
        if (!checker->Loaded() && !installed.empty()) {
          checker->SetLanguage(installed.front());
          checker->Open();
        }
      } catch (const ESpellError&) {
      }
    }
    v.speller = SpellerValuesOf(*checker, c.editor ? c.editor->AutoSpellCheck : true);
  }
  if (!c.services->EditProgramOptions(c, tab, v)) return;

  if (c.dialogs) c.dialogs->SetLimit(v.formLim);
  WriteProgramOptionValues(v);
  if (checker && v.speller.available && checker->Loaded()) {
    const bool otherLanguage = v.speller.language != checker->LoadedLanguage();
    if (otherLanguage) SwitchSpellerLanguage(c, *checker, v.speller.language);
    WriteSpellerOptionValues(v.speller, otherLanguage);
    if (c.editor) c.editor->AutoSpellCheck = v.speller.autoCheck;
  }
  c.window.ReadProgramOptions();
  if (c.editor) PostKdxMessage(c.editor, MSG_KDX_SHOWPAGE, -1);  // the shown page is built again
}

void Opzionidelprogramma1Click(CommandContext& c) { OpenProgramOptions(c, ProgramOptionsTab::Editor); }
void Opzioni2Click(CommandContext& c) { OpenProgramOptions(c, ProgramOptionsTab::Browsers); }

void Emailoptions1Click(CommandContext& c) {
  if (!c.services) return;
  ReadyGuard ready(c.state);
  RunEmailSetup([&c](EmailSetupValues& v) { return c.services->EditEmailSetup(c, v); });
}

}  // namespace

void RunEmailSetup(const std::function<bool(EmailSetupValues&)>& edit) {
  EmailSetupValues v;
  v.settings = ReadMailSettings();
  Wipe(v.settings.password);  // never handed to a box
  v.passwordStored = MailPasswordStored();
  if (!edit(v)) return;
  try {
    WriteMailSettings(v.settings, v.passwordChanged);
  } catch (const std::exception& e) {
    ShowError(std::string("The e-mail set-up could not be saved: ") + e.what());
  }
  Wipe(v.settings.password);
}

void RegisterOptionsCommands(CommandRegistry& r) {
  r.Register(CommandId::ProgramOptions, Opzionidelprogramma1Click);
  r.Register(CommandId::BrowserOptions, Opzioni2Click);
  r.Register(CommandId::EmailOptions, Emailoptions1Click);
}

void OpenProgramOptionsOn(CommandContext& c, ProgramOptionsTab tab) { OpenProgramOptions(c, tab); }

}  // namespace vellum
