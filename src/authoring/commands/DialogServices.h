// How commands and dialogs reach each other without including each other: a command (or a dialog) asks
// the window's services for a dialog's answer, and each dialog package puts its dialog into the slot of
// its service.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/requests/MailSettings.h"
#include "document/InlineObjectRecords.h"
#include "document/ObjectKinds.h"
#include "views/objects/TableRecords.h"
#include "text/TMyFont.h"

class QObject;
class QWidget;

namespace vellum {

struct CommandContext;
class LinkWindows;
class TKDXoggetto;
class TKDXpage;
class TKDXtesto;
class TOvToolBar97;
struct ProgramOptionValues;

// The link editor opened in a mode: 0 to 11 choose its tabs, caption and buttons.
struct LinkEditorRequest {
  uint8_t mode = 0;
  int32_t anchor = -1;                  // the anchor shown (modes 1 to 3); -1 none
  TKDXoggetto* editedObject = nullptr;  // the current target, preselected
  // Called with the chosen object just before the editor closes with OK; empty when not needed.
  std::function<void(TKDXoggetto*)> onChoose;
  std::string pasteFile;                // mode 10: a document file and its page to preselect
  int32_t pastePage = -1;
};

struct LinkEditorResult {
  bool ok = false;                      // closed with OK; everything below is meaningful only then
  TKDXoggetto* chosenObject = nullptr;  // the page, new page, link object or stored file chosen
  bool jumpAfterOk = false;             // false after "Ok, but don't jump now"
  int32_t anchor = -1;                  // the anchor chosen (modes 1 to 3)
};

// The special-link dialog: mode 0 a new special link, 2 the link given, 5 a new shopping-cart item.
struct SpecialLinkRequest {
  uint8_t mode = 0;
  TKDXoggetto* editedLink = nullptr;  // mode 2
  // The text box (its selection) or clickable area a new link is for; nullptr: the editor's active control.
  QWidget* target = nullptr;
};

// The insert-object dialog on a new object (starting on startPage: 0 HTML, 1 annotation, 2 window) or
// on an existing one of the page; what it shows of a window's page and the window names it offers.
struct InsertObjectRequest {
  bool existing = false;
  int startPage = 1;
  std::string pageName;                  // the window's page, "" none
  std::vector<std::string> windowNames;  // the windows the e-book opens
};
enum InsertObjectResult : int { InsertObjectCancelled = 0, InsertObjectOk = 1, InsertObjectOkEdit = 2 };

// The image chooser opened in a mode: 0 every source; 1 the document's own images; 2 a new image (disk
// or another document); 3 disk only, initialFile searched at once; 4 several images at once.
struct ImageChoiceRequest {
  uint8_t mode = 0;
  ObjectNumber initialImage = -1;       // selected in the album list when it opens; -1 none
  std::string initialFile;              // mode 3
};

struct ImageChoiceResult {
  bool ok = false;
  // Every object here is either in the document already (an album image, or one equal to the picture
  // chosen) or not yet registered (made from a disk file or copied from another document): the opener
  // registers those it keeps and deletes the others. chosenImage is the last one chosen.
  TKDXoggetto* chosenImage = nullptr;
  std::vector<TKDXoggetto*> chosenImages;  // mode 4, and several disk files taken at once; holds chosenImage
};

// The page chooser's answer: the object numbers of the chosen pages in the order the user added them.
struct PageChoiceResult {
  bool ok = false;
  std::vector<ObjectNumber> pages;
};

// The summary of pages to insert at the caret: entries "level.text" with their page (nullptr for a
// chapter), the click mode (0 the whole page, 1 the current frame, 2 the frame named) and that frame.
struct PageIndexChoice {
  bool ok = false;
  std::vector<std::pair<std::string, TKDXoggetto*>> entries;
  int32_t clickMode = 1;
  std::string frame;
};

// The find-files dialog in a mode (0 e-books, 1 pictures, 2 object libraries, 3 HTML pages), searching
// for name when one is given.
struct FindFileRequest {
  uint8_t mode = 0;
  std::string name;
};
struct FindFileResult {
  bool ok = false;
  std::string file;  // the chosen file's full name
};

// The new-e-book dialog, starting from a document when chosenFile names one.
struct NewHypertextRequest {
  std::string chosenFile;
};
struct NewHypertextResult {
  bool ok = false;
  std::string chosenFile;  // the template or document to start from; empty for an empty document
};

// The new-table dialog's answer: the table's values and the picture chosen for its layout (not yet
// registered when new: the opener registers it when it keeps it and deletes it otherwise).
struct NewTableResult {
  bool ok = false;
  NewTableValues values;
  TKDXoggetto* image = nullptr;
};

// The add-rows/columns dialog's answer: count rows (or columns) before (0) or after (1) the cell.
struct AddInTableResult {
  bool ok = false;
  bool columns = false;
  int position = 0;
  int count = 1;
};

// The tabs the search window opens on: pages for a keyword, a word, replace.
enum class SearchTab { Keyword, Word, Replace };
// What the search window does once shown: nothing more, or search again in the page (F3) or in the
// following pages (F4) on the tab it shows.
enum class SearchStep { Show, AgainInPage, AgainInEbook };

// The request codes of the property panels' reference event: a picture, or a link target (22 to 24).
enum ReferenceRequest : int { RefPicture = 21, RefLinkFirst = 22, RefLinkLast = 24 };

// The program options open on their editor tab, the browsers' tab, or the extensions' tab (headed for
// the image editor when the picture editing dialog opens it).
enum class ProgramOptionsTab { Editor, Browsers, Extensions, ImageEditorExtensions };

// The e-mail set-up's values: the password comes back only when the user typed a new one.
struct EmailSetupValues {
  MailSettings settings;         // in: the password empty (it is never shown)
  bool passwordStored = false;   // in: a password is stored
  bool passwordChanged = false;  // out: settings.password replaces the stored one (empty: forget it)
};

// The style dialog in a mode: 0 the list of the document's styles, 1 one style changed (currentStyle
// required), 2 a new style. exampleStyle, when given, is what the edited copy starts from (an unregistered
// object the opener keeps).
struct StyleDialogRequest {
  uint8_t mode = 0;
  TKDXoggetto* currentStyle = nullptr;
  const TKDXoggetto* exampleStyle = nullptr;
};
struct StyleDialogResult {
  bool ok = false;
  TKDXoggetto* currentStyle = nullptr;  // the style stored last (a new one is registered)
};

// The answers of the two-way style question.
enum StyleQuestionAnswer : int { StyleRedefine = 1, StyleCancelled = 2, StyleReformat = 3 };

// The page properties of the page a page view shows, opened on a tab: 0 script and meta, 1 frame, 2 header
// and footer, 3 text properties, 4 more functions.
struct PagePropertiesRequest {
  TKDXpage* view = nullptr;
  uint8_t startTab = 3;
};

// Another program edits a placed picture (mode 0: the program that opens its type; 1: an effect program
// with its parameters) or makes a new picture (mode 2, for insertPlaced to put at the caret).
struct ImageEditRequest {
  uint8_t mode = 0;
  TKDXoggetto* placed = nullptr;
  std::string program;
  std::vector<std::string> parameters;  // each one argument; the working file follows them
  std::function<void()> beforeWrite;    // before the placement changes (its view's undo step)
  std::function<void(TKDXoggetto* placed)> insertPlaced;  // mode 2; the callee owns the placement
};

// The properties of a placed picture (placed), or of a new placement of incoming, else newPlacement. A
// picture handed in that is not registered belongs to the dialog from then on (registered when placed on
// OK, deleted otherwise).
struct PlacedImageRequest {
  TKDXoggetto* placed = nullptr;
  TKDXoggetto* incoming = nullptr;
  TKDXoggetto* newPlacement = nullptr;
  std::function<void()> beforeWrite;  // on OK, before the placement changes (its view's undo step)
};
struct PlacedImageResult {
  bool ok = false;
  TKDXoggetto* placed = nullptr;  // a new placement is not registered: the opener inserts or deletes it
};

// The export dialog on a proposed file name, preselecting a format (-1: by the name's extension); what
// it wrote when it exported.
struct ExportRequest {
  std::string fileName;
  int format = -1;
};
struct ExportAnswer {
  bool ok = false;
  std::vector<std::string> written;
};
// The import dialog: shown on its path tab, run at once without showing, shown on the pages linked from
// the first file (HTML), or shown through the modal seam (a link to a missing file). The first file is
// the user's choice (it sets the format, unless one is given); the others join when its format takes
// them. officeFormats: the office program is looked for and its formats offered.
enum class ImportStart { PathTab, AtOnce, LinkedPages, Modal };
struct ImportRequest {
  ImportStart start = ImportStart::PathTab;
  std::vector<std::string> files;
  int format = -1;
  bool officeFormats = true;
  int32_t firstPageInto = -1;  // an empty page that takes the first page made (a new e-book's cover)
};
struct ImportAnswer {
  bool accepted = false;  // closed with OK (or run at once)
  bool ok = false;        // pages were made
  int32_t page = -1;      // the page to show
};
// The open choice for an exported page whose e-book is named by its marker.
struct HtmlOpenAnswer {
  bool ok = false;
  int choice = 0;
  std::string source;  // the e-book the user settled on
};

// One object per main window. Each slot starts with a stand-in that says plainly, in an information
// box, that its dialog is not in this version yet, and answers "cancelled"; a dialog package replaces
// the stand-in with its dialog (see AddDialogPackage).
class DialogServices {
 public:
  using LinkEditor = std::function<LinkEditorResult(CommandContext&, const LinkEditorRequest&)>;
  using ImageChooser = std::function<ImageChoiceResult(CommandContext&, const ImageChoiceRequest&)>;
  using PageChooser = std::function<PageChoiceResult(CommandContext&)>;
  // True when the objects were deleted (OK), false when the dialog was cancelled.
  using ObjectDeletion = std::function<bool(CommandContext&, const std::vector<TKDXoggetto*>&)>;
  using SearchWindow = std::function<void(CommandContext&, SearchTab, SearchStep)>;
  using PageViewFinder = std::function<TKDXpage*()>;
  using KeywordsWindow = std::function<void(CommandContext&)>;
  using PageIndexChooser = std::function<PageIndexChoice(CommandContext&)>;
  // The print dialog on the editor's page (orderOnly 1: the predefined page order alone); true when it
  // stored a changed tree of contents into the e-book.
  using PrintDialog = std::function<bool(CommandContext&, int orderOnly)>;
  using ExportDialog = std::function<ExportAnswer(CommandContext&, const ExportRequest&)>;
  using ImportDialog = std::function<ImportAnswer(CommandContext&, const ImportRequest&)>;
  using HtmlOpenChoice = std::function<HtmlOpenAnswer(CommandContext&, const std::string& source)>;
  using LinkExplorer = std::function<void(CommandContext&, int tab)>;
  using FileFinder = std::function<FindFileResult(CommandContext&, const FindFileRequest&)>;
  using NewHypertext = std::function<NewHypertextResult(CommandContext&, const NewHypertextRequest&)>;
  using ProgramOptionsDialog = std::function<bool(CommandContext&, ProgramOptionsTab, ProgramOptionValues&)>;
  using EmailSetupDialog = std::function<bool(CommandContext&, EmailSetupValues&)>;
  using SymbolChooser = std::function<bool(CommandContext&, const std::string& font, unsigned char& chosen)>;
  using WindowsDialog = std::function<void(CommandContext&, const std::vector<QWidget*>& windows)>;
  using ToolbarsDialog = std::function<void(CommandContext&, const std::vector<TOvToolBar97*>& bars)>;
  // True when the dialog ended with OK.
  using SpecialLinkDialog = std::function<bool(CommandContext&, const SpecialLinkRequest&)>;
  using NewTable = std::function<NewTableResult(CommandContext&)>;
  // Shows the values (hasCell says whether the cell page is there) and leaves the edited ones on OK.
  using TableProperties = std::function<bool(CommandContext&, TablePropertiesValues&)>;
  using AddInTable = std::function<AddInTableResult(CommandContext&)>;
  // The insert-object dialog: an InsertObjectResult (OK and edit: the window's page is to be shown).
  using InsertObjectEditor = std::function<int(CommandContext&, InsertObjectValues&, const InsertObjectRequest&)>;
  // The multimedia dialog on a media object and its file's name: 1 OK, 2 Cancel, 3 the user chose a GIF
  // (the picture command is to run instead).
  // The independent-frame dialog for a frame of hostPage; true on OK (never with a page that would show
  // hostPage again).
  using FloatingEditor = std::function<bool(CommandContext&, FloatingValues&, int32_t hostPage, bool existing)>;
  using MediaEditor = std::function<int(CommandContext&, MediaValues&, const std::string& fileName, bool existing)>;
  // The frame-set manager on the page shown in the editor (opened on its templates tab when asked); true
  // on OK with layout the new, unregistered frame map (nullptr: the page is not divided).
  using FrameSetManager = std::function<bool(CommandContext&, bool templatesTab, std::unique_ptr<TKDXoggetto>& layout)>;
  using StyleDialog = std::function<StyleDialogResult(CommandContext&, const StyleDialogRequest&)>;
  using StyleQuestion = std::function<int(CommandContext&, const std::string& styleName)>;
  using FontChooser = std::function<bool(CommandContext&, TMyFont&)>;
  using PagePropertiesDialog = std::function<bool(CommandContext&, const PagePropertiesRequest&)>;
  using SlidesDialog = std::function<bool(CommandContext&, TKDXoggetto* startPage)>;
  using HypertextOptionsDialog = std::function<bool(CommandContext&, bool showPasswords)>;
  using PlacedImageEditor = std::function<PlacedImageResult(CommandContext&, const PlacedImageRequest&)>;
  // The picture on the clipboard made an image (not registered), nullptr when cancelled.
  using ClipboardImage = std::function<TKDXoggetto*(CommandContext&)>;
  // The album opened on a tab (0 images, 1 stored files, 3 pages, kAlbumLinksTab external links), the
  // object of that number selected (-1 none).
  using AlbumDialog = std::function<void(CommandContext&, int tab, ObjectNumber initial)>;
  // True when the edited picture came back into the e-book.
  using ImageEditor = std::function<bool(CommandContext&, const ImageEditRequest&)>;
  // An anchor's number typed anew: true on OK with value changed.
  using AnchorValueDialog = std::function<bool(CommandContext&, int32_t& value)>;
  // A file stored in the e-book that a followed link points to: its extension's action, or the question.
  using StoredFileOpener = std::function<void(CommandContext&, TKDXoggetto& file)>;
  // The quick presentation (the demonstration e-book) in the presentation player.
  using QuickPresentation = std::function<void(CommandContext&)>;

