// Following the links the editor activates, and the commands that make and edit links: the link and
// special-link dialogs for a selection, a picture or a clickable area, autoreferenced links, link
// properties and following the link at the caret. They come with the link dialogs; until then they
// stand disabled.
//   InsertLink (Collegamento1), LinkButton, InsertSpecialLink (Collegamentospeciale1),
//   LinkToShoppingCart, AutoreferencedLink, QuickLinkCover (Copertina2), LinkProperties
//   (Proprietcollegamento2), FollowLinkAtCaret, DefineImageLink, DefineImageSpecialLink, ImageLinkButton
//   (LinkImmagine), AreaLink (LinkZone), AreaSpecialLink (DefCollSpecZone), AreaLinkToLastAnchor,
//   FollowSpecialLink (Seguicollegamento1), FollowStoredFileLink (SeguiGenLink).
#include "authoring/commands/LinkCommands.h"

#include <QPointer>

#include "authoring/CommandState.h"
#include <filesystem>

#include "authoring/CommandTable.h"
#include "authoring/LinkDispatcher.h"
#include "authoring/LinkWindows.h"
#include "authoring/commands/ExchangeCommands.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/OptionsCommands.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/NewObject.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/TKDXundoList.h"
#include "common/NameText.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

// Pages shown while it lives go into no history; the page shown when it ends is recorded.
class PageHistoryHold {
 public:
  explicit PageHistoryHold(WindowServices& w) : w_(w) { w_.HoldPageHistory(true); }
  ~PageHistoryHold() { w_.HoldPageHistory(false); }
  PageHistoryHold(const PageHistoryHold&) = delete;
  PageHistoryHold& operator=(const PageHistoryHold&) = delete;

 private:
  WindowServices& w_;
};

// The page a link names (-2 the cover page), at the anchor; a page the document lacks shows nothing, as
// showing any other number would add an empty page to it.
void ShowLinkedPage(TKDXCustomFrameSet& editor, TKDXset& document, int32_t page, int32_t anchor) {
  if (page == -2) {
    editor.ShowCoverPage();
    return;
  }
  TKDXoggetto* target = page >= 0 ? document.GetObject(testoHtml, page) : nullptr;
  if (!target || target->IsDeleted()) return;
  editor.ShowPlace(page, anchor);
}

}  // namespace

// A "zettar:" place: another e-book is opened first (after the save question), then its page, or its
// cover when the place names none. False when the place could not be reached.
bool OpenLinkedDocument(CommandContext& c, const std::string& link, int32_t anchor) {
  TKDXCustomFrameSet* editor = c.editor;
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (!editor || !c.document.ParseDocumentLink(link, file, same, page)) return false;
  if (!same && !file.empty() && file != c.document.KDXFileName()) {
    if (!std::filesystem::exists(file) || FileNameOfPath(file) == "Untitled") return false;
    if (!c.state.helpViewerMode && WindowModified(c)) {
      PromptBox box;
      box.kind = PromptKind::Question;
      box.text = "I will load a new file. \rDo you want to save current one?";
      box.buttons = PromptButtons::YesNoCancel;
      const PromptAnswer a = c.prompts.Message(box);
      if (a == PromptAnswer::Cancel) return false;
      if (a == PromptAnswer::Yes) FileSave(c);
    }
    SetModified(c, false);
    // The cover the e-book opens on is no place the user went to when the link leads on to one of its
    // pages: only the page reached goes into the history (the cover, when that is where it ends).
    PageHistoryHold hold(c.window);
    if (!LoadDocument(c, file, false)) return false;
    ShowLinkedPage(*editor, c.document, page, anchor);
    return true;
  }
  ShowLinkedPage(*editor, c.document, page, anchor);
  return true;
}

namespace {

// What the question before a link stored last: the editor, its page, and the e-book's undo history as it
// stood then. Storing leaves the editor marked modified (an undo after the store must still reach the
// e-book), so that mark alone would ask again at every click.
struct StoredBeforeLink {
  QPointer<TKDXCustomFrameSet> editor;
  int page = -1;
  size_t undoSteps = 0, redoSteps = 0;
  const void* newest = nullptr;

