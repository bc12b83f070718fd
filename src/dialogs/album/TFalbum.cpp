// The album.
#include "dialogs/album/TFalbum.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <utility>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "common/system/FileTree.h"
#include "dialogs/pictures/OutsideEdit.h"
#include "dialogs/pictures/TFeditImg.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {

namespace {

// Pairs of caption and patterns separated by "|", with ";" between the patterns of one pair, so a
// new type needs both halves. Add and ReplaceWith ask with the same list.
constexpr const char* kFileFilter =
    "All files (*.*)|*.*|Audio files|*.wav;*.mid;*.au|Files video|*.mov;*.avi;*.dat;*.mpg;*.mpeg|"
    "Compressed files|*.zip;*.arj;*.lzh;*.tgz;*.rar|Java applet (*.class)|*.class|Text files|*.txt;*.doc;*.rtf";
// A new external link starts as this address; the user types the rest in place.
constexpr const char* kNewLinkAddress = "http://";

// What one tab lists and which of the Add, Replace and Edit buttons it offers. Delete has no flag
// here because SetTab leaves that button alone.
struct TabKind {
  const char* caption;
  TOggettiHel kind;
  bool add, replace, edit;
};
// The rows stand in the order of TFalbum::Tab, because the tab index is used directly as the row
// index: Pages is 3, and row 3 lists testoHtml with Add and Edit but no Replace. A tab added or
// moved in one place must be added or moved in the other.
constexpr TabKind kTabs[] = {
    {"Images", immagine, true, true, true},    {"Files", genLink, true, true, true},
    {"Prototypes", custom, false, false, false}, {"Pages", testoHtml, true, false, true},
    {"External links", internetLink, true, false, false}, {"Alt", immagineNew, false, false, false},
};

// A title of the list is being edited in place.
bool Renaming(const QWidget& list) {
  // The focus must be a line edit inside the list. The search box is a line edit too, but it is
  // not a descendant of the list, so typing there does not count as renaming.
  QWidget* focus = QApplication::focusWidget();
  return focus && qobject_cast<QLineEdit*>(focus) && list.isAncestorOf(focus);
}

// The path lies in the folder (after resolving links and "..").
bool InsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  // The error_code forms report a path that cannot be resolved instead of throwing, and such a
  // path counts as outside.
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec || f.empty()) return false;
  // Whole path components are compared, not characters: for the folder /w/book, /w/book/a.png is
  // inside, while /w/book2/a.png differs at the second name. The folder must be used up and
  // something of the path must be left, so the folder itself is not inside.
  const auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return end == f.end() && rest != p.end();
}

}  // namespace

