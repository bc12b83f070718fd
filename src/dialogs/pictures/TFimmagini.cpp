// The image chooser.
#include "dialogs/pictures/TFimmagini.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "authoring/ProgramFolders.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "common/OptionStore.h"
#include "dialogs/files/FileListViews.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/LinkAddress.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

// Lets the user choose pictures from the document's own album, from disk or from another e-book,
// and returns them as image objects of the open document. Mode decides which tabs FormShow offers
// and whether several pictures may be returned. Each tab's preview method shows the selection and
// sets okEnabled_; TakeChoice, run by OK and by a double click, turns that selection into
// ChosenImage and ChosenImages. Files that are not web pictures are converted to a work file
// first. FormClose undoes a transparency not taken, deletes the work file and closes the other
// e-book.
std::string LowerExt(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}

// Failure is ignored and an empty name does nothing, so callers need not know whether a converted
// file exists.
void RemoveFile(const std::string& name) {
  if (name.empty()) return;
  std::error_code ec;
  fs::remove(name, ec);
}

// A file whose size cannot be read gives an empty text instead of an error.
QString FileSizeText(const std::string& name) {
  std::error_code ec;
  const auto size = fs::file_size(name, ec);
  return ec ? QString() : QString::number(static_cast<qulonglong>(size));
}

// A picture shown in a scroll box at its natural size, or stretched to fill it.
QScrollArea* Framed(QWidget* picture) {
  auto* scroll = new QScrollArea;
  // The scroll area puts the picture inside its viewport and owns it from here on. SetStretch
  // relies on this nesting: it looks for the scroll area two parents above each picture.
  scroll->setWidget(picture);
  scroll->setWidgetResizable(false);
  scroll->setMinimumSize(200, 160);
  return scroll;
}

// Where clip art can be had when none lies beside the program.
constexpr const char* kClipartAddress = "https://vellum.example/clipart/";

// The final semicolon matches the form that ApplyMask gives a mask. Bitmaps are listed here
// although IsWebPictureExt leaves them out: they can be chosen, and DiskPreview converts them.
constexpr const char* kDefaultMask = "*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.wmf;";

// A title of the list is being edited in place.
bool Renaming(const QWidget& list) {
  // The list's in-place editor is a line edit somewhere below the list. The ancestor test tells it
  // from the dialog's search fields, which are line edits too.
  QWidget* focus = QApplication::focusWidget();
  return focus && qobject_cast<QLineEdit*>(focus) && list.isAncestorOf(focus);
}

}  // namespace

// Decides whether DiskPreview takes a file as it is or converts it. Case does not matter:
// "Photo.JPG" is compared as ".jpg" and passes, while "photo.bmp" fails and is converted.
bool IsWebPictureExt(const std::string& fileName) {
  const std::string ext = LowerExt(fileName);
  return ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".wmf";
}

// Builds the tabs first and restores the clip art box last, because ticking that box runs
// ShowClipart, which needs ClipartFolder and the disk list in place.
TFimmagini::TFimmagini(TKDXset& document, QWidget* parent)
    : QDialog(parent), ClipartFolder(ProgramFolders::Current().clipart), doc_(document) {
  setObjectName("Fimmagini");
  setWindowTitle("Insert images:");
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  tabs_->setObjectName("PageControl1");
  auto* album = new QWidget;
  album->setObjectName("TSinterno");
  auto* disk = new QWidget;
  disk->setObjectName("TSfile");
  auto* other = new QWidget;
  other->setObjectName("TSaltroIpertesto");
  // ActiveTab casts the tab's position to a Tab value, so the order of these three calls must
  // agree with the values of AlbumTab, DiskTab and OtherTab.
  tabs_->addTab(album, "From internal photo album");
  tabs_->addTab(disk, "From disk");
  tabs_->addTab(other, "From other hypertext");
  top->addWidget(tabs_, 1);
  BuildAlbumTab(album);
  BuildDiskTab(disk);
  BuildOtherTab(other);

  auto* buttons = new QHBoxLayout;
  stretch_ = new QCheckBox("Stretch");
  stretch_->setObjectName("CBstretch");
  buttons->addWidget(stretch_);
  buttons->addStretch(1);
  ok_ = new QPushButton("&Ok");
  ok_->setObjectName("BOk");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("&Cancel");
  cancel->setObjectName("BAnnulla");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  connect(stretch_, &QCheckBox::toggled, this, [this](bool on) { SetStretch(on); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (TakeChoice()) done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  // Connected only after the tabs are filled: QTabWidget already signals a current tab when the
  // first one is added, and TabChanged would then use lists that do not exist yet.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
  resize(860, 580);
  // Checked from the last session, the box shows the clip art at once.
  clipartBox_->setChecked(ReadOption("ClipImg") == "1");
}

// Members are destroyed before the child widgets, so the list would outlive other_ and still point
// into it. The link is cut first, then the document is closed.
TFimmagini::~TFimmagini() {
  RemoveFile(convertedFile_);
  otherList_->LinkedKDXset = nullptr;
  CloseForGood(other_);
}

void TFimmagini::BuildAlbumTab(QWidget* page) {
  auto* split = new QSplitter;
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  l->addWidget(new QLabel("Search image by title:"));
  auto* row = new QHBoxLayout;
  albumSearch_ = new QLineEdit;
  albumSearch_->setObjectName("Edit1");
  auto* find = new QPushButton("Search");
  find->setObjectName("BCerca");
  row->addWidget(albumSearch_, 1);
  row->addWidget(find);
  l->addLayout(row);
  albumList_ = new TKDXListView;
  albumList_->setObjectName("KDXListViewImg");
  albumList_->LinkedKDXset = &doc_;
  albumList_->Objects = immagine;
  l->addWidget(albumList_, 1);
  albumCount_ = new QLabel;
  albumCount_->setObjectName("LabelNum");
  l->addWidget(albumCount_);
  split->addWidget(left);
  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  albumDisplay_ = new TAImageDisplay;
  albumDisplay_->setObjectName("DisplayImg");
  r->addWidget(Framed(albumDisplay_), 1);
  albumTransparent_ = new QCheckBox("Transparent");
  albumTransparent_->setObjectName("CBtransI");
  albumTransparent_->setEnabled(false);
  r->addWidget(albumTransparent_);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  (new QVBoxLayout(page))->addWidget(split);

  // The button and Enter run the same search. Enter also reaches the default OK button, which is
  // why TakeChoice checks for focus in the search fields.
  connect(find, &QPushButton::clicked, this, [this] { SearchAlbum(albumSearch_->text()); });
  connect(albumSearch_, &QLineEdit::returnPressed, this, [this] { SearchAlbum(albumSearch_->text()); });
  connect(albumList_, &QTreeWidget::itemSelectionChanged, this, [this] { AlbumPreview(); });
  // A double click counts as OK, but only when the preview found a picture to take.
  connect(albumList_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OkEnabled() && TakeChoice()) done(1);
  });
  // AlbumPreview sets this box to match the picture it shows, with loading_ on. Without the check,
  // merely selecting a picture would count as the user changing its transparency.
  connect(albumTransparent_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    // The picture is shared by every placement: the change shows at once throughout the e-book, and
    // only OK keeps it.
    if (TKDXoggetto* o = albumList_->SelectedObject()) {
      transparency_.Show(*o, on);
      albumDisplay_->RefreshPicture();
    }
  });
}

