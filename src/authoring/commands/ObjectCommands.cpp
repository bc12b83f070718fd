// The properties of the page objects other than pictures and tables: annotations, HTML, server-program
// and window objects, media and local database objects by double click and from the simple and input
// pop-up menus, and the insertion of those objects and media at the caret.
//   InsertHtmlInText, InsertScriptInText, InsertAnnotation, InsertWindowScript, InsertMultimedia,
//   InsertCustomComponent, SimpleObjectProperties, InputProperties, GoToRelatedPage (Vaiapaginariferita1).
#include "authoring/commands/ObjectCommands.h"

#include <QPointer>
#include <memory>
#include <optional>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/LinkCommands.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/UndoGroup.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/undo/LinkRecordBackup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/forms/TMyyButton.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {
namespace {

constexpr uint8_t kAnchorObject = 14;  // a page anchor (shortObj sub-type)

bool Editing(const CommandContext& c) { return c.editor && !c.state.helpViewerMode && !c.editor->ReadOnly(); }

std::unique_ptr<TKDXoggetto> NewObjectOf(CommandContext& c, int kind) {
  auto o = std::make_unique<TKDXoggetto>();
  o->SetOwner(&c.document);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  return o;
}

bool InsertAtCaret(CommandContext& c, std::unique_ptr<TKDXoggetto> object) {
  TKDXbox* box = c.editor ? EditedTextBox(*c.editor) : nullptr;
  if (!box || box->ReadOnly()) return false;
  box->setFocus();
  if (!box->TextAttributes().InsertObject(std::move(object), true)) return false;
  if (c.state.editMode) c.state.modified = true;
  return true;
}

// The view a pop-up menu was opened on, or one that holds that control; else the active control's view.
TMyyVisual* PopupView(CommandContext& c) {
  for (QWidget* w = c.window.PopupTarget(); w; w = w->parentWidget())
    if (auto* view = dynamic_cast<TMyyVisual*>(w)) return view;
  return c.editor ? dynamic_cast<TMyyVisual*>(EditedControl(*c.editor)) : nullptr;
}

// The page and name of a window object's page, and the windows the e-book opens, for the dialog.
InsertObjectRequest RequestFor(CommandContext& c, const InsertObjectValues& values, bool existing, int startPage) {
  InsertObjectRequest request;
  request.existing = existing;
  request.startPage = startPage;
  request.windowNames = OpenedWindowNames(c.document);
  if (values.window.page >= 0)
    if (TKDXoggetto* page = c.document.ObjectByNumber(values.window.page)) request.pageName = page->GetName();
  return request;
}

// "Ok, Edit": the window's page becomes the page edited.
void EditWindowPage(CommandContext& c, const InsertObjectValues& values) {
  if (!c.editor || values.subType != kWindowObject || values.window.page < 0) return;
  if (TKDXoggetto* page = c.document.ObjectByNumber(values.window.page); page && page->Kind() == testoHtml)
    c.editor->SetMainPageNumber(page->Index());
}

void EditShortObject(CommandContext& c, TKDXoggetto& object, TKDXtesto* pageText, TMyyVisual* view) {
  InsertObjectValues values;
  values.annotation.author = UserName();
  ReadInsertObject(object, pageText, values);
  QPointer<TMyyVisual> guard = view;
  const int result = c.services->EditInsertObject(c, values, RequestFor(c, values, true, 1));
  if (result == InsertObjectCancelled) return;
  if (view && !guard) return;  // the object's view went while the dialog was open
  // OK that changes nothing records no undo step ("Ok, Edit" still opens the window's page).
  if (InsertObjectWriteChanges(object, values, pageText)) {
    // A window object keeps its window in its special link: the link's change goes with the object's
    // into one undo step.
    const std::string caption = view ? view->UndoLabel : std::string("Modify object");
    UndoGroup step(c.document, caption);
    TKDXoggetto* link = object.Status() == kWindowObject ? WindowObjectLink(object, pageText) : nullptr;
    const std::optional<LinkBytes> linkBefore = link ? std::optional<LinkBytes>(LinkBytes::Of(*link)) : std::nullopt;
    if (view) view->CreateUndoEntry();
    WriteInsertObject(object, values, c.document, pageText);
    if (link) LinkRecordBackup::RecordChange(*link, *linkBefore, caption);
    if (view) view->UpdateView();
    if (c.state.editMode) c.state.modified = true;
  }
  if (result == InsertObjectOkEdit) EditWindowPage(c, values);
}

void EditMedia(CommandContext& c, TKDXoggetto& object, TMyyVisual* view) {
  MediaValues values;
  ReadMedia(object, values);
  std::string fileName;
  if (TKDXoggetto* file = object.GetPictureObject()) fileName = file->GetFileName();
  QPointer<TMyyVisual> guard = view;
  if (c.services->EditMedia(c, values, fileName, true) != 1) return;
  if (view && !guard) return;
  if (!MediaWriteChanges(object, values)) return;  // OK that changes nothing records no undo step
  if (view) view->CreateUndoEntry();
  WriteMedia(object, values);
  if (view) {
    view->UpdateView();
    view->RequestPlacement(false);
  }
  if (c.state.editMode) c.state.modified = true;
}

// A new object of the insert-object dialog, starting on its HTML (0), annotation (1) or window (2) page.
void InsertObjectClick(CommandContext& c, int startPage) {
  if (!Editing(c) || !c.services || !EditedTextBox(*c.editor)) return;
  ReadyGuard ready(c.state);
  InsertObjectValues values;
  values.annotation.author = UserName();
  if (c.services->EditInsertObject(c, values, RequestFor(c, values, false, startPage)) == InsertObjectCancelled) return;
  std::unique_ptr<TKDXoggetto> object = NewObjectOf(c, shortObj);
  object->Record().SetI32(5, -1);  // a window object refers to no link yet
  WriteInsertObject(*object, values, c.document, c.services->CurrentPageText());
  InsertAtCaret(c, std::move(object));
}

// A new instance names a prototype of the library: the prototype comes into the e-book (a prototype of
// the same name there is updated from it) and the instance names the e-book's.
void ImportPrototype(CommandContext& c, MediaValues& values) {
  if (values.kind != kPrototypeInstance) return;
  TKDXset* library = c.window.PrototypeLibrary();
  const TKDXoggetto* prototype = library && values.reference >= 0 ? library->ObjectByNumber(values.reference) : nullptr;
  TKDXoggetto* ours = nullptr;
  if (prototype && prototype->Kind() == custom) c.document.ImportCustomObject(*prototype, ours, true);
  values.reference = ours ? ours->Number() : -1;
}

// Insert > Animation/sound... (the media page) and Insert > Custom component... (the "Custom" page).
void InsertMediaClick(CommandContext& c, uint8_t kind) {
  if (!Editing(c) || !c.services || !EditedTextBox(*c.editor)) return;
  int result = 0;
  {
    ReadyGuard ready(c.state);
    MediaValues values;
    values.kind = kind;
    result = c.services->EditMedia(c, values, "", false);
    if (result == 1) {
      ImportPrototype(c, values);
      std::unique_ptr<TKDXoggetto> object = NewObjectOf(c, multiMedia);
      WriteMedia(*object, values);
      InsertAtCaret(c, std::move(object));
    }
  }
  // A GIF chosen as media file: the picture command runs next.
  if (result == 3) AuthoringCommands().Run(CommandId::InsertImage, c);
}

// The number of an anchor, typed anew in the anchor dialog: written only on OK, as an undo step of its
// view, and the view shows it.
void EditAnchorNumber(CommandContext& c, TKDXoggetto& anchor, TMyyVisual* view) {
  constexpr int kAnchorNumberAt = 5;
  int32_t value = anchor.Record().I32(kAnchorNumberAt);
  QPointer<TMyyVisual> guard = view;
  if (!c.services->EditAnchorValue(c, value) || value == anchor.Record().I32(kAnchorNumberAt)) return;
  if (view && !guard) return;  // the anchor's view went while the dialog was open
  if (view) view->CreateUndoEntry();
  anchor.Record().SetI32(kAnchorNumberAt, value);
  if (view) view->UpdateView();
  c.state.modified = true;
}

}  // namespace

