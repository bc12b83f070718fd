// Following the links the editor activates, and the commands that make and edit links: the link and
// special-link dialogs for a selection, a picture or a clickable area, autoreferenced links, link
// properties and following the link at the caret. They come with the link dialogs; until then they
// stand disabled.
//   InsertLink (Collegamento1), LinkButton, InsertSpecialLink (Collegamentospeciale1),
//   LinkToShoppingCart, AutoreferencedLink, QuickLinkCover (Copertina2), LinkProperties
//   (Proprietcollegamento2), FollowLinkAtCaret, DefineImageLink, DefineImageSpecialLink, ImageLinkButton
//   (LinkImmagine), AreaLink (LinkZone), AreaSpecialLink (DefCollSpecZone), AreaLinkToLastAnchor.
#include "authoring/commands/LinkCommands.h"

#include <filesystem>

#include "authoring/CommandTable.h"
#include "authoring/LinkDispatcher.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/OptionsCommands.h"
#include "dialogs/links/TFFiles.h"
#include "authoring/commands/CommandAreas.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "common/NameText.h"
#include "platform/UserPrompts.h"
#include "textbox/LinkAddress.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// The authoring window as the link dispatcher sees it.
class AuthoringLinkHost : public LinkHost {
 public:
  explicit AuthoringLinkHost(CommandContext& c) : c_(c) {}
  TKDXset& LinkDocument() override { return c_.document; }
  TKDXCustomFrameSet* LinkViewer() override { return c_.editor; }
  QWidget* LinkWindow() override { return c_.window.DialogParent(); }

  bool EnsureDocumentOpen(const std::string& file) override {
    if (file == c_.document.KDXFileName()) return true;
    if (AskSaveChanges(c_)) LoadDocument(c_, file, false);
    return false;
  }

  void OpenLinkedDocument(const std::string& link) override {
    TKDXCustomFrameSet* editor = c_.editor;
    std::string file;
    bool same = false;
    int32_t page = -1;
    if (!editor || !c_.document.ParseDocumentLink(link, file, same, page)) return;
    if (!same && !file.empty() && file != c_.document.KDXFileName()) {
      if (!std::filesystem::exists(file) || FileNameOfPath(file) == "Untitled") return;
      if (!c_.state.helpViewerMode && WindowModified(c_)) {
        PromptBox box;
        box.kind = PromptKind::Question;
        box.text = "I will load a new file. \rDo you want to save current one?";
        box.buttons = PromptButtons::YesNoCancel;
        const PromptAnswer a = c_.prompts.Message(box);
        if (a == PromptAnswer::Cancel) return;
        if (a == PromptAnswer::Yes) FileSave(c_);
      }
      SetModified(c_, false);
      if (!LoadDocument(c_, file, false)) return;
    }
    if (page == -2) {
      editor->ShowCoverPage();
      return;
    }
    // Only a page the document has: showing any other number would add an empty page to it.
    TKDXoggetto* target = page >= 0 ? c_.document.GetObject(testoHtml, page) : nullptr;
    if (target && !target->IsDeleted() && page != editor->MainPageNumber()) editor->SetMainPageNumber(page);
  }

  void OpenPackedFileLink(TKDXoggetto& link) override {
    CommandContext& c = c_;
    OpenStoredFile(link, c_.window.DialogParent(), [&c] { OpenProgramOptionsOn(c, ProgramOptionsTab::Extensions); });
  }

  bool HoldLinkForEdits() override {
    if (!c_.editor || !c_.window.EditorModified()) return false;
    PromptBox box;
    box.kind = PromptKind::Question;
    box.text = "Save modifications to current page?";
    box.buttons = PromptButtons::YesNo;
    if (c_.prompts.Message(box) != PromptAnswer::Yes) return false;
    c_.editor->StoreShownPages();
    return true;
  }

 private:
  CommandContext& c_;
};

}  // namespace

void EditorDoLink(CommandContext& c, QObject* sender, QObject* source, TKDXoggetto* link) {
  // A link activated in the editor (a click in preview, Ctrl+click or F2 while editing).
  if (!c.editor) return;
  AuthoringLinkHost host(c);
  DispatchLink(host, sender, source, link);
}

void RegisterLinkCommands(CommandRegistry&) {}

}  // namespace vellum