void TFimmagini::BuildDiskTab(QWidget* page) {
  auto* split = new QSplitter;
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  l->addWidget(new QLabel("Search image:"));
  auto* row = new QHBoxLayout;
  diskSearch_ = new QLineEdit;
  diskSearch_->setObjectName("EditFileF");
  auto* find = new QPushButton("Search");
  find->setObjectName("BCercaF");
  auto* findFile = new QPushButton("...");
  findFile->setObjectName("BtrovaImg");
  findFile->setToolTip("Search file...");
  auto* up = new QPushButton("Previous directory");
  up->setObjectName("BFileGoBack");
  row->addWidget(diskSearch_, 1);
  row->addWidget(find);
  row->addWidget(findFile);
  l->addLayout(row);
  auto* folderRow = new QHBoxLayout;
  diskFolders_ = new TOvFileComboBox;
  diskFolders_->setObjectName("OvFileComboBox1");
  folderRow->addWidget(diskFolders_, 1);
  folderRow->addWidget(up);
  l->addLayout(folderRow);
  auto* viewRow = new QHBoxLayout;
  auto* views = new QButtonGroup(this);
  struct ViewButton {
    const char* caption;
    const char* name;
    ViewStyle style;
  };
  // The style is copied into each handler because the loop's ViewButton is gone by the time a
  // button is clicked. Details starts checked, in step with the icon view being hidden below.
  for (const ViewButton& v : {ViewButton{"Big icons", "BBigIcons", ViewStyle::Icons},
                              ViewButton{"Small icons", "BSmallIcons", ViewStyle::List},
                              ViewButton{"List", "BDetails", ViewStyle::Details}}) {
    auto* b = new QPushButton(v.caption);
    b->setObjectName(v.name);
    b->setCheckable(true);
    b->setChecked(v.style == ViewStyle::Details);
    views->addButton(b);
    viewRow->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, style = v.style] { SetDiskViewStyle(style); });
  }
  viewRow->addStretch(1);
  auto* clipart = new QPushButton("Clipart");
  clipart->setObjectName("BClipart");
  clipartBox_ = new QCheckBox("clipart");
  clipartBox_->setObjectName("CBclipart");
  viewRow->addWidget(clipart);
  viewRow->addWidget(clipartBox_);
  l->addLayout(viewRow);
  connect(clipart, &QPushButton::clicked, this, [this] { ShowClipart(); });
  // Ticking goes to the clip art folder at once; unticking leaves the list where it is. FormClose
  // stores the state for the next session.
  connect(clipartBox_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) ShowClipart();
  });
  diskList_ = new TOvFileListView;
  diskList_->setObjectName("FileListF");
  diskList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  diskList_->SetShowHidden(false);
  diskList_->SetMask(kDefaultMask);
  diskList_->setContextMenuPolicy(Qt::CustomContextMenu);
  diskFolders_->SetLinkedFileList(diskList_);
  l->addWidget(diskList_, 1);
  // The icon views show the list's own entries and share its selection.
  diskIcons_ = new QListView;
  diskIcons_->setObjectName("FileListFIcons");
  diskIcons_->setModel(diskList_->model());
  // This must follow setModel, which gives the view a selection model of its own. With the list's
  // model shared, one connection to selectionChanged serves both views, and SelectedDiskFiles can
  // ask the list alone.
  diskIcons_->setSelectionModel(diskList_->selectionModel());
  diskIcons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  diskIcons_->setResizeMode(QListView::Adjust);
  diskIcons_->setContextMenuPolicy(Qt::CustomContextMenu);
  diskIcons_->hide();
  l->addWidget(diskIcons_, 1);
  split->addWidget(left);

  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  source_ = new TAImage;
  source_->setObjectName("AImageF");
  r->addWidget(Framed(source_), 1);
  diskRefusal_ = new QLabel;
  // Holds the reason why a selected file cannot be shown. DiskPreview shows it only when the
  // picture gives a reason.
  diskRefusal_->setObjectName("LRefusal");
  diskRefusal_->setWordWrap(true);
  diskRefusal_->hide();
  r->addWidget(diskRefusal_);
  auto* format = new QHBoxLayout;
  gif_ = new QRadioButton("GIF");
  gif_->setObjectName("RBgif");
  gif_->setChecked(true);
  jpg_ = new QRadioButton("JPG");
  jpg_->setObjectName("RBjpg");
  quality_ = new TOvSpinEdit;
  quality_->setObjectName("Equalita");
  quality_->SetMinValue(0);
  quality_->SetMaxValue(100);
  quality_->SetValue(25);
  diskTransparent_ = new QCheckBox("Transparent");
  diskTransparent_->setObjectName("CBtrans");
  diskTransparent_->setEnabled(false);
  format->addWidget(gif_);
  format->addWidget(jpg_);
  format->addWidget(new QLabel("Quality:"));
  format->addWidget(quality_);
  format->addWidget(diskTransparent_);
  format->addStretch(1);
  r->addLayout(format);
  conversionPanel_ = new QGroupBox("Converted");
  conversionPanel_->setObjectName("PanelImportImg");
  auto* c = new QVBoxLayout(conversionPanel_);
  auto* sizes = new QHBoxLayout;
  fromSize_ = new QLabel;
  toSize_ = new QLabel;
  sizes->addWidget(new QLabel("From:"));
  sizes->addWidget(fromSize_);
  sizes->addWidget(new QLabel("To:"));
  sizes->addWidget(toSize_);
  sizes->addStretch(1);
  c->addLayout(sizes);
  converted_ = new TAImage;
  converted_->setObjectName("AImageImpF");
  c->addWidget(Framed(converted_), 1);
  conversionPanel_->hide();
  r->addWidget(conversionPanel_, 1);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  (new QVBoxLayout(page))->addWidget(split);

  auto search = [this] { SearchDisk(diskSearch_->text().toStdString()); };
  connect(find, &QPushButton::clicked, this, search);
  connect(diskSearch_, &QLineEdit::returnPressed, this, search);
  // The chosen path goes through the search field, so it takes the same way as a typed one:
  // SearchDisk changes folder if needed and then finds the name. A missing FindFile handler or an
  // empty answer changes nothing.
  connect(findFile, &QPushButton::clicked, this, [this, search] {
    if (!FindFile) return;
    const std::string chosen = FindFile(1);
    if (chosen.empty()) return;
    diskSearch_->setText(QString::fromStdString(chosen));
    search();
  });
  connect(up, &QPushButton::clicked, this, [this] { diskList_->GoUp(); });
  connect(diskList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { DiskPreview(); });
  // The icon view shares the model but keeps its own root, so it has to be moved to the new folder
  // by hand. The preview is refreshed because the old selection no longer applies.
  connect(diskList_, &TOvFileListView::DirectoryChanged, this, [this] {
    diskIcons_->setRootIndex(diskList_->rootIndex());
    DiskPreview();
  });
  connect(diskIcons_, &QListView::activated, this, [this](const QModelIndex& index) { DiskIconActivated(index); });
  connect(diskList_, &TOvFileListView::DirectoryLoaded, this, [this] {
    diskIcons_->setRootIndex(diskList_->rootIndex());
    if (pendingSearch_.empty()) return;
    // The name is copied and the member cleared before the search, so a pending name is used once
    // and a later reload of the folder does not move the selection again.
    const std::string name = pendingSearch_;
    pendingSearch_.clear();
    diskList_->IncrementalFind(name);
    DiskPreview();
  });
  connect(diskList_, &TOvFileListView::FileActivated, this, [this] {
    if (OkEnabled() && TakeChoice()) done(1);
  });
  auto masks = [this](QAbstractItemView* view, const QPoint& at) {
    QMenu menu;
    for (const char* mask : {"*.*", kDefaultMask, "*.gif", "*.jpg", "*.jpeg", "*.wmf"}) {
      QAction* a = menu.addAction(mask);
      a->setCheckable(true);
      const std::string shown = diskList_->Mask();
      // The list's mask may carry the closing semicolon that the menu entry lacks, so both forms
      // are compared: a mask of "*.gif;" ticks the entry "*.gif".
      a->setChecked(shown == mask || shown == std::string(mask) + ";");
    }
    // exec returns null when the menu is dismissed, and the mask then stays as it was. The
    // position comes from the view that was clicked, since the list and the icon view share this
    // menu.
    if (QAction* chosen = menu.exec(view->viewport()->mapToGlobal(at))) ApplyMask(chosen->text());
  };
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{diskList_, diskIcons_})
    connect(view, &QWidget::customContextMenuRequested, this, [view, masks](const QPoint& at) { masks(view, at); });
  // DiskPreview itself may set the transparency box, and loading_ keeps that from starting another
  // preview. A change made by the user runs a new conversion where one is needed.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{gif_, jpg_, diskTransparent_})
    connect(b, &QAbstractButton::toggled, this, [this] {
      if (!loading_) DiskPreview();
    });
  connect(quality_, &TOvSpinEdit::BtnClick, this, [this] { DiskPreview(); });
  connect(quality_, &TOvSpinEdit::Return, this, [this] { DiskPreview(); });
}

