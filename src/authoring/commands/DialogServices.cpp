// How commands and dialogs reach each other: the slots, their stand-ins and the window's routines on them.
#include "authoring/commands/DialogServices.h"

#include <algorithm>

#include "authoring/commands/CommandContext.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {

void NotYet(CommandContext& c, const char* text) {
  c.prompts.Message({PromptKind::Information, "Information", text, PromptButtons::Ok});
}

std::vector<DialogPackage>& Packages() {
  static std::vector<DialogPackage> packages;
  return packages;
}

}  // namespace

DialogServices::DialogServices() {
  SetLinkEditor(nullptr);
  SetImageChooser(nullptr);
  SetPageChooser(nullptr);
  SetObjectDeletion(nullptr);
  SetSearchWindow(nullptr);
  SetPageViewFinder(nullptr);
  SetKeywordsWindow(nullptr);
  SetPageIndexChooser(nullptr);
  SetPrintDialog(nullptr);
  SetExchangeDialogs(nullptr, nullptr, nullptr);
  SetLinkExplorer(nullptr);
  SetFileFinder(nullptr);
  SetNewHypertext(nullptr);
  SetProgramOptionsDialog(nullptr);
  SetEmailSetupDialog(nullptr);
  SetSymbolChooser(nullptr);
  SetWindowsDialog(nullptr);
  SetToolbarsDialog(nullptr);
  SetSpecialLinkDialog(nullptr);
  SetNewTable(nullptr);
  SetTableProperties(nullptr);
  SetAddInTable(nullptr);
  SetInsertObjectEditor(nullptr);
  SetMediaEditor(nullptr);
  SetFloatingEditor(nullptr);
  SetFrameSetManager(nullptr);
  SetStyleDialog(nullptr);
  SetStyleQuestion(nullptr);
  SetFontChooser(nullptr);
  SetPagePropertiesDialog(nullptr);
  SetSlidesDialog(nullptr);
  SetHypertextOptionsDialog(nullptr);
  SetPlacedImageEditor(nullptr);
  SetClipboardImage(nullptr);
  SetAlbumDialog(nullptr);
  SetImageEditor(nullptr);
  SetAnchorValueDialog(nullptr);
  SetStoredFileOpener(nullptr);
  SetQuickPresentation(nullptr);
}

void DialogServices::SetSpecialLinkDialog(SpecialLinkDialog f) {
  specialLink_ = f ? std::move(f) : [](CommandContext& c, const SpecialLinkRequest&) {
    NotYet(c, kNoSpecialLinkDialog);
    return false;
  };
}

void DialogServices::SetFloatingEditor(FloatingEditor f) {
  floating_ = f ? std::move(f) : [](CommandContext& c, FloatingValues&, int32_t, bool) {
    NotYet(c, kNoFrameDialogs);
    return false;
  };
}

void DialogServices::SetFrameSetManager(FrameSetManager f) {
  frameSetManager_ = f ? std::move(f) : [](CommandContext& c, bool, std::unique_ptr<TKDXoggetto>&) {
    NotYet(c, kNoFrameDialogs);
    return false;
  };
}

bool DialogServices::EditSpecialLink(CommandContext& c, const SpecialLinkRequest& request) const {
  return specialLink_(c, request);
}

void DialogServices::SetInsertObjectEditor(InsertObjectEditor f) {
  insertObject_ = f ? std::move(f) : [](CommandContext& c, InsertObjectValues&, const InsertObjectRequest&) {
    NotYet(c, kNoObjectDialogs);
    return int(InsertObjectCancelled);
  };
}

void DialogServices::SetMediaEditor(MediaEditor f) {
  media_ = f ? std::move(f) : [](CommandContext& c, MediaValues&, const std::string&, bool) {
    NotYet(c, kNoObjectDialogs);
    return 2;
  };
}

void DialogServices::SetNewTable(NewTable f) {
  newTable_ = f ? std::move(f) : [](CommandContext& c) {
    NotYet(c, kNoTableDialogs);
    return NewTableResult{};
  };
}

void DialogServices::SetTableProperties(TableProperties f) {
  tableProperties_ = f ? std::move(f) : [](CommandContext& c, TablePropertiesValues&) {
    NotYet(c, kNoTableDialogs);
    return false;
  };
}