// Builds the widgets and connects them, but lists nothing: the rows come with FormShow, once the
// opener has set TabIndex, InitialObject and the callbacks. Each callback is tested before it is
// called, so one left unset turns its action into nothing. The widgets belong to the dialog
// through Qt's parent chain and are not deleted by hand.
TFalbum::TFalbum(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts) {
  setObjectName("Falbum");
  setWindowTitle("Images and files album");
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabBar;
  tabs_->setObjectName("TabControl1");
  for (const TabKind& t : kTabs) tabs_->addTab(t.caption);
  top->addWidget(tabs_);
  auto* split = new QSplitter;
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Search:"));
  search_ = new QLineEdit;
  search_->setObjectName("Edit1");
  auto* find = new QPushButton("Search");
  find->setObjectName("BCerca");
  row->addWidget(search_, 1);
  row->addWidget(find);
  l->addLayout(row);
  list_ = new TKDXListView;
  list_->setObjectName("KDXListViewImg");
  list_->LinkedKDXset = &doc_;
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->addWidget(list_, 1);
  split->addWidget(left);
  display_ = new TAImageDisplay;
  display_->setObjectName("DisplayImg");
  auto* scroll = new QScrollArea;
  scroll->setWidget(display_);
  scroll->setMinimumSize(240, 200);
  // The scroll area, not the display inside it, is what SetTab hides and shows, so the scroll bars
  // go with the picture.
  pictureBox_ = scroll;
  auto* right = new QWidget;
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(scroll, 1);
  // The page preview of the Pages tab: the selected page as the reader sees it, when "preview" is on.
  pagePanel_ = new QWidget;
  pagePanel_->setObjectName("PanelPreview");
  auto* pl = new QVBoxLayout(pagePanel_);
  pl->setContentsMargins(0, 0, 0, 0);
  cbpreview_ = new QCheckBox("preview");
  cbpreview_->setObjectName("cbpreview");
  cbpreview_->setChecked(true);
  pl->addWidget(cbpreview_);
  pagePreview_ = new TKDXframeSet;
  pagePreview_->setObjectName("KDXframeSet1");
  pagePreview_->SetSaveOnExit(false);
  pagePreview_->SetReadOnly(true);
  pagePreview_->SetShowNested(true);
  pagePreview_->PlaysMedia = false;
  pagePreview_->SetLinkedKDXset(&doc_);
  pagePreview_->setMinimumSize(300, 220);
  pl->addWidget(pagePreview_, 1);
  pagePanel_->hide();
  rl->addWidget(pagePanel_, 1);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  top->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  add_ = new QPushButton("Add...");
  add_->setObjectName("BAdd");
  replace_ = new QPushButton("Replace with...");
  replace_->setObjectName("BReplace");
  edit_ = new QPushButton("Edit...");
  edit_->setObjectName("Bedita");
  delete_ = new QPushButton("Delete");
  delete_->setObjectName("Bcanc");
  for (QPushButton* b : {add_, replace_, edit_, delete_}) buttons->addWidget(b);
  buttons->addStretch(1);
  editLabel_ = new QLabel;
  editLabel_->setObjectName("LabelE");
  buttons->addWidget(editLabel_);
  apply_ = new QPushButton("&Apply");
  apply_->setObjectName("Bapplica");
  apply_->setEnabled(false);
  auto* ok = new QPushButton("&Ok");
  auto* close = new QPushButton("&Close");
  close->setObjectName("BAnnulla");
  buttons->addWidget(apply_);
  buttons->addWidget(ok);
  buttons->addWidget(close);
  top->addLayout(buttons);
  outside_ = std::make_unique<OutsideEdit>(doc_);

  // Connected only now because a tab bar already emits currentChanged when its first tab is added,
  // and SetTab uses the list, the buttons and both previews.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { SetTab(tab); });
  connect(find, &QPushButton::clicked, this, [this] { Search(search_->text()); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { Preview(); });
  connect(cbpreview_, &QCheckBox::toggled, this, [this] { Preview(); });
  list_->OnDel = [this](TKDXListView&, QTreeWidgetItem&, bool& allow) {
    allow = false;  // the delete key goes through the deletion dialog
    Delete();
  };
  list_->OnEditStart = [this](TKDXListView&) { RenameStarts(); };
  list_->OnEditStop = [this](TKDXListView&) { RenameEnded(); };
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(replace_, &QPushButton::clicked, this, [this] { ReplaceWith(); });
  connect(edit_, &QPushButton::clicked, this, [this] { Edit(); });
  connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  // A title still being typed is committed first, so OK does not lose it. While an outside program
  // runs, OK leaves the album open.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Renaming(*list_)) list_->EndEdit(true);
    if (!OutsideEditRunning()) done(1);
  });
  connect(close, &QPushButton::clicked, this, [this] { done(2); });
  resize(760, 500);
}

// The preview is a child widget that Qt deletes after this body has run, so it is detached from
// the document here, while both still exist.
TFalbum::~TFalbum() {
  FormClose();
  pagePreview_->SetLinkedKDXset(nullptr);
}

// Clears what an earlier outside edit left behind, then fills the list. The initial object is
// looked for after SetTab because the list holds just the kind of the current tab: an object of
// another kind has no row to select.
void TFalbum::FormShow() {
  outsideCancelled_ = false;
  outsideObject_ = nullptr;
  EnableEditing(true);
  SetTab(TabIndex);
  if (InitialObject) list_->SelectNumber(InitialObject->Number());
  Preview();
}

int TFalbum::CurrentTab() const { return tabs_->currentIndex(); }

int32_t TFalbum::PreviewedPage() const { return pagePreview_->MainPageNumber(); }

// isHidden reads the button's own hide flag, so the answer follows SetTab even while the dialog is
// not on the screen. An unknown name gives false.
bool TFalbum::ButtonShown(const char* objectName) const {
  const auto* b = findChild<QPushButton*>(objectName);
  return b && !b->isHidden();
}