void TFimmagini::BuildOtherTab(QWidget* page) {
  auto* split = new QSplitter;
  auto* left = new QSplitter(Qt::Vertical);
  auto* files = new QWidget;
  auto* f = new QVBoxLayout(files);
  f->addWidget(new QLabel("Search hypertext:"));
  auto* row = new QHBoxLayout;
  otherFileSearch_ = new QLineEdit;
  otherFileSearch_->setObjectName("EditFileAI");
  auto* findDoc = new QPushButton("Search");
  findDoc->setObjectName("CercaFileAI");
  auto* findFile = new QPushButton("...");
  findFile->setObjectName("BTrovaFile");
  findFile->setToolTip("Search file...");
  row->addWidget(otherFileSearch_, 1);
  row->addWidget(findDoc);
  row->addWidget(findFile);
  f->addLayout(row);
  otherFiles_ = new TOvFileListView;
  otherFiles_->setObjectName("FileListAI");
  otherFiles_->SetMask("*.kdx;");
  f->addWidget(otherFiles_, 1);
  left->addWidget(files);
  otherPanel_ = new QWidget;
  otherPanel_->setObjectName("PanelImmaginiAI");
  auto* p = new QVBoxLayout(otherPanel_);
  p->addWidget(new QLabel("Search image by title:"));
  auto* row2 = new QHBoxLayout;
  otherSearch_ = new QLineEdit;
  otherSearch_->setObjectName("EditAI");
  auto* findImage = new QPushButton("Search");
  findImage->setObjectName("BCercaAI");
  row2->addWidget(otherSearch_, 1);
  row2->addWidget(findImage);
  p->addLayout(row2);
  otherList_ = new TKDXListView;
  otherList_->setObjectName("KDXListViewAI");
  otherList_->Objects = immagine;
  // The other e-book is opened for viewing only, so its titles cannot be edited in place here,
  // unlike the open document's in the album list.
  otherList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  p->addWidget(otherList_, 1);
  otherPanel_->hide();
  left->addWidget(otherPanel_);
  split->addWidget(left);
  otherDisplay_ = new TAImageDisplay;
  otherDisplay_->setObjectName("DisplayAI");
  split->addWidget(Framed(otherDisplay_));
  split->setStretchFactor(1, 1);
  (new QVBoxLayout(page))->addWidget(split);

  // Typed text is first tried as an e-book to open. Only when that fails is its last part looked
  // for in the file list, after the list has moved to the folder named in the text, if there is
  // one.
  auto openTyped = [this] {
    const std::string typed = otherFileSearch_->text().toStdString();
    const fs::path path(typed);
    if (path.has_parent_path() && path.parent_path().string() != otherFiles_->Directory())
      otherFiles_->SetDirectory(path.parent_path().string());
    if (!OpenOtherDocument(typed)) otherFiles_->IncrementalFind(path.filename().string());
  };
  connect(findDoc, &QPushButton::clicked, this, openTyped);
  connect(otherFileSearch_, &QLineEdit::returnPressed, this, openTyped);
  connect(findFile, &QPushButton::clicked, this, [this, openTyped] {
    if (!FindFile) return;
    const std::string chosen = FindFile(0);
    if (chosen.empty()) return;
    otherFileSearch_->setText(QString::fromStdString(chosen));
    openTyped();
  });
  auto findImageNow = [this] {
    ListViewIncrementalFind(*otherList_, otherSearch_->text());
    OtherPreview();
  };
  connect(findImage, &QPushButton::clicked, this, findImageNow);
  connect(otherSearch_, &QLineEdit::returnPressed, this, findImageNow);
  // Selecting a file opens it at once. The field is filled as well, so that Enter or Search there
  // repeats the same file; an empty name, as after clearSelection, is ignored.
  connect(otherFiles_, &TOvFileListView::SelectionChanged, this, [this] {
    const std::string file = otherFiles_->SelectedFileName();
    if (file.empty()) return;
    otherFileSearch_->setText(QString::fromStdString(file));
    OpenOtherDocument(file);
  });
  connect(otherList_, &QTreeWidget::itemSelectionChanged, this, [this] { OtherPreview(); });
  connect(otherList_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OkEnabled() && TakeChoice()) done(1);
  });
}