  static StoredBeforeLink Now(CommandContext& c) {
    TKDXundoList& history = c.document.UndoHistory();
    StoredBeforeLink s;
    s.editor = c.editor;
    s.page = c.editor ? c.editor->MainPageNumber() : -1;
    s.undoSteps = history.UndoSteps().size();
    s.redoSteps = history.RedoSteps().size();
    s.newest = history.UndoSteps().empty() ? nullptr : history.UndoSteps().back().snapshot.get();
    return s;
  }
  bool operator==(const StoredBeforeLink& o) const {
    return editor == o.editor && page == o.page && undoSteps == o.undoSteps && redoSteps == o.redoSteps && newest == o.newest;
  }
};
StoredBeforeLink& LastStoredBeforeLink() {
  static StoredBeforeLink stored;
  return stored;
}

// The editor holds edits the e-book has not taken: a page view edited, or the editor marked modified
// with a step recorded or taken back since the question last stored its pages.
bool EditsNotStored(CommandContext& c) {
  if (!c.editor || !c.window.EditorModified()) return false;
  for (FramePageView* view : c.editor->FrameList())
    if (view->PageModified()) return true;
  return !(LastStoredBeforeLink() == StoredBeforeLink::Now(c));
}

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

  void OpenLinkedDocument(const std::string& link) override { vellum::OpenLinkedDocument(c_, link); }

  void OpenPackedFileLink(TKDXoggetto& link) override {
    if (c_.services) c_.services->OpenStoredFile(c_, link);
  }
  LinkWindows* Windows() override { return c_.services ? c_.services->SeparateWindows() : nullptr; }

  void ImportLinkedFile(TKDXoggetto& link) override {
    const TMemoryStream* named = link.FirstMemoryStream();
    std::string file = named ? named->AsString() : std::string();
    file = file.substr(0, file.find('\0'));
    if (!file.empty()) vellum::ImportLinkedFile(c_, file);
  }

  // Addresses are kept in the album while editing: following one there opens the album on its links
  // instead of the browser.
  void ShowAddressWhileEditing(const std::string& /*address*/) override { ShowLinkAlbum(c_); }

  bool HoldLinkForEdits() override {
    if (!EditsNotStored(c_)) return false;
    PromptBox box;
    box.kind = PromptKind::Question;
    box.text = "Save modifications to current page?";
    box.buttons = PromptButtons::YesNo;
    if (c_.prompts.Message(box) != PromptAnswer::Yes) return false;
    // The pages are stored and editing goes on in them; the next click follows the link unless edits
    // were made meanwhile.
    c_.editor->StoreShownPages();
    LastStoredBeforeLink() = StoredBeforeLink::Now(c_);
    return true;
  }

 private:
  CommandContext& c_;
};

}  // namespace

void ShowLinkAlbum(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services || !c.editor) return;
  ReadyGuard ready(c.state);
  TKDXCustomFrameSet& editor = *c.editor;
  // The caret goes back where it was once the album closes; a modified page is stored by leaving it
  // and shown again, so the album lists what the page holds now.
  TPosList positions;
  editor.SavePositions(positions);
  const int32_t page = editor.MainPageNumber();
  if (editor.Modified && page >= 0) {
    editor.SetMainPageNumber(-1);
    editor.SetMainPageNumber(page);
  }
  c.services->ShowAlbum(c, kAlbumLinksTab);
  if (c.editor == &editor && editor.MainPageNumber() == page && page >= 0) editor.RestorePositions(positions);
}

void EditorDoLink(CommandContext& c, QObject* sender, QObject* source, TKDXoggetto* link) {
  // A link activated in the editor (a click in preview, Ctrl+click or F2 while editing).
  if (!c.editor) return;
  AuthoringLinkHost host(c);
  DispatchLink(host, sender, source, link);
}

