// The stored-file link dialog and its actions.
#include "dialogs/links/TFFiles.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/OptionsCommands.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "authoring/LinkDispatcher.h"
#include "common/NameText.h"
#include "common/OptionStore.h"
#include "common/system/ProgramRunner.h"
#include "document/TKDXoggetto.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/LinkAddress.h"

namespace vellum {

namespace {

// Carries out what happens to a file stored in the e-book when a link to it is followed.
// OpenStoredFile looks up the open mode set for the file's extension and saves the file, opens it
// through the desktop or runs a configured program; other modes show the TFFiles dialog, whose
// Execute and Save buttons lead to the same helpers. The opening helpers first extract the content
// to a path, and StartProgram is reached only after the user has agreed. Failures are reported in
// message boxes, not to the caller.
void Inform(PromptKind kind, const std::string& text) {
  PromptBox box;
  box.kind = kind;
  box.text = text;
  Prompts().Message(box);
}

std::string LowerExtension(const std::string& name) {
  std::string ext = FileExtensionOf(name);
  // std::tolower is undefined for negative values, which bytes above 127 become where char is
  // signed, hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string Extracted(TKDXoggetto& file) {
  const std::string path = file.ExtractFile();
  if (path.empty()) Inform(PromptKind::Error, "The stored file cannot be written to the work folder.");
  return path;
}

void SaveStoredFile(TKDXoggetto& file) {
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.caption = "Save file";
  q.fileName = FileNameOfPath(file.GetFileName());
  q.filter = "All files (*.*)|*.*";
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return;
  if (!file.SaveContentToFile(q.fileName)) Inform(PromptKind::Error, "Cannot write the file " + q.fileName);
}

void OpenWithDesktop(TKDXoggetto& file) {
  const std::string path = Extracted(file);
  if (path.empty()) return;
  std::vector<std::string> command = DesktopOpeningCommand(path);
  // With no command for this file, its path goes to the general address opener. Otherwise the
  // first element is the program and the rest its arguments: {viewer, -n, path} becomes viewer
  // with {-n, path}.
  if (command.empty()) {
    OpenLinkAddress(path);  // the desktop's opener, after the address question
    return;
  }
  const std::string program = command.front();
  command.erase(command.begin());
  if (!AskToStartProgram(program, command)) return;
  if (!StartProgram(program, command)) Inform(PromptKind::Error, "Cannot start the program " + program);
}

void RunConfiguredProgram(TKDXoggetto& file, const std::string& extension) {
  const std::string program = GetExtensionProgram(extension);
  if (program.empty()) {
    Inform(PromptKind::Information, "No program is set for the extension " + extension + ".");
    return;
  }
  const std::string path = Extracted(file);
  // An empty path ends here without a message because Extracted has already shown one.
  if (path.empty() || !AskToStartProgram(program, {path})) return;
  if (!StartProgram(program, {path})) Inform(PromptKind::Error, "Cannot start the program " + program);
}

}  // namespace

TFFiles::TFFiles(const std::string& fileName, std::function<void()> advanced, QWidget* parent) : QDialog(parent) {
  setObjectName("TFFiles");
  setWindowTitle("Link to file");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The link you have followed points to file:", this));
  LabelFile = new QLabel(ToUnicode(fileName), this);
  QFont bold = LabelFile->font();
  bold.setBold(true);
  LabelFile->setFont(bold);
  layout->addWidget(LabelFile);
  layout->addSpacing(8);
  layout->addWidget(new QLabel("Choose action:", this));
  auto* buttons = new QDialogButtonBox(this);
  Besegui = buttons->addButton("&Execute", QDialogButtonBox::AcceptRole);
  Bsalva = buttons->addButton("&Save...", QDialogButtonBox::AcceptRole);
  Bavanzate = buttons->addButton("A&dvanced...", QDialogButtonBox::ActionRole);
  Bannulla = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // chosen_ must be set before accept(): Execute and Save both end the dialog as Accepted, and
  // OpenStoredFile tells them apart by Chosen().
  connect(Besegui, &QPushButton::clicked, this, [this] {
    chosen_ = Execute;
    accept();
  });
  connect(Bsalva, &QPushButton::clicked, this, [this] {
    chosen_ = Save;
    accept();
  });
  connect(Bannulla, &QPushButton::clicked, this, &QDialog::reject);
  Bavanzate->setVisible(static_cast<bool>(advanced));
  connect(Bavanzate, &QPushButton::clicked, this, [advanced] {
    if (advanced) advanced();
  });
}

void OpenStoredFile(TKDXoggetto& file, QWidget* parent, std::function<void()> advanced) {
  if (file.IsDeleted()) return;
  const std::string name = file.GetFileName();
  const std::string extension = LowerExtension(name);
  // The mode is read once, before the dialog, so a setting changed through the advanced button
  // counts from the next followed link.
  switch (GetExtensionOpenMode(extension, OpenModeAsk)) {
    case 1: SaveStoredFile(file); return;
    case 2: OpenWithDesktop(file); return;
    case 3: RunConfiguredProgram(file, extension); return;
    default: break;
  }
  TFFiles dialog(FileNameOfPath(name), std::move(advanced), parent);
  if (ExecModal(dialog) != QDialog::Accepted) return;
  if (dialog.Chosen() == TFFiles::Save) SaveStoredFile(file);
  else if (dialog.Chosen() == TFFiles::Execute) OpenWithDesktop(file);
}

void InstallStoredFileDialog(DialogServices& services) {
  services.SetStoredFileOpener([](CommandContext& c, TKDXoggetto& file) {
    // The callback keeps a plain pointer to the context. It stays valid because the dialog is
    // modal and OpenStoredFile is done with the callback before this call returns.
    CommandContext* context = &c;
    OpenStoredFile(file, c.window.DialogParent(), [context] { OpenProgramOptionsOn(*context, ProgramOptionsTab::Extensions); });
  });
}

}  // namespace vellum