// Both the tab bar's signal and direct callers come through here. An index outside the table, such
// as -1 or 6, falls back to Images.
void TFalbum::SetTab(int tab) {
  if (tab < 0 || tab >= int(std::size(kTabs))) tab = Images;
  if (tabs_->currentIndex() != tab) {
    // Moving the tab bar would emit currentChanged and call SetTab a second time from inside this
    // call.
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(tab);
  }
  const TabKind& t = kTabs[tab];
  list_->Objects = t.kind;
  add_->setVisible(t.add);
  replace_->setVisible(t.replace);
  edit_->setVisible(t.edit);
  pictureBox_->setVisible(tab != Pages);
  pagePanel_->setVisible(tab == Pages);
  Reload(nullptr);
}

// Rebuilds the rows from the document, so it must follow the change it is to show. The selection
// is made by object number after sorting, when the rows have their final places; with nullptr no
// object is picked here.
void TFalbum::Reload(TKDXoggetto* select) {
  list_->Reload();
  list_->SortByColumn(0);
  if (select) list_->SelectNumber(select->Number());
  Preview();
}

// The editor holds its own copy of its page, which it writes back when it leaves the page: while the
// page's own title (or any external link's) is renamed, the page is closed and shown again after.
void TFalbum::RenameStarts() {
  // -1 means that no page was closed for this rename, and RenameEnded then does nothing.
  renamedEditorPage_ = -1;
  if (!CloseEditorPage || !EditorPage || EditorPage() < 0) return;
  const TKDXoggetto* renamed = list_->ItemObject(list_->currentItem());
  const bool editorsPage = CurrentTab() == Pages && renamed && renamed->Index() == EditorPage();
  if (editorsPage || CurrentTab() == ExternalLinks) renamedEditorPage_ = CloseEditorPage();
}

void TFalbum::RenameEnded() {
  // The page number is taken and reset in one step, so a second end of the same rename cannot open
  // the page again. The page is shown before Changed, which lays out the editor's frames.
  const int32_t page = std::exchange(renamedEditorPage_, -1);
  if (page < 0) return;
  if (ShowEditorPage) ShowEditorPage(page);
  if (Changed) Changed();
  Preview();
}

// Brings both previews in line with the selected row. Each is emptied when the row does not suit
// it, so nothing of an earlier selection stays on view.
void TFalbum::Preview() {
  TKDXoggetto* o = list_->SelectedObject();
  const bool page = CurrentTab() == Pages && cbpreview_->isChecked() && o && o->Kind() == testoHtml && !o->IsDeleted();
  if (!page) pagePreview_->ClosePage();
  else if (pagePreview_->MainPageNumber() != o->Index()) pagePreview_->SetMainPageNumber(o->Index());
  PictureRef picture = o && (o->Kind() == immagine || o->Kind() == immagineNew) ? o->GetPicture() : nullptr;
  display_->ShowPicture(picture);
  // The display takes the picture's own size, and the scroll area around it scrolls whatever does
  // not fit.
  if (picture) display_->resize(picture->Width(), picture->Height());
}

void TFalbum::Search(const QString& text) {
  ListViewIncrementalFind(*list_, text);
  Preview();
}

// Gives the single object an action works on. With no selected rows it falls back to the list's
// SelectedObject; with none or several it tells the user and returns false, leaving the caller's
// pointer untouched. The text in none is the caller's message for an empty selection.
bool TFalbum::OneSelected(TKDXoggetto*& object, const char* none) {
  std::vector<TKDXoggetto*> selected;
  list_->GetSelectedObjects(selected);
  if (selected.empty() && list_->SelectedObject()) selected.push_back(list_->SelectedObject());
  if (selected.empty()) {
    prompts_.Message({PromptKind::Information, "Information", none, PromptButtons::Ok});
    return false;
  }
  if (selected.size() > 1) {
    prompts_.Message({PromptKind::Information, "Information", "Select one object only", PromptButtons::Ok});
    return false;
  }
  object = selected.front();
  return true;
}