  DialogServices();

  // ---- the slots; an empty function brings back the stand-in
  void SetLinkEditor(LinkEditor f);
  void SetImageChooser(ImageChooser f);
  void SetPageChooser(PageChooser f);
  // The deletion dialog for objects of the album: lists where each is used; OK deletes them.
  void SetObjectDeletion(ObjectDeletion f);
  // Shows the modeless search window on a tab, or repeats its search (F3, F4).
  void SetSearchWindow(SearchWindow f);
  // The page view the user is working in (the main window sets it); without one there is none.
  void SetPageViewFinder(PageViewFinder f);
  // Shows the modeless keywords window on the page being edited.
  void SetKeywordsWindow(KeywordsWindow f);
  // The summary dialog: which pages, in which order, a click replacing what.
  void SetPageIndexChooser(PageIndexChooser f);
  void SetPrintDialog(PrintDialog f);
  void SetExchangeDialogs(ExportDialog exportDialog, ImportDialog importDialog, HtmlOpenChoice htmlOpenChoice);
  // The link explorer, made once and kept while it is open, on a tab (0 search, 1 links of the page).
  void SetLinkExplorer(LinkExplorer f);
  void SetFileFinder(FileFinder f);
  void SetNewHypertext(NewHypertext f);
  // The program options and the e-mail set-up: true on OK, the values then hold the user's answer.
  void SetProgramOptionsDialog(ProgramOptionsDialog f);
  void SetEmailSetupDialog(EmailSetupDialog f);
  // The symbol grid in a font: true on OK with the chosen code (32 to 255).
  void SetSymbolChooser(SymbolChooser f);
  // The list of the program's other windows, and the tool bars' visibility modes: both act at once.
  void SetWindowsDialog(WindowsDialog f);
  void SetToolbarsDialog(ToolbarsDialog f);
  void SetSpecialLinkDialog(SpecialLinkDialog f);
  // The table dialogs.
  void SetNewTable(NewTable f);
  void SetTableProperties(TableProperties f);
  void SetAddInTable(AddInTable f);
  // The insert-object and multimedia dialogs.
  void SetInsertObjectEditor(InsertObjectEditor f);
  void SetMediaEditor(MediaEditor f);
  void SetFloatingEditor(FloatingEditor f);
  void SetFrameSetManager(FrameSetManager f);
  // The paragraph style dialogs: the list and editor of styles, and the question whether the text picked
  // again in the style box redefines its style or is reformatted by it (a StyleQuestionAnswer).
  void SetStyleDialog(StyleDialog f);
  void SetStyleQuestion(StyleQuestion f);
  // The font dialog: true on OK with the font changed.
  void SetFontChooser(FontChooser f);
  // The page properties: true when OK stored them into the page.
  void SetPagePropertiesDialog(PagePropertiesDialog f);
  // The slides starting at a page of the document: true when OK wrote the chain back.
  void SetSlidesDialog(SlidesDialog f);
  // The e-book's settings and page passwords (opened on the password tab when asked): true when OK
  // stored them.
  void SetHypertextOptionsDialog(HypertextOptionsDialog f);
  // The picture properties of a placed picture.
  void SetPlacedImageEditor(PlacedImageEditor f);
  // The picture from the clipboard.
  void SetClipboardImage(ClipboardImage f);
  void SetAlbumDialog(AlbumDialog f);
  // A picture edited by another program.
  void SetImageEditor(ImageEditor f);
  void SetAnchorValueDialog(AnchorValueDialog f);
  void SetStoredFileOpener(StoredFileOpener f);
  void SetQuickPresentation(QuickPresentation f);
  // The separate viewer windows links open (not owned); nullptr: none in this version.
  void SetSeparateWindows(LinkWindows* windows) { separateWindows_ = windows; }

