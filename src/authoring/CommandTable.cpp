// The commands' captions, shortcuts, menus and tool bars, from which the window builds its menus.
#include "authoring/CommandTable.h"

#include <array>

namespace vellum {
namespace {

using C = CommandId;
using M = MenuId;
using T = ToolbarId;

constexpr CommandInfo kTable[] = {
    {C::FileNew, "FileNewItem", "&New ebook", "Ctrl+N", M::File, T::File, "New ebook"},
    {C::NewFrom, "Nuovoda1", "Ne&w from...", "", M::File, T::None, "New ebook from a template"},
    {C::FileOpen, "FileOpenItem", "&Open ebook", "Ctrl+F12", M::File, T::File, "Open ebook"},
    {C::SearchFile, "Trovafile1", "Search &file...", "Ctrl+F10", M::File, T::None, "Search files"},
    {C::FileSave, "FileSaveItem", "&Save ebook", "Ctrl+S", M::File, T::File, "Save ebook", true},
    {C::SaveSfxEbook, "SaveSFXebook1", "Save SFX .exe ebook", "", M::File, T::None, "Save a self-extracting ebook"},
    {C::FileSaveAs, "FileSaveAsItem", "Save &as...", "", M::File, T::None, "Save the ebook under another name"},
    {C::SaveAsTemplate, "Salvacomemodello1", "Save as template...", "", M::File, T::None, "Save the ebook as a template"},
    {C::Import, "Importa1", "&Import...", "", M::File, T::None, "Import other formats", true},
    {C::Export, "Esporta1", "&Export...", "", M::File, T::None, "Export to other formats"},
    {C::PrinterSetup, "Impostastampante1", "Printer se&tup...", "", M::File, T::None, "Printer setup", true},
    {C::MarginsSetup, "Impostamargini1", "&Margins setup...", "", M::File, T::None, "Margins setup"},
    {C::FilePrint, "FilePrintItem", "&Print...", "", M::File, T::File, "Print"},
    {C::PrintCurrentPage, "Stampapaginacorrente1", "Print &current page", "", M::File, T::None, "Print the current page"},
    {C::PrintAll, "Stampatutte1", "Print all", "", M::File, T::None, "Print all pages"},
    {C::FileExit, "FileExitItem", "&Exit", "Alt+X", M::File, T::None, "Exit", true},

    {C::EditUndo, "EditUndoItem", "&Undo", "Alt+Backspace", M::Edit, T::File, "Undo"},
    {C::EditCut, "EditCutItem", "Cu&t", "Shift+Del", M::Edit, T::File, "Cut", true},
    {C::EditCopy, "EditCopyItem", "&Copy", "Ctrl+Ins", M::Edit, T::File, "Copy"},
    {C::EditPaste, "EditPasteItem", "&Paste", "Shift+Ins", M::Edit, T::File, "Paste"},
    {C::Symbol, "Simbolo1", "&Symbol...", "Shift+F2", M::Edit, T::None, "Insert a symbol", true},
    {C::SearchReplace, "CercaSostituisci2", "Search and &replace...", "", M::Edit, T::None, "Search and replace"},
    {C::ReadOnly, "Sololettura1", "&Read only", "F11", M::Edit, T::History, "Toggle browser or editor", true},

    {C::NewPage, "Nuovapagina2", "New &page", "", M::Insert, T::Edit, "New page"},
    {C::InsertPicture, "Immagine1", "&Picture...", "", M::Insert, T::Insertions, "Insert a picture"},
    {C::InsertTable, "Tabella1", "&Table...", "", M::Insert, T::Insertions, "Insert a table"},
    {C::InsertLink, "Collegamento1", "&Link...", "", M::Insert, T::Insertions, "Insert a link"},

    {C::FormatFont, "Carattere1", "&Font...", "", M::Format, T::Format, "Font"},
    {C::FormatParagraph, "Paragrafo1", "&Paragraph...", "", M::Format, T::Paragraph, "Paragraph"},
    {C::FormatStyles, "Stili1", "&Styles...", "", M::Format, T::None, "Styles"},
    {C::FormatNormal, "Normale1", "N&ormal", "", M::Format, T::None, "Normal characters", true},
    {C::FormatSuperscript, "Apice1", "&Superscript", "", M::Format, T::None, "Superscript"},
    {C::FormatSubscript, "Pedice1", "S&ubscript", "", M::Format, T::None, "Subscript"},
    {C::Reformat, "Riformatta1", "&Reformat", "Ctrl+F6", M::Format, T::None, "Reformat the paragraphs with the chosen style", true},

    {C::HypertextOptions, "Proprietaipertesto1", "Hypertext &options...", "", M::Hypertext, T::None, "Ebook options"},
    {C::PageOrder, "Ordinepredefinitopagine1", "Predefined page &order - TOC...", "", M::Hypertext, T::None, "Page order"},
    {C::Passwords, "Passwords1", "Pass&words...", "", M::Hypertext, T::None, "Passwords"},

    {C::ProgramOptions, "Opzioni1", "&Options...", "", M::Tools, T::None, "Program options"},
    {C::SpellCheck, "Ortografia1", "&Spelling...", "F7", M::Tools, T::None, "Check the spelling"},

    {C::HelpContents, "HelpContents", "&Index", "", M::Help, T::None, "Help index"},
    {C::HelpSearch, "HelpSearch", "&Help on...", "", M::Help, T::None, "Help on a topic"},
    {C::HelpHowToUse, "HelpHowToUse", "&How to use help", "", M::Help, T::None, "How to use help"},
    {C::Help, "Help1", "&Help...", "F1", M::Help, T::None, "Help", true},
    {C::ExamplesInEditor, "Esempiineditor1", "Examples (in editor)...", "", M::Help, T::None, "Open the examples"},
    {C::ContactPage, "Contattaci1", "Contact us (online)...", "", M::Help, T::None, "Contact us", true},
    {C::HelpAbout, "HelpAbout", "&Info...", "", M::Help, T::None, "About this program"},
};

static_assert(std::size(kTable) == static_cast<size_t>(CommandId::Count), "one row per command");

}  // namespace

std::span<const CommandInfo> CommandTable() { return kTable; }

const CommandInfo& CommandInfoOf(CommandId id) {
  for (const CommandInfo& c : kTable)
    if (c.id == id) return c;
  return kTable[0];  // unreachable: the table has a row per command
}

const char* MenuCaption(MenuId menu) {
  static const char* captions[] = {"&File", "&Edit", "&Insert", "F&ormat", "H&ypertext", "&Tools", "&Help"};
  return captions[static_cast<int>(menu)];
}

const char* ToolbarName(ToolbarId bar) {
  static const char* names[] = {"ToolbarFile",  "ToolbarFormato", "ToolbarParag",       "ToolbarHistory",  "ToolbarEdit",
                                "ToolBarImage", "ToolbarTable",   "ToolbarInserimenti", "ToolbarFloating", ""};
  return names[static_cast<int>(bar)];
}

const char* ToolbarTitle(ToolbarId bar) {
  static const char* titles[] = {"File", "Format", "Paragraph", "History", "Page", "Image", "Table", "Insertions", "Floating frames", ""};
  return titles[static_cast<int>(bar)];
}

}  // namespace vellum