namespace {

constexpr const char* kSelectFirst = "Select a text block or image first!";

// The text box being edited when it has a selection.
TKDXbox* BoxWithSelection(CommandContext& c) {
  auto* box = c.editor ? dynamic_cast<TKDXbox*>(EditedControl(*c.editor)) : nullptr;
  return box && box->SelExists ? box : nullptr;
}

void Focus(CommandContext& c) {
  if (c.editor && !c.editor->ReadOnly()) c.editor->FocusActiveControl();
}

// The link dialog's answer: the box's selection, or the area, becomes a link to the object (nullptr
// removes the selection's links). A selection or area that already has that link stays as it is: no
// undo step, and the e-book is not marked modified. True when the link changed.
bool SetLinkOfSelection(CommandContext& c, TKDXoggetto* object, TMyyZona* area) {
  if (c.state.helpViewerMode || !c.editor) return false;
  bool changed = false;
  if (TKDXbox* box = area ? nullptr : BoxWithSelection(c)) {
    changed = !box->TextAttributes().SelectionIsLinkTo(object);
    if (changed) box->TextAttributes().InsertLink(object);
  } else {
    if (!area) area = dynamic_cast<TMyyZona*>(EditedControl(*c.editor));
    changed = area && area->LinkObject() != object;
    if (changed) area->SetLinkObject(object);
  }
  if (!changed) return false;
  if (object && object->Kind() == testoHtml) c.window.AddQuickLinkTargets(object->Index());
  c.state.modified = true;
  return true;
}

// A selection that already is a link loses it through the link buttons, which stand down while the
// caret is in a link: one undo step, and the user is told what lost it.
void RemoveLinkOfSelection(CommandContext& c, bool picture) {
  if (!SetLinkOfSelection(c, nullptr, nullptr)) return;
  c.window.ShowStatusText(picture ? "Link removed from the selected picture (Undo brings it back)."
                                  : "Link removed from the selected text (Undo brings it back).");
}

void EditSpecialLinkObject(CommandContext& c, TKDXoggetto* link);

// The link editor for the selection, or for a clickable area, starting from the link it has (nullptr:
// a new link); its choice links the selection or the area. True when it ended with OK.
bool OpenLinkEditorOnSelection(CommandContext& c, TKDXoggetto* link, TMyyZona* area = nullptr) {
  LinkEditorRequest request;
  request.mode = 0;
  request.editedObject = link;
  CommandContext* context = &c;
  QPointer<TMyyZona> target = area;
  request.onChoose = [context, target, byArea = area != nullptr](TKDXoggetto* object) {
    if (!byArea) SetLinkOfSelection(*context, object, nullptr);
    else if (target) SetLinkOfSelection(*context, object, target);
  };
  return c.services->OpenLinkEditor(c, request).ok;
}

// A selection or a clickable area that already has a link, from a menu item or its key: the link's own
// editor opens on it (a special link's dialog, else the link editor), so nothing is taken away without
// the user choosing.
void EditLinkOfSelection(CommandContext& c, TKDXoggetto* link, TMyyZona* area = nullptr) {
  if (link->Kind() == speclink) EditSpecialLinkObject(c, link);
  else OpenLinkEditorOnSelection(c, link, area);
}

// Links the selection. A selection that already is a link: the link button (toggle) takes the link
// away, a menu item opens the link's editor on it; otherwise the link editor chooses the target. True
// when something was done.
bool LinkSelection(CommandContext& c, bool toggle, bool picture = false) {
  if (c.state.helpViewerMode || !c.services) return false;
  TKDXbox* box = BoxWithSelection(c);
  if (!box) {
    c.prompts.Message({PromptKind::Information, "Information", kSelectFirst, PromptButtons::Ok});
    return false;
  }
  if (TKDXoggetto* link = box->TextAttributes().GetLink()) {
    if (toggle) RemoveLinkOfSelection(c, picture);
    else EditLinkOfSelection(c, link);
    Focus(c);
    return true;
  }
  const bool ok = OpenLinkEditorOnSelection(c, nullptr);
  Focus(c);
  return ok;
}

void InsertLinkClick(CommandContext& c, bool toggle) {
  ReadyGuard ready(c.state);
  LinkSelection(c, toggle);
}

// The picture the command works on: the view its menu was opened on, else the editor's active control;
// an area stands for its picture.
TMyyImage* TargetPicture(CommandContext& c) {
  QWidget* control = c.window.PopupTarget();
  if (!control && c.editor) control = EditedControl(*c.editor);
  if (auto* zone = dynamic_cast<TMyyZona*>(control)) return zone->Picture();
  return dynamic_cast<TMyyImage*>(control);
}

TMyyZona* TargetArea(CommandContext& c) {
  QWidget* control = c.window.PopupTarget();
  if (!control && c.editor) control = EditedControl(*c.editor);
  return dynamic_cast<TMyyZona*>(control);
}

// The whole picture becomes the selection (one character of its box), then it is linked as a selection;
// a selected clickable area stands for its picture.
void PictureLinkClick(CommandContext& c, bool toggle) {
  if (c.state.helpViewerMode || !c.editor) return;
  ReadyGuard ready(c.state);
  const int page = c.editor->MainPageNumber();
  TMyyImage* picture = TargetPicture(c);
  TKDXbox* box = picture ? picture->ParentBox() : nullptr;
  if (!box || !box->SelectInlineObject(picture)) return;
  c.editor->SetActiveControl(box);
  LinkSelection(c, toggle, true);
  if (c.editor->MainPageNumber() == page) Focus(c);
}

// A clickable area's link: an area that has one gets that link's own editor, as a linked selection
// does; otherwise the link editor chooses the target.
void AreaLinkClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  TMyyZona* area = TargetArea(c);
  if (!area) return;
  ReadyGuard ready(c.state);
  if (TKDXoggetto* link = area->LinkObject()) EditLinkOfSelection(c, link, area);
  else OpenLinkEditorOnSelection(c, nullptr, area);
  Focus(c);
}