void DialogServices::SetAddInTable(AddInTable f) {
  addInTable_ = f ? std::move(f) : [](CommandContext& c) {
    NotYet(c, kNoTableDialogs);
    return AddInTableResult{};
  };
}

void DialogServices::SetLinkEditor(LinkEditor f) {
  linkEditor_ = f ? std::move(f) : [](CommandContext& c, const LinkEditorRequest&) {
    NotYet(c, kNoLinkEditor);
    return LinkEditorResult{};
  };
}

void DialogServices::SetImageChooser(ImageChooser f) {
  imageChooser_ = f ? std::move(f) : [](CommandContext& c, const ImageChoiceRequest&) {
    NotYet(c, kNoImageChooser);
    return ImageChoiceResult{};
  };
}

void DialogServices::SetPageChooser(PageChooser f) {
  pageChooser_ = f ? std::move(f) : [](CommandContext& c) {
    NotYet(c, kNoPageChooser);
    return PageChoiceResult{};
  };
}

void DialogServices::SetObjectDeletion(ObjectDeletion f) {
  objectDeletion_ = f ? std::move(f) : [](CommandContext& c, const std::vector<TKDXoggetto*>&) {
    NotYet(c, kNoObjectDeletion);
    return false;
  };
}

void DialogServices::SetSearchWindow(SearchWindow f) {
  searchWindow_ = f ? std::move(f) : [](CommandContext& c, SearchTab, SearchStep) { NotYet(c, kNoSearchWindow); };
}

void DialogServices::SetKeywordsWindow(KeywordsWindow f) {
  keywordsWindow_ = f ? std::move(f) : [](CommandContext& c) { NotYet(c, kNoKeywordsWindow); };
}

void DialogServices::SetPrintDialog(PrintDialog f) {
  printDialog_ = f ? std::move(f) : [](CommandContext& c, int) {
    NotYet(c, kNoPrintDialog);
    return false;
  };
}

void DialogServices::SetExchangeDialogs(ExportDialog exportDialog, ImportDialog importDialog, HtmlOpenChoice htmlOpenChoice) {
  exportDialog_ = exportDialog ? std::move(exportDialog) : [](CommandContext& c, const ExportRequest&) {
    NotYet(c, kNoExchangeDialogs);
    return ExportAnswer{};
  };
  importDialog_ = importDialog ? std::move(importDialog) : [](CommandContext& c, const ImportRequest&) {
    NotYet(c, kNoExchangeDialogs);
    return ImportAnswer{};
  };
  htmlOpenChoice_ = htmlOpenChoice ? std::move(htmlOpenChoice) : [](CommandContext& c, const std::string&) {
    NotYet(c, kNoExchangeDialogs);
    return HtmlOpenAnswer{};
  };
}

void DialogServices::SetPageIndexChooser(PageIndexChooser f) {
  pageIndexChooser_ = f ? std::move(f) : [](CommandContext& c) {
    NotYet(c, kNoPageIndexChooser);
    return PageIndexChoice{};
  };
}

void DialogServices::SetLinkExplorer(LinkExplorer f) {
  linkExplorer_ = f ? std::move(f) : [](CommandContext& c, int) { NotYet(c, kNoLinkExplorer); };
}

void DialogServices::SetPageViewFinder(PageViewFinder f) {
  pageView_ = f ? std::move(f) : [] { return static_cast<TKDXpage*>(nullptr); };
}

void DialogServices::SetFileFinder(FileFinder f) {
  fileFinder_ = f ? std::move(f) : [](CommandContext& c, const FindFileRequest&) {
    NotYet(c, kNoFileFinder);
    return FindFileResult{};
  };
}

void DialogServices::SetNewHypertext(NewHypertext f) {
  newHypertext_ = f ? std::move(f) : [](CommandContext& c, const NewHypertextRequest&) {
    NotYet(c, kNoNewHypertext);
    return NewHypertextResult{};
  };
}

LinkEditorResult DialogServices::OpenLinkEditor(CommandContext& c, const LinkEditorRequest& request) const {
  return linkEditor_(c, request);
}

ImageChoiceResult DialogServices::ChooseImages(CommandContext& c, const ImageChoiceRequest& request) const {
  return imageChooser_(c, request);
}

PageChoiceResult DialogServices::ChoosePages(CommandContext& c) const { return pageChooser_(c); }

void DialogServices::ShowSearch(CommandContext& c, SearchTab tab, SearchStep step) const { searchWindow_(c, tab, step); }

