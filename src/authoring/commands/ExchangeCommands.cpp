// The export and import commands: the export dialog preselected by a file extension, and the import
// dialog.
//   Export (Esporta1, BFileExport), ExportPages, ExportHtml, ExportWinHelp, ExportHtmlHelp,
//   Import (Importa1), ImportTextFiles (Filesditesto1), ImportButton (BfileImport).
#include "authoring/commands/ExchangeCommands.h"

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/FileCommands.h"
#include "common/Messages.h"
#include "common/NameText.h"
#include "authoring/commands/FormatCommands.h"
#include "authoring/word/OfficeLink.h"
#include "authoring/word/OfficeWait.h"
#include "convert/TKDXconv.h"
#include "convert/html/PageMarkers.h"
#include "authoring/exchange/ExportRun.h"
#include "authoring/exchange/ImportRun.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <cctype>
#include <filesystem>

namespace vellum {

namespace {

bool AskSaveFirst(CommandContext& c) {
  PromptBox box;
  box.kind = PromptKind::Question;
  box.caption = c.applicationTitle;
  box.text = "You must save the file locally first.";
  box.buttons = PromptButtons::YesNo;
  if (c.prompts.Message(box) != PromptAnswer::Yes) return false;
  // The export goes on once the e-book is saved; a save the user cancelled exports nothing.
  FileSave(c);
  return c.state.saveSucceeded;
}

}  // namespace

bool ExportDocument(CommandContext& c, const std::string& fileName, int format, bool folderChosen,
                    const std::string& namePrefix) {
  if (c.state.helpViewerMode || !c.services) return false;
  {
    ReadyGuard ready(c.state);
    // What the editor shows goes into the document first.
    if (c.editor && c.window.EditorModified()) c.editor->StoreShownPages();
  }
  if (WindowModified(c) && !AskSaveFirst(c)) return false;
  ReadyGuard ready(c.state);
  // A prefix given names the files of this export only: the e-book keeps its own.
  const std::string ownPrefix = c.document.ExpPrefix();
  if (!namePrefix.empty()) c.document.SetExpPrefix(namePrefix);
  const ExportAnswer out = c.services->ShowExportDialog(c, {fileName, format, folderChosen});
  if (!namePrefix.empty()) c.document.SetExpPrefix(ownPrefix);
  if (!out.ok) return false;
  // Where the export went, in the window's status bar.
  if (auto* w = qobject_cast<QMainWindow*>(c.window.DialogParent()); w && !out.written.empty())
    w->statusBar()->showMessage("Exported to " + QString::fromStdString(out.written.front()));
  return true;
}

namespace {

std::string LowerAscii(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

void ShowPage(CommandContext& c, int32_t page) {
  if (c.editor && page >= 0) c.editor->SetMainPageNumber(page);
}

// After an import: the page made is shown, the window counts as modified and a grown style list is
// reloaded.
void AfterImport(CommandContext& c, const ImportAnswer& result, int stylesBefore) {
  if (result.ok) {
    SetModified(c, true);
    ShowPage(c, result.page);
  }
  if (c.document.ObjectCount(stileParagrafo) > stylesBefore) EditorAddStyle(c);
}

// A new document for an HTML choice: the old one saved when asked to; false (nothing done) when that
// save did not happen.
bool NewDocumentForHtml(CommandContext& c, bool askToSave) {
  if (askToSave && !AskSaveChanges(c)) return false;
  c.document.CloseToNewDocument();
  SetDocumentCaption(c, "Untitled");
  c.state.editMode = !c.state.helpViewerMode;
  c.window.DocumentReplaced();
  return true;
}

// The import of one HTML file at once (choices 0 and 1).
ImportAnswer RunImportDialog(CommandContext& c, const ImportRequest& request) {
  return c.services ? c.services->ShowImportDialog(c, request) : ImportAnswer{};
}

void ImportHtmlNow(CommandContext& c, const std::string& file) {
  const int styles = c.document.ObjectCount(stileParagrafo);
  AfterImport(c, RunImportDialog(c, {ImportStart::AtOnce, {file}, kImportHtml, false}), styles);
}

// The pages linked from file, listed and shown for the user to import (choice 2).
void ImportLinkedHtml(CommandContext& c, const std::string& file) {
  const int styles = c.document.ObjectCount(stileParagrafo);
  const ImportAnswer result = RunImportDialog(c, {ImportStart::LinkedPages, {file}, kImportHtml, false});
  if (result.accepted) AfterImport(c, result, styles);
  else ShowPage(c, c.document.CoverPageNumber());
}

// The page of the source document pasted through the link editor's page-paste mode (choices 5 and 6).
void PastePageFrom(CommandContext& c, const std::string& source, int32_t page) {
  if (!c.services || (c.editor && c.editor->FocusInInactiveText())) return;
  LinkEditorRequest request;
  request.mode = 10;
  request.pasteFile = source;
  request.pastePage = page;
  c.services->OpenLinkEditor(c, request);
}

}  // namespace

std::string MarkedSourceDocument(const std::string& htmlFile, const std::string& named) {
  if (named.empty()) return {};
  const std::string native = BackslashesToSlashes(named);
  if (!native.empty() && native[0] == '/') return native;
  // A name written on another system is looked for beside the page.
  const std::string bare = BareFileName(named);
  if (bare.empty()) return {};
  return QFileInfo(QString::fromStdString(htmlFile)).absolutePath().toStdString() + "/" + bare;
}

OpenOutcome OpenExportedPage(CommandContext& c, const std::string& file, bool askToSave) {
  const PageMarkerInfo marker = ReadPageMarker(file);
  const std::string source = MarkedSourceDocument(file, marker.DocumentFile);
  if (source.empty()) return OpenOutcome::Nothing;
  if (!c.services) return OpenOutcome::Failed;
  const HtmlOpenAnswer choice = c.services->ChooseHtmlOpening(c, source);
  if (!choice.ok) return OpenOutcome::Failed;
  ApplyHtmlChoice(c, file, choice.source, marker.Found ? marker.Page : -1, choice.choice, askToSave);
  return OpenOutcome::Opened;
}

void ApplyHtmlChoice(CommandContext& c, const std::string& file, const std::string& source, int32_t page, int choice,
                     bool askToSave) {
  std::error_code ec;
  const bool found = !source.empty() && std::filesystem::is_regular_file(source, ec);
  if (!found) {
    // Without the source document the choices fall back on importing the HTML.
    if (choice == 3 || choice == 4) choice = 2;
    else if (choice == 5) choice = 1;
    else if (choice == 6) choice = 0;
  }
  switch (choice) {
    case 0: ImportHtmlNow(c, file); break;
    case 1:
      if (!NewDocumentForHtml(c, askToSave)) return;
      ImportHtmlNow(c, file);
      break;
    case 2:
      if (!NewDocumentForHtml(c, askToSave)) return;
      ImportLinkedHtml(c, file);
      break;
    case 3:
      if (OpenByType(c, source, false) == OpenOutcome::Opened && page >= 0) ShowPage(c, page);
      return;
    case 4:
      if (askToSave && !AskSaveChanges(c)) return;
      LoadDocument(c, source, true);
      break;
    case 5:
      if (!NewDocumentForHtml(c, askToSave)) return;
      ShowPage(c, c.document.CoverPageNumber());
      PastePageFrom(c, source, page);
      break;
    case 6: PastePageFrom(c, source, page); return;
    default: return;
  }
  if (choice >= 1 && choice <= 5) {
    SetModified(c, true);
    c.state.editMode = !c.state.helpViewerMode;
  }
}

OpenOutcome ImportIntoNewDocument(CommandContext& c, const std::string& name, bool askToSave) {
  // The office program is asked for only when a DOC file needs it.
  const bool plain = ImportFormatForFile(ListedImportFormats(false), name) >= 0;
  const bool office = !plain && DetectOfficeShowingWait(c);
  if (ImportFormatForFile(ListedImportFormats(office), name) < 0) {
    ShowInfo("Importing " + FileNameOfPath(name) + " needs LibreOffice, which was not found.");
    return OpenOutcome::NotAvailable;
  }
  if (askToSave && !AskSaveChanges(c)) return OpenOutcome::Nothing;
  c.document.CloseToNewDocument();
  // The document keeps the file's name, so a later Save writes the page back in that format.
  SetDocumentCaption(c, name);
  AddRecentFile(c, name);
  SetModified(c, false);
  c.state.editMode = !c.state.helpViewerMode;
  c.window.DocumentReplaced();
  const int styles = c.document.ObjectCount(stileParagrafo);
  // The new e-book's empty cover takes the first page made, so that it opens on the imported text; the
  // editor lets the cover go while the import writes into it.
  const int32_t cover = c.document.CoverPageNumber();
  TKDXoggetto* coverPage = c.document.GetObject(testoHtml, cover);
  const bool intoCover = coverPage && !coverPage->IsDeleted() && TKDXconv::IsEmptyPage(*coverPage);
  if (intoCover && c.editor) c.editor->ClosePage();
  const ImportAnswer result = RunImportDialog(c, {ImportStart::AtOnce, {name}, -1, !plain, intoCover ? cover : -1});
  if (intoCover && c.editor) c.editor->SetMainPageNumber(result.ok && result.page >= 0 ? result.page : cover);
  else if (result.ok) ShowPage(c, result.page);
  if (c.document.ObjectCount(stileParagrafo) > styles) EditorAddStyle(c);
  return OpenOutcome::Opened;
}

void ImportDroppedFiles(CommandContext& c, const std::vector<std::string>& names) {
  if (names.empty() || c.state.helpViewerMode) return;
  const std::string& first = names.front();
  const std::string ext = LowerAscii(FileExtensionOf(FileNameOfPath(first)));
  if (ext == ".htm" || ext == ".html") {
    // An exported page whose e-book is there: that e-book's page, pasted through the link editor.
    const PageMarkerInfo marker = ReadPageMarker(first);
    const std::string source = MarkedSourceDocument(first, marker.DocumentFile);
    std::error_code ec;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) {
      PastePageFrom(c, source, marker.Found ? marker.Page : -1);
      return;
    }
  }
  const int styles = c.document.ObjectCount(stileParagrafo);
  const bool plain = ImportFormatForFile(ListedImportFormats(false), first) >= 0;
  const ImportAnswer result = RunImportDialog(c, {ImportStart::PathTab, names, -1, !plain});
  if (result.accepted) AfterImport(c, result, styles);
}

void ImportLinkedFile(CommandContext& c, const std::string& named) {
  if (c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  std::string file = named;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    PromptBox box;
    box.kind = PromptKind::Question;
    box.caption = c.applicationTitle;
    box.text = "The link refers to file \"" + file + "\", not found. Do you want to suggest another file name?";
    box.buttons = PromptButtons::YesNo;
    if (c.prompts.Message(box) != PromptAnswer::Yes) return;
    FileQuestion q;
    q.filter = "Html files (*.htm,*.html)|*.htm;*.html|All files (*.*)|*.*";
    q.initialFolder = std::filesystem::path(file).parent_path().string();
    q.fileName = FileNameOfPath(file);
    if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return;
    file = q.fileName;
  }
  // The page shown goes into the document first, so that its links are resolved with the others.
  if (c.editor) c.editor->StoreShownPages();
  const int styles = c.document.ObjectCount(stileParagrafo);
  const bool plain = ImportFormatForFile(ListedImportFormats(false), file) >= 0;
  const ImportAnswer result = RunImportDialog(c, {ImportStart::Modal, {file}, -1, !plain});
  if (!result.accepted) return;
  if (result.ok) {
    // The link that asked, and every other naming the file, now leads to the page made of it; the pages
    // shown are read again so that their copies do not bring the placeholders back.
    const int32_t shown = c.editor ? c.editor->MainPageNumber() : -1;
    if (c.editor) c.editor->ClosePage();
    c.document.ResolvePlaceholderLinks();
    if (c.editor && result.page < 0 && shown >= 0) c.editor->SetMainPageNumber(shown);
  }
  AfterImport(c, result, styles);
}

void Importa1Click(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  const int styles = c.document.ObjectCount(stileParagrafo);
  const ImportAnswer result = RunImportDialog(c, {ImportStart::PathTab, {}, -1, true});
  if (result.accepted) AfterImport(c, result, styles);
}

void RegisterExchangeCommands(CommandRegistry& r) {
  r.Register({CommandId::Import, CommandId::ImportTextFiles, CommandId::ImportButton}, Importa1Click);
  auto proposed = [](CommandContext& c, const char* ext) { return ChangeFileExtension(c.state.documentFileName, ext); };
  r.Register({CommandId::Export, CommandId::ExportPages},
             [proposed](CommandContext& c) { ExportDocument(c, proposed(c, ".htm")); });
  r.Register(CommandId::ExportHtml, [proposed](CommandContext& c) { ExportDocument(c, proposed(c, ".htm"), kExportSite); });
  r.Register(CommandId::ExportWinHelp,
             [proposed](CommandContext& c) { ExportDocument(c, proposed(c, ".rtf"), kExportWinHelp); });
  r.Register(CommandId::ExportHtmlHelp,
             [proposed](CommandContext& c) { ExportDocument(c, proposed(c, ".hhp"), kExportHtmlHelp); });
}

}  // namespace vellum
