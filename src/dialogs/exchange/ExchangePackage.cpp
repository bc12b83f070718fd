// The export and import dialogs for the commands: their values from the window (the office program's
// formats, its conversions with the wait shown), each request shown or run, and the answers.
#include "dialogs/exchange/ExchangePackage.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/word/OfficeLink.h"
#include "authoring/word/OfficeWait.h"
#include "common/NameText.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/exchange/TFimp.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/UndoGroup.h"
#include "platform/ModalDialogs.h"

namespace vellum {

namespace {

// Either the office program is known now (probed at once, or remembered), or the dialog is told when
// the background probe has found out; both dialogs' values carry the same two fields for it.
template <class Values>
void OfferOfficeFormats(CommandContext& c, bool waitForOffice, Values& v) {
  if (waitForOffice || !(OfficeProbeRunning() || OfficeProbePending(c.state.helpViewerMode))) {
    v.docAvailable = DetectOfficeShowingWait(c);
    return;
  }
  const bool helpViewer = c.state.helpViewerMode;
  v.whenOfficeKnown = [helpViewer](QObject* context, std::function<void(bool)> known) {
    WhenOfficeKnown(context, std::move(known), helpViewer);
  };
}

// The DOC formats are offered when the office program is there (probed once, then remembered). Only a
// word-processor file to import waits for the probe: else the dialog opens at once, the probe runs in
// the background and the DOC formats join the list when it finds the program.
ImportDialogValues ImportValues(CommandContext& c, bool waitForOffice) {
  ImportDialogValues v;
  OfferOfficeFormats(c, waitForOffice, v);
  v.docToRtf = [&c](const std::vector<std::string>& files, const std::vector<std::string>& targets, std::string& message) {
    if (OfficeProbeRunning()) DetectOfficeShowingWait(c);
    OfficeWait wait(c, kOfficeConverting);
    return ConvertWithOffice(files, targets, "rtf", message);
  };
  if (!c.state.helpViewerMode)
    v.reprobe = [&c] {
      ForgetOfficeProbe();
      return DetectOfficeShowingWait(c);
    };
  return v;
}

// As for the import: only an export asked for in a DOC format waits for the probe.
ExportDialogValues ExportValues(CommandContext& c, bool waitForOffice) {
  ExportDialogValues v;
  v.documentFileName = c.state.documentFileName;
  OfferOfficeFormats(c, waitForOffice, v);
  v.rtfToDoc = [&c](const std::string& from, const std::string& to, const std::vector<std::string>& names,
                    std::string& message) {
    std::vector<std::string> files, targets;
    for (const std::string& n : names) {
      files.push_back(from + "/" + n);
      targets.push_back(to + "/" + ChangeFileExtension(n, ".doc"));
    }
    if (OfficeProbeRunning()) DetectOfficeShowingWait(c);
    OfficeWait wait(c, kOfficeConverting);
    return ConvertWithOffice(files, targets, "doc", message);
  };
  return v;
}

ExportAnswer Export(CommandContext& c, const ExportRequest& request) {
  // Only a DOC format, asked for or named by the file, needs the office program before the dialog shows:
  // a web site, a help project or a name of another kind opens at once.
  const bool docAsked =
      request.format == kExportDocOneFile || request.format == kExportDocPerPage ||
      QFileInfo(QString::fromStdString(request.fileName)).suffix().compare("doc", Qt::CaseInsensitive) == 0;
  TFexp dialog(c.document, ExportValues(c, docAsked), &c, c.window.DialogParent());
  dialog.SetExportFileName(request.fileName);
  // A folder the user chose in the file question (Save As) is where the export goes, not the folder the
  // format was last exported to.
  if (request.folderChosen && request.fileName.find('/') != std::string::npos)
    dialog.SetFolder(QFileInfo(QString::fromStdString(request.fileName)).absolutePath().toStdString() + "/");
  if (request.format >= 0) dialog.SelectFormat(static_cast<uint8_t>(request.format));
  ExportAnswer answer;
  answer.ok = dialog.exec() == QDialog::Accepted;
  if (answer.ok) answer.written = dialog.LastOutcome().written;
  return answer;
}

// The background picture of imported pages, from the image chooser: one picture; any further ones taken
// with it and not in the document are freed.
TKDXoggetto* ChooseBackgroundImage(CommandContext& c, int32_t initial) {
  if (!c.services) return nullptr;
  ImageChoiceRequest q;
  q.mode = 0;
  q.initialImage = initial;
  const ImageChoiceResult r = c.services->ChooseImages(c, q);
  if (!r.ok) return nullptr;
  for (TKDXoggetto* o : r.chosenImages)
    if (o && o != r.chosenImage && !o->Registered()) delete o;
  return r.chosenImage;
}

ImportAnswer ShowImport(CommandContext& c, const ImportRequest& request) {
  ImportDialogValues values = request.officeFormats ? ImportValues(c, !request.files.empty()) : ImportDialogValues{};
  values.chooseImage = [&c](int32_t initial) { return ChooseBackgroundImage(c, initial); };
  values.firstPageInto = request.firstPageInto;
  TFimp dialog(c.document, values, c.window.DialogParent());
  if (request.start != ImportStart::LinkedPages) dialog.ShowPathTab();
  if (!request.files.empty()) dialog.AddFile(request.files.front());
  for (size_t i = 1; i < request.files.size(); ++i)
    if (dialog.AcceptsFileType(request.files[i])) dialog.AddChosenFile(request.files[i]);
  if (request.format >= 0) dialog.SelectFormat(static_cast<uint8_t>(request.format));
  ImportAnswer answer;
  ImportOutcome outcome;
  switch (request.start) {
    case ImportStart::AtOnce:
      outcome = dialog.DoImport();
      answer.accepted = true;
      break;
    case ImportStart::LinkedPages:
      if (!request.files.empty()) dialog.SetStartFile(request.files.front());
      dialog.ShowLinkTab();
      dialog.DoList();
      answer.accepted = dialog.exec() == QDialog::Accepted;
      outcome = dialog.Result();
      break;
    case ImportStart::Modal:
      answer.accepted = ExecModal(dialog) == QDialog::Accepted;
      outcome = dialog.Result();
      break;
    case ImportStart::PathTab:
      answer.accepted = dialog.exec() == QDialog::Accepted;
      outcome = dialog.Result();
      break;
  }
  answer.ok = outcome.ok;
  answer.page = outcome.page;
  return answer;
}

ImportAnswer Import(CommandContext& c, const ImportRequest& request) {
  // A transparency the picture chooser gave the pages' background picture is one step with the import;
  // the dialog closed without importing takes it back, once the dialog that holds the picture is gone
  // (taking it back puts another object in the picture's place).
  UndoGroup step(c.document, "Import");
  const bool documentWasModified = c.document.Modified;
  const ImportAnswer answer = ShowImport(c, request);
  if (!answer.accepted && step.TakeBack() && !documentWasModified) c.document.Modified = false;
  return answer;
}

HtmlOpenAnswer ChooseOpening(CommandContext& c, const std::string& source) {
  TFScegliApriHtml choice(source, c.window.DialogParent());
  HtmlOpenAnswer answer;
  answer.ok = choice.exec() == QDialog::Accepted;
  answer.choice = choice.Choice();
  answer.source = choice.SourceDocument();
  return answer;
}

}  // namespace

void InstallExchangeDialogs(DialogServices& services) { services.SetExchangeDialogs(Export, Import, ChooseOpening); }

}  // namespace vellum