// ------------------------------------------------------------------------------------------ showing

void TFimmagini::FormShow() {
  // Clearing the selections below fires their change signals. With loading_ on, DiskPreview
  // returns at once instead of working on a half-reset dialog.
  loading_ = true;
  albumDisplay_->ShowPicture(nullptr);
  otherDisplay_->ShowPicture(nullptr);
  ChosenImage = nullptr;
  ChosenImages.clear();
  diskList_->clearSelection();
  otherFiles_->clearSelection();
  source_->SetImageNameL("");
  converted_->SetImageNameL("");
  ClearConverted();
  conversionPanel_->hide();
  // Only mode 4 returns several album pictures, so only there may more than one row be selected.
  // The disk list does not depend on this setting.
  const auto selection = Mode == 4 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  albumList_->setSelectionMode(selection);
  otherList_->setSelectionMode(selection);
  // The home folder is used only when no folder is set yet; later showings of the same dialog open
  // where the user left off.
  if (diskList_->Directory().empty()) diskList_->SetDirectory(QDir::homePath().toStdString());
  if (otherFiles_->Directory().empty()) otherFiles_->SetDirectory(QDir::homePath().toStdString());
  loading_ = false;

  // Hiding tabs and changing the current one would call TabChanged in the middle of the set-up.
  // The signals stay blocked until the method returns, and the cases that need TabChanged call it
  // themselves.
  const QSignalBlocker quiet(tabs_);
  switch (Mode) {
    case 1:
      tabs_->setTabVisible(AlbumTab, true);
      tabs_->setTabVisible(DiskTab, false);
      tabs_->setTabVisible(OtherTab, false);
      tabs_->setCurrentIndex(AlbumTab);
      // TabChanged is not called here, because it switches OK off. ReloadAlbum has just set OK
      // from the preselected picture, so the user can confirm it straight away.
      ReloadAlbum();
      break;
    case 2:
      tabs_->setTabVisible(AlbumTab, false);
      tabs_->setTabVisible(DiskTab, true);
      tabs_->setTabVisible(OtherTab, true);
      tabs_->setCurrentIndex(DiskTab);
      TabChanged();
      break;
    case 3:
      tabs_->setTabVisible(AlbumTab, false);
      tabs_->setTabVisible(DiskTab, true);
      tabs_->setTabVisible(OtherTab, false);
      tabs_->setCurrentIndex(DiskTab);
      diskSearch_->setText(QString::fromStdString(InitialFile));
      TabChanged();
      // The search comes after TabChanged, since its preview may enable OK for InitialFile and
      // TabChanged would switch it off again.
      SearchDisk(InitialFile);
      break;
    default:
      for (int t : {AlbumTab, DiskTab, OtherTab}) tabs_->setTabVisible(t, true);
      ReloadAlbum();
      // An empty album offers nothing to choose, so the dialog then starts on the disk tab. With
      // one picture or more it starts on the album and keeps the OK state set by ReloadAlbum.
      tabs_->setCurrentIndex(albumList_->topLevelItemCount() > 0 ? AlbumTab : DiskTab);
      if (ActiveTab() == DiskTab) TabChanged();
      break;
  }
}