  // ---- what commands and dialogs call
  LinkEditorResult OpenLinkEditor(CommandContext& c, const LinkEditorRequest& request) const;
  ImageChoiceResult ChooseImages(CommandContext& c, const ImageChoiceRequest& request) const;
  PageChoiceResult ChoosePages(CommandContext& c) const;
  void ShowSearch(CommandContext& c, SearchTab tab, SearchStep step = SearchStep::Show) const;
  void ShowKeywords(CommandContext& c) const;
  PageIndexChoice ChoosePageIndex(CommandContext& c) const;
  bool ShowPrintDialog(CommandContext& c, int orderOnly) const { return printDialog_(c, orderOnly); }
  ExportAnswer ShowExportDialog(CommandContext& c, const ExportRequest& r) const { return exportDialog_(c, r); }
  ImportAnswer ShowImportDialog(CommandContext& c, const ImportRequest& r) const { return importDialog_(c, r); }
  HtmlOpenAnswer ChooseHtmlOpening(CommandContext& c, const std::string& source) const { return htmlOpenChoice_(c, source); }
  void ShowLinkExplorer(CommandContext& c, int tab) const;
  FindFileResult FindFile(CommandContext& c, const FindFileRequest& request) const;
  NewHypertextResult ChooseNewHypertext(CommandContext& c, const NewHypertextRequest& request) const;
  bool EditProgramOptions(CommandContext& c, ProgramOptionsTab tab, ProgramOptionValues& values) const;
  bool EditEmailSetup(CommandContext& c, EmailSetupValues& values) const;
  bool ChooseSymbol(CommandContext& c, const std::string& font, unsigned char& chosen) const;
  void ShowWindowList(CommandContext& c, const std::vector<QWidget*>& windows) const;
  void ShowToolbarModes(CommandContext& c, const std::vector<TOvToolBar97*>& bars) const;
  bool EditSpecialLink(CommandContext& c, const SpecialLinkRequest& request) const;
  NewTableResult AskNewTable(CommandContext& c) const { return newTable_(c); }
  bool EditTableProperties(CommandContext& c, TablePropertiesValues& values) const { return tableProperties_(c, values); }
  AddInTableResult AskAddInTable(CommandContext& c) const { return addInTable_(c); }
  int EditInsertObject(CommandContext& c, InsertObjectValues& v, const InsertObjectRequest& request) const {
    return insertObject_(c, v, request);
  }
  bool EditFloating(CommandContext& c, FloatingValues& v, int32_t hostPage, bool existing) const {
    return floating_(c, v, hostPage, existing);
  }
  bool EditFrameLayout(CommandContext& c, bool templatesTab, std::unique_ptr<TKDXoggetto>& layout) const {
    return frameSetManager_(c, templatesTab, layout);
  }
  int EditMedia(CommandContext& c, MediaValues& v, const std::string& fileName, bool existing) const {
    return media_(c, v, fileName, existing);
  }
  StyleDialogResult EditStyles(CommandContext& c, const StyleDialogRequest& request) const;
  int AskStyleQuestion(CommandContext& c, const std::string& styleName) const;
  bool ChooseFont(CommandContext& c, TMyFont& font) const;
  bool EditPageProperties(CommandContext& c, const PagePropertiesRequest& request) const;
  bool EditSlides(CommandContext& c, TKDXoggetto* startPage) const;
  bool EditHypertextOptions(CommandContext& c, bool showPasswords) const { return hypertextOptions_(c, showPasswords); }
  PlacedImageResult EditPlacedImage(CommandContext& c, const PlacedImageRequest& request) const {
    return placedImage_(c, request);
  }
  TKDXoggetto* ImageFromClipboard(CommandContext& c) const { return clipboardImage_(c); }
  void ShowAlbum(CommandContext& c, int tab, ObjectNumber initial = -1) const { album_(c, tab, initial); }
  bool EditImageOutside(CommandContext& c, const ImageEditRequest& request) const { return imageEditor_(c, request); }
  bool EditAnchorValue(CommandContext& c, int32_t& value) const { return anchorValue_(c, value); }
  void OpenStoredFile(CommandContext& c, TKDXoggetto& file) const { storedFile_(c, file); }
  void ShowQuickPresentation(CommandContext& c) const { quickPresentation_(c); }
  LinkWindows* SeparateWindows() const { return separateWindows_; }

