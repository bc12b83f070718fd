// Every command of the authoring main window, with the menu item names of its form beside them.
#pragma once

namespace vellum {

enum class CommandId {
  // File
  FileNew,              // FileNewItem "&New ebook"
  NewFrom,              // Nuovoda1 "Ne&w from..."
  FileOpen,             // FileOpenItem "&Open ebook"
  SearchFile,           // Trovafile1 "Search &file..."
  FileSave,             // FileSaveItem "&Save ebook"
  SaveSfxEbook,         // SaveSFXebook1 "Save SFX .exe ebook"
  FileSaveAs,           // FileSaveAsItem "Save &as..."
  SaveAsTemplate,       // Salvacomemodello1 "Save as template..."
  Import,               // Importa1 "&Import..."
  Export,               // Esporta1 "&Export..."
  PrinterSetup,         // Impostastampante1 "Printer se&tup..."
  MarginsSetup,         // Impostamargini1 "&Margins setup..."
  FilePrint,            // FilePrintItem "&Print..."
  PrintCurrentPage,     // Stampapaginacorrente1 "Print &current page"
  PrintAll,             // Stampatutte1 "Print all"
  FileExit,             // FileExitItem "&Exit"
  // Edit
  EditUndo,             // EditUndoItem "&Undo"
  EditCut,              // EditCutItem "Cu&t"
  EditCopy,             // EditCopyItem "&Copy"
  EditPaste,            // EditPasteItem "&Paste"
  Symbol,               // Simbolo1 "&Symbol..."
  ReadOnly,             // Sololettura1 "&Read only"
  SearchReplace,        // CercaSostituisci2 "Search and &replace..."
  // Insert
  NewPage,              // Nuovapagina2 "New &page"
  InsertPicture,        // "&Picture..."
  InsertTable,          // "&Table..."
  InsertLink,           // "&Link..."
  // Format
  FormatFont,           // "&Font..."
  FormatParagraph,      // "&Paragraph..."
  FormatStyles,         // "&Styles..."
  FormatNormal,         // Normale1 "N&ormal"
  FormatSuperscript,    // Apice1 "&Superscript"
  FormatSubscript,      // Pedice1 "S&ubscript"
  Reformat,             // Riformatta1 "&Reformat"
  // Hypertext
  HypertextOptions,     // Proprietaipertesto1 "Hypertext &options..."
  PageOrder,            // Ordinepredefinitopagine1 "Predefined page &order - TOC..."
  Passwords,            // Passwords1 "Pass&words..."
  // Tools
  ProgramOptions,       // Opzioni1 "&Options..."
  SpellCheck,           // "&Spelling..."
  // Help
  HelpContents,         // "&Index"
  HelpSearch,           // "&Help on..."
  HelpHowToUse,         // "&How to use help"
  Help,                 // Help1 "&Help..."
  ExamplesInEditor,     // Esempiineditor1 "Examples (in editor)..."
  ContactPage,          // "Contact us (online)..."
  HelpAbout,            // "&Info..."
  Count
};

enum class MenuId { File, Edit, Insert, Format, Hypertext, Tools, Help };

// The nine tool bars, in their order on the window; Edit is the page tool bar.
enum class ToolbarId { File, Format, Paragraph, History, Edit, Image, Table, Insertions, Floating, None };

}  // namespace vellum