void TFimmagini::ReloadAlbum() {
  albumList_->Reload();
  // A negative InitialImage means that no picture is preselected. FormClose sets it back to -1, so
  // the opener has to set it again before each showing.
  if (InitialImage >= 0) albumList_->SelectNumber(InitialImage);
  AlbumPreview();
  albumCount_->setText(QString("N°: %1").arg(albumList_->topLevelItemCount()));
}

void TFimmagini::FormClose() {
  // Closed without OK (Cancel, Escape, the window's close box): a transparency ticked is taken back.
  transparency_.PutBack();
  // The lists and displays let go of their objects before the other e-book is closed at the end.
  // The transparency comes even earlier, while the album is still listed.
  albumList_->clear();
  otherList_->clear();
  albumDisplay_->ShowPicture(nullptr);
  otherDisplay_->ShowPicture(nullptr);
  source_->SetImageNameL("");
  converted_->SetImageNameL("");
  ClearConverted();
  InitialImage = -1;
  WriteOption("ClipImg", clipartBox_->isChecked() ? "1" : "0");
  // The link is cut before the document goes, so the list is never left pointing at a closed one.
  otherList_->LinkedKDXset = nullptr;
  CloseForGood(other_);
  otherFile_.clear();
  otherPanel_->hide();
}

void TFimmagini::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  raise();
}

void TFimmagini::closeEvent(QCloseEvent* e) {
  // Enter in a title being edited ends the editing without closing the dialog.
  if (Renaming(*albumList_)) {
    albumList_->EndEdit(false);
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// ------------------------------------------------------------------------------------------ tabs

TFimmagini::Tab TFimmagini::ActiveTab() const { return static_cast<Tab>(tabs_->currentIndex()); }
bool TFimmagini::TabShown(Tab tab) const { return tabs_->isTabVisible(tab); }
void TFimmagini::SetActiveTab(Tab tab) { tabs_->setCurrentIndex(tab); }
bool TFimmagini::OkEnabled() const { return okEnabled_; }

void TFimmagini::TabChanged() {
  switch (ActiveTab()) {
    case AlbumTab:
      // The album may not have been loaded yet when the dialog opened on another tab. A filled
      // list is kept as it is, along with its selection.
      if (albumList_->topLevelItemCount() == 0) ReloadAlbum();
      albumCount_->setText(QString("N°: %1").arg(albumList_->topLevelItemCount()));
      break;
    case OtherTab: OtherPreview(); break;
    case DiskTab: DiskPreview(); break;
  }
  // A new tab waits for a new selection.
  okEnabled_ = false;
  ok_->setEnabled(false);
}

void TFimmagini::SetStretch(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{albumDisplay_, otherDisplay_, source_, converted_}) {
    // A framed picture's parent is the viewport and the scroll area is one level above it. A
    // widget without a parent gives null and is skipped.
    auto* scroll = qobject_cast<QScrollArea*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
    if (scroll) scroll->setWidgetResizable(on);
    // Turning stretch off does not shrink a widget that had been stretched, so each picture goes
    // back to its natural size here.
    if (!on) w->adjustSize();
  }
}

// ------------------------------------------------------------------------------------------ album

void TFimmagini::SearchAlbum(const QString& text) {
  // The search may land on the row already selected, in which case the list signals no change; the
  // preview is therefore refreshed here in any case.
  ListViewIncrementalFind(*albumList_, text);
  AlbumPreview();
}

// Shows the selected album picture and sets OK and the transparency box to match it. loading_ is
// on throughout, so ticking the box from here does not alter the picture.
void TFimmagini::AlbumPreview() {
  loading_ = true;
  TKDXoggetto* o = albumList_->SelectedObject();
  // The box was the picture shown before: another picture shown puts that one back.
  if (transparency_.Object() && transparency_.Object() != o) transparency_.PutBack();
  PictureRef picture = o ? o->GetPicture() : nullptr;
  albumDisplay_->ShowPicture(picture);
  if (picture) albumDisplay_->resize(picture->Width(), picture->Height());
  okEnabled_ = picture != nullptr;
  ok_->setEnabled(okEnabled_);
  const bool gif = picture && picture->Format() == PictureFormat::Gif;
  // The box is usable for GIF pictures only. TakeChoice reads this enabled state again to decide
  // whether a transparency is there to be taken.
  albumTransparent_->setEnabled(gif);
  // Without a GIF chosen the box says nothing of the picture shown before.
  albumTransparent_->setChecked(gif && picture->GifTransparent());
  loading_ = false;
}

// ------------------------------------------------------------------------------------------ disk

void TFimmagini::SetDiskFolder(const std::string& folder) { diskList_->SetDirectory(folder); }

// Accepts a bare name or a path. For "/pics/sun.gif" with another folder listed, the list moves to
// "/pics" and "sun.gif" is searched there; if the folder does not exist, the name is searched in
// the current one. Empty text does nothing.
void TFimmagini::SearchDisk(const std::string& text) {
  if (text.empty()) return;
  const fs::path path(text);
  const std::string name = path.filename().string();
  if (path.has_parent_path() && path.parent_path().string() != diskList_->Directory()) {
    const std::string folder = path.parent_path().string();
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
      // The list reads the new folder in the background: the name is found once it is listed.
      pendingSearch_ = name;
      diskList_->SetDirectory(folder);
      // The name was stored before the folder change, so the DirectoryLoaded handler can finish
      // the search. If the folder is listed already, the stored name is dropped and the search
      // goes on here.
      if (!diskList_->Loaded()) return;
      pendingSearch_.clear();
    }
  }
  // The folder is right but still being read, so the name waits for DirectoryLoaded as well. A
  // newer search replaces an older waiting one.
  if (!diskList_->Loaded()) {
    pendingSearch_ = name;
    return;
  }
  diskList_->IncrementalFind(name);
  DiskPreview();
}