  // The reference event of a property panel (sender): code 21 lets the user choose one of the document's
  // images, starting from number; codes 22 to 24 a target in the link editor (mode 4), starting from the
  // object with that number. On OK number becomes the chosen object's number (an image not yet in the
  // document is registered first); otherwise, for other codes and in help-viewer mode it stays. Ready is
  // off meanwhile.
  void ChooseObjectReference(CommandContext& c, QObject* sender, int code, int32_t& number) const;
  // Shows the deletion dialog for the objects (nothing in help-viewer mode; Ready off meanwhile); 1 when
  // the objects were deleted, 0 when nothing was (cancelled).
  int DeleteAlbumObjects(CommandContext& c, const std::vector<TKDXoggetto*>& objects) const;

  // The page view being edited and its text object (the view's edit copy), or nullptr.
  TKDXpage* CurrentPageView() const;
  TKDXtesto* CurrentPageText() const;

 private:
  LinkEditor linkEditor_;
  ImageChooser imageChooser_;
  PageChooser pageChooser_;
  ObjectDeletion objectDeletion_;
  SearchWindow searchWindow_;
  PageViewFinder pageView_;
  KeywordsWindow keywordsWindow_;
  PageIndexChooser pageIndexChooser_;
  PrintDialog printDialog_;
  ExportDialog exportDialog_;
  ImportDialog importDialog_;
  HtmlOpenChoice htmlOpenChoice_;
  LinkExplorer linkExplorer_;
  FileFinder fileFinder_;
  NewHypertext newHypertext_;
  ProgramOptionsDialog programOptions_;
  EmailSetupDialog emailSetup_;
  SymbolChooser symbolChooser_;
  WindowsDialog windowsDialog_;
  ToolbarsDialog toolbarsDialog_;
  SpecialLinkDialog specialLink_;
  NewTable newTable_;
  TableProperties tableProperties_;
  AddInTable addInTable_;
  InsertObjectEditor insertObject_;
  MediaEditor media_;
  FloatingEditor floating_;
  FrameSetManager frameSetManager_;
  StyleDialog styleDialog_;
  StyleQuestion styleQuestion_;
  FontChooser fontChooser_;
  PagePropertiesDialog pageProperties_;
  SlidesDialog slidesDialog_;
  HypertextOptionsDialog hypertextOptions_;
  PlacedImageEditor placedImage_;
  ClipboardImage clipboardImage_;
  AlbumDialog album_;
  ImageEditor imageEditor_;
  AnchorValueDialog anchorValue_;
  StoredFileOpener storedFile_;
  QuickPresentation quickPresentation_;
  LinkWindows* separateWindows_ = nullptr;
};

// A dialog package puts its dialogs into a window's services. The program registers each package once at
// start-up, before its window is made; every main window made afterwards installs them all.
using DialogPackage = void (*)(DialogServices&);
void AddDialogPackage(DialogPackage install);
void InstallDialogPackages(DialogServices& services);

// The texts of the stand-ins.
inline constexpr const char* kNoLinkEditor = "The link editor is not in this version yet.";
inline constexpr const char* kNoImageChooser = "The image chooser is not in this version yet.";
inline constexpr const char* kNoPageChooser = "The page chooser is not in this version yet.";
inline constexpr const char* kNoObjectDeletion = "Deleting objects from the internal archives is not in this version yet.";
inline constexpr const char* kNoSearchWindow = "The search window is not in this version yet.";
inline constexpr const char* kNoKeywordsWindow = "The keywords window is not in this version yet.";
inline constexpr const char* kNoPageIndexChooser = "The summary dialog is not in this version yet.";
inline constexpr const char* kNoPrintDialog = "The print dialog is not in this version yet.";
inline constexpr const char* kNoExchangeDialogs = "The export and import dialogs are not in this version yet.";
inline constexpr const char* kNoLinkExplorer = "The link explorer is not in this version yet.";
inline constexpr const char* kNoFileFinder = "The file search is not in this version yet.";
inline constexpr const char* kNoNewHypertext = "The new ebook dialog is not in this version yet.";
inline constexpr const char* kNoProgramOptions = "The program options are not in this version yet.";
inline constexpr const char* kNoEmailSetup = "The e-mail set-up is not in this version yet.";
inline constexpr const char* kNoSymbolChooser = "The symbol dialog is not in this version yet.";
inline constexpr const char* kNoWindowsDialog = "The windows dialog is not in this version yet.";
inline constexpr const char* kNoToolbarsDialog = "The toolbars dialog is not in this version yet.";
inline constexpr const char* kNoSpecialLinkDialog = "The special links dialog is not in this version yet.";
inline constexpr const char* kNoObjectDialogs = "The insert-object dialogs are not in this version yet.";
inline constexpr const char* kNoFrameDialogs = "The frame dialogs are not in this version yet.";
inline constexpr const char* kNoTableDialogs = "The table dialogs are not in this version yet.";
inline constexpr const char* kNoStyleDialog = "The style dialog is not in this version yet.";
inline constexpr const char* kNoPageProperties = "The page properties are not in this version yet.";
inline constexpr const char* kNoHypertextOptions = "The hypertext options are not in this version yet.";
inline constexpr const char* kNoSlidesDialog = "The slides dialog is not in this version yet.";
inline constexpr const char* kNoPictureProperties = "The image properties are not in this version yet.";
inline constexpr int kAlbumLinksTab = 4;  // the album's external links
inline constexpr const char* kNoImageEditor = "Editing images with other programs is not in this version yet.";
inline constexpr const char* kNoAlbum = "The album is not in this version yet.";
inline constexpr const char* kNoFontChooser = "The font dialog is not in this version yet.";
inline constexpr const char* kNoAnchorDialog = "The anchor dialog is not in this version yet.";
inline constexpr const char* kNoStoredFiles = "Opening stored files is not in this version yet.";
inline constexpr const char* kNoPresentation = "The presentation player is not in this version yet.";
inline constexpr const char* kNoSeparateWindows = "Separate windows are not in this version yet.";

}  // namespace vellum
