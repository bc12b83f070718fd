// The album and the deletion dialog behind the window's services.
#include "dialogs/album/AlbumPackage.h"

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "views/frames/ShownEdits.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// A dialog that changes pages lets the editor go of the page it shows first and shows it again after.
template <class Dialog>
void LendEditorPage(CommandContext& c, Dialog& d) {
  d.CloseEditorPage = [&c] {
    if (!c.editor) return -1;
    const int32_t page = c.editor->MainPageNumber();
    c.editor->SetMainPageNumber(-1);
    return page;
  };
  d.ShowEditorPage = [&c](int32_t page) {
    if (c.editor && page >= 0) c.editor->SetMainPageNumber(page);
  };
}

bool DeleteObjects(CommandContext& c, const std::vector<TKDXoggetto*>& chosen) {
  // The uses are looked for in the stored pages: what the shown page has not stored yet goes into the
  // document first. Storing may give the shown page a new object, so the chosen objects are found again
  // by their numbers.
  std::vector<ObjectNumber> numbers;
  numbers.reserve(chosen.size());
  for (TKDXoggetto* o : chosen)
    if (o) numbers.push_back(o->Number());
  StoreUnstoredEdits(c.editor);
  std::vector<TKDXoggetto*> objects;
  objects.reserve(numbers.size());
  for (ObjectNumber n : numbers)
    if (TKDXoggetto* o = c.document.ObjectByNumber(n); o && !o->IsDeleted()) objects.push_back(o);
  if (objects.empty()) return false;
  TFcancella d(c.document, c.window.DialogParent());
  d.SetObjects(objects);
  LendEditorPage(c, d);
  const bool deleted = ExecModal(d) == 1;
  if (deleted) c.state.modified = true;
  // The worker is stopped and joined before the dialog goes.
  d.StopScan();
  return deleted;
}

void ShowAlbum(CommandContext& c, int tab, ObjectNumber initial) {
  // The album lists, replaces and deletes objects by what the stored pages hold: whatever route opened
  // it, the shown page's unstored edits go into the document first.
  StoreUnstoredEdits(c.editor);
  TFalbum d(c.document, c.prompts, c.window.DialogParent());
  d.TabIndex = tab;
  d.InitialObject = initial >= 0 ? c.document.ObjectByNumber(initial) : nullptr;
  d.ChooseNewImage = [&c]() -> TKDXoggetto* {
    if (!c.services) return nullptr;
    ImageChoiceRequest q;
    q.mode = 2;
    const ImageChoiceResult r = c.services->ChooseImages(c, q);
    return r.ok ? r.chosenImage : nullptr;
  };
  d.NewPage = [&c] {
    if (!c.services) return false;
    LinkEditorRequest q;
    q.mode = 9;
    return c.services->OpenLinkEditor(c, q).ok;
  };
  d.DeleteObjects = [&c](const std::vector<TKDXoggetto*>& objects) {
    return c.services && c.services->DeleteAlbumObjects(c, objects) == 1;
  };
  d.ShowPage = [&c](int32_t page) {
    if (c.editor) c.editor->SetMainPageNumber(page);
  };
  d.EditorPage = [&c] { return c.editor ? c.editor->MainPageNumber() : -1; };
  LendEditorPage(c, d);
  d.Changed = [&c] {
    c.state.modified = true;
    if (c.editor) c.editor->RelayoutFrames();
  };
  d.FormShow();
  ExecModal(d);
  d.FormClose();
}

}  // namespace

void InstallAlbumDialogs(DialogServices& services) {
  services.SetObjectDeletion(&DeleteObjects);
  services.SetAlbumDialog(&ShowAlbum);
}

}  // namespace vellum
