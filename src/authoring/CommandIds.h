// Every command of the authoring main window's menus and tool bars. The comment names the item (or
// button) on the form where it has a name of its own, and its caption; the object names are in the
// command table.
#pragma once

namespace vellum {

enum class CommandId {
  // ---- File
  FileNew,              // FileNewItem "&New ebook"
  NewFrom,              // Nuovoda1 "Ne&w from..."
  FileOpen,             // FileOpenItem "&Open ebook", button BFileOpen
  SearchFile,           // Trovafile1 "Search &file..."
  FileSave,             // FileSaveItem "&Save ebook", button BfileSave
  SaveSfxEbook,         // SaveSFXebook1 "Save SFX .exe ebook", button BEbook
  FileSaveAs,           // FileSaveAsItem "Save &as..."
  SaveAsTemplate,       // Salvacomemodello1 "Save as template..."
  Passwords,            // Passwords1 "Pass&word..."
  Import,               // Importa1 "&Import pages..."
  ImportTextFiles,      // Filesditesto1 "Te&xt files..."
  Export,               // Esporta1 "Save other formats / e&xport pages...", button BFileExport
  ExportPages,          // Esportapagine1 "&Export pages..."
  ExportHtml,           // EsportaHtml1 "Export &Html..."
  ExportWinHelp,        // EsportaWinHelp1 "Export &WinHelp..."
  ExportHtmlHelp,       // EsportaHtmlHelp1 "Export H&tml Help..."
  AddNewPage,           // Nuovapagina2 "Add new page...", button NuovaPagina
  AllPages,             // Listapagine1 "&All pages..."
  PrinterSetup,         // Impostastampante1 "Printer se&tup..."
  MarginsSetup,         // Impostamargini1 "&Margins setup..."
  FilePrint,            // FilePrintItem "&Print...", button PrintButton
  PrintCurrentPage,     // Stampapaginacorrente1 "Print &current page"
  PrintAll,             // Stampatutte1 "Print all"
  FileExit,             // FileExitItem "&Exit"
  // ---- Edit
  EditUndo,             // EditUndoItem "&Undo", button UndoButton
  UndoDrop,             // UndoDrop: the arrow beside the undo button
  EditRedo,             // EditRedoItem "&Redo", button RedoButton
  EditCut,              // EditCutItem "Cu&t", button CutButton
  EditCopy,             // EditCopyItem "&Copy", button CopyButton
  EditPaste,            // EditPasteItem "&Paste", button PasteButton
  PastePageFrom,        // Incollapaginada1 "Paste pa&ge from..."
  SelectAll,            // Selezionabrano1 "&Select all"
  Search,               // Cercasostituisci1 "&Search..."
  SearchReplace,        // CercaSostituisci2 "Search / &Replace..."
  SearchAgainInPage,    // Ripetiultimaricerca1 "Search &again in page"
  SearchAgainInEbook,   // Ripetinellipertesto1, with the e-book wording of Repeatintheebook1
  SearchByKeyword,      // Cercaperparolachiave1 "Search by &keyword..."
  BooleanSearch,        // Cercaconoperatori1 "&Boolean search..."
  Symbol,               // Simbolo1 "&Symbol..."
  ReadOnly,             // Sololettura1 "&Read only"
  // ---- Insert (Inserisci1)
  InsertImage,          // "&Image/map...", button ImageButton
  InsertTable,          // "&Table...", button TableButton
  InsertMultimedia,     // "&Animation/sound...", button AniButton
  InsertFloatingFrame,  // "&Floating frame...", button FloatingButton
  InsertCustomComponent,  // Componentepersonalizzato1 "&Custom component..."
  InsertLink,           // Collegamento1 "&Link..."
  InsertSpecialLink,    // Collegamentospeciale1 "&Special link..."
  LinkToShoppingCart,   // Linktoshoppingcart1 "Lin&k to shopping cart..."
  AutoreferencedLink,   // Collegamentoautoreferente1 "Autore&ferenced link"
  QuickLinkCover,       // Copertina2 "Cover", in Collegamentospecialevelocea1 "&Quick special link to"
  InsertAnchor,         // Ancora1 "Anc&hor"
  InsertContents,       // Indice1 "Contents..."
  InsertNewPage,        // "&New page..."
  InsertHtmlInText,     // InMezzoAlTesto1 "&Within text...", under "&Html"
  HtmlAtPageStart,      // "At page &start...", under "&Html"
  HtmlMeta,             // "&Meta...", under "&Html"
  InsertScriptInText,   // "&Within text...", under "&Script Java/VB"
  ScriptAtPageStart,    // "At page &start...", under "&Script Java/VB"
  InsertAnnotation,     // "Annota&tions..."
  InsertWindowScript,   // "&Open/close windows..."
  InsertFormStart,      // Marcatorediiniziomodulo1 "Start form &marker..."
  InsertFormElement,    // "Form e&lement...", button InputsButton
  InsertFormButton,     // "&Button...", button ButtonButton
  InsertDynamicElement,  // Elementodinamicodimodulo1 "&Dynamic form element..."
  InsertLocalDb,        // ComponenteDBlocale1 "Local &DB element...", button BinsDBloc
  InsertEmbed,          // EmbedpluginactiveX1 "&Embed/Java/activeX..."
  // ---- Format (Formato1)
  FormatFont,           // Carattere1 "&Font...", button FontButton
  ParagraphStyle,       // Stileparagrafo1 "Paragraph s&tyle...", button StyleParButton
  FormatStyles,         // "&Styles..."
  NewStyle,             // Nuovostile1 "&New style..."
  Reformat,             // Riformatta1 "&Reformat"
  FormatNormal,         // Normale1 "N&ormal"
  FormatSuperscript,    // Apice1 "&Superscript"
  FormatSubscript,      // Pedice1 "S&ubscript"
  LinkProperties,       // Proprietcollegamento2 "Link &properties..."
  FollowLinkAtCaret,    // Seguicollegamentodoppioclic1 "Follow lin&k (double click)"
  NoHeader,             // Nessunaintestazione1 "No header"
  NoFooter,             // Nessunpidipagina1 "No footer"
  LoadFramesetLayout,   // "Load &frameset layout..." (Caricadisposizionecornici2 in the frame pop-up)
  FramesetManager,      // "&Advanced frameset manager..."
  // ---- Hypertext (Ipertesto1)
  HypertextProperties,  // Proprietaipertesto1 "Current hypertext &properties..."
  Keywords,             // Parolechiave1 "&Keywords...", button KeyPageButton
  PageProperties,       // "&Page properties...", button BpropPagina
  HeaderAndFooter,      // "&Header and footer..."
  ChoosePageInFrame,    // "&Choose page in frame..."
  PageSlides,           // "&Slides...", under "&Page functions"
  Album,                // Albumimmaginiefiles1 "&Images - files - link archive and erase..."
  DeletePages,          // Cancellapagine1 "&Delete pages..."
  HypertextSearch,      // Ricercheipertestualiecancellazioni1 "&Hypertext search..."
  LinkDiagram,          // Diagrammadeicollegamenti1 "&Link diagram..."
  PageOrder,            // Ordinepredefinitopagine1 "Predefined page &order - TOC..."
  Slides,               // Slides1 "Sli&des..."
  PagePlus,             // Pagina11 "Page +1"
  PageMinus,            // Pagina12 "Page -1"
  SelectPageFromPreview,  // ScegliDaAnteprima1 "&Select page from preview...", in Vaiapagina1
  AllHypertextPages,    // Paginedellipertesto1 "All h&ypertext pages...", in Vaiapagina1
  Cover,                // Copertina1 "&Cover", button CoverButton
  Contents,             // Sommario1 "C&ontents", button SummaryButton
  HistoryBack,          // Indietro1, button BPrecedente "Previous"
  HistoryForward,       // Avanti1, button Bseguente "Next"
  ShowFrames,           // Mostracornici1 "&Show frames"
  SeeTocTree,           // Seetree1 "See &TOC tree"
  ReloadPage,           // Ricaricapagina1 "Reload pa&ge"
  // ---- Tools (Opzioni1)
  ProgramOptions,       // Opzionidelprogramma1 "&Program options..."
  EmailOptions,         // Emailoptions1 "E&mail options..."
  SpellCheck,           // Controlloortografia1 "&Page spell check..."
  SpellCheckHypertext,  // Controlloortografiaipertesto1 "&Hypertext spell check..."
  ToolbarsDialog,       // Toolbars1 "&Toolbars..."
  WindowsDialog,        // Finestre1 "&Windows..."
  CustomPrototypes,     // Componentipersonalizzati1 "&Custom component prototypes..."
  Skin,                 // Skin1 "&Skin"
  BrowserOptions,       // Opzioni2 "&Options and browsers...", in the browser preview menu Anteprima1
  // ---- Help
  HelpContents,         // HelpContents "&Index"
  HelpSearch,           // HelpSearch "&Help on..."
  HelpHowToUse,         // HelpHowToUse "&How to use help"
  Help,                 // Help1 "&Help..."
  HelpExamples,         // Esempi1 "Help - &Examples..."
  ExamplesInEditor,     // Esempiineditor1 "Examples (in editor)..."
  ShowDemo,             // Mostrademo1 "Show &demo..."
  OtherPrograms,        // LealtreversionidiZettar1 "&Other programs (online)..."
  ContactPage,          // "Contact us (online)..."
  HelpAbout,            // HelpAbout "&Info..."
  // ---- Image menu (Immagine2) and the images tool bar
  ImageProperties,      // "&Properties...", button ImageProp
  EditImage,            // "&Edit...", button BEditImage
  AddClickArea,         // "&Add click area", button AddClickZone
  DefineImageLink,      // "&Define link..."
  DefineImageSpecialLink,  // "Define &special link..."
  FollowImageLink,      // "Follow &link"
  ImageZoom50,          // "50%"
  ImageZoom100,         // "100%"
  ImageLinkButton,      // LinkImmagine "Link for image"
  AreaLink,             // LinkZone "Link for click area" (also the area menu's "&Define link...")
  DeleteClickArea,      // CancelClickZone "Delete click area"
  BringToFront,         // PrimoPiano "Bring to front"
  SendToBack,           // SecondoPiano "Send to back"
  // items of the clickable area's pop-up menu (the views build it) without an item of the menu bar
  AreaSpecialLink,      // DefCollSpecZone "D&efine special link..."
  AreaLinkToLastAnchor,  // Definiscicollancora1 "Define link to last inserted anchor"
  // ---- Table menu (Tabella2) and the table tool bar
  TableProperties,      // "&Table/cell properties...", button TableProp
  SelectTable,          // "&Select table"
  AddColumn,            // Aggiungicolonna1 "&Add column", button AddCol
  AddRow,               // Aggiungiriga1 "&Add row", button AddRow
  DeleteColumn,         // Eliminacolonna1 "&Delete column", button CancColonna
  DeleteRow,            // Eliminariga1 "&Delete row", button CancRiga
  AddRowsColumns,       // "&Add...", button BaggInTab
  // ---- Button menu (Bottone2)
  ButtonProperties,     // "&Properties..."
  FollowButtonLink,     // "Follow &link..."
  // ---- Floating-frame menu (Cornicelibera1) and its tool bar
  FloatingProperties,   // "&Properties...", button FloatProp
  EditFloating,         // "&Edit...", button ToolbarButton974
  PreviousInFloating,   // "P&revious...", button PrecFloating
  // ---- tool-bar buttons of their own
  NewButton,            // NewButton "New ebook"
  EditButton,           // EditButton "Edit / Preview"
  SearchButton,         // CercaKeyButton "Search"
  ImportButton,         // BfileImport "Import"
  LinkButton,           // LinkButton "Link"
  BoldButton,           // BoldButton "Bold"
  ItalicButton,         // ItalicButton "Italic"
  AlignLeft,            // LeftAlign
  AlignCenter,          // CenterAlign
  AlignRight,           // RightAlign
  Justify,              // Justify
  Bullets,              // BulletsButton
  Numbering,            // NumberButton
  ReduceIndent,         // RiduciRientroButton "Reduce indent"
  IncreaseIndent,       // AumentaRientroButton "Increase indent"
  ShowFramesButton,     // NestedButton "Show frames"
  FramesetButton,       // PropCorn "Advanced frameset management"
  // ---- items of the editor's pop-up menus only (CommandPopups.cpp)
  SpecialLinkProperties,  // Proprietcollegamento1 "&Link properties..."
  FollowSpecialLink,    // Seguicollegamento1 "&Follow link"
  RemoveClickedLink,    // "&Remove link" (the link menu while editing)
  FollowStoredFileLink,  // SeguiGenLink "Follow lin&k"
  EditStoredFile,       // Editafile1 "Edit file..."
  SelectAllInBox,       // "&Select all", "Select te&xt in cell"
  CopyBackground,       // "Copy &background in clipboard"
  EditFrame,            // Editacornicedasola1 "&Edit frame..."
  SaveFramesetLayout,   // SalvaDispCornici "Save &frameset layout..."
  LoadFramesetLayoutAsked,  // Caricadisposizionecornici1 "&Load frameset layout..."
  PrintCurrentFrame,    // Stampacorrentecornice1 "Pri&nt current frame"
  InputProperties,      // ProprietaOggettoIn "&Properties..."
  SimpleObjectProperties,  // ProprietaSemplice "&Properties..."
  GoToRelatedPage,      // Vaiapaginariferita1, Vaiapaginariferita2 "&Go to related page..."
  GoToHeader,           // VaiATestata1 "Go to &header"
  GoToFooter,           // VaiAPie1 "Go to &footer"
  GoToNextSlide,        // Vaiaprossimaslide1 "Go to next &slide" (page-choice pop-up menu)
  Count
};

// The menu bar's menus, their submenus and the object menus (at most one of those is shown).
enum class MenuId {
  File, Edit, Insert, Format, Hypertext, Tools, Help,
  Image, Table, Button, FloatingFrame,
  QuickSpecialLink, InsertHtml, InsertScript, PageFunctions, GoToPage, BrowserPreview,
  None
};

// The nine tool bars, in their order on the window; Edit is the page tool bar.
enum class ToolbarId { File, Format, Paragraph, History, Edit, Image, Table, Insertions, Floating, None };

}  // namespace vellum