void TFalbum::Add() {
  switch (CurrentTab()) {
    case Images: {
      TKDXoggetto* image = ChooseNewImage ? ChooseNewImage() : nullptr;
      if (!image) return;
      // The chooser may hand back an image that is already registered, which must not be
      // registered twice. A new one goes in at the current count of images, that is, after the
      // existing ones.
      if (!image->Registered()) image->Register(doc_.ObjectCount(immagine));
      if (Changed) Changed();
      Reload(image);
      break;
    }
    case Files: {
      FileQuestion q;
      q.filter = kFileFilter;
      if (!prompts_.ChooseFile(q) || q.fileName.empty()) return;
      TKDXoggetto* file = doc_.AddFileObject(q.fileName);
      if (!file) return;
      if (Changed) Changed();
      Reload(file);
      break;
    }
    case Pages:
      // NewPage answers only whether a page was made, not which one, so the reload has no object
      // to select.
      if (NewPage && NewPage()) {
        if (Changed) Changed();
        Reload(nullptr);
      }
      break;
    case ExternalLinks: {
      TKDXoggetto* link = doc_.NewLinkObject(kNewLinkAddress);
      link->Register(-1);
      if (Changed) Changed();
      Reload(link);
      // Reload has just selected the new link, so the current item is its row, and the user can
      // complete the address there.
      if (QTreeWidgetItem* item = list_->currentItem()) list_->editItem(item, 0);
      break;
    }
    default: break;
  }
}

void TFalbum::ReplaceWith() {
  const int tab = CurrentTab();
  if (tab != Images && tab != Files) return;
  TKDXoggetto* object = nullptr;
  if (!OneSelected(object, "Select object to be replaced")) return;
  if (tab == Files) {
    std::vector<TKDXoggetto*> users;
    // Custom objects that refer to the file would get the new content as well, so the user is
    // asked first. Any answer but Yes leaves everything as it is.
    doc_.CustomObjectsReferring(*object, users);
    if (!users.empty() &&
        prompts_.Message({PromptKind::Question, "Confirm", "This is used at least by one custom object. Continue anyway?",
                          PromptButtons::YesNo}) != PromptAnswer::Yes)
      return;
    FileQuestion q;
    q.filter = kFileFilter;
    if (!prompts_.ChooseFile(q) || q.fileName.empty()) return;
    // Passing the object makes the file go into that object instead of a new one. On failure the
    // method leaves before Reload and Changed.
    if (!doc_.AddFileObject(q.fileName, object)) return;
    Reload(object);
  } else {
    TKDXoggetto* image = ChooseNewImage ? ChooseNewImage() : nullptr;
    if (!image) return;
    if (image == object) return;
    // The stored picture takes the new content (one undo step); every placement shows it. A new
    // picture goes with it. Its row shows the title and size it has now.
    object->ReplaceImage(image);
    Reload(object);
  }
  if (Changed) Changed();
}

// A page is handed to the editor and the album closes. A picture or stored file goes out as a
// working copy, and the album stays open with its editing buttons off until OutsideEditEnded,
// Apply or closing ends the edit.
void TFalbum::Edit() {
  const int tab = CurrentTab();
  if (tab != Pages && tab != Images && tab != Files) return;
  TKDXoggetto* object = nullptr;
  if (!OneSelected(object, "Select object to edit")) return;
  if (tab == Pages) {
    if (ShowPage) ShowPage(object->Index());
    done(1);
    return;
  }
  if (OutsideEditRunning()) return;
  EnableEditing(false);
  outsideCancelled_ = false;
  // Set before the program starts, because Apply, which the end of the program leads to, takes its
  // object from here.
  outsideObject_ = object;
  // The callback may outlive the album, and the guarded pointer turns null when the album is
  // destroyed.
  QPointer<TFalbum> self = this;
  // The opener is started only when the working file could be written. If either step fails, the
  // branch below undoes the preparations.
  const bool started = outside_->WriteWorkingFile(*object) && outside_->StartOpener([self] {
    if (self) self->OutsideEditEnded();
  });
  if (!started) {
    outside_->RemoveWorkingFile();
    outsideObject_ = nullptr;
    EnableEditing(true);
    prompts_.Message({PromptKind::Information, "Information", kNoImageEditorProgram, PromptButtons::Ok});
    return;
  }
  editLabel_->setText("Editing image...");
}

