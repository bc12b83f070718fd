// The dialog services' link slots: the link editor, special links, the link explorer, anchors, stored
// files, and the property panels' reference event.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"

namespace vellum {

void DialogServices::SetLinkEditor(LinkEditor f) {
  linkEditor_ = f ? std::move(f) : [](CommandContext& c, const LinkEditorRequest&) {
    ShowStandIn(c, kNoLinkEditor);
    return LinkEditorResult{};
  };
}

LinkEditorResult DialogServices::OpenLinkEditor(CommandContext& c, const LinkEditorRequest& request) const {
  return linkEditor_(c, request);
}

void DialogServices::SetSpecialLinkDialog(SpecialLinkDialog f) {
  specialLink_ = f ? std::move(f) : [](CommandContext& c, const SpecialLinkRequest&) {
    ShowStandIn(c, kNoSpecialLinkDialog);
    return false;
  };
}

bool DialogServices::EditSpecialLink(CommandContext& c, const SpecialLinkRequest& request) const {
  return specialLink_(c, request);
}

void DialogServices::SetLinkExplorer(LinkExplorer f) {
  linkExplorer_ = f ? std::move(f) : [](CommandContext& c, int) { ShowStandIn(c, kNoLinkExplorer); };
}

void DialogServices::ShowLinkExplorer(CommandContext& c, int tab) const { linkExplorer_(c, tab); }

void DialogServices::SetAnchorValueDialog(AnchorValueDialog f) {
  anchorValue_ = f ? std::move(f) : [](CommandContext& c, int32_t&) {
    ShowStandIn(c, kNoAnchorDialog);
    return false;
  };
}

void DialogServices::SetStoredFileOpener(StoredFileOpener f) {
  storedFile_ = f ? std::move(f) : [](CommandContext& c, TKDXoggetto&) { ShowStandIn(c, kNoStoredFiles); };
}

// The number is both the object shown first and the answer. It is overwritten only after OK with
// an object chosen; help-viewer mode, a cancel or a code outside 21 to 24 leaves it as it was.
void DialogServices::ChooseObjectReference(CommandContext& c, QObject*, int code, int32_t& number) const {
  if (c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  if (code == RefPicture) {
    ImageChoiceRequest request;
    request.mode = 1;
    request.initialImage = number;
    const ImageChoiceResult answer = ChooseImages(c, request);
    if (!answer.ok || !answer.chosenImage) return;
    // A new picture is registered before its number is read, because the number is all the caller
    // gets back.
    if (!answer.chosenImage->Registered()) answer.chosenImage->Register();
    number = answer.chosenImage->Number();
  } else if (code >= RefLinkFirst && code <= RefLinkLast) {
    // Codes 22, 23 and 24 are handled alike: the code is not passed on to the editor.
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

}  // namespace vellum
