// The File menu's commands on the open document: new, open by type, save, save as, save as template,
// the save question, recent files and dropped files.
#pragma once
#include <string>
#include <vector>

#include "authoring/commands/CommandContext.h"

namespace vellum {

struct TPosListEl;
using TPosList = std::vector<TPosListEl>;

// What opening a file did.
enum class OpenOutcome {
  Opened,        // a document was loaded
  Nothing,       // a picture or nothing to open: the editor only gets the focus
  NotAvailable,  // an import format whose converter is not in this build
  Desktop,       // handed to the desktop's default application
  Failed,        // the document could not be loaded
};

// The captions of the document and save filters.
inline constexpr const char* kOpenFilter =
    "Load Vellumark ebook (*.kdx)|*.kdx|Import other formats|*.htm;*.html;*.rtf;*.txt;*.asc;*.c;*.pas;*.doc;*.docx;*.odt";
inline constexpr const char* kSaveFilter = "Save Vellumark ebook (*.kdx)|*.kdx";
// Save As offers every format the program writes; the chosen one decides the writer.
inline constexpr const char* kSaveAsFilter = "Save Vellumark ebook (*.kdx)|*.kdx|Rich Text Format (*.rtf)|*.rtf|Text (*.txt)|*.txt";

bool WindowModified(const CommandContext& c);
void SetModified(CommandContext& c, bool on);

// "Save modifications to %s?": true when nothing is modified, on No, or when the save succeeded;
// Cancel raises SilentAbort.
bool AskSaveChanges(CommandContext& c);
// The window caption for a file name (and DocumentFileName set to it outside help-viewer mode).
void SetDocumentCaption(CommandContext& c, const std::string& name);
void NewEmptyDocument(CommandContext& c);
// True when the document was loaded; a failed load removes the name from the recent files.
bool LoadDocument(CommandContext& c, const std::string& name, bool asTemplate);
// Opens any file by its extension. userAction: the user chose this file (command line, open dialog,
// drop, recent item); only then may a file of unknown type go to the desktop's application.
OpenOutcome OpenByType(CommandContext& c, const std::string& name, bool askToSave, bool userAction = true);
void AddRecentFile(CommandContext& c, const std::string& name);
void RemoveRecentFile(CommandContext& c, const std::string& name);

// Writes the document (type 1) under name; other types are exports, not in this build (false).
// The edits the editor shows go into the document (before a converter reads it).
void StoreEditedPages(CommandContext& c);
bool SaveAsType(CommandContext& c, const std::string& name, int type, bool reloadFirst, bool skipTemplateQuestion);
// Ctrl+S: the e-book saved under its name; while the editor is in its failed state (a page change
// raised an error) it goes to the emergency name beside it instead, and the user is told to exit.
void FileSave(CommandContext& c);
// True when the editor stopped showing pages after an error.
bool EditorFailed(const CommandContext& c);
// "book.kdx" -> "book-(EmergencySaving).kdx"; an emergency name stays as it is.
std::string EmergencySaveName(const std::string& name);
// The caret's place in the editor's frames, kept across a save (which leaves the shown page and shows it
// again): recorded into the list, and put back from it (the list is emptied).
void SaveFramePositions(CommandContext& c, TPosList& list);
void RestoreFramePositions(CommandContext& c, TPosList& list);
// True when the document was saved under the chosen name; a cancelled dialog saves nothing.
bool FileSaveAs(CommandContext& c);
void Salvacomemodello1Click(CommandContext& c);  // save as template
void FileNew(CommandContext& c);
void FileOpen(CommandContext& c);
void OpenRecentFile(CommandContext& c, const std::string& name);
// The editor's drop event and the window's drop: a document is opened.
void EditorDropFile(CommandContext& c, const std::vector<std::string>& names);
// "Save SFX .exe ebook": the saved document packed with the reading program into one program file.
void SaveSFXebook1Click(CommandContext& c);
void FileExit(CommandContext& c);
// "Search file...": the file chosen in the find-files dialog is opened by its type.
void Trovafile1Click(CommandContext& c);
// "New from...": the new-e-book dialog's template or document opened as an untitled copy, or an empty one.
void Nuovoda1Click(CommandContext& c);

// Runs a command body, ending it silently when the save question was cancelled.
template <typename F>
void RunCommand(F&& body) {
  try {
    body();
  } catch (const SilentAbort&) {
  }
}

}  // namespace vellum
