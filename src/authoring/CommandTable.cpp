// The commands' captions, shortcuts, icons, menus and tool bars, from which the window builds its menus,
// and the registry of the command areas' handlers.
#include "authoring/CommandTable.h"

#include <QStyle>
#include <stdexcept>
#include <string>

namespace vellum {
namespace {

using C = CommandId;
using M = MenuId;
using S = Shown;

// Turns Qt's standard icon enumerator into the plain int that a row stores. It is constexpr
// because the rows are built at compile time. Rows that have a theme icon name or flags but no
// standard icon write -1 in that column instead of calling this.
constexpr int SP(QStyle::StandardPixmap p) { return static_cast<int>(p); }
// Short names for two of the row flags. Flags are joined with |, so each needs a bit of its own:
// the ReadOnly row uses Sep | Check to get both a line before it and a check mark, and ShowFrames
// adds kCheckedAtStart as a third. A row that leaves the column out gets the field's default.
constexpr uint8_t Sep = kSeparatorBefore, Check = kCheckable;

// Captions are the program's own texts; a hint of nullptr is the caption without "&" and "...".
constexpr CommandInfo kTable[] = {
    // ---- File
    {C::FileNew, "FileNewItem", "&New ebook", "Ctrl+N", M::File, "New ebook", S::Always, "document-new", SP(QStyle::SP_FileIcon)},
    {C::NewFrom, "Nuovoda1", "New f&rom...", "", M::File, "New ebook from a template", S::NotInHelp},
    {C::FileOpen, "FileOpenItem", "&Open ebook", "Ctrl+F12", M::File, "Open ebook", S::Always, "document-open", SP(QStyle::SP_DialogOpenButton)},
    {C::SearchFile, "Trovafile1", "Search &file...", "Ctrl+F10", M::File, "Search files", S::Always, "system-search"},
    {C::FileSave, "FileSaveItem", "&Save ebook", "Ctrl+S", M::File, "Save ebook", S::EditMode, "document-save", SP(QStyle::SP_DialogSaveButton), Sep},
    {C::SaveSfxEbook, "SaveSFXebook1", "Save SFX .exe e&book", "", M::File, "Save as SFX EXE", S::EditMode, "package-x-generic", SP(QStyle::SP_DriveHDIcon)},
    {C::FileSaveAs, "FileSaveAsItem", "Save &as...", "", M::File, "Save the ebook under another name", S::EditMode, "document-save-as"},
    {C::SaveAsTemplate, "Salvacomemodello1", "Sa&ve as template...", "", M::File, "Save the ebook as a template", S::EditMode},
    {C::Passwords, "Passwords1", "Pass&word...", "", M::File, nullptr, S::EditMode},
    {C::Import, "Importa1", "&Import pages...", "", M::File, "Import", S::EditMode, "document-import", -1, Sep},
    {C::ImportTextFiles, "Filesditesto1", "Te&xt files...", "", M::File, "Import"},
    {C::Export, "Esporta1", "Save other for&mats / export pages...", "Ctrl+E", M::File, "Export", S::EditMode, "document-export", SP(QStyle::SP_ArrowRight)},
    {C::ExportPages, "Esportapagine1", "Export pa&ges...", "", M::File, "Export"},
    {C::ExportHtml, "EsportaHtml1", "Export &Html...", "", M::File},
    {C::ExportWinHelp, "EsportaWinHelp1", "Export WinHe&lp...", "", M::File},
    {C::ExportHtmlHelp, "EsportaHtmlHelp1", "Export Html Help...", "", M::File},
    {C::AddNewPage, "Nuovapagina2", "A&dd new page...", "", M::File, "Add new page", S::EditMode, "vellum-page-add", -1, Sep},
    {C::AllPages, "Listapagine1", "All pages...", "", M::File, nullptr, S::EditMode},
    {C::PrinterSetup, "Impostastampante1", "Printer se&tup...", "", M::File, "Printer setup", S::Always, "document-page-setup", -1, Sep},
    {C::MarginsSetup, "Impostamargini1", "Margins set&up...", "", M::File, "Margins setup"},
    {C::FilePrint, "FilePrintItem", "&Print...", "", M::File, "Print", S::Always, "document-print", SP(QStyle::SP_FileDialogDetailedView)},
    {C::PrintCurrentPage, "Stampapaginacorrente1", "Print &current page", "", M::File, "Print the current page"},
    {C::PrintAll, "Stampatutte1", "Print all", "", M::File, "Print all pages"},
    {C::FileExit, "FileExitItem", "&Exit", "Alt+X", M::File, "Exit", S::Always, "application-exit", -1, Sep},

    // ---- Edit
    {C::EditUndo, "EditUndoItem", "&Undo", "Alt+Backspace", M::Edit, "Undo", S::EditMode, "edit-undo", SP(QStyle::SP_ArrowBack)},
    {C::UndoDrop, "UndoDrop", "Undo several steps", "", M::None, "Undo several steps", S::EditMode},
    {C::EditRedo, "EditRedoItem", "Re&do", "", M::Edit, "Redo", S::Never, "edit-redo", SP(QStyle::SP_ArrowForward)},
    {C::EditCut, "EditCutItem", "Cu&t", "Shift+Del", M::Edit, "Cut", S::EditMode, "edit-cut", SP(QStyle::SP_DialogDiscardButton), Sep},
    {C::EditCopy, "EditCopyItem", "&Copy", "Ctrl+Ins", M::Edit, "Copy", S::Always, "edit-copy", SP(QStyle::SP_FileDialogContentsView)},
    {C::EditPaste, "EditPasteItem", "&Paste", "Shift+Ins", M::Edit, "Paste", S::EditMode, "edit-paste", SP(QStyle::SP_DialogApplyButton)},
    {C::PastePageFrom, "Incollapaginada1", "Paste pa&ge from...", "Shift+Ctrl+F4", M::Edit, nullptr, S::EditMode},
    {C::SelectAll, "Selezionabrano1", "&Select all", "Ctrl+F2", M::Edit, nullptr, S::Always, "edit-select-all"},
    {C::Search, "Cercasostituisci1", "Searc&h...", "Ctrl+F", M::Edit, nullptr, S::Always, "edit-find", -1, Sep},
    {C::SearchReplace, "CercaSostituisci2", "Search / &Replace...", "Ctrl+R", M::Edit, "Search and replace", S::EditMode, "edit-find-replace"},
    {C::SearchAgainInPage, "Ripetiultimaricerca1", "Search &again in page", "F3", M::Edit},
    {C::SearchAgainInEbook, "Ripetinellipertesto1", "Search again in the &ebook", "F4", M::Edit},
    {C::SearchByKeyword, "Cercaperparolachiave1", "Search by &keyword...", "Ctrl+F3", M::Edit, "Search"},
    {C::BooleanSearch, "Cercaconoperatori1", "&Boolean search...", "", M::Edit},
    {C::Symbol, "Simbolo1", "S&ymbol...", "Shift+F2", M::Edit, "Insert a symbol", S::Always, nullptr, -1, Sep},
    {C::ReadOnly, "Sololettura1", "Read &only", "F11", M::Edit, "Toggle browser or editor", S::NotInHelp, nullptr, -1, Sep | Check},

    // ---- Insert
    {C::InsertImage, "InsertImage", "&Image/map...", "Ctrl+I", M::Insert, "Insert image", S::Always, "insert-image", SP(QStyle::SP_DirIcon)},
    {C::InsertTable, "InsertTable", "&Table...", "Ctrl+T", M::Insert, "Insert table", S::Always, "insert-table", SP(QStyle::SP_FileDialogDetailedView)},
    {C::InsertMultimedia, "InsertMultimedia", "&Animation/sound...", "", M::Insert, "Insert multimedia", S::Always, "media-playback-start", SP(QStyle::SP_MediaPlay)},
    {C::InsertFloatingFrame, "InsertFloatingFrame", "&Floating frame...", "", M::Insert, "Insert floating frame", S::Always, "window-new", SP(QStyle::SP_TitleBarNormalButton)},
    {C::InsertCustomComponent, "Componentepersonalizzato1", "&Custom component...", "", M::Insert, nullptr, S::Always},
    {C::InsertLink, "Collegamento1", "&Link...", "Ctrl+F5", M::Insert, "Link", S::Always, nullptr, -1, Sep},
    {C::InsertSpecialLink, "Collegamentospeciale1", "&Special link...", "F5", M::Insert},
    {C::LinkToShoppingCart, "Linktoshoppingcart1", "Lin&k to shopping cart...", "", M::Insert, nullptr, S::Never},
    {C::AutoreferencedLink, "Collegamentoautoreferente1", "Auto&referenced link", "Shift+F6", M::Insert},
    {C::QuickLinkCover, "Copertina2", "Cover", "", M::QuickSpecialLink},
    {C::InsertAnchor, "Ancora1", "Anc&hor", "Shift+F5", M::Insert, nullptr, S::Always, nullptr, -1, Sep},
    {C::InsertContents, "Indice1", "C&ontents...", "", M::Insert},
    {C::InsertNewPage, "InsertNewPage", "New &page...", "Shift+Ctrl+N", M::Insert, "Add new page"},
    {C::InsertHtmlInText, "InMezzoAlTesto1", "&Within text...", "Ctrl+H", M::InsertHtml},
    {C::HtmlAtPageStart, "HtmlAtPageStart", "At page &start...", "", M::InsertHtml},
    {C::HtmlMeta, "HtmlMeta", "&Meta...", "", M::InsertHtml},
    {C::InsertScriptInText, "InsertScriptInText", "&Within text...", "", M::InsertScript},
    {C::ScriptAtPageStart, "ScriptAtPageStart", "At page &start...", "", M::InsertScript},
    {C::InsertAnnotation, "InsertAnnotation", "An&notations...", "", M::Insert},
    {C::InsertWindowScript, "InsertWindowScript", "Open/close &windows...", "", M::Insert},
    {C::InsertFormStart, "Marcatorediiniziomodulo1", "Start form &marker...", "", M::Insert, nullptr, S::Never, nullptr, -1, Sep},
    {C::InsertFormElement, "InsertFormElement", "Form e&lement...", "", M::Insert, nullptr, S::Never},
    {C::InsertFormButton, "InsertFormButton", "&Button...", "", M::Insert, nullptr, S::Never},
    {C::InsertDynamicElement, "Elementodinamicodimodulo1", "&Dynamic form element...", "", M::Insert, nullptr, S::Never},
    {C::InsertLocalDb, "ComponenteDBlocale1", "Local &DB element...", "", M::Insert, nullptr, S::Never},
    {C::InsertEmbed, "EmbedpluginactiveX1", "&Embed/Java/activeX...", "", M::Insert, nullptr, S::Never},

    // ---- Format
    {C::FormatFont, "Carattere1", "&Font...", "", M::Format, "Font", S::Always, "preferences-desktop-font", SP(QStyle::SP_FileDialogInfoView)},
    {C::ParagraphStyle, "Stileparagrafo1", "Paragraph s&tyle...", "", M::Format, "Style"},
    {C::FormatStyles, "FormatStyles", "&Styles...", "", M::Format},
    {C::NewStyle, "Nuovostile1", "&New style...", "", M::Format},
    {C::Reformat, "Riformatta1", "&Reformat", "Ctrl+F6", M::Format, "Reformat the paragraphs with the chosen style"},
    {C::FormatNormal, "Normale1", "N&ormal", "", M::Format, "Normal characters", S::Always, nullptr, -1, Sep},
    {C::FormatSuperscript, "Apice1", "Su&perscript", "", M::Format, "Superscript"},
    {C::FormatSubscript, "Pedice1", "S&ubscript", "", M::Format, "Subscript"},
    {C::LinkProperties, "Proprietcollegamento2", "&Link properties...", "", M::Format, nullptr, S::Always, nullptr, -1, Sep},
    {C::FollowLinkAtCaret, "Seguicollegamentodoppioclic1", "Follow lin&k (double click)", "F9", M::Format},
    {C::NoHeader, "Nessunaintestazione1", "No header", "Shift+F3", M::Format, nullptr, S::Never, nullptr, -1, Sep},
    {C::NoFooter, "Nessunpidipagina1", "No footer", "Shift+F4", M::Format, nullptr, S::Never},
    {C::LoadFramesetLayout, "LoadFramesetLayout", "Load fra&meset layout...", "", M::Format, nullptr, S::Always, nullptr, -1, Sep},
    {C::FramesetManager, "FramesetManager", "&Advanced frameset manager...", "", M::Format, "Advanced frameset management"},

    // ---- Hypertext
    {C::HypertextProperties, "Proprietaipertesto1", "Current hypertext &properties...", "", M::Hypertext, nullptr, S::EditMode},
    {C::Keywords, "Parolechiave1", "&Keywords...", "Ctrl+K", M::Hypertext, "Page keywords", S::EditMode, "bookmark-new", SP(QStyle::SP_FileDialogListView), Sep},
    {C::PageProperties, "PageProperties", "Pag&e properties...", "Ctrl+F11", M::Hypertext, "Page/frame properties", S::Always, "document-properties", SP(QStyle::SP_FileDialogInfoView)},
    {C::HeaderAndFooter, "HeaderAndFooter", "&Header and footer...", "", M::Hypertext},
    {C::ChoosePageInFrame, "ChoosePageInFrame", "&Choose page in frame...", "", M::Hypertext},
    {C::PageSlides, "PageSlides", "&Slides...", "", M::PageFunctions},
    {C::Album, "Albumimmaginiefiles1", "&Images - files - link archive and erase...", "F12", M::Hypertext, nullptr, S::EditMode, nullptr, -1, Sep},
    {C::DeletePages, "Cancellapagine1", "&Delete pages...", "", M::Hypertext, nullptr, S::EditMode},
    {C::HypertextSearch, "Ricercheipertestualiecancellazioni1", "H&ypertext search...", "", M::Hypertext, nullptr, S::EditMode},
    {C::LinkDiagram, "Diagrammadeicollegamenti1", "&Link diagram...", "", M::Hypertext, nullptr, S::EditMode},
    {C::PageOrder, "Ordinepredefinitopagine1", "Predefined page &order - TOC...", "", M::Hypertext, "Page order", S::EditMode, nullptr, -1, Sep},
    {C::Slides, "Slides1", "&Slides...", "", M::Hypertext, nullptr, S::EditMode},
    {C::PagePlus, "Pagina11", "Page +&1", "Ctrl+=", M::Hypertext, nullptr, S::EditMode, nullptr, -1, Sep},
    {C::PageMinus, "Pagina12", "Page -1", "Ctrl+-", M::Hypertext, nullptr, S::EditMode},
    {C::SelectPageFromPreview, "ScegliDaAnteprima1", "&Select page from preview...", "", M::GoToPage},
    // Ctrl+F12 opens a document (FileOpenItem): one key cannot start two commands.
    {C::AllHypertextPages, "Paginedellipertesto1", "All h&ypertext pages...", "", M::GoToPage, nullptr, S::EditMode},
    {C::Cover, "Copertina1", "Co&ver", "", M::Hypertext, "Cover", S::Always, "go-first", SP(QStyle::SP_MediaSkipBackward)},
    {C::Contents, "Sommario1", "Co&ntents", "", M::Hypertext, "Contents", S::Always, "go-home", SP(QStyle::SP_FileDialogListView)},
    {C::HistoryBack, "Indietro1", "P&revious", "", M::Hypertext, "Previous", S::Always, "go-previous", SP(QStyle::SP_ArrowBack)},
    {C::HistoryForward, "Avanti1", "Ne&xt", "", M::Hypertext, "Next", S::Always, "go-next", SP(QStyle::SP_ArrowForward)},
    {C::ShowFrames, "Mostracornici1", "Sho&w frames", "", M::Hypertext, nullptr, S::EditMode, nullptr, -1, Sep | Check | kCheckedAtStart},
    {C::SeeTocTree, "Seetree1", "See TOC &tree", "", M::Hypertext, nullptr, S::Always, nullptr, -1, Check},
    {C::ReloadPage, "Ricaricapagina1", "Reload p&age", "", M::Hypertext, nullptr, S::Preview},

    // ---- Tools
    {C::ProgramOptions, "Opzionidelprogramma1", "&Program options...", "", M::Tools, "Program options", S::Always, "preferences-system"},
    {C::EmailOptions, "Emailoptions1", "E&mail options...", "", M::Tools},
    {C::SpellCheck, "Controlloortografia1", "Page &spell check...", "F7", M::Tools, "Check the spelling", S::EditMode, "tools-check-spelling", -1, Sep},
    {C::SpellCheckHypertext, "Controlloortografiaipertesto1", "&Hypertext spell check...", "Ctrl+F7", M::Tools, nullptr, S::EditMode},
    {C::ToolbarsDialog, "Toolbars1", "&Toolbars...", "", M::Tools, nullptr, S::Always, nullptr, -1, Sep},
    {C::WindowsDialog, "Finestre1", "&Windows...", "Alt+0", M::Tools},
    {C::CustomPrototypes, "Componentipersonalizzati1", "&Custom component prototypes...", "", M::Tools, nullptr, S::Never},
    {C::Skin, "Skin1", "S&kin", "", M::Tools, nullptr, S::Always, nullptr, -1, Sep | Check | kCheckedAtStart},
    {C::BrowserOptions, "Opzioni2", "&Options and browsers...", "", M::BrowserPreview},

    // ---- Help
    {C::HelpContents, "HelpContents", "&Index", "", M::Help, "Help index", S::Always, "help-contents"},
    {C::HelpSearch, "HelpSearch", "&Help on...", "", M::Help, "Help on a topic"},
    {C::HelpHowToUse, "HelpHowToUse", "How to &use help", "", M::Help, "How to use help"},
    {C::Help, "Help1", "H&elp...", "F1", M::Help, "Help", S::Always, "help-browser", -1, Sep},
    {C::HelpExamples, "Esempi1", "Help - &Examples...", "", M::Help, nullptr, S::Never},
    {C::ExamplesInEditor, "Esempiineditor1", "E&xamples (in editor)...", "", M::Help, "Open the examples", S::Examples},
    {C::ShowDemo, "Mostrademo1", "Show &demo...", "", M::Help, nullptr, S::NotInHelp},
    {C::OtherPrograms, "LealtreversionidiZettar1", "&Other programs (online)...", "", M::Help, "The maker's other programs", S::NotInHelp, nullptr, -1, Sep},
    {C::ContactPage, "Contattaci1", "&Contact us (online)...", "", M::Help, "Contact us", S::NotInHelp},
    {C::HelpAbout, "HelpAbout", "I&nfo...", "", M::Help, "About this program", S::Always, "help-about"},

    // ---- Image menu and the images tool bar
    {C::ImageProperties, "ImageProperties", "&Properties...", "", M::Image, "Image properties", S::Always, "document-properties", SP(QStyle::SP_FileDialogInfoView)},
    {C::EditImage, "EditImage", "&Edit...", "", M::Image, "Image edit", S::Always, "image-x-generic", SP(QStyle::SP_DesktopIcon)},
    {C::AddClickArea, "AddClickArea", "&Add click area", "", M::Image, "Add click area", S::Always, "list-add", SP(QStyle::SP_FileDialogNewFolder), Sep},
    {C::DefineImageLink, "DefineImageLink", "&Define link...", "", M::Image},
    {C::DefineImageSpecialLink, "DefineImageSpecialLink", "Define &special link...", "", M::Image},
    {C::FollowImageLink, "FollowImageLink", "Follow &link", "", M::Image},
    {C::ImageZoom50, "ImageZoom50", "&50%", "", M::Image, nullptr, S::Always, nullptr, -1, Sep},
    {C::ImageZoom100, "ImageZoom100", "&100%", "", M::Image},
    {C::ImageLinkButton, "LinkImmagine", "Link for image", "", M::None, "Link for image", S::Always, "insert-link", SP(QStyle::SP_DirLinkIcon), Check},
    {C::AreaLink, "LinkZone", "Link for click area", "", M::None, "Link for click area", S::Always, "vellum-area-link", -1},
    {C::DeleteClickArea, "CancelClickZone", "Delete click area", "", M::None, "Delete click area", S::Always, "list-remove", SP(QStyle::SP_TrashIcon)},
    {C::BringToFront, "PrimoPiano", "Bring to front", "", M::None, "Bring to front", S::Always, "go-top", SP(QStyle::SP_ArrowUp)},
    {C::SendToBack, "SecondoPiano", "Send to back", "", M::None, "Send to back", S::Always, "go-bottom", SP(QStyle::SP_ArrowDown)},
    {C::AreaSpecialLink, "DefCollSpecZone", "D&efine special link...", "", M::None},
    {C::AreaLinkToLastAnchor, "Definiscicollancora1", "Define link to last inserted anchor", "", M::None},

    // ---- Table menu and the table tool bar
    {C::TableProperties, "TableProperties", "&Table/cell properties...", "", M::Table, "Table properties", S::Always, "document-properties", SP(QStyle::SP_FileDialogInfoView)},
    {C::SelectTable, "SelectTable", "&Select table", "", M::Table},
    {C::AddColumn, "Aggiungicolonna1", "Add &column", "", M::Table, "Add column", S::Always, "edit-table-insert-column-right", -1, Sep},
    {C::AddRow, "Aggiungiriga1", "Add &row", "", M::Table, "Add row", S::Always, "edit-table-insert-row-below", -1},
    {C::DeleteColumn, "Eliminacolonna1", "&Delete column", "", M::Table, "Delete selected column", S::Always, "edit-table-delete-column", -1},
    {C::DeleteRow, "Eliminariga1", "D&elete row", "", M::Table, "Delete selected row", S::Always, "edit-table-delete-row", -1},
    {C::AddRowsColumns, "AddRowsColumns", "&Add...", "", M::Table, "Add rows/columns", S::Always, "vellum-table-add-cells", -1},

    // ---- Button menu
    {C::ButtonProperties, "ButtonProperties", "&Properties...", "", M::Button},
    {C::FollowButtonLink, "FollowButtonLink", "Follow &link...", "", M::Button},

    // ---- Floating-frame menu and its tool bar
    {C::FloatingProperties, "FloatingProperties", "&Properties...", "", M::FloatingFrame, "Floating frame properties", S::Always, "document-properties", SP(QStyle::SP_FileDialogInfoView)},
    {C::EditFloating, "EditFloating", "&Edit...", "", M::FloatingFrame, "Floating frame edit", S::Always, "document-edit", SP(QStyle::SP_FileDialogContentsView)},
    {C::PreviousInFloating, "PreviousInFloating", "P&revious...", "", M::FloatingFrame, "Previous page in floating frame", S::Always, "go-previous", SP(QStyle::SP_ArrowLeft)},

    // ---- tool-bar buttons of their own
    {C::NewButton, "NewButton", "New ebook", "", M::None, "New ebook", S::EditMode, "document-new", SP(QStyle::SP_FileIcon)},
    {C::EditButton, "EditButton", "Edit / Preview", "", M::None, "Edit / Preview", S::NotInHelp, "document-edit", SP(QStyle::SP_FileDialogListView), Check},
    {C::SearchButton, "CercaKeyButton", "Search", "", M::None, "Search", S::Always, "system-search", SP(QStyle::SP_FileDialogContentsView)},
    {C::ImportButton, "BfileImport", "Import", "", M::None, "Import", S::Always, "document-import", SP(QStyle::SP_ArrowLeft)},
    {C::LinkButton, "LinkButton", "Link", "", M::None, "Link", S::Always, "insert-link", SP(QStyle::SP_DirLinkIcon), Check},
    {C::BoldButton, "BoldButton", "Bold", "", M::None, "Bold", S::Always, nullptr, -1, Check},
    {C::ItalicButton, "ItalicButton", "Italic", "", M::None, "Italic", S::Always, nullptr, -1, Check},
    {C::AlignLeft, "LeftAlign", "Align left", "", M::None, "Align left", S::Always, nullptr, -1, Check},
    {C::AlignCenter, "CenterAlign", "Center", "", M::None, "Center", S::Always, nullptr, -1, Check},
    {C::AlignRight, "RightAlign", "Align right", "", M::None, "Align right", S::Always, nullptr, -1, Check},
    {C::Justify, "Justify", "Justify", "", M::None, "Justify", S::Always, nullptr, -1, Check},
    {C::Bullets, "BulletsButton", "Bullets", "", M::None, "Bullets", S::Always, nullptr, -1, Check},
    {C::Numbering, "NumberButton", "Numbering", "", M::None, "Numbering", S::Always, nullptr, -1, Check},
    {C::ReduceIndent, "RiduciRientroButton", "Reduce indent", "", M::None, "Reduce indent"},
    {C::IncreaseIndent, "AumentaRientroButton", "Increase indent", "", M::None, "Increase indent"},
    {C::ShowFramesButton, "NestedButton", "Show frames", "", M::None, "Show frames", S::Always, "view-split-left-right", SP(QStyle::SP_TitleBarNormalButton), Check | kCheckedAtStart},
    {C::FramesetButton, "PropCorn", "Advanced frameset management", "", M::None, "Advanced frameset management", S::FramesShown, "view-grid", SP(QStyle::SP_FileDialogDetailedView)},

    // ---- items of the editor's pop-up menus only
    {C::SpecialLinkProperties, "SpecialLinkProperties", "&Link properties...", "", M::None},
    {C::FollowSpecialLink, "FollowSpecialLink", "&Follow link", "", M::None},
    {C::RemoveClickedLink, "RemoveClickedLink", "&Remove link", "", M::None, nullptr, S::EditMode},
    {C::FollowStoredFileLink, "FollowStoredFileLink", "Follow lin&k", "", M::None},
    {C::EditStoredFile, "EditStoredFile", "Edit file...", "", M::None, nullptr, S::EditMode},
    {C::SelectAllInBox, "SelectAllInBox", "&Select all", "", M::None},
    {C::CopyBackground, "CopyBackground", "Copy &background in clipboard", "", M::None},
    {C::EditFrame, "EditFrame", "&Edit frame...", "", M::None, nullptr, S::EditMode},
    {C::SaveFramesetLayout, "SaveFramesetLayout", "Save &frameset layout...", "", M::None, nullptr, S::EditMode},
    {C::LoadFramesetLayoutAsked, "LoadFramesetLayoutAsked", "&Load frameset layout...", "", M::None, nullptr, S::EditMode},
    {C::PrintCurrentFrame, "PrintCurrentFrame", "Pri&nt current frame", "", M::None},
    {C::InputProperties, "InputProperties", "&Properties...", "", M::None, nullptr, S::EditMode},
    {C::SimpleObjectProperties, "SimpleObjectProperties", "&Properties...", "", M::None, nullptr, S::EditMode},
    {C::GoToRelatedPage, "GoToRelatedPage", "&Go to related page...", "", M::None, nullptr, S::EditMode},
    {C::GoToHeader, "GoToHeader", "Go to &header", "", M::None},
    {C::GoToFooter, "GoToFooter", "Go to &footer", "", M::None},
    {C::GoToNextSlide, "GoToNextSlide", "Go to next &slide", "", M::None, nullptr, S::NotInHelp},
};

// Count has to stay the last enumerator, because it serves as the number of commands. This check
// catches what the order check below cannot: if the last row, GoToNextSlide, were dropped, the
// remaining rows would still sit at their own numbers and only the length would be wrong.
static_assert(std::size(kTable) == static_cast<size_t>(CommandId::Count), "one row per command");

// Evaluated by the compiler in the assertion below, so a misplaced row stops the build and costs
// nothing at run time. It proves that row i describes command i, which CommandInfoOf relies on
// when it indexes without searching.
constexpr bool RowsInIdOrder() {
  // The index is compared with the row's own id. FileNew is 0, NewFrom 1 and FileOpen 2, so
  // swapping the first two rows fails at i = 0, where the id found would be 1. A command added in
  // the middle of the enum needs its row in the same position, or the rows after it no longer
  // match.
  for (size_t i = 0; i < std::size(kTable); ++i)
    if (static_cast<size_t>(kTable[i].id) != i) return false;
  // Reached when no row differs from its index. It says nothing about rows missing at the end,
  // which is why the length is asserted separately.
  return true;
}
static_assert(RowsInIdOrder(), "the rows follow the enum, so a command's row is found by its number");

// A submenu's entry stands before the item "before" in its parent (CommandId::Count: at the end).
struct SubmenuPlace {
  // The submenu being placed. SubmenuBefore stops at the first row with this value, so a second
  // row for the same submenu would have no effect.
  MenuId menu;
  // In the rows below this is an item of the submenu's own parent in kMenus, or Count. Album, for
  // instance, belongs to Hypertext, which is the parent of PageFunctions. If a submenu moves to
  // another parent, or the named command moves to another menu, this value has to be chosen again.
  CommandId before;
};

// The fourth column is the parent: None for a menu that stands in the bar itself, otherwise the
// menu that holds the submenu. Each parent's row comes before the rows of its submenus, so a walk
// from top to bottom meets Insert before InsertHtml. The position of a row is also its lookup
// index, so rows can't be rearranged without the enum.
constexpr MenuInfo kMenus[] = {
    {M::File, "FileMenu", "&File", M::None, S::Always},
    {M::Edit, "EditMenu", "&Edit", M::None, S::NotInHelp},
    {M::Insert, "Inserisci1", "&Insert", M::None, S::EditMode},
    {M::Format, "Formato1", "Fo&rmat", M::None, S::EditMode},
    {M::Hypertext, "Ipertesto1", "H&ypertext", M::None, S::NotInHelp},
    {M::Tools, "Opzioni1", "&Tools", M::None, S::EditMode},
    {M::Help, "HelpMenu", "&Help", M::None, S::Always},
    // The object menus: the editor's edit-start event shows the one of the object being edited.
    {M::Image, "Immagine2", "I&mage", M::None, S::Never},
    {M::Table, "Tabella2", "T&able", M::None, S::Never},
    {M::Button, "Bottone2", "&Button", M::None, S::Never},
    {M::FloatingFrame, "Cornicelibera1", "F&loating frame", M::None, S::Never},
    {M::QuickSpecialLink, "Collegamentospecialevelocea1", "&Quick special link to", M::Insert, S::Always},
    {M::InsertHtml, "InsertHtmlMenu", "Ht&ml", M::Insert, S::Always},
    {M::InsertScript, "InsertScriptMenu", "Script &Java/VB", M::Insert, S::Always},
    {M::PageFunctions, "PageFunctionsMenu", "Page &functions", M::Hypertext, S::Always},
    {M::GoToPage, "Vaiapagina1", "&Go to page", M::Hypertext, S::EditMode},
    {M::BrowserPreview, "Anteprima1", "&Browser preview", M::Tools, S::Always},
};

// Only submenus are listed. In the order of the command rows, QuickSpecialLink falls between
// AutoreferencedLink and InsertAnchor, and GoToPage between PageMinus and Cover. InsertHtml and
// InsertScript name the same command, so both stand between InsertNewPage and InsertAnnotation.
// BrowserPreview has Count and closes the Tools menu, after Skin.
constexpr SubmenuPlace kSubmenuPlaces[] = {
    {M::QuickSpecialLink, C::InsertAnchor},   {M::InsertHtml, C::InsertAnnotation}, {M::InsertScript, C::InsertAnnotation},
    {M::PageFunctions, C::Album},             {M::GoToPage, C::Cover},             {M::BrowserPreview, C::Count},
};

// Does for the menus what RowsInIdOrder and the length assertion do together for the commands: it
// checks position and number of rows in one function, again at compile time.
constexpr bool MenusInIdOrder() {
  // The loop runs over the rows present, not over the enum, so it can't read past the array while
  // checking. A missing last row passes the loop and is left to the comparison after it.
  for (size_t i = 0; i < std::size(kMenus); ++i)
    if (static_cast<size_t>(kMenus[i].id) != i) return false;
  // None doubles as the number of menus and therefore has to come directly after the last real
  // menu in the enum. With the 17 rows above it must equal 17; a menu added to the enum without a
  // row makes it 18 and the build stops.
  return std::size(kMenus) == static_cast<size_t>(MenuId::None);
}
static_assert(MenusInIdOrder(), "one row per menu, in the enum's order");

}  // namespace

// The span points at the constant array itself and copies nothing, so it and references into it
// stay valid for the whole run. Walking it yields the commands in enum order, including those
// whose menu is None, which appear in tool bars or pop-up menus rather than in a menu of the
// table.
std::span<const CommandInfo> CommandTable() { return kTable; }
// The command's number is the index: NewFrom reads kTable[1]. There is no range check, so the id
// must be below Count. The separator entries of ToolbarLayout mark a gap and not a command, so a
// caller sorts them out before asking for a row.
const CommandInfo& CommandInfoOf(CommandId id) { return kTable[static_cast<size_t>(id)]; }
// Holds bar menus and submenus together; a row's parent tells them apart. As with CommandTable,
// the span refers to constant data with the lifetime of the program.
std::span<const MenuInfo> MenuTable() { return kMenus; }
// None is one past the last row, so it must not be passed. That matters in two places where None
// is an ordinary answer: the parent of a bar menu, and ObjectMenuOf when no object menu applies.
// Both need a test before the lookup.
const MenuInfo& MenuInfoOf(MenuId menu) { return kMenus[static_cast<size_t>(menu)]; }

// Tells where a submenu's entry goes within its parent, as the command it precedes. The result is
// a position only; the parent itself comes from MenuInfoOf.
CommandId SubmenuBefore(MenuId menu) {
  // The places cover only part of the menus, so a menu's number is not an index here and the rows
  // are searched. For GoToPage the fifth row matches and Cover is returned.
  for (const SubmenuPlace& p : kSubmenuPlaces)
    if (p.menu == menu) return p.before;
  // Count means "at the end" and is also the answer for a menu without a place, such as File. The
  // two cases can't be told apart from the result, and a new submenu without a row in
  // kSubmenuPlaces simply goes last. Since Count has no row in the command table, test for it
  // before calling CommandInfoOf.
  return CommandId::Count;
}

// Gives the entries of one tool bar in order, separators included. The arrays are static because a
// span only points at its elements: with ordinary local arrays the returned span would refer to
// memory that ends with the call. Each array's length travels with the span, so bars may differ in
// size without a count kept elsewhere.
std::span<const CommandId> ToolbarLayout(ToolbarId bar) {
  // A marker among the commands, so a bar can be one flat list. Code that walks a layout compares
  // each entry with kToolbarSeparator before treating it as a command.
  static constexpr CommandId kBreak = kToolbarSeparator;
  // 19 entries: 17 commands and two separators. NewButton and FileNew are different commands with
  // different rules, the button shown in edit mode and the menu item always, so each needs its own
  // handler registered. EditRedo keeps its place here although its row says S::Never, because a
  // layout fixes position and the row decides about showing.
  static constexpr CommandId file[] = {C::NewButton, C::FileOpen, C::FileSave, C::FilePrint, C::SaveSfxEbook, kBreak,
                                       C::EditUndo, C::UndoDrop, C::EditRedo, C::EditCut, C::EditCopy, C::EditPaste, kBreak,
                                       C::EditButton, C::SearchButton, C::Export, C::ImportButton, C::Cover, C::Contents};
  // LinkButton is a checkable command apart from InsertLink, so its pressed state doesn't put a
  // check mark on the menu item. FormatFont, in contrast, is the very command of the Format menu,
  // and one registration serves both places.
  static constexpr CommandId format[] = {C::FormatFont, C::BoldButton, C::ItalicButton, C::LinkButton};
  // The separators divide alignment, lists with indents, and style. The four alignment buttons are
  // separate checkable commands, so nothing in the table makes them exclude each other; which one
  // looks pressed comes from each command's checked rule. The two indent buttons are one-time
  // actions and carry no check flag.
  static constexpr CommandId paragraph[] = {C::AlignLeft, C::AlignCenter, C::AlignRight, C::Justify, kBreak, C::Bullets,
                                            C::Numbering, C::ReduceIndent, C::IncreaseIndent, kBreak, C::ParagraphStyle};
  static constexpr CommandId history[] = {C::HistoryBack, C::HistoryForward};
  // This is the bar of ToolbarId::Edit, titled "Page". ShowFramesButton and the menu's ShowFrames
  // are two commands that both carry kCheckedAtStart; changing that flag in one row alone would
  // make the button and the menu item start out differently. FramesetButton has a visibility rule
  // of its own, S::FramesShown.
  static constexpr CommandId page[] = {C::AddNewPage, C::PageProperties, C::ShowFramesButton, C::FramesetButton, C::Keywords};
  // ImageProperties, EditImage and AddClickArea are also items of the Image menu. The other
  // buttons have M::None in their rows, so this layout is what gives them a place; removing one
  // here leaves it without a button while its row and handler remain.
  static constexpr CommandId image[] = {C::ImageProperties, C::EditImage, C::ImageLinkButton, kBreak, C::AddClickArea,
                                        C::DeleteClickArea, C::AreaLink, C::BringToFront, C::SendToBack};
  // These are the same commands as in the Table menu, so caption, handler and state rules are
  // shared between the two. SelectTable is offered in the menu but has no button here.
  static constexpr CommandId table[] = {C::TableProperties, kBreak, C::AddColumn, C::AddRow, C::DeleteColumn, C::DeleteRow,
                                        C::AddRowsColumns};
  // Shares its four commands with the Insert menu, so a handler registered once answers both the
  // menu item and the button.
  static constexpr CommandId insertions[] = {C::InsertImage, C::InsertTable, C::InsertMultimedia, C::InsertFloatingFrame};
  static constexpr CommandId floating[] = {C::FloatingProperties, C::EditFloating, C::PreviousInFloating};
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a tool bar is added to the enum.
  switch (bar) {
    case ToolbarId::File: return file;
    case ToolbarId::Format: return format;
    case ToolbarId::Paragraph: return paragraph;
    case ToolbarId::History: return history;
    case ToolbarId::Edit: return page;
    case ToolbarId::Image: return image;
    case ToolbarId::Table: return table;
    case ToolbarId::Insertions: return insertions;
    case ToolbarId::Floating: return floating;
    case ToolbarId::None: break;
  }
  // Reached for ToolbarId::None and for a number outside the enum. The empty span lets a caller
  // loop over the result without a special case.
  return {};
}

// The internal name of a tool bar, as opposed to the readable title from ToolbarTitle. The pointer
// refers to a string literal, so callers may keep it and must not free it.
const char* ToolbarName(ToolbarId bar) {
  // The strings follow the order of ToolbarId, with the empty one at the end for None. Unlike
  // kTable and kMenus, this order has no compile-time assertion, so a bar inserted in the enum
  // needs a string at the same position here and in ToolbarTitle, or the bars after it take their
  // neighbour's name.
  static const char* names[] = {"ToolbarFile",  "ToolbarFormato", "ToolbarParag",       "ToolbarHistory",  "ToolbarEdit",
                                "ToolBarImage", "ToolbarTable",   "ToolbarInserimenti", "ToolbarFloating", ""};
  // The enumerator's number is used directly, without a range check. None is a valid argument and
  // gives the empty string, in contrast to MenuInfoOf, where None must not be passed.
  return names[static_cast<int>(bar)];
}

// Works like ToolbarName and depends on the same enum order. The words differ from the enumerators
// in places: Edit is titled "Page" and History "Browsed pages".
const char* ToolbarTitle(ToolbarId bar) {
  static const char* titles[] = {"File",   "Format", "Paragraphs", "Browsed pages",   "Page",
                                 "Images", "Table",  "Insertions", "Floating frames", ""};
  return titles[static_cast<int>(bar)];
}

// ---- the registry

void CommandRegistry::Register(CommandId id, CommandHandler run, StateRule enabled, StateRule checked) {
  // A slot counts as taken when its handler is not empty. The test comes before the assignment, so
  // when a duplicate throws, the first registration is still intact. Registering an empty handler
  // leaves the slot free, and Run goes on answering false for that command.
  CommandRegistration& entry = entries_[static_cast<size_t>(id)];
  // Two areas answering one command is a mistake of the areas, found at the first start.
  if (entry.run) throw std::logic_error(std::string("command registered twice: ") + CommandInfoOf(id).name);
  // Handler and both rules are replaced together, so a slot can't keep a rule from an earlier
  // registration with an empty handler. The handler arrived by value, which is why it can be moved
  // instead of copied a second time.
  entry = {std::move(run), enabled, checked};
}

// For several commands with the same behaviour, such as a menu item and its button twin. The
// handler is taken by const reference because each command stores its own copy; state held by
// value inside it is therefore not shared between them.
void CommandRegistry::Register(std::initializer_list<CommandId> ids, const CommandHandler& run, StateRule enabled,
                               StateRule checked) {
  // Each id goes through the single form and its duplicate check, so an id listed twice throws at
  // its second turn. The commands before it in the list are registered by then and stay so. An
  // empty list does nothing.
  for (CommandId id : ids) Register(id, run, enabled, checked);
}

// The result tells whether a handler was there, not whether the command succeeded. The enabled
// rule is not consulted here, so a caller that must respect it asks StateOf first. An exception
// from the handler passes through to the caller.
bool CommandRegistry::Run(CommandId id, CommandContext& c) const {
  const CommandRegistration& entry = Of(id);
  // A command can have a row in the table and no handler; StateOf shows it disabled, and here it
  // is turned away before the call.
  if (!entry.run) return false;
  // The handler receives the context but not the id. One handler registered for a group can't
  // learn from this call which of the commands was started.
  entry.run(c);
  return true;
}

// Gives the one registry of the authoring program, built at the first call. Callers get a const
// reference: they can run commands and read rules but can't register more afterwards.
const CommandRegistry& AuthoringCommands() {
  // Filling a local registry inside a lambda allows the static itself to be const. The language
  // runs this initialisation once, even with several threads. If a duplicate registration throws,
  // the static stays unbuilt, the exception reaches the caller, and the next call tries again from
  // an empty registry.
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    // The registering functions must use the registry they are handed. Calling AuthoringCommands()
    // from inside would enter the initialisation of the same static again, which C++ leaves
    // undefined.
    RegisterAuthoringCommands(r);
    // The registry leaves the lambda by value and may be moved, so a pointer or reference to r
    // kept during registration need not refer to the finished object.
    return r;
  }();
  return registry;
}

}  // namespace vellum