// The selected text becomes a link to the address it spells.
void AutoreferencedLinkClick(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  TKDXbox* box = BoxWithSelection(c);
  if (!box) return;
  ReadyGuard ready(c.state);
  try {
    std::string text = box->TextAttributes().GetSelText();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    TKDXoggetto* link = c.document.NewLinkObject(text);
    link->Register(-1);
    box->TextAttributes().InsertLink(link);
    c.state.modified = true;
  } catch (const std::exception&) {
  }
  Focus(c);
}

// A special link for the selection: a selection that already is a link gets the link's editor on it;
// otherwise the special-links dialog makes one (a shopping-cart item from its own menu item).
void SpecialLinkSelection(CommandContext& c, bool cart) {
  if (c.state.helpViewerMode || !c.services) return;
  TKDXbox* box = BoxWithSelection(c);
  if (!box) {
    c.prompts.Message({PromptKind::Information, "Information", kSelectFirst, PromptButtons::Ok});
    return;
  }
  ReadyGuard ready(c.state);
  if (TKDXoggetto* link = box->TextAttributes().GetLink()) {
    EditLinkOfSelection(c, link);
  } else {
    SpecialLinkRequest request;
    request.mode = cart ? 5 : 0;
    request.target = box;
    c.services->EditSpecialLink(c, request);
  }
  Focus(c);
}

// The properties of a special link: the one at the caret, or the one the link menu was opened on.
void EditSpecialLinkObject(CommandContext& c, TKDXoggetto* link) {
  if (c.state.helpViewerMode || !c.services || !link || link->Kind() != speclink) return;
  ReadyGuard ready(c.state);
  SpecialLinkRequest request;
  request.mode = 2;
  request.editedLink = link;
  c.services->EditSpecialLink(c, request);
  Focus(c);
}

// "&Link properties..." of the link menu: a special link in its dialog; any other link in the link
// editor on its target, which then links the link's text (selected when the menu opened) anew.
void ClickedLinkProperties(CommandContext& c) {
  TKDXoggetto* link = c.editor ? c.editor->ClickedLink : nullptr;
  if (!link || link->IsDeleted()) return;
  if (link->Kind() == speclink) return EditSpecialLinkObject(c, link);
  if (c.state.helpViewerMode || !c.services || c.editor->ReadOnly() || !BoxWithSelection(c)) return;
  ReadyGuard ready(c.state);
  OpenLinkEditorOnSelection(c, link);
  Focus(c);
}