void DialogServices::ShowKeywords(CommandContext& c) const { keywordsWindow_(c); }

PageIndexChoice DialogServices::ChoosePageIndex(CommandContext& c) const { return pageIndexChooser_(c); }

void DialogServices::ShowLinkExplorer(CommandContext& c, int tab) const { linkExplorer_(c, tab); }

FindFileResult DialogServices::FindFile(CommandContext& c, const FindFileRequest& request) const {
  return fileFinder_(c, request);
}

NewHypertextResult DialogServices::ChooseNewHypertext(CommandContext& c, const NewHypertextRequest& request) const {
  return newHypertext_(c, request);
}

void DialogServices::SetProgramOptionsDialog(ProgramOptionsDialog f) {
  programOptions_ = f ? std::move(f) : [](CommandContext& c, ProgramOptionsTab, ProgramOptionValues&) {
    NotYet(c, kNoProgramOptions);
    return false;
  };
}

void DialogServices::SetEmailSetupDialog(EmailSetupDialog f) {
  emailSetup_ = f ? std::move(f) : [](CommandContext& c, EmailSetupValues&) {
    NotYet(c, kNoEmailSetup);
    return false;
  };
}

void DialogServices::SetSymbolChooser(SymbolChooser f) {
  symbolChooser_ = f ? std::move(f) : [](CommandContext& c, const std::string&, unsigned char&) {
    NotYet(c, kNoSymbolChooser);
    return false;
  };
}

void DialogServices::SetWindowsDialog(WindowsDialog f) {
  windowsDialog_ = f ? std::move(f) : [](CommandContext& c, const std::vector<QWidget*>&) { NotYet(c, kNoWindowsDialog); };
}

void DialogServices::SetToolbarsDialog(ToolbarsDialog f) {
  toolbarsDialog_ = f ? std::move(f) : [](CommandContext& c, const std::vector<TOvToolBar97*>&) { NotYet(c, kNoToolbarsDialog); };
}

void DialogServices::SetStyleDialog(StyleDialog f) {
  styleDialog_ = f ? std::move(f) : [](CommandContext& c, const StyleDialogRequest&) {
    NotYet(c, kNoStyleDialog);
    return StyleDialogResult{};
  };
}

void DialogServices::SetStyleQuestion(StyleQuestion f) {
  styleQuestion_ = f ? std::move(f) : [](CommandContext& c, const std::string&) {
    NotYet(c, kNoStyleDialog);
    return int(StyleCancelled);
  };
}

void DialogServices::SetFontChooser(FontChooser f) {
  fontChooser_ = f ? std::move(f) : [](CommandContext& c, TMyFont&) {
    NotYet(c, kNoFontChooser);
    return false;
  };
}

void DialogServices::SetPagePropertiesDialog(PagePropertiesDialog f) {
  pageProperties_ = f ? std::move(f) : [](CommandContext& c, const PagePropertiesRequest&) {
    NotYet(c, kNoPageProperties);
    return false;
  };
}

void DialogServices::SetStoredFileOpener(StoredFileOpener f) {
  storedFile_ = f ? std::move(f) : [](CommandContext& c, TKDXoggetto&) { NotYet(c, kNoStoredFiles); };
}

void DialogServices::SetQuickPresentation(QuickPresentation f) {
  quickPresentation_ = f ? std::move(f) : [](CommandContext& c) { NotYet(c, kNoPresentation); };
}

void DialogServices::SetAnchorValueDialog(AnchorValueDialog f) {
  anchorValue_ = f ? std::move(f) : [](CommandContext& c, int32_t&) {
    NotYet(c, kNoAnchorDialog);
    return false;
  };
}

void DialogServices::SetSlidesDialog(SlidesDialog f) {
  slidesDialog_ = f ? std::move(f) : [](CommandContext& c, TKDXoggetto*) {
    NotYet(c, kNoSlidesDialog);
    return false;
  };
}

void DialogServices::SetHypertextOptionsDialog(HypertextOptionsDialog f) {
  hypertextOptions_ = f ? std::move(f) : [](CommandContext& c, bool) {
    NotYet(c, kNoHypertextOptions);
    return false;
  };
}