namespace {
bool IsInsertedObject(const TKDXoggetto& object) {
  const uint8_t sub = object.Status();
  return object.Kind() == shortObj && sub >= kAnnotationObject && sub <= kWindowObject;
}
bool IsEditedMedia(const TKDXoggetto& object) {
  const uint8_t sub = object.Status();
  return object.Kind() == multiMedia && ((sub >= 1 && sub <= 3) || sub == kGenericObject || sub == kPrototypeInstance);
}
}  // namespace

bool HasPropertiesDialog(const TKDXoggetto* object) {
  if (!object) return false;
  return IsInsertedObject(*object) || IsEditedMedia(*object) || object->Kind() == dbloc ||
         (object->Kind() == shortObj && object->Status() == kAnchorObject);
}

void EditObjectProperties(CommandContext& c, TKDXoggetto* object, TMyyVisual* view) {
  if (!object || c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  const uint8_t sub = object->Status();
  if (IsInsertedObject(*object))
    EditShortObject(c, *object, c.services->CurrentPageText(), view);
  else if (IsEditedMedia(*object))
    EditMedia(c, *object, view);
  else if (object->Kind() == shortObj && sub == kAnchorObject) EditAnchorNumber(c, *object, view);
  else if (object->Kind() == dbloc) c.prompts.Message({PromptKind::Information, "Information", "Local DB components unsupported in this release.", PromptButtons::Ok});
  if (c.editor) c.editor->setFocus();
}

TKDXoggetto* RelatedLinkOf(CommandContext& c, QWidget* control) {
  if (c.state.helpViewerMode || !c.services) return nullptr;
  for (QWidget* w = control; w; w = w->parentWidget())
    if (auto* view = dynamic_cast<TMyyVisual*>(w)) return view->Model() ? WindowObjectLink(*view->Model(), c.services->CurrentPageText()) : nullptr;
  return nullptr;
}

void EditorProperties(CommandContext& c, QObject* object) {
  if (!c.editor || c.editor->ReadOnly()) return;
  auto* view = dynamic_cast<TMyyVisual*>(object);
  if (view) EditObjectProperties(c, view->Model(), view);
}

void RegisterObjectCommands(CommandRegistry& r) {
  using C = CommandId;
  auto text = [](const CommandStateInput& in) { return in.textActive; };
  r.Register({C::InsertHtmlInText, C::InsertScriptInText}, [](CommandContext& c) { InsertObjectClick(c, 0); }, text);
  r.Register(C::InsertAnnotation, [](CommandContext& c) { InsertObjectClick(c, 1); }, text);
  r.Register(C::InsertWindowScript, [](CommandContext& c) { InsertObjectClick(c, 2); }, text);
  r.Register(C::InsertMultimedia, [](CommandContext& c) { InsertMediaClick(c, 0); }, text);
  r.Register(C::InsertCustomComponent, [](CommandContext& c) { InsertMediaClick(c, kPrototypeInstance); }, text);
  // "Go to related page...": the window object's link is followed as a click on it would be.
  r.Register(C::GoToRelatedPage, [](CommandContext& c) {
    if (TKDXoggetto* link = RelatedLinkOf(c, c.window.PopupTarget())) EditorDoLink(c, c.editor, c.window.PopupTarget(), link);
  });
  r.Register({C::SimpleObjectProperties, C::InputProperties}, [](CommandContext& c) {
    TMyyVisual* view = PopupView(c);
    if (view && Editing(c)) EditObjectProperties(c, view->Model(), view);
  });
  // "Follow link...": the button the menu was opened on (or the one being edited) follows its link.
  r.Register(
      C::FollowButtonLink,
      [](CommandContext& c) {
        if (auto* button = dynamic_cast<TMyyButton*>(PopupView(c))) button->FollowLink();
      },
      [](const CommandStateInput& in) { return in.buttonLink; });
}

}  // namespace vellum