// Selects all the given files or none: if one of them is not listed in the current folder, the
// selection stays unchanged and the result is false. An empty list clears the selection and
// returns true.
bool TFimmagini::SelectDiskFiles(const std::vector<std::string>& paths) {
  QItemSelectionModel* selection = diskList_->selectionModel();
  QAbstractItemModel* model = diskList_->model();
  const QModelIndex root = diskList_->rootIndex();
  QItemSelection wanted;
  int found = 0;
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    const std::string name = diskList_->ItemFileName(index);
    for (const std::string& p : paths)
      if (fs::path(p).lexically_normal() == fs::path(name).lexically_normal()) {
        wanted.select(index, index);
        ++found;
      }
  }
  if (found != static_cast<int>(paths.size())) return false;
  // Changing the selection signals DiskPreview. With loading_ on those calls do nothing, and the
  // one call below previews the finished selection.
  loading_ = true;
  selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!wanted.isEmpty()) selection->setCurrentIndex(wanted.indexes().front(), QItemSelectionModel::NoUpdate);
  loading_ = false;
  DiskPreview();
  return true;
}

std::vector<std::string> TFimmagini::SelectedDiskFiles() const {
  std::vector<std::string> files;
  // The icon view selects the first column only: every selected row counts once.
  for (const QModelIndex& i : diskList_->selectionModel()->selectedIndexes()) {
    // In the details view a selected row gives one index for each column, so without this test one
    // file would look like several and lose its preview.
    if (i.column() != 0) continue;
    const std::string name = diskList_->ItemFileName(i);
    std::error_code ec;
    // Folders and files that have vanished are left out: a folder selected together with one
    // picture still counts as a single file.
    if (!name.empty() && fs::is_regular_file(name, ec)) files.push_back(name);
  }
  return files;
}

void TFimmagini::SetConvertToGif(bool gif) { (gif ? gif_ : jpg_)->setChecked(true); }
void TFimmagini::SetTransparent(bool on) { diskTransparent_->setChecked(on); }
void TFimmagini::SetQuality(int quality) {
  quality_->SetValue(quality);
  DiskPreview();
}
// isHidden tells the panel's own state. isVisible would be false whenever the dialog or its tab is
// not on screen.
bool TFimmagini::ConversionShown() const { return !conversionPanel_->isHidden(); }
QString TFimmagini::DiskRefusal() const { return diskRefusal_->isHidden() ? QString() : diskRefusal_->text(); }

void TFimmagini::ShowClipart() {
  // Without a clip art folder the user is asked first, and only a yes opens the download address.
  // The disk list then keeps its folder.
  std::error_code ec;
  if (!ClipartFolder.empty() && fs::is_directory(ClipartFolder, ec)) {
    diskList_->SetDirectory(ClipartFolder);
    return;
  }
  if (AskYesNo("Clip art not found. Download clip art?") == IDYES) OpenLinkAddress(kClipartAddress);
}

void TFimmagini::SetDiskViewStyle(ViewStyle style) {
  // Set before DiskView is called below, which reads it to pick the view that takes the focus.
  viewStyle_ = style;
  const bool details = style == ViewStyle::Details;
  if (!details) {
    ShowIconsAs(*diskIcons_, style == ViewStyle::Icons, diskList_->rootIndex());
  }
  QAbstractItemView* was = details ? static_cast<QAbstractItemView*>(diskIcons_) : diskList_;
  // Asked before the switch, because hiding a view makes it lose the focus. The new view takes it
  // over only if the old one had it.
  const bool focused = was->hasFocus();
  diskList_->setVisible(details);
  diskIcons_->setVisible(!details);
  if (focused) DiskView().setFocus();
  // Keeps the three buttons right when the style is set from code. They act on clicked, which
  // setChecked does not send, so this does not call back into the method.
  for (QAbstractButton* b : findChildren<QAbstractButton*>())
    if (b->objectName() == (style == ViewStyle::Icons ? "BBigIcons" : style == ViewStyle::List ? "BSmallIcons" : "BDetails"))
      b->setChecked(true);
}