void DialogServices::SetPlacedImageEditor(PlacedImageEditor f) {
  placedImage_ = f ? std::move(f) : [](CommandContext& c, const PlacedImageRequest& r) {
    NotYet(c, kNoPictureProperties);
    if (r.incoming && !r.incoming->Registered()) delete r.incoming;
    if (r.newPlacement && r.newPlacement != r.incoming && !r.newPlacement->Registered()) delete r.newPlacement;
    return PlacedImageResult{};
  };
}

void DialogServices::SetClipboardImage(ClipboardImage f) {
  clipboardImage_ = f ? std::move(f) : [](CommandContext& c) -> TKDXoggetto* {
    NotYet(c, kNoPictureProperties);
    return nullptr;
  };
}

void DialogServices::SetAlbumDialog(AlbumDialog f) {
  album_ = f ? std::move(f) : [](CommandContext& c, int, ObjectNumber) { NotYet(c, kNoAlbum); };
}

void DialogServices::SetImageEditor(ImageEditor f) {
  imageEditor_ = f ? std::move(f) : [](CommandContext& c, const ImageEditRequest&) {
    NotYet(c, kNoImageEditor);
    return false;
  };
}

bool DialogServices::EditSlides(CommandContext& c, TKDXoggetto* startPage) const { return slidesDialog_(c, startPage); }

bool DialogServices::EditPageProperties(CommandContext& c, const PagePropertiesRequest& request) const {
  return pageProperties_(c, request);
}

StyleDialogResult DialogServices::EditStyles(CommandContext& c, const StyleDialogRequest& request) const {
  return styleDialog_(c, request);
}

int DialogServices::AskStyleQuestion(CommandContext& c, const std::string& styleName) const {
  return styleQuestion_(c, styleName);
}

bool DialogServices::ChooseFont(CommandContext& c, TMyFont& font) const { return fontChooser_(c, font); }

bool DialogServices::EditProgramOptions(CommandContext& c, ProgramOptionsTab tab, ProgramOptionValues& values) const {
  return programOptions_(c, tab, values);
}

bool DialogServices::EditEmailSetup(CommandContext& c, EmailSetupValues& values) const { return emailSetup_(c, values); }

bool DialogServices::ChooseSymbol(CommandContext& c, const std::string& font, unsigned char& chosen) const {
  return symbolChooser_(c, font, chosen);
}

void DialogServices::ShowWindowList(CommandContext& c, const std::vector<QWidget*>& windows) const { windowsDialog_(c, windows); }

void DialogServices::ShowToolbarModes(CommandContext& c, const std::vector<TOvToolBar97*>& bars) const {
  toolbarsDialog_(c, bars);
}

void DialogServices::ChooseObjectReference(CommandContext& c, QObject*, int code, int32_t& number) const {
  if (c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  if (code == RefPicture) {
    ImageChoiceRequest request;
    request.mode = 1;
    request.initialImage = number;
    const ImageChoiceResult answer = ChooseImages(c, request);
    if (!answer.ok || !answer.chosenImage) return;
    if (!answer.chosenImage->Registered()) answer.chosenImage->Register();
    number = answer.chosenImage->Number();
  } else if (code >= RefLinkFirst && code <= RefLinkLast) {
    LinkEditorRequest request;
    request.mode = 4;
    request.editedObject = c.document.ObjectByNumber(number);
    const LinkEditorResult answer = OpenLinkEditor(c, request);
    if (!answer.ok || !answer.chosenObject) return;
    // A link the editor made new (another e-book, an address) has no number until it is in the e-book.
    if (!answer.chosenObject->Registered()) answer.chosenObject->Register(-1);
    number = answer.chosenObject->Number();
  }
}

int DialogServices::DeleteAlbumObjects(CommandContext& c, const std::vector<TKDXoggetto*>& objects) const {
  if (c.state.helpViewerMode) return 0;
  ReadyGuard ready(c.state);
  return objectDeletion_(c, objects) ? 1 : 0;
}

TKDXpage* DialogServices::CurrentPageView() const { return pageView_(); }

TKDXtesto* DialogServices::CurrentPageText() const {
  TKDXpage* view = CurrentPageView();
  return view ? view->EditCopy() : nullptr;
}

void AddDialogPackage(DialogPackage install) {
  if (install && std::find(Packages().begin(), Packages().end(), install) == Packages().end()) Packages().push_back(install);
}

void InstallDialogPackages(DialogServices& services) {
  for (DialogPackage install : Packages()) install(services);
}

}  // namespace vellum
