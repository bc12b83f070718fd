// The export and import commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/commands/FileCommands.h"

namespace vellum {

struct CommandContext;

// Opens the export dialog for the open document, preselected by fileName's extension (and on format when
// it is 0 or more). Edits the editor holds go into the document first; a modified document is saved
// first when the user agrees, and nothing is exported when the user does not. True when the dialog
// exported. folderChosen: the user chose fileName's folder, so the export goes there.
bool ExportDocument(CommandContext& c, const std::string& fileName, int format = -1, bool folderChosen = false,
                    const std::string& namePrefix = {});

// Opening a text or DOC file: a new document made of it through the import (the document keeps the
// file's name). NotAvailable when no import format takes the file (DOC without LibreOffice).
OpenOutcome ImportIntoNewDocument(CommandContext& c, const std::string& name, bool askToSave);
// Files dropped on the editor: the import dialog with the first file and every further one its format
// takes; an exported HTML page whose e-book is there offers that e-book's page through the link editor.
void ImportDroppedFiles(CommandContext& c, const std::vector<std::string>& names);
// A placeholder link whose file no page holds yet: the import dialog with that file on its path tab. A
// file that is not there may be replaced by another the user picks (or nothing happens). Placeholders of
// the document that name the imported file become links to its page.
void ImportLinkedFile(CommandContext& c, const std::string& file);
// File > Import...: the import dialog on its path tab; the first page made is shown.
void Importa1Click(CommandContext& c);

// Opening an HTML page exported from a document (its page marker names the document): the choice of
// what to do with it, carried out. Nothing (and OpenOutcome::Nothing) for a page without a marker.
OpenOutcome OpenExportedPage(CommandContext& c, const std::string& file, bool askToSave);
// Carries out a choice of the HTML open choice (0 to 6) for file, whose marker named source and page
// (-1 none). Choices that need a source document that is not there fall back on importing the HTML.
void ApplyHtmlChoice(CommandContext& c, const std::string& file, const std::string& source, int32_t page, int choice,
                     bool askToSave);
// The document file a marker names, as a path: an absolute path as it is, any other name beside the page.
std::string MarkedSourceDocument(const std::string& htmlFile, const std::string& named);

}  // namespace vellum