// "&Remove link" of the link menu: the link's text is plain text again (one undo step).
void RemoveClickedLinkClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor || c.editor->ReadOnly() || !BoxWithSelection(c)) return;
  if (SetLinkOfSelection(c, nullptr, nullptr)) c.window.ShowStatusText("Link removed from the text (Undo brings it back).");
  Focus(c);
}

void LinkPropertiesClick(CommandContext& c) {
  auto* box = c.editor ? dynamic_cast<TKDXbox*>(EditedControl(*c.editor)) : nullptr;
  if (box) EditSpecialLinkObject(c, box->TextAttributes().GetLink());
}

// "Follow link (double click)": the link at the caret of the box being edited, as a click on it goes.
void FollowLinkAtCaretClick(CommandContext& c) {
  auto* box = c.editor ? dynamic_cast<TKDXbox*>(c.editor->ActiveControl()) : nullptr;
  TKDXoggetto* link = box ? box->TextAttributes().GetLink() : nullptr;
  if (link) EditorDoLink(c, c.editor, box, link);
}

// "Follow link" of the special-link and stored-file menus: the text box the menu was opened on follows
// the link clicked, as a click on it in preview does (in the help viewer too).
void FollowClickedLinkClick(CommandContext& c) {
  if (!c.editor) return;
  TKDXoggetto* link = c.editor->ClickedLink;
  if (!link || link->IsDeleted()) return;
  auto* box = dynamic_cast<TKDXbox*>(c.window.PopupTarget());
  if (!box || !c.editor->isAncestorOf(box)) box = c.editor->ActiveBox();
  if (box) box->FollowLinkObject(link);
  else EditorDoLink(c, c.editor, c.editor, link);
}

// Image > Define special link...: the picture's special link (a selected clickable area stands for its
// picture).
void PictureSpecialLinkClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  TMyyImage* picture = TargetPicture(c);
  TKDXbox* box = picture ? picture->ParentBox() : nullptr;
  if (!box) return;
  ReadyGuard ready(c.state);
  TKDXoggetto* link = picture->FindLinkAndHint();
  if (!box->SelectInlineObject(picture)) return;
  c.editor->SetActiveControl(box);
  SpecialLinkRequest request;
  if (link && link->Kind() == speclink) {
    request.mode = 2;
    request.editedLink = link;
  } else {
    request.target = box;
  }
  c.services->EditSpecialLink(c, request);
  Focus(c);
}

void AreaSpecialLinkClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  TMyyZona* area = TargetArea(c);
  if (!area) {
    c.prompts.Message({PromptKind::Information, "Information", "Problem detected #2: no clickable area is selected. Right-click a clickable area of a picture to define its special link.", PromptButtons::Ok});
    return;
  }
  ReadyGuard ready(c.state);
  SpecialLinkRequest request;
  TKDXoggetto* link = area->LinkObject();
  if (link && link->Kind() == speclink) {
    request.mode = 2;
    request.editedLink = link;
  } else {
    request.target = area;
  }
  c.services->EditSpecialLink(c, request);
  Focus(c);
}

// A special link to the anchor inserted last, on the page that holds the area.
void AreaLinkToLastAnchorClick(CommandContext& c) {
  if (c.state.helpViewerMode) return;
  TMyyZona* area = TargetArea(c);
  if (!area) {
    c.prompts.Message({PromptKind::Information, "Information", "Problem detected #3: no clickable area is selected. Right-click a clickable area of a picture to link it to the last inserted anchor.", PromptButtons::Ok});
    return;
  }
  TKDXoggetto* link = NewDocumentObject(&c.document, speclink);
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
  r.subType = SpecialLinkRecord::Jump;
  r.targetWindow = SpecialLinkRecord::AnchorInPage;
  r.anchor = c.state.lastAnchorNumber;
  r.target = -1;
  r.WriteTo(link->Record());
  area->SetLinkObject(link);
  c.state.modified = true;
}

}  // namespace

