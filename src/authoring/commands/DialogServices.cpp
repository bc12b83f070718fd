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
  SetFileFinder(nullptr);
  SetNewHypertext(nullptr);
  SetNewTable(nullptr);
  SetTableProperties(nullptr);
  SetAddInTable(nullptr);
  SetAnnotationEditor(nullptr);
  SetMediaEditor(nullptr);
  SetFloatingEditor(nullptr);
}

void DialogServices::SetFloatingEditor(FloatingEditor f) {
  floating_ = f ? std::move(f) : [](CommandContext& c, FloatingValues&, int32_t, bool) {
    NotYet(c, kNoFrameDialogs);
    return false;
  };
}

void DialogServices::SetAnnotationEditor(AnnotationEditor f) {
  annotation_ = f ? std::move(f) : [](CommandContext& c, AnnotationValues&, bool) {
    NotYet(c, kNoObjectDialogs);
    return false;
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
  objectDeletion_ = f ? std::move(f) : [](CommandContext& c, const std::vector<TKDXoggetto*>&) { NotYet(c, kNoObjectDeletion); };
}

void DialogServices::SetSearchWindow(SearchWindow f) {
  searchWindow_ = f ? std::move(f) : [](CommandContext& c, SearchTab) { NotYet(c, kNoSearchWindow); };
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

void DialogServices::ShowSearch(CommandContext& c, SearchTab tab) const { searchWindow_(c, tab); }

FindFileResult DialogServices::FindFile(CommandContext& c, const FindFileRequest& request) const {
  return fileFinder_(c, request);
}

NewHypertextResult DialogServices::ChooseNewHypertext(CommandContext& c, const NewHypertextRequest& request) const {
  return newHypertext_(c, request);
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
    if (answer.ok && answer.chosenObject) number = answer.chosenObject->Number();
  }
}

int DialogServices::DeleteAlbumObjects(CommandContext& c, const std::vector<TKDXoggetto*>& objects) const {
  if (c.state.helpViewerMode) return 0;
  ReadyGuard ready(c.state);
  objectDeletion_(c, objects);
  return 0;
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
