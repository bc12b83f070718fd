// The Help menu: the help pages in the desktop's browser, the help viewer and the examples.
#include "authoring/commands/HelpCommands.h"

#include <QDesktopServices>
#include <QWidget>
#include <QUrl>
#include <filesystem>

#include "authoring/CommandTable.h"
#include "authoring/HelpWindow.h"
#include "authoring/ProgramFolders.h"
#include "authoring/TFabout.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/FileCommands.h"
#include "common/Messages.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "platform/ModalDialogs.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

bool IsFile(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void BringForward(QWidget& window) {
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

void HelpHowToUse(CommandContext& c) {
  const std::string page = c.folders.program + "/help/index.html";
  if (!IsFile(page)) {
    ShowInfo(std::string(kMissingHelpPage) + page + ")");
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(page.c_str())));
}

// "&Help...": the help viewer, one per user; in the help viewer itself its own window comes forward.
void Help1Click(CommandContext& c) {
  if (c.state.helpViewerMode) {
    if (QWidget* w = c.window.DialogParent()) BringForward(*w->window());
    return;
  }
  const std::string index = c.folders.ExamplesIndex();
  if (!IsFile(index)) {
    ShowInfo(std::string(kMissingExamples) + index + ")");
    return;
  }
  RaiseOrStartHelpViewer(index);
}

void OpenExamples(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  const std::string index = c.folders.ExamplesIndex();
  if (!IsFile(index)) {
    ShowInfo(std::string(kMissingExamples) + index + ")");
    return;
  }
  OpenByType(c, index, true, true);
}

// "&Index" and "&Help on...": the help pages beside the program, in the desktop's browser.
void HelpContents(CommandContext& c) {
  HelpHowToUse(c);
  if (c.editor) c.editor->FocusActiveControl();
}

// "Contact us (online)...": the maker's contact page in the desktop's browser.
void OpenContactPage(CommandContext& c) {
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kContactPageAddress)));
  if (c.editor) c.editor->FocusActiveControl();
}

std::string OtherProgramsAddress() {
  return std::string(kMakerPagesAddress) + std::to_string(kEnglishLanguage) + "/" + kOtherProgramsPage;
}

// "Other programs (online)...": the maker's other programs, in the program's language, in the browser.
void OpenOtherPrograms(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  QDesktopServices::openUrl(QUrl(QString::fromStdString(OtherProgramsAddress())));
  if (c.editor) c.editor->FocusActiveControl();
}

// "&Info...": the about box with its OK button.
void HelpAbout(CommandContext& c) {
  ReadyGuard ready(c.state);
  TFabout about(true, c.window.DialogParent());
  ExecModal(about);
  if (c.editor) c.editor->FocusActiveControl();
}

// "Show &demo...": the demonstration e-book in the presentation player.
void Mostrademo1Click(CommandContext& c) {
  ReadyGuard ready(c.state);
  if (c.services) c.services->ShowQuickPresentation(c);
}

// The maker's pages come with their windows.
void RegisterHelpCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register({C::HelpContents, C::HelpSearch}, HelpContents);
  r.Register(C::HelpHowToUse, HelpHowToUse);
  r.Register(C::Help, Help1Click);
  r.Register(C::HelpAbout, HelpAbout);
  r.Register(C::ExamplesInEditor, OpenExamples);
  r.Register(C::ShowDemo, Mostrademo1Click);
  r.Register(C::ContactPage, OpenContactPage);
  r.Register(C::OtherPrograms, OpenOtherPrograms);
}

}  // namespace vellum