void QuickSpecialLinkTo(CommandContext& c, int32_t page) {
  if (c.state.helpViewerMode || !c.editor) return;
  QWidget* control = EditedControl(*c.editor);
  // The link goes on the selected text, a picture or a clickable area: without one the user is told.
  const auto* activeBox = dynamic_cast<TKDXbox*>(control);
  if (!control || (activeBox && !activeBox->SelExists) ||
      (!activeBox && !dynamic_cast<TMyyImage*>(control) && !dynamic_cast<TMyyZona*>(control))) {
    c.prompts.Message({PromptKind::Information, "Information", kSelectFirst, PromptButtons::Ok});
    return;
  }
  if (auto* view = dynamic_cast<TMyyImage*>(control)) {
    TKDXbox* box = view->ParentBox();
    if (!box || !box->SelectInlineObject(view)) return;
    c.editor->SetActiveControl(box);
  }
  TKDXoggetto* target = c.document.GetObject(testoHtml, page);
  if (!target || target->IsDeleted()) return;
  TKDXoggetto* link = NewDocumentObject(&c.document, speclink);
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
  r.subType = SpecialLinkRecord::Jump;
  r.targetWindow = SpecialLinkRecord::ReplaceCurrent;
  r.anchor = -1;
  r.appearAs = 0;
  r.windowName.clear();
  TKDXtesto* pageText = c.services ? c.services->CurrentPageText() : nullptr;
  r.target = pageText ? ReferenceFrom(*target, pageText) : target->Number();
  r.WriteTo(link->Record());
  if (!BoxWithSelection(c) && !dynamic_cast<TMyyZona*>(EditedControl(*c.editor))) {
    delete link;
    return;
  }
  SetLinkOfSelection(c, link, nullptr);
  Focus(c);
}

namespace {

bool SelectionInText(const CommandStateInput& in) { return in.textActive && in.hasSelection && !in.helpViewerMode; }
bool NotInHelp(const CommandStateInput& in) { return !in.helpViewerMode; }

}  // namespace

void RegisterLinkCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::InsertLink, [](CommandContext& c) { InsertLinkClick(c, false); }, SelectionInText);
  // The link button is down while the caret stands in a link: clicked then, it takes the link away.
  r.Register(C::LinkButton, [](CommandContext& c) { InsertLinkClick(c, true); }, SelectionInText,
             [](const CommandStateInput& in) { return in.caretLink != 0; });
  r.Register(C::DefineImageLink, [](CommandContext& c) { PictureLinkClick(c, false); }, NotInHelp);
  r.Register(C::ImageLinkButton, [](CommandContext& c) { PictureLinkClick(c, true); }, NotInHelp);
  r.Register(C::AreaLink, AreaLinkClick, NotInHelp);
  r.Register(C::AutoreferencedLink, AutoreferencedLinkClick, SelectionInText);
  r.Register(C::InsertSpecialLink, [](CommandContext& c) { SpecialLinkSelection(c, false); }, SelectionInText);
  r.Register(C::LinkToShoppingCart, [](CommandContext& c) { SpecialLinkSelection(c, true); }, SelectionInText);
  r.Register(C::LinkProperties, LinkPropertiesClick,
             [](const CommandStateInput& in) { return in.textActive && in.caretLink == 2 && !in.helpViewerMode; });
  r.Register(C::FollowLinkAtCaret, FollowLinkAtCaretClick, [](const CommandStateInput& in) { return in.caretLink != 0 && !in.helpViewerMode; });
  r.Register({C::FollowSpecialLink, C::FollowStoredFileLink}, FollowClickedLinkClick);
  r.Register(C::SpecialLinkProperties, ClickedLinkProperties);
  r.Register(C::RemoveClickedLink, RemoveClickedLinkClick);
  r.Register(C::DefineImageSpecialLink, PictureSpecialLinkClick, NotInHelp);
  r.Register(C::AreaSpecialLink, AreaSpecialLinkClick, NotInHelp);
  r.Register(C::AreaLinkToLastAnchor, AreaLinkToLastAnchorClick,
             [](const CommandStateInput& in) { return in.lastAnchorKnown && !in.helpViewerMode; });
  // Enabled as the pages listed after it are: without a selection it says what to select.
  r.Register(C::QuickLinkCover, [](CommandContext& c) { QuickSpecialLinkTo(c, c.document.CoverPageNumber()); }, NotInHelp);
}

}  // namespace vellum
