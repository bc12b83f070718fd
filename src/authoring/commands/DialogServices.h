// How commands and dialogs reach each other without including each other: a command (or a dialog) asks
// the window's services for a dialog's answer, and each dialog package puts its dialog into the slot of
// its service.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authoring/commands/DialogStandIns.h"
#include "authoring/commands/FileDialogRequests.h"
#include "authoring/commands/LinkDialogRequests.h"
#include "authoring/commands/ObjectDialogRequests.h"
#include "authoring/commands/OptionDialogRequests.h"
#include "authoring/commands/PageDialogRequests.h"
#include "authoring/commands/PictureDialogRequests.h"
#include "document/ObjectKinds.h"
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

}  // namespace vellum
