// How commands and dialogs reach each other: the slots start with their stand-ins, the dialog packages
// fill them, and the page view being edited is found. Each area's slots are in its own file.
#include "authoring/commands/DialogServices.h"

#include <algorithm>

#include "authoring/commands/CommandContext.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"

namespace vellum {

void ShowStandIn(CommandContext& c, const char* text) {
  c.prompts.Message({PromptKind::Information, "Information", text, PromptButtons::Ok});
}

namespace {

// Being local to the function, the list is created on first use, so a package can be added even
// during static initialization.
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

void DialogServices::SetPageViewFinder(PageViewFinder f) {
  // The fallback answers nullptr, which keeps pageView_ callable; CurrentPageView calls it without
  // a test.
  pageView_ = f ? std::move(f) : [] { return static_cast<TKDXpage*>(nullptr); };
}

TKDXpage* DialogServices::CurrentPageView() const { return pageView_(); }

TKDXtesto* DialogServices::CurrentPageText() const {
  TKDXpage* view = CurrentPageView();
  return view ? view->EditCopy() : nullptr;
}

// Null and already listed functions are ignored, so adding a package twice installs it once.
void AddDialogPackage(DialogPackage install) {
  if (install && std::find(Packages().begin(), Packages().end(), install) == Packages().end()) Packages().push_back(install);
}

// Packages run in the order they were added, so when two fill the same slot the later one stays.
void InstallDialogPackages(DialogServices& services) {
  for (DialogPackage install : Packages()) install(services);
}

}  // namespace vellum
