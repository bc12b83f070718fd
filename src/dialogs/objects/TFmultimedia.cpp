/*
 * Runs a dialog of three tab pages: a stored media file with a player, the code of a generic
 * object, and an instance of a prototype with its properties and previews. SetMedia fills the
 * pages and decides which tabs show; after OK, Media reads back only the page that is current, so
 * the current tab determines the kind of the result. The document, the instance prototype and
 * CustomOffered have to be set before SetMedia, because it loads the player, shows the prototype
 * and picks the tabs at once. File, library and reference choices come from callbacks of the
 * opener, and without one the matching action does nothing. The player works on a temporary copy,
 * which the dialog owns and removes when it closes.
 */
#include "dialogs/objects/TFmultimedia.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "common/OptionStore.h"
#include "common/NameText.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/RegularFile.h"
#include "views/media/TMyMediaPlayer.h"
#include "platform/Streams.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/lists/TOvPropList.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int min, int max) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->setMaximumWidth(80);
  return e;
}

// Takes the name by value so it can be lowered in place: "Logo.GIF" becomes "logo.gif", and its
// last 4 characters match. The size test comes first because size() - 4 would wrap round for a
// name such as "gif". The unsigned char parameter keeps non-ASCII bytes from reaching tolower as
// negative values.
bool IsGif(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".gif") == 0;
}

}  // namespace

