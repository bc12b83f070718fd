// The File menu's commands on the open document: new, open by type, save, save as, save as template,
// the save question, recent files and dropped files.
#include "authoring/commands/FileCommands.h"

#include <filesystem>
#include <optional>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "authoring/CommandTable.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/packing/TFErr.h"
#include "common/NameText.h"
#include "common/Messages.h"
#include "common/system/AfterFirstPaint.h"
#include "common/system/RecentDocuments.h"
#include "authoring/commands/ExchangeCommands.h"
#include "authoring/commands/PictureCommands.h"
#include "authoring/exchange/ExportRun.h"
#include "convert/ConversionProgress.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
  for (const char* e : list)
    if (ext == e) return true;
  return false;
}

const std::initializer_list<const char*> kPictures = {".gif", ".jpg", ".wmf", ".jpeg", ".bmp"};
const std::initializer_list<const char*> kImports = {".txt", ".ini", ".asc", ".rtf", ".pas", ".c",
                                                     ".cpp", ".doc", ".docx", ".odt", ".wri"};

PromptAnswer Ask3(CommandContext& c, const std::string& text) {
  return c.prompts.Message({PromptKind::Question, ProgramTitle, text, PromptButtons::YesNoCancel});
}

// The file-name part made safe, in its folder again.
std::string SafePath(const std::string& name) {
  const std::string file = FileNameOfPath(name);
  const std::string folder = name.substr(0, name.size() - file.size());
  return folder + ToSafeName(file);
}

// The export prefix: the file-name part made safe, without extension, at most 16 characters, lower case.
std::string PrefixOf(const std::string& name) {
  std::string file = ToSafeName(FileNameOfPath(name));
  const std::string ext = FileExtensionOf(file);
  file = file.substr(0, file.size() - ext.size()).substr(0, 16);
  for (char& ch : file)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return file;
}

// A name chosen in the save dialog: the document format is the only one this build writes.
std::string WithDocumentExtension(const std::string& name) {
  return LowerExtension(name) == ".kdx" ? name : name + ".kdx";
}

// The formats Save As writes, in the order of its type list.
enum class SaveFormat { Ebook = 0, Rtf = 1, Text = 2 };
constexpr int kSaveFormats = 3;
const char* const kSaveFormatNames[kSaveFormats] = {"Vellumark ebook", "Rich Text Format", "Text"};
const char* const kSaveFormatExtensions[kSaveFormats] = {".kdx", ".rtf", ".txt"};

// The format an extension names: one Save As writes (0 to 2), another known format (3), or none (-1).
int FormatOfExtension(const std::string& ext) {
  if (ext == ".kdx") return int(SaveFormat::Ebook);
  if (ext == ".rtf") return int(SaveFormat::Rtf);
  if (OneOf(ext, {".txt", ".c", ".pas", ".asc", ".ini"})) return int(SaveFormat::Text);
  if (OneOf(ext, {".htm", ".html", ".doc", ".docx", ".odt", ".wri", ".cpp", ".hhp", ".exe", ".pdf"})) return kSaveFormats;
  return -1;
}