bool TFalbum::OutsideEditRunning() const { return outside_->Running(); }
QString TFalbum::EditStatus() const { return editLabel_->text(); }

// Apply is enabled exactly when the other buttons are not. With the tabs locked too, the edit
// cannot be mixed with another action of these buttons. The status text is cleared here but set by
// Edit.
void TFalbum::EnableEditing(bool idle) {
  tabs_->setEnabled(idle);
  for (QPushButton* b : {add_, replace_, edit_, delete_}) b->setEnabled(idle);
  apply_->setEnabled(!idle);
  if (idle) editLabel_->clear();
}

// Reached when the outside program ends. After a cancel the result is dropped and the album only
// becomes usable again.
void TFalbum::OutsideEditEnded() {
  if (outsideCancelled_) {
    EnableEditing(true);
    return;
  }
  Apply();
}

// Takes the edited working file back into the object, from the Apply button while the program
// still runs or from OutsideEditEnded. An unchanged file counts as neither taken nor failed, so no
// message appears and the document is not marked changed.
void TFalbum::Apply() {
  // The watch ends first, so that the program's later end does not start a second take-back.
  outside_->StopWatch();
  TKDXoggetto* object = outsideObject_;
  // Cleared at once: a repeated call finds no object and takes nothing.
  outsideObject_ = nullptr;
  const std::string file = outside_->WorkingFile();
  bool taken = false, failed = false;
  if (object && !file.empty() && outside_->Changed()) {
    if (object->Kind() == immagine) {
      TKDXpicture result;
      result.SetImageNameL(file);
      TKDXoggetto* image = nullptr;
      // A file that no longer holds a readable picture leaves image null, which is reported as a
      // failure below, and the stored picture stays.
      if (result.HasGraphic()) {
        try {
          image = doc_.NewImageObject(file, result.GifTransparent(), result.Width(), result.Height());
        } catch (const std::exception&) {
          image = nullptr;
        }
      }
      failed = !image;
      if (image && image != object) taken = object->ReplaceImage(image);
    } else {
      // The stored copy is replaced only where it belongs to this e-book: inside its work folder.
      const std::string stored = object->ExtractFile();
      // The tests run from left to right, so the copy is made only when there is a stored file and
      // it lies inside the work folder.
      failed = stored.empty() || !InsideFolder(stored, doc_.GetWorkFolder()) || !CopyFileTo(file, stored);
      taken = !failed;
    }
  }
  // Removed only now because both branches above read the new content from this file.
  outside_->RemoveWorkingFile();
  if (failed)
    prompts_.Message({PromptKind::Information, "Information",
                      "The edited file could not be taken back, nothing was changed.", PromptButtons::Ok});
  if (taken && Changed) Changed();
  EnableEditing(true);
  // The object's row shows the size (and title) the new content gave it.
  if (taken) Reload(object);
  else Preview();
}

// For one showing this can run from done, from the opener after the modal loop and from the
// destructor, so every step here must also work when there is nothing left to stop or remove.
void TFalbum::FormClose() {
  // The watcher's call back into the album is removed and its thread joined before the album goes.
  outside_->StopWatch();
  outside_->RemoveWorkingFile();
  outsideObject_ = nullptr;
}

// All ways of closing meet here, including Escape, which Qt turns into done(0). Any result but 1
// therefore cancels a running outside edit.
void TFalbum::done(int result) {
  if (OutsideEditRunning()) {
    if (result == 1) return;  // OK waits for the outside program; Close cancels it
    // Set before the watch is stopped, so an end reported in between is treated as cancelled and
    // not applied.
    outsideCancelled_ = true;
  }
  FormClose();
  QDialog::done(result);
}

// Passes the whole selection on, unlike Replace and Edit, which accept one object. An empty
// selection is ignored without a message.
void TFalbum::Delete() {
  std::vector<TKDXoggetto*> selected;
  list_->GetSelectedObjects(selected);
  if (selected.empty() || !DeleteObjects) return;
  // A deletion cancelled in its dialog changes nothing.
  if (!DeleteObjects(selected)) return;
  if (Changed) Changed();
  // Nothing is selected again, because the objects that were selected may be gone.
  Reload(nullptr);
}

}  // namespace vellum