TFmultimedia::TFmultimedia(QWidget* parent) : QDialog(parent) {
  setObjectName("TFmultimedia");
  setWindowTitle("Insert multimedia object");
  PageControl1 = new QTabWidget(this);
  auto* tabs = PageControl1;
  auto* page = new QWidget;
  TSmulti = page;
  page->setObjectName("TSmulti");
  Bname = new QPushButton("choose file...", page);
  // Qt makes radio buttons exclusive among those with the same parent, so the action and media
  // kind pairs each need a group box of their own; on one parent, choosing "Video" would clear
  // "Loop".
  auto* action = new QGroupBox("Action kind:", page);
  RBcontrols = new QRadioButton("Show controls", action);
  RBloop = new QRadioButton("Loop", action);
  auto* a = new QVBoxLayout(action);
  a->addWidget(RBcontrols);
  a->addWidget(RBloop);
  // The range starts at 0, so the -1 that stands for endless playing cannot be shown here; the
  // check box beside it carries that case.
  Eloop = Spin(page, 0, 32767);
  CInfiniti = new QCheckBox("Infinite loop", page);
  auto* kind = new QGroupBox("Media kind:", page);
  RBaudio = new QRadioButton("Audio", kind);
  RBvideo = new QRadioButton("Video", kind);
  auto* k = new QVBoxLayout(kind);
  k->addWidget(RBaudio);
  k->addWidget(RBvideo);
  PanelSiz = new QGroupBox("Size (X,Y):", page);
  EditX = Spin(PanelSiz, 0, 10000);
  EditY = Spin(PanelSiz, 0, 10000);
  CBpercent = new QCheckBox("%", PanelSiz);
  auto* s = new QHBoxLayout(PanelSiz);
  s->addWidget(EditX);
  s->addWidget(EditY);
  s->addWidget(CBpercent);
  s->addStretch();
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel("Choose multimedia file:", page), 0, 0);
  g->addWidget(Bname, 0, 1);
  g->addWidget(action, 1, 0);
  g->addWidget(kind, 1, 1);
  auto* loops = new QHBoxLayout;
  loops->addWidget(new QLabel("Loops:", page));
  loops->addWidget(Eloop);
  loops->addWidget(CInfiniti);
  loops->addStretch();
  g->addLayout(loops, 2, 0, 1, 2);
  g->addWidget(PanelSiz, 3, 0, 1, 2);
  // The player plays the chosen file in the dialog; a video shows on the display panel.
  MediaPlayer1 = new TMyMediaPlayer(page);
  MediaPlayer1->setObjectName("MediaPlayer1");
  MediaPlayer1->setFixedSize(TMyMediaPlayer::kBarWidth, TMyMediaPlayer::kBarHeight);
  PanelDisplay = new QWidget(page);
  PanelDisplay->setObjectName("PanelDisplay");
  PanelDisplay->setMinimumHeight(60);
  MediaPlayer1->Display = PanelDisplay;
  g->addWidget(MediaPlayer1, 4, 0, Qt::AlignLeft | Qt::AlignTop);
  g->addWidget(PanelDisplay, 4, 1);
  g->setRowStretch(4, 1);
  tabs->addTab(page, "Multimedia object");

  TShtml = new QWidget;
  TShtml->setObjectName("TShtml");
  WrapperPanel = new TWrapperPanel(TShtml);
  WrapperPanel->SetKind(TWrapperKind::wkNormal);
  WrapperPanel->SetMask("*.ogg_txt;*.jav_txt;*.ocx_txt");
  WrapperPanel->SetCanInsDim(true);
  WrapperPanel->SetCanInsObj(true);
  WrapperPanel->SetCanInsText(true);
  WrapperPanel->setToolTip("Insert code for the object. You can use references to any object internal to the hypertext.");
  auto* gl = new QVBoxLayout(TShtml);
  gl->addWidget(WrapperPanel, 1);
  tabs->addTab(TShtml, "Generic object (Java / ActiveX)");

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  BProt = new QPushButton("Library", TabSheet1);
  BProt->setObjectName("BProt");
  // The library's prototypes in its folders: chosen here, never rearranged or renamed.
  KDXorderedTree1 = new TKDXorderedTreeView(TabSheet1);
  KDXorderedTree1->setObjectName("KDXorderedTree1");
  KDXorderedTree1->SetObjects(custom);
  KDXorderedTree1->SetEditable(false);
  KDXorderedTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  KDXorderedTree1->setDragDropMode(QAbstractItemView::NoDragDrop);
  OvPropList1 = new TOvPropList(TabSheet1);
  OvPropList1->SetKind(pgPropEdit);
  CBante = new QCheckBox("Preview", TabSheet1);
  CBante->setObjectName("CBante");
  PDimensioni = new QGroupBox("Size (X,Y):", TabSheet1);
  EDimX = Spin(PDimensioni, 1, 10000);
  EDimY = Spin(PDimensioni, 1, 10000);
  CBpercentCus = new QCheckBox("%", PDimensioni);
  auto* ds = new QHBoxLayout(PDimensioni);
  ds->addWidget(EDimX);
  ds->addWidget(EDimY);
  ds->addWidget(CBpercentCus);
  ds->addStretch();
  // The preview area: one of the picture, the page and the stored file's button shows at a time.
  auto* previews = new QWidget(TabSheet1);
  previews->setObjectName("PanelPreview");
  ImageDisplay = new TKDXpictureDisplay;
  ImageDisplay->setObjectName("ImageDisplay");
  ImagePreview = new QScrollArea(previews);
  ImagePreview->setObjectName("ImagePreview");
  ImagePreview->setWidget(ImageDisplay);
  ImagePreview->setAlignment(Qt::AlignCenter);
  PagePreview = new TInsiemeCornici(previews);
  PagePreview->setObjectName("PagePreview");
  PagePreview->SetReadOnly(true);
  PagePreview->setMinimumHeight(160);
  BEditFile = new QPushButton("Edit file...", previews);
  BEditFile->setObjectName("BEditFile");
  auto* pl = new QVBoxLayout(previews);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(ImagePreview, 1);
  pl->addWidget(PagePreview, 1);
  pl->addWidget(BEditFile, 0, Qt::AlignLeft | Qt::AlignTop);
  pl->addStretch();
  customGrid_ = new QGridLayout(TabSheet1);
  auto* cl = customGrid_;
  auto* choose = new QHBoxLayout;
  chooseLabel_ = new QLabel("Choose prototype:", TabSheet1);
  choose->addWidget(chooseLabel_);
  choose->addWidget(BProt);
  choose->addStretch();
  cl->addLayout(choose, 0, 0);
  cl->addWidget(KDXorderedTree1, 1, 0, 3, 1);
  cl->addWidget(OvPropList1, 1, 1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(CBante);
  sizeRow->addWidget(PDimensioni);
  sizeRow->addStretch();
  cl->addLayout(sizeRow, 2, 1);
  cl->addWidget(previews, 3, 1);
  cl->setRowStretch(1, 1);
  cl->setRowStretch(3, 2);
  cl->setColumnStretch(1, 2);
  cl->setColumnStretch(0, 1);
  tabs->addTab(TabSheet1, "Custom");
  // Only a prototype changes what is shown. A folder, or a current item that yields no object,
  // passes both tests by, so the property list and the chosen prototype stay as they were.
  connect(KDXorderedTree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const TKDXtreeNode* node = KDXorderedTree1->ItemNode(item);
    const TKDXoggetto* o = node ? KDXorderedTree1->Tree.NodeObject(*node) : nullptr;
    if (o && o->Kind() == custom) ShowPrototype(o);
  });
  connect(BProt, &QPushButton::clicked, this, [this] { LibraryClick(); });
  // The callback may rewrite the property's value, so the preview is worked out again after it and
  // not before.
  OvPropList1->OnEdit = [this](TOvPropList&, TProp& prop) {
    if (ChooseReference) ChooseReference(prop);
    PreviewFocused();
  };
  OvPropList1->OnShowObj = [this](TOvPropList&, TProp&) { PreviewFocused(); };
  // A reference shows as the name of the object it names in the e-book.
  OvPropList1->OnGetName = [this](TOvPropList&, const std::string& value, std::string& shown) {
    bool ok = false;
    const int32_t number = QString::fromStdString(value).toInt(&ok);
    // The object is looked up only when the whole value is a number and a document is set. In
    // every other case, and for a deleted object, shown keeps the text it came with.
    if (const TKDXoggetto* o = ok && document_ ? document_->ObjectByNumber(number) : nullptr; o && !o->IsDeleted())
      shown = o->GetName();
  };
  connect(CBante, &QCheckBox::toggled, this, [this] { PreviewFocused(); });
  connect(BEditFile, &QPushButton::clicked, this, [this] {
    if (EditFile && previewedFile_ >= 0) EditFile(previewedFile_);
  });
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tabs, 1);
  all->addLayout(buttons);
  MakeOkTheDefault(*this, *BOk);
  resize(640, 480);
  Inform = [](const char* text) { ShowInfo(text); };
  connect(RBvideo, &QRadioButton::toggled, PanelSiz, &QWidget::setVisible);
  connect(Bname, &QPushButton::clicked, this, [this] { ChooseFileClick(); });
  connect(BOk, &QPushButton::clicked, this, [this] { Accept(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
  // Leaves the new dialog in a defined state, as for a new object with no library and no document,
  // so that Media and Accept can be called even before the opener fills it.
  SetMedia(MediaValues{}, "", false);
}

// Members are destroyed before the base class deletes the child widgets, so without this call the
// temporary copy would go while the player still had it open.
TFmultimedia::~TFmultimedia() { ClosePlayer(); }

// Keeps a plain pointer and does not own the document, which must stay alive as long as the dialog
// uses it. Property values, page previews and stored media files are all looked up in it, never in
// the library.
void TFmultimedia::SetDocument(TKDXset* document) {
  document_ = document;
  WrapperPanel->SetMainKDXset(document);
  PagePreview->SetLinkedKDXset(document);
}


// The player lets go of the file first, since an open file cannot be removed on some platforms.
// Calling it again with nothing open does no harm.
void TFmultimedia::ClosePlayer() {
  if (MediaPlayer1) MediaPlayer1->Close();
  mediaCopy_.reset();  // the copy is removed with it
}

// The previous file is closed before anything is tested, so each early return leaves the player
// empty and MediaCopy() at "". A number below 0, a missing document or an object of another kind
// ends here.
void TFmultimedia::LoadPlayer(int32_t fileNumber) {
  ClosePlayer();
  TKDXoggetto* file = document_ && fileNumber >= 0 ? document_->ObjectByNumber(fileNumber) : nullptr;
  if (!file || file->Kind() != genLink) return;
  const std::string source = file->ExtractFile();
  if (source.empty() || !IsReadableRegularFile(source)) return;
  // The stored file's name is the document's: the copy is named by the dialog, only its extension kept.
  const QString pattern = QString::fromLocal8Bit(document_->GetWorkFolder().c_str()) + "/media-XXXXXX" +
                          QString::fromStdString(PlainFileExtension(file->GetFileName()));
  // The X placeholders are replaced by a unique text when the file is opened, and what follows
  // them stays as the ending. Until the copy is complete this local pointer owns it, so a return
  // on a failed read or write also removes the partial file.
  auto copy = std::make_unique<QTemporaryFile>(pattern);
  QFile in(QString::fromLocal8Bit(source.c_str()));
  if (!copy->open() || !in.open(QIODevice::ReadOnly)) return;
  char buffer[65536];
  // Copies in blocks of 64 KiB, so a long video is never held in memory whole. The loop ends both
  // at the end of the file (0) and on a read error (-1); the test of in.error() after it tells
  // them apart.
  for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;)
    if (copy->write(buffer, n) != n) return;
  // Written data may still be in the buffer, so a full disk can show up only at the flush.
  if (in.error() != QFileDevice::NoError || !copy->flush()) return;
  // Closing releases the handle before the player opens the file by name; a QTemporaryFile is
  // removed when it is destroyed, not when it is closed.
  copy->close();
  mediaCopy_ = std::move(copy);
  MediaPlayer1->FileName = mediaCopy_->fileName().toLocal8Bit().toStdString();
  std::string error;
  MediaPlayer1->Open(error);  // a file the player cannot open plays nothing; nothing is said
}

std::string TFmultimedia::MediaCopy() const {
  return mediaCopy_ ? mediaCopy_->fileName().toLocal8Bit().toStdString() : std::string();
}

// Escape and the window's close button also arrive here, through QDialog::reject with result 0 and
// not Cancelled. The "Preview" choice is therefore stored on every way out, a cancelled dialog
// included.
void TFmultimedia::done(int r) {
  WriteOption("MMAnte", CBante->isChecked() ? "1" : "0");
  ClosePlayer();
  QDialog::done(r);
}

// The chosen prototype belongs to the library shown so far, so its pointer is dropped before the
// tree is filled again. nullptr is accepted: SetMedia passes the current library even when none
// has been set.
void TFmultimedia::SetLibrary(TKDXset* library) {
  library_ = library;
  chosen_ = nullptr;
  KDXorderedTree1->SetLinkedKDXset(library);
  KDXorderedTree1->Reload();
  OvPropList1->Clear();
  PDimensioni->setVisible(false);
  HidePreviews();
}

// An object of any other kind is stored as nullptr, and OK on the "Custom" page then does nothing
// for an existing instance.
void TFmultimedia::SetInstancePrototype(const TKDXoggetto* prototype) {
  instancePrototype_ = prototype && prototype->Kind() == custom ? prototype : nullptr;
}

const TKDXoggetto* TFmultimedia::ChosenPrototype() const { return existing_ ? instancePrototype_ : chosen_; }

// The result tells only whether a node was found: a node whose object is not a prototype is
// selected and gives true, yet nothing new is shown.
bool TFmultimedia::SelectPrototype(int32_t number) {
  if (!library_ || number < 0) return false;
  if (!KDXorderedTree1->SelectNumber(number)) return false;
  // Selecting by number does not pass through the tree's change signal: the prototype is shown here.
  const TKDXoggetto* o = library_->ObjectByNumber(number);
  if (o && o->Kind() == custom) ShowPrototype(o);
  return true;
}

// Fills the property list in two steps, definitions first and stored values second, because the
// values need the properties to exist. For an existing instance the choice in the tree is left
// alone, as ChosenPrototype does not look at it then.
void TFmultimedia::ShowPrototype(const TKDXoggetto* prototype) {
  if (!existing_) chosen_ = prototype;
  HidePreviews();
  OvPropList1->Clear();
  PDimensioni->setVisible(prototype && prototype->Status() == 2);
  if (!prototype) return;
  TMemoryStream definitions;
  if (PrototypeDefinitions(*prototype, definitions)) {
    definitions.SetPosition(0);
    OvPropList1->LoadDefinitions(definitions);
  }
  if (!properties_.empty()) {
    TMemoryStream values;
    values.WriteBuffer(properties_.data(), properties_.size());
    // Writing leaves the position at the end of the stream, so without the rewind LoadValues would
    // find nothing to read.
    values.SetPosition(0);
    OvPropList1->LoadValues(values);
  }
  PreviewFocused();
}

void TFmultimedia::LibraryClick() {
  if (!ChooseLibrary) return;
  if (TKDXset* library = ChooseLibrary()) SetLibrary(library);
}

void TFmultimedia::HidePreviews() {
  ImagePreview->setVisible(false);
  ImageDisplay->ShowPicture(nullptr);
  PagePreview->setVisible(false);
  BEditFile->setVisible(false);
  previewedFile_ = -1;
}

// Begins by hiding everything, so each failed test simply returns with an empty preview area and
// at most one preview is ever visible.
void TFmultimedia::PreviewFocused() {
  HidePreviews();
  const int row = OvPropList1->currentRow();
  if (!CBante->isChecked() || !document_ || row < 0 || row >= OvPropList1->PropCount()) return;
  const TProp& prop = OvPropList1->Prop(row);
  bool ok = false;
  const int32_t number = QString::fromStdString(prop.Value).toInt(&ok);
  TKDXoggetto* o = ok && number >= 0 ? document_->ObjectByNumber(number) : nullptr;
  if (!o || o->IsDeleted()) return;
  // The property's kind and the object's kind must agree: a property of kind 7 whose value is "12"
  // shows nothing if object 12 is a stored file and not a picture. The page preview is given the
  // object's Index(), not the number parsed from the value.
  if (prop.Kind == 6 && o->Kind() == testoHtml) {
    PagePreview->SetMainPageNumber(o->Index());
    PagePreview->setVisible(true);
  } else if (prop.Kind == 7 && (o->Kind() == immagine || o->Kind() == immagineNew)) {
    PictureRef picture = o->GetPicture();
    if (!picture) return;
    ImageDisplay->ShowPicture(picture);
    // The scroll area does not resize its widget, so the display takes the picture's own size here
    // and larger pictures can be scrolled.
    ImageDisplay->resize(picture->Width(), picture->Height());
    ImagePreview->setVisible(true);
  } else if (prop.Kind == 8 && o->Kind() == genLink) {
    previewedFile_ = number;
    BEditFile->setVisible(true);
  }
}

// The prototype is demanded only while its page is current, so a missing one does not block OK on
// the other pages.
void TFmultimedia::Accept() {
  if (PageControl1->currentWidget() == TabSheet1 && !ChosenPrototype()) return;
  done(Ok);
}

void TFmultimedia::SetMedia(const MediaValues& v, const std::string& fileName, bool existing) {
  setWindowTitle(existing ? "Multimedia object properties" : "Insert multimedia object");
  code_ = v.code;
  // Emptied for everything but an existing instance; otherwise the values of an object edited
  // earlier would be laid over the next prototype shown.
  properties_ = existing && v.kind == kPrototypeInstance ? v.properties : std::string();
  {
    TMemoryStream s;
    s.WriteBuffer(v.code.data(), v.code.size());
    s.SetPosition(0);
    WrapperPanel->LoadFromStream(v.kind == kGenericObject && !v.code.empty() ? &s : nullptr);
    WrapperPanel->SetWidthValue(v.width);
    WrapperPanel->SetHeightValue(v.height);
    WrapperPanel->SetIsPercent(v.percent);
    WrapperPanel->MainObject = v.kind == kGenericObject ? v.reference : -1;
  }
  // A new instance starts at 15 by 15, and a stored 0 becomes 1, the least these boxes accept.
  // Media() reads the boxes even while the size group is hidden.
  EDimX->SetValue(existing && v.kind == kPrototypeInstance ? std::max(v.width, 1) : 15);
  EDimY->SetValue(existing && v.kind == kPrototypeInstance ? std::max(v.height, 1) : 15);
  CBpercentCus->setChecked(existing && v.kind == kPrototypeInstance && v.percent);
  PDimensioni->setVisible(false);
  OvPropList1->Clear();
  QWidget* only = nullptr;
  // An existing object shows one page, and any kind that is neither generic nor an instance falls
  // to the media page. With only left at nullptr, a new object gets the media page, plus "Custom"
  // when offered, and never the generic code page.
  if (existing) only = v.kind == kGenericObject ? TShtml : v.kind == kPrototypeInstance ? TabSheet1 : TSmulti;
  const int customPage = PageControl1->indexOf(TabSheet1);
  for (int i = 0; i < PageControl1->count(); ++i) {
    QWidget* w = PageControl1->widget(i);
    PageControl1->setTabVisible(i, only ? w == only : (w == TSmulti || (i == customPage && CustomOffered)));
  }
  // Has to be set before ShowPrototype and SetLibrary run below, since it decides which of the two
  // prototype pointers counts.
  existing_ = existing;
  CBante->setChecked(ReadOption("MMAnte") != "0");
  HidePreviews();
  // An existing instance keeps its prototype: no tree to choose from. A new one chooses from the
  // library read again, none chosen yet.
  KDXorderedTree1->setVisible(!existing);
  BProt->setVisible(!existing);
  chooseLabel_->setVisible(!existing);
  // Without its stretch the column of the hidden tree takes no share of the width, and the
  // property list gets it.
  customGrid_->setColumnStretch(0, existing ? 0 : 1);
  PageControl1->setCurrentWidget(only ? only : (v.kind == kPrototypeInstance && CustomOffered ? TabSheet1 : TSmulti));
  if (existing) {
    if (v.kind == kPrototypeInstance) ShowPrototype(instancePrototype_);
  } else {
    SetLibrary(library_);
  }
  (v.loop ? RBloop : RBcontrols)->setChecked(true);
  // Loops of -1 show as 0 with "Infinite loop" checked, and Media() then gives back infinite =
  // true with loops = 0, not -1.
  Eloop->SetValue(std::max(v.loops, 0));
  CInfiniti->setChecked(v.infinite || v.loops == -1);
  (v.video ? RBvideo : RBaudio)->setChecked(true);
  // toggled fires only on a change, so a button that was already in the right state would leave
  // the size group as it was; it is set here outright.
  PanelSiz->setVisible(v.video);
  EditX->SetValue(v.width);
  EditY->SetValue(v.height);
  CBpercent->setChecked(v.percent);
  mediaFile_ = existing ? v.mediaFile : -1;
  ShowFileName(fileName);
  if (existing && v.kind != kGenericObject && v.kind != kPrototypeInstance) LoadPlayer(mediaFile_);
  else ClosePlayer();
}

// Fields that the current page does not have keep the defaults of MediaValues, so a caller should
// look at kind before the rest.
MediaValues TFmultimedia::Media() const {
  MediaValues v;
  QWidget* page = PageControl1->currentWidget();
  if (page == TShtml) {
    v.kind = kGenericObject;
    v.width = WrapperPanel->GetWidthValue();
    v.height = WrapperPanel->GetHeightValue();
    v.percent = WrapperPanel->IsPercent();
    v.reference = WrapperPanel->MainObject;
    v.code = code_;
    std::unique_ptr<TMemoryStream> s;
    // The code handed in is returned unchanged unless the panel was modified and could be saved. A
    // failed save thus keeps the old code, and codeChanged stays as it was.
    if (WrapperPanel->Modified() && WrapperPanel->SaveToStream(s) >= 0 && s) {
      v.code = s->AsString();
      v.codeChanged = true;
    }
    return v;
  }
  if (page == TabSheet1) {
    v.kind = kPrototypeInstance;
    v.width = EDimX->Value();
    v.height = EDimY->Value();
    v.percent = CBpercentCus->isChecked();
    const TKDXoggetto* prototype = ChosenPrototype();
    v.reference = prototype ? prototype->Number() : -1;
    TMemoryStream values;
    OvPropList1->SaveValues(values);
    v.properties = values.AsString();
    return v;
  }
  v.video = RBvideo->isChecked();
  v.loop = RBloop->isChecked();
  v.infinite = CInfiniti->isChecked();
  v.loops = Eloop->Value();
  v.width = EditX->Value();
  v.height = EditY->Value();
  v.percent = CBpercent->isChecked();
  v.mediaFile = mediaFile_;
  return v;
}

void TFmultimedia::ChooseFileClick() {
  if (!ChooseFile) return;
  const ChosenMediaFile chosen = ChooseFile();
  if (chosen.number == -1) return;
  // Tested before mediaFile_ is touched, so a GIF never replaces the media file already set.
  if (IsGif(chosen.name)) {
    if (Inform) Inform(kUseInsertImageForGif);
    done(UseImageInstead);
    return;
  }
  mediaFile_ = chosen.number;
  ShowFileName(chosen.name);
  LoadPlayer(mediaFile_);
  (IsVideoFile(chosen.name) ? RBvideo : RBaudio)->setChecked(true);
}

// Names of up to 30 characters show whole. One of 40 becomes "..." and its last 27, again 30 in
// all, which keeps the extension in sight. The length is taken after conversion, so a multibyte
// character is not cut.
void TFmultimedia::ShowFileName(const std::string& name) {
  if (name.empty()) {
    Bname->setText("choose file...");
    return;
  }
  QString shown = QString::fromLocal8Bit(name.c_str());
  if (shown.size() > 30) shown = "..." + shown.right(27);
  Bname->setText(shown);
}

}  // namespace vellum