QAbstractItemView& TFimmagini::DiskView() {
  if (viewStyle_ == ViewStyle::Details) return *diskList_;
  return *diskIcons_;
}

// Activating a folder enters it; activating a file counts as OK when the preview has accepted it.
// The index belongs to the shared model, so the list can give its file name.
void TFimmagini::DiskIconActivated(const QModelIndex& index) {
  const std::string path = diskList_->ItemFileName(index);
  std::error_code ec;
  if (path.empty()) return;
  if (fs::is_directory(path, ec)) {
    diskList_->SetDirectory(path);
    return;
  }
  if (OkEnabled() && TakeChoice()) done(1);
}

// An empty convertedFile_ is how DiskPreview and TakeChoice know that the source file itself is
// meant, so the name is cleared even if the deletion fails.
void TFimmagini::ClearConverted() {
  RemoveFile(convertedFile_);
  convertedFile_.clear();
}

// Gives a mask its closing semicolon: "*.jpg" becomes "*.jpg;". The mask must not be empty,
// because its last character is read; the menu entries all meet this.
void TFimmagini::ApplyMask(const QString& mask) {
  std::string m = mask.toStdString();
  if (m.back() != ';') m += ';';
  diskList_->SetMask(m);
}

// Previews the disk selection and decides what OK would take: several files as they are, one web
// picture as it is, or one other picture converted. loading_ guards against re-entry and is
// cleared only by finish, so each way out after this check has to call it, or later previews would
// do nothing.
void TFimmagini::DiskPreview() {
  if (loading_) return;
  loading_ = true;
  converted_->SetImageNameL("");
  diskTransparent_->setEnabled(false);
  const std::vector<std::string> files = SelectedDiskFiles();
  // Reads convertedFile_ to tell which picture is shown, so ClearConverted must come before it
  // wherever no conversion is meant.
  auto finish = [this](bool ok) {
    okEnabled_ = ok;
    ok_->setEnabled(ok);
    // The picture shown last decides what the GIF and JPEG controls offer.
    const TKDXpicture& shown = convertedFile_.empty() ? source_->Picture() : converted_->Picture();
    const bool gif = shown.HasGraphic() && shown.Format() == PictureFormat::Gif;
    diskTransparent_->setEnabled(gif);
    // An unconverted GIF sets the box from its own transparency. After a conversion the box was
    // the user's input, and overwriting it would lose that choice.
    if (gif && convertedFile_.empty()) diskTransparent_->setChecked(shown.GifTransparent());
    quality_->setEnabled(shown.HasGraphic() && !gif);
    loading_ = false;
  };
  // Two or more files are neither decoded nor converted here. OK is enabled, and TakeChoice
  // creates an image from each file directly.
  if (files.size() >= 2) {
    conversionPanel_->hide();
    ClearConverted();
    finish(true);
    return;
  }
  std::string name = files.empty() ? std::string() : files.front();
  diskRefusal_->hide();
  if (!name.empty()) {
    source_->SetImageNameL(name);
    // Decoded now, so that a picture that cannot be shown is refused here with its reason, not
    // placed to show nothing.
    if (source_->Picture().HasGraphic()) source_->Picture().Image();
    // A refused picture has its name cleared, so it goes on like an empty selection: no conversion
    // panel and no OK.
    if (!source_->Picture().HasGraphic()) {
      diskRefusal_->setText(QString::fromStdString(source_->Picture().Refusal()));
      diskRefusal_->setVisible(!diskRefusal_->text().isEmpty());
      source_->SetImageNameL("");
      name.clear();
    }
  }
  if (name.empty()) {
    conversionPanel_->hide();
    ClearConverted();
    finish(false);
    return;
  }
  source_->adjustSize();
  if (IsWebPictureExt(name)) {
    conversionPanel_->hide();
    ClearConverted();
    finish(true);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ClearConverted();
  const bool gif = gif_->isChecked();
  // The extension follows the chosen format: with GIF chosen "sun.bmp" is turned into "sun.gif",
  // and the document makes a unique work file name from that.
  convertedFile_ = doc_.UniqueWorkFileName(fs::path(name).replace_extension(gif ? ".gif" : ".jpg").string());
  const bool converted =
      source_->SaveConverted(*converted_, gif, convertedFile_, quality_->Value(), diskTransparent_->isChecked());
  QApplication::restoreOverrideCursor();
  // A failed conversion may have left part of a file, so it is removed and OK stays off.
  if (!converted) {
    conversionPanel_->hide();
    ClearConverted();
    finish(false);
    return;
  }
  converted_->adjustSize();
  fromSize_->setText(FileSizeText(name));
  toSize_->setText(FileSizeText(convertedFile_));
  conversionPanel_->show();
  finish(true);
}

// ------------------------------------------------------------------------------------------ other e-book

bool TFimmagini::OpenOtherDocument(const std::string& fileName) {
  std::error_code ec;
  const bool usable = !fileName.empty() && fs::is_regular_file(fileName, ec) && LowerExt(fileName) == ".kdx";
  // An empty name, a missing file or another extension closes the e-book that was open. The list
  // is emptied and unlinked first, since its rows belong to that document.
  if (!usable) {
    otherList_->clear();
    otherList_->LinkedKDXset = nullptr;
    CloseForGood(other_);
    otherFile_.clear();
    otherPanel_->hide();
    OtherPreview();
    return false;
  }
  // The same file selected again keeps the loaded document, and with it the selection in the
  // picture list; only the preview is refreshed.
  if (fileName != otherFile_ || !other_) {
    // Assigning the new document destroys the old one, so the list must be unlinked beforehand.
    otherList_->LinkedKDXset = nullptr;
    other_ = std::make_unique<TKDXset>();
    other_->ViewOnly = true;
    other_->MaxCacheImg = 60;
    if (!other_->LoadFromFile(fileName)) {
      other_.reset();
      otherFile_.clear();
      otherList_->clear();
      otherPanel_->hide();
      OtherPreview();
      return false;
    }
    otherFile_ = fileName;
    otherList_->LinkedKDXset = other_.get();
    otherList_->Reload();
  }
  otherPanel_->show();
  OtherPreview();
  return true;
}

// Without an open e-book the list is not asked at all; the display is emptied and OK goes off.
void TFimmagini::OtherPreview() {
  TKDXoggetto* o = other_ ? otherList_->SelectedObject() : nullptr;
  PictureRef picture = o ? o->GetPicture() : nullptr;
  otherDisplay_->ShowPicture(picture);
  if (picture) otherDisplay_->resize(picture->Width(), picture->Height());
  okEnabled_ = picture != nullptr;
  ok_->setEnabled(okEnabled_);
}

// ------------------------------------------------------------------------------------------ OK

bool TFimmagini::TakeChoice() {
  // Enter in a search field runs its search and keeps the dialog open.
  QWidget* focus = QApplication::focusWidget();
  // The search runs first and the comma expression then yields false, so the callers do not close
  // the dialog.
  if (focus == albumSearch_) return SearchAlbum(albumSearch_->text()), false;
  if (focus == diskSearch_) return SearchDisk(diskSearch_->text().toStdString()), false;
  if (focus == otherSearch_) {
    ListViewIncrementalFind(*otherList_, otherSearch_->text());
    OtherPreview();
    return false;
  }
  if (focus == otherFileSearch_) {
    OpenOtherDocument(otherFileSearch_->text().toStdString());
    return false;
  }
  if (!okEnabled_) return false;
  ChosenImage = nullptr;
  ChosenImages.clear();
  // A transparency ticked on the album tab goes only with an album picture taken.
  if (ActiveTab() != AlbumTab) transparency_.PutBack();
  // Null objects are skipped. ChosenImage ends as the last one taken: for A, B and C the list
  // holds all three and ChosenImage is C.
  auto take = [this](TKDXoggetto* o) {
    if (!o) return;
    ChosenImage = o;
    ChosenImages.push_back(o);
  };
  switch (ActiveTab()) {
    case AlbumTab: {
      std::vector<TKDXoggetto*> selected;
      albumList_->GetSelectedObjects(selected);
      if (TKDXoggetto* only = albumList_->SelectedObject(); selected.empty() && only) selected.push_back(only);
      // Outside mode 4 only the first selected picture counts.
      if (Mode != 4 && selected.size() > 1) selected.resize(1);
      for (TKDXoggetto* o : selected) take(o);
      TKDXoggetto* previewed = transparency_.Object();
      // A transparency tried on a picture that is not among those taken is put back, so OK keeps
      // it only for a chosen picture.
      if (previewed && std::find(selected.begin(), selected.end(), previewed) == selected.end()) transparency_.PutBack();
      // Only a GIF's transparency is the box's to set. Taken, it is a change of the e-book (one undo
      // step), kept even when the dialog that asked for the picture is cancelled.
      if (Mode != 4) {
        // Outside mode 4 the album hands its result over in ChosenImage alone, and the list stays
        // empty.
        ChosenImages.clear();
        if (ChosenImage && albumTransparent_->isEnabled()) transparency_.Take(doc_, *ChosenImage);
      } else if (transparency_.Object()) {
        // After the check above, the picture still held here is one of those taken, so its
        // transparency is kept.
        transparency_.Take(doc_, *transparency_.Object());
      }
      break;
    }
    case DiskTab: {
      const std::vector<std::string> files = SelectedDiskFiles();
      if (files.size() < 2) {
        // The converted work file goes before the selected file, and the picture giving the size
        // is chosen by the same test, so file and size belong together.
        const std::string file = convertedFile_.empty() ? (files.empty() ? std::string() : files.front()) : convertedFile_;
        const TKDXpicture& picture = convertedFile_.empty() ? source_->Picture() : converted_->Picture();
        // Returning false leaves the dialog open with nothing chosen.
        if (file.empty() || !picture.HasGraphic()) return false;
        try {
          take(doc_.NewImageObject(file, diskTransparent_->isChecked(), picture.Width(), picture.Height()));
        } catch (const std::exception&) {
          return false;
        }
        if (Mode != 4) ChosenImages.clear();
      } else {
        for (const std::string& f : files) take(doc_.NewImageFromFile(f));
      }
      break;
    }
    case OtherTab: {
      if (!other_) return false;
      std::vector<TKDXoggetto*> selected;
      otherList_->GetSelectedObjects(selected);
      if (TKDXoggetto* only = otherList_->SelectedObject(); selected.empty() && only) selected.push_back(only);
      if (Mode != 4 && selected.size() > 1) selected.resize(1);
      // The selected objects belong to the other e-book, which FormClose closes, so each is
      // imported and the open document's object is returned instead.
      for (TKDXoggetto* o : selected) take(doc_.ImportImageObject(*o));
      if (Mode != 4) ChosenImages.clear();
      break;
    }
  }
  // False when none of the selected items gave an image, and the dialog then stays open.
  return ChosenImage != nullptr;
}

}  // namespace vellum