// A name chosen in the Save As dialog with the format chosen in its type list. A name without an
// extension of a known format gets the chosen format's; one whose extension names the chosen format
// keeps it; one whose extension names another format is asked about: the format the extension names
// (when Save As writes it), the chosen one under the name with its extension added, or nothing. The
// name to write and its format, or nothing.
std::optional<std::pair<std::string, SaveFormat>> ResolveSaveAsName(CommandContext& c, const std::string& name,
                                                                    int filterIndex) {
  const int chosen = filterIndex >= 0 && filterIndex < kSaveFormats ? filterIndex : 0;
  const int named = FormatOfExtension(LowerExtension(name));
  const std::string appended = name + kSaveFormatExtensions[chosen];
  if (named < 0) return std::make_pair(appended, SaveFormat(chosen));
  if (named == chosen) return std::make_pair(name, SaveFormat(chosen));
  const std::string file = FileNameOfPath(name), other = FileNameOfPath(appended);
  PromptBox box;
  box.kind = PromptKind::Question;
  box.caption = ProgramTitle;
  if (named < kSaveFormats) {
    box.text = "\"" + file + "\" is the name of a " + kSaveFormatNames[named] + " file, but the type chosen is " +
               kSaveFormatNames[chosen] + ".\rYes: save as " + kSaveFormatNames[named] + " (\"" + file + "\").\rNo: save as " +
               kSaveFormatNames[chosen] + " (\"" + other + "\").";
    box.buttons = PromptButtons::YesNoCancel;
  } else {
    box.text = "\"" + file + "\" is the name of a file of another format, which Save As does not write.\rSave as " +
               kSaveFormatNames[chosen] + " (\"" + other + "\")?";
    box.buttons = PromptButtons::YesNo;
  }
  switch (c.prompts.Message(box)) {
    case PromptAnswer::Yes:
      if (named < kSaveFormats) return std::make_pair(name, SaveFormat(named));
      return std::make_pair(appended, SaveFormat(chosen));
    case PromptAnswer::No:
      if (named < kSaveFormats) return std::make_pair(appended, SaveFormat(chosen));
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Where Save As starts: the e-book's own folder, else the user's documents folder.
std::string SaveAsStartFolder(const CommandContext& c) {
  if (c.state.documentFileName != "Untitled") {
    const std::string own = FolderOf(c.state.documentFileName);
    std::error_code ec;
    if (!own.empty() && fs::is_directory(own, ec)) return own;
  }
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return (!docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath()).toStdString();
}

// Every live page in document order.
std::vector<int32_t> LivePages(TKDXset& document) {
  std::vector<int32_t> pages;
  for (int i = 0; i < document.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = document.GetObject(testoHtml, i); p && !p->IsDeleted()) pages.push_back(i);
  return pages;
}

bool MakeFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

void ShowEmergencySaved(CommandContext& c, const std::string& name) {
  c.prompts.Message({PromptKind::Error, "Error!",
                     "Unknown error. File saved as " + name + ". Please exit from the program! You might have to reboot.",
                     PromptButtons::Ok});
}

}  // namespace

bool EditorFailed(const CommandContext& c) { return c.editor && c.editor->Blocked; }

std::string EmergencySaveName(const std::string& name) {
  static const std::string kMark = "-(EmergencySaving)";
  const std::string ext = FileExtensionOf(FileNameOfPath(name));
  const std::string stem = name.substr(0, name.size() - ext.size());
  // Saving again goes to the same emergency file, not to one more name beside it.
  if (stem.size() >= kMark.size() && stem.compare(stem.size() - kMark.size(), kMark.size(), kMark) == 0) return name;
  return stem + kMark + ext;
}

bool WindowModified(const CommandContext& c) { return c.state.modified || c.document.Modified || c.window.EditorModified(); }

void SetModified(CommandContext& c, bool on) {
  c.state.modified = on;
  c.document.Modified = on;
}

bool AskSaveChanges(CommandContext& c) {
  if (c.state.helpViewerMode || !WindowModified(c)) return true;
  std::string text = "Save modifications to %s?";
  text.replace(text.find("%s"), 2, c.state.documentFileName);
  switch (Ask3(c, text)) {
    case PromptAnswer::Yes:
      c.state.saveSucceeded = false;
      FileSave(c);
      return c.state.saveSucceeded;
    case PromptAnswer::No:
      return true;
    default:
      throw SilentAbort{};
  }
}

void SetDocumentCaption(CommandContext& c, const std::string& name) {
  if (c.state.helpViewerMode) {
    c.window.SetCaption(c.document.Header().Title() + " - (" + c.applicationTitle + ")");
    return;
  }
  c.state.documentFileName = name;
  std::string caption = FileNameOfPath(name);
  if (c.folders.IsExampleFile(name)) caption += " [example]";
  c.window.SetCaption(caption + " - " + c.applicationTitle);
}

void NewEmptyDocument(CommandContext& c) {
  ReadyGuard ready(c.state);
  SetDocumentCaption(c, "Untitled");
  c.document.CloseToNewDocument();
  c.state.editMode = !c.state.helpViewerMode;
  c.window.DocumentReplaced();
  // Showing the cover page makes the empty document its first page: that is no change of the user's.
  SetModified(c, false);
}

void AddRecentFile(CommandContext& c, const std::string& name) {
  if (!c.state.recentEnabled || c.state.helpViewerMode) return;
  c.state.currentFileName = name;
  if (c.folders.IsExampleFile(name)) return;
  c.recent.Add(name);
  c.window.RecentFilesChanged();
}

void RemoveRecentFile(CommandContext& c, const std::string& name) {
  c.recent.Remove(name);
  c.window.RecentFilesChanged();
}

bool LoadDocument(CommandContext& c, const std::string& name, bool asTemplate) {
  ReadyGuard ready(c.state);
  const bool wasModified = WindowModified(c);
  c.document.SetKDXFileName(name);
  const bool loaded = !c.document.KDXFileName().empty() && RecentFiles::SameFile(c.document.KDXFileName(), name);
  if (!loaded && c.document.LastLoadKeptDocument()) {
    // The file was refused before the open e-book was let go: it stays, as it was.
    RemoveRecentFile(c, name);
    c.window.DocumentReplaced();
    if (wasModified) SetModified(c, true);
    return false;
  }
  if (!loaded) {
    RemoveRecentFile(c, name);
    c.document.CloseToNewDocument();
    SetDocumentCaption(c, "Untitled");
  } else if (asTemplate) {
    SetDocumentCaption(c, "Untitled");
  } else {
    SetDocumentCaption(c, name);
    c.state.currentFileName = name;  // also for the document opened at start, before the list is enabled
    AddRecentFile(c, name);
    // The desktop's list is written once the window is on the screen, when it opens at start, and beside
    // the window, which does not wait for the disk; the help viewer's e-books are none of the user's.
    if (!c.state.helpViewerMode) AfterFirstPaint([name] { AddToRecentDocumentsInBackground(name); });
  }
  // The e-book says whether its tree of contents shows beside the page.
  c.window.SetContentsTreeVisible(c.document.Header().ShowContentsTree());
  // A document with an edit password opens in preview; the edit switch asks for the password.
  c.state.editMode = !c.state.helpViewerMode && c.document.GetEditPassword() == ".";
  c.window.DocumentReplaced();
  // Showing the cover page gives an e-book without pages its first page: that is no change of the user's.
  SetModified(c, false);
  return loaded;
}

OpenOutcome OpenByType(CommandContext& c, const std::string& name, bool askToSave, bool userAction) {
  ReadyGuard ready(c.state);
  const std::string ext = LowerExtension(name);
  if (ext == ".kdx") {
    if (askToSave && !AskSaveChanges(c)) return OpenOutcome::Nothing;
    return LoadDocument(c, name, false) ? OpenOutcome::Opened : OpenOutcome::Failed;
  }
  if (OneOf(ext, kPictures)) return OpenOutcome::Nothing;
  const bool html = ext == ".htm" || ext == ".html";
  if (html) {
    // A page exported from a document offers that document (its page marker names it).
    if (const OpenOutcome o = OpenExportedPage(c, name, askToSave); o != OpenOutcome::Nothing) return o;
  }
  if (ext == ".rtf" || html) {
    // Imported into a new document (RTF: a page for every page or section break; HTML: one page); the
    // document keeps the file's name, so a later Save asks for a document name.
    if (askToSave && !AskSaveChanges(c)) return OpenOutcome::Nothing;
    c.document.CloseToNewDocument();
    if (html) {
      TKDXtoHtml reader;
      reader.LinkedKDXset = &c.document;
      ConversionProgress progress(reader, FileNameOfPath(name), c.window.DialogParent());
      reader.ImportFiles({name}, 0);
      // Links within the page (to its own file) lead to it; links to other local pages stay placeholders
      // that import their file when followed while editing.
      c.document.ResolvePlaceholderLinks();
    } else {
      TKDXtortf rtf;
      rtf.LinkedKDXset = &c.document;
      ConversionProgress progress(rtf, FileNameOfPath(name), c.window.DialogParent());
      rtf.ImportFiles({name}, 1);
    }
    SetDocumentCaption(c, name);
    AddRecentFile(c, name);
    SetModified(c, false);
    c.state.editMode = !c.state.helpViewerMode;
    c.window.DocumentReplaced();
    return OpenOutcome::Opened;
  }
  if (OneOf(ext, kImports)) return ImportIntoNewDocument(c, name, askToSave);
  if (!userAction) return OpenOutcome::Nothing;
  c.window.OpenWithDesktop(name);
  return OpenOutcome::Desktop;
}

void StoreEditedPages(CommandContext& c) {
  if (c.editor && c.window.EditorModified()) c.editor->StoreShownPages();
}

bool SaveAsType(CommandContext& c, const std::string& requested, int type, bool reloadFirst, bool skipTemplateQuestion) {
  if (c.state.helpViewerMode) return false;
  ReadyGuard ready(c.state);
  c.state.saveSucceeded = false;
  const std::string ext = LowerExtension(requested);
  if (ext == ".kdx") type = 1;
  else if (OneOf(ext, {".txt", ".c", ".pas", ".asc", ".ini"})) type = 5;
  // The converters read the document: the page being edited goes into it first (a save as an e-book
  // stores the shown pages itself).
  if (type != 1) StoreEditedPages(c);
  if (type != 1 && ext == ".rtf") {
    // Every live page in document order, one section each, into the one file.
    TKDXtortf rtf;
    rtf.LinkedKDXset = &c.document;
    rtf.ExportFileName = requested;
    rtf.ExportPages(LivePages(c.document));
    return rtf.LastExportWritten;
  }
  if (type == 5) {
    TKDXtoTxt text;
    text.LinkedKDXset = &c.document;
    text.ExportFileName = requested;
    try {
      text.ExportPages(LivePages(c.document));
    } catch (const std::exception&) {
      ShowError("Cannot write " + requested);
      return false;
    }
    return true;
  }
  if (type != 1) {
    ShowInfo("Saving as " + FileNameOfPath(requested) + " needs the export converters, which this version does not have yet.");
    return false;
  }
  const std::string name = SafePath(requested);
  if (c.folders.IsExampleFile(name)) {
    const PromptAnswer a = Ask3(c, "Are you sure you want to save this file in the examples directory? Choose No to change file path.");
    if (a == PromptAnswer::Cancel) return false;
    if (a == PromptAnswer::No) return FileSaveAs(c);
  } else if (!skipTemplateQuestion && c.folders.IsTemplateFile(name)) {
    const PromptAnswer a = Ask3(c, "Are you sure you want to save this file as a template? Choose No to change file path.");
    if (a == PromptAnswer::Cancel) return false;
    if (a == PromptAnswer::No) return FileSaveAs(c);
  }
  // A failed editor is not asked for its pages: the document is written as it stands.
  if (!c.document.SaveToFile(name, 2, EditorFailed(c) ? 1 : 0)) {
    if (!c.document.WriteErrors.empty()) c.window.ShowSaveErrors(c.document.WriteErrors);
    return false;
  }
  c.state.saveSucceeded = true;
  SetDocumentCaption(c, name);
  SetModified(c, false);
  AddRecentFile(c, name);
  AddToRecentDocumentsInBackground(name);
  c.window.RestartSaveTimer();
  return true;
}

void FileSave(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  // A document that came from another format is not written back over its source: Save asks for a
  // document name instead.
  if (c.state.documentFileName == "Untitled" || LowerExtension(c.state.documentFileName) != ".kdx") {
    FileSaveAs(c);
    return;
  }
  if (EditorFailed(c)) {
    // What the failed editor holds may be damaged: it never replaces the e-book's own file. The box
    // names the file as written (its name made safe).
    const std::string name = EmergencySaveName(c.state.documentFileName);
    if (SaveAsType(c, name, -1, true, false)) ShowEmergencySaved(c, c.state.documentFileName);
    return;
  }
  TPosList positions;
  SaveFramePositions(c, positions);
  SaveAsType(c, c.state.documentFileName, -1, true, false);
  RestoreFramePositions(c, positions);
}

void SaveFramePositions(CommandContext& c, TPosList& list) {
  list.clear();
  if (c.editor) c.editor->SavePositions(list);
}

void RestoreFramePositions(CommandContext& c, TPosList& list) {
  if (c.editor && !list.empty()) c.editor->RestorePositions(list);
  list.clear();
}

namespace {
// Save as and Save as template put the caret back however the command ends.
class FramePositionsKept {
 public:
  explicit FramePositionsKept(CommandContext& c) : c_(c) { SaveFramePositions(c_, list_); }
  ~FramePositionsKept() { RestoreFramePositions(c_, list_); }
  FramePositionsKept(const FramePositionsKept&) = delete;
  FramePositionsKept& operator=(const FramePositionsKept&) = delete;

 private:
  CommandContext& c_;
  TPosList list_;
};
}  // namespace

bool FileSaveAs(CommandContext& c) {
  if (c.state.helpViewerMode) return false;
  ReadyGuard ready(c.state);
  // A failed editor is left alone: its carets are neither asked for nor put back.
  const bool failed = EditorFailed(c);
  std::optional<FramePositionsKept> positions;
  if (!failed) positions.emplace(c);
  c.state.saveSucceeded = false;
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = kSaveAsFilter;
  q.initialFolder = SaveAsStartFolder(c);
  const std::string file = FileNameOfPath(c.state.documentFileName);
  q.fileName = file.substr(0, file.size() - FileExtensionOf(file).size());
  if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return false;
  // A name of a format that Save As does not write but an export does (a web page, a help project, a
  // word-processor document) goes to the export dialog, which starts on that format and name; the name
  // chosen names the files that export writes.
  if (FormatOfExtension(LowerExtension(q.fileName)) == kSaveFormats &&
      ExportFormatForFile(ListedExportFormats(true), q.fileName) >= 0) {
    return ExportDocument(c, q.fileName, -1, true, PrefixOf(q.fileName));
  }
  const auto resolved = ResolveSaveAsName(c, q.fileName, q.filterIndex);
  if (!resolved) return false;
  std::string chosen = resolved->first;
  const SaveFormat format = resolved->second;
  // A failed editor never replaces the e-book's own file, whichever name leads to it.
  const std::string& own = c.document.KDXFileName();
  if (failed && (RecentFiles::SameFile(chosen, own) || RecentFiles::SameFile(SafePath(chosen), own)))
    chosen = EmergencySaveName(chosen);
  if (format != SaveFormat::Ebook) return SaveAsType(c, chosen, format == SaveFormat::Rtf ? 2 : 5, false, false);
  c.document.SetExpPrefix(PrefixOf(chosen));
  const bool saved = SaveAsType(c, chosen, 1, false, false);
  if (saved && failed) ShowEmergencySaved(c, c.state.documentFileName);
  return saved;
}

void Salvacomemodello1Click(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  FramePositionsKept positions(c);
  c.state.saveSucceeded = false;
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = kSaveFilter;
  q.defaultExtension = "kdx";
  // Templates the user saves go to the user's own folder; the one beside the program is read-only.
  MakeFolder(c.folders.userHypTemplates);
  q.initialFolder = c.folders.userHypTemplates;
  // An untitled document is proposed as "Untitled1.kdx"; its own name changes only with a save.
  q.fileName = c.state.documentFileName == "Untitled" ? "Untitled1.kdx" : FileNameOfPath(c.state.documentFileName);
  if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return;
  const std::string chosen = WithDocumentExtension(q.fileName);
  c.document.SetExpPrefix(PrefixOf(chosen));
  SaveAsType(c, chosen, 1, true, true);
}

void FileNew(CommandContext& c) {
  ReadyGuard ready(c.state);
  if (!AskSaveChanges(c)) return;
  NewEmptyDocument(c);
}

void FileOpen(CommandContext& c) {
  ReadyGuard ready(c.state);
  if (!AskSaveChanges(c)) return;
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.filter = std::string(kOpenFilter) + "|All files (*)|*";
  if (c.state.documentFileName != "Untitled") q.initialFolder = FolderOf(c.state.documentFileName);
  if (!c.prompts.ChooseFile(q) || q.fileName.empty()) return;
  OpenByType(c, q.fileName, false, true);
}

void OpenRecentFile(CommandContext& c, const std::string& name) {
  if (!AskSaveChanges(c)) return;
  OpenByType(c, name, false, true);
}

void EditorDropFile(CommandContext& c, const std::vector<std::string>& names) {
  if (names.empty()) return;
  ReadyGuard ready(c.state);
  const std::string& first = names.front();
  const std::string ext = LowerExtension(first);
  if (ext == ".kdx") {
    if (!AskSaveChanges(c)) return;
    LoadDocument(c, first, false);
  } else if (OneOf(ext, kImports) || ext == ".htm" || ext == ".html") {
    ImportDroppedFiles(c, names);
  } else if (OneOf(ext, kPictures) || ext == ".png") {
    DropPictureFile(c, first);
  }
}

void SaveSFXebook1Click(CommandContext& c) {
  // The packed e-book holds the saved document: an untitled one goes through Save As first.
  FileSave(c);
  if (c.state.saveSucceeded && c.state.documentFileName != "Untitled") packing::SaveSFXebook(c.state.documentFileName, c.window.DialogParent());
}

void FileExit(CommandContext& c) { c.window.CloseWindow(); }

void Trovafile1Click(CommandContext& c) {
  if (!c.services) return;
  ReadyGuard ready(c.state);
  const FindFileResult found = c.services->FindFile(c, FindFileRequest{});
  if (!found.ok || found.file.empty()) return;
  if (!AskSaveChanges(c)) return;
  OpenByType(c, found.file, false, true);
}

void Nuovoda1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  const NewHypertextResult chosen = c.services->ChooseNewHypertext(c, NewHypertextRequest{});
  if (!chosen.ok) return;
  if (!AskSaveChanges(c)) return;
  if (chosen.chosenFile.empty()) NewEmptyDocument(c);
  else LoadDocument(c, chosen.chosenFile, true);
}

// The import and export items belong to their dialogs' area.
void RegisterFileCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register({C::FileNew, C::NewButton}, FileNew);
  r.Register(C::FileOpen, FileOpen);
  r.Register(C::FileSave, FileSave);
  r.Register(C::FileSaveAs, [](CommandContext& c) { FileSaveAs(c); });
  r.Register(C::SaveAsTemplate, Salvacomemodello1Click);
  r.Register(C::SaveSfxEbook, SaveSFXebook1Click);
  r.Register(C::FileExit, FileExit);
  r.Register(C::SearchFile, Trovafile1Click);
  r.Register(C::NewFrom, Nuovoda1Click);
}

}  // namespace vellum
