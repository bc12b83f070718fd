// The import dialog and the HTML open choice.
#include "dialogs/exchange/TFimp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <QLabel>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "common/Messages.h"
#include "common/NameText.h"
#include "common/OptionStore.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {

// Runs the import dialog, in which files are collected, options set per format and RunImport
// started, and a second small dialog that asks how to open an HTML page. In TFimp the current
// format steers the rest: it names the stored section, sets the mask of the file browser and
// decides whether the link tab shows. A change of format therefore saves the old options before
// the new ones are loaded. Files reach the chosen list from the browser, from a drop or from
// AddFile, while DoList fills a separate list by following links; DoImport takes one of the two
// lists, registers a new background picture and runs the import. TFScegliApriHtml shows one of two
// groups of choices, depending on whether a source hypertext is named, and reduces the answer to
// one number.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Falls back to the home folder when the system names no documents folder or the one named does
// not exist on disk.
std::string DefaultImportFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty() || !QFileInfo(docs).isDir()) docs = QDir::homePath();
  return docs.toStdString();
}

// The format's masks for the file list ("*.rtf;*.doc;"), which matches them without regard to case.
std::string MaskOf(uint8_t id) {
  // An id without a format entry gives an empty mask instead of a null dereference.
  const ImportFormatInfo* f = ImportFormatOf(id);
  return f ? std::string(f->mask) : std::string();
}

// LoadOptions compares the stored text with "1", so what is written here must stay exactly "1" for
// a checked box.
std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// The order matters: BuildUi makes the widgets, the format list is filled, and only then does
// LoadOptions write the stored values into those widgets.
TFimp::TFimp(TKDXset& doc, const ImportDialogValues& values, QWidget* parent)
    : QDialog(parent), doc_(doc), values_(values) {
  setObjectName("Fimp");
  setWindowTitle("Import");
  setMinimumSize(520, 360);
  setAcceptDrops(true);
  listed_ = ListedImportFormats(values_.docAvailable);
  BuildUi();
  // BuildUi has already connected the box to FormatChosen, and the first item added changes the
  // current index. Without updating_ that signal would save the still unset fields over the stored
  // options.
  updating_ = true;
  // The entry is used without a null check, so each id in listed_ must be one that ImportFormatOf
  // knows.
  for (uint8_t id : listed_) formatBox_->addItem(ImportFormatOf(id)->caption, id);
  formatBox_->setCurrentIndex(formatBox_->findData(int(format_)));
  updating_ = false;
  LoadOptions();
  tabs_->setCurrentWidget(pathPage_);
  if (values_.whenOfficeKnown && !values_.docAvailable) {
    // The text is set before the call, so that an answer given at once can still clear it in
    // OfficeKnown.
    status_->setText("Looking for LibreOffice for the DOC formats...");
    values_.whenOfficeKnown(this, [this](bool present) { OfficeKnown(present); });
  }
}

// Takes the answer of the search for the office converter. When it is there, the format list is
// built again with the DOC formats while the current format stays selected, so the options on
// screen are neither saved nor reloaded.
void TFimp::OfficeKnown(bool present) {
  // Only the search message is cleared; a status text written by an import in the meantime stays.
  if (status_->text().startsWith("Looking for LibreOffice")) status_->clear();
  if (!present || values_.docAvailable) return;
  values_.docAvailable = true;
  listed_ = ListedImportFormats(true);
  // clear() and the first addItem both change the current index; the flag keeps FormatChosen from
  // taking these for a choice by the user.
  updating_ = true;
  formatBox_->clear();
  for (uint8_t id : listed_) formatBox_->addItem(ImportFormatOf(id)->caption, id);
  formatBox_->setCurrentIndex(formatBox_->findData(int(format_)));
  updating_ = false;
}

// The options are stored on cancel too. The widgets can still be read here, because the child
// widgets are deleted later, by the base class destructor.
TFimp::~TFimp() { SaveOptions(); }

// Builds the tabs and connects them. It must run before anything that reads or writes a field,
// such as LoadOptions, SetFolder or the status text.
void TFimp::BuildUi() {
  auto* top = new QVBoxLayout(this);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(new QLabel("Format:"));
  formatBox_ = new QComboBox;
  formatBox_->setObjectName("CBformato");
  formatRow->addWidget(formatBox_, 1);
  if (values_.reprobe) {
    auto* reprobe = new QPushButton("Look for LibreOffice again");
    reprobe->setObjectName("BReloadWord");
    reprobe->setAutoDefault(false);
    formatRow->addWidget(reprobe);
    connect(reprobe, &QPushButton::clicked, this, &TFimp::ReprobeClick);
  }
  top->addLayout(formatRow);
  connect(formatBox_, &QComboBox::currentIndexChanged, this, [this](int i) { FormatChosen(i); });
  tabs_ = new QTabWidget;
  top->addWidget(tabs_, 1);

  // Path: the browser on the left, the chosen files on the right.
  pathPage_ = new QWidget;
  auto* path = new QVBoxLayout(pathPage_);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("Folder:"));
  folderEdit_ = new QLineEdit;
  folderEdit_->setObjectName("Edit1");
  auto* up = new QPushButton("Previous directory");
  up->setObjectName("BPrevDir");
  auto* newFolder = new QPushButton("New folder");
  newFolder->setObjectName("BNewFolder");
  auto* reload = new QPushButton("Reload");
  reload->setObjectName("BReload");
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(up);
  folderRow->addWidget(newFolder);
  folderRow->addWidget(reload);
  path->addLayout(folderRow);
  auto* lists = new QHBoxLayout;
  files_ = new TOvFileListView;
  files_->setObjectName("FileList");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lists->addWidget(files_, 1);
  auto* middle = new QVBoxLayout;
  auto* add = new QPushButton("Add >>");
  auto* remove = new QPushButton("<< Remove");
  middle->addStretch(1);
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch(1);
  lists->addLayout(middle);
  chosen_ = new QTreeWidget;
  chosen_->setObjectName("FilesScelti");
  chosen_->setHeaderLabels({"Name"});
  chosen_->setRootIsDecorated(false);
  chosen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lists->addWidget(chosen_, 1);
  path->addLayout(lists, 1);
  tabs_->addTab(pathPage_, "        Path");
  // Both widgets pass their key presses through eventFilter, which handles Enter in the folder
  // field and Delete in the chosen list.
  folderEdit_->installEventFilter(this);
  chosen_->installEventFilter(this);
  connect(up, &QPushButton::clicked, this, [this] { files_->GoUp(); });
  connect(newFolder, &QPushButton::clicked, this, [this] { files_->NewFolder("New folder"); });
  connect(reload, &QPushButton::clicked, this, [this] { files_->Reload(); });
  // Browsing writes the folder into the field; a double click on a file (or Enter) takes it.
  connect(files_, &TOvFileListView::DirectoryChanged, this, [this](const QString& f) { folderEdit_->setText(f); });
  connect(files_, &TOvFileListView::FileActivated, this, [this] { AddSelectedFromBrowser(); });
  connect(add, &QPushButton::clicked, this, [this] { AddSelectedFromBrowser(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    // Deleting an item also takes it out of the tree. The loop runs over the list returned by
    // selectedItems, so the deletions do not disturb it.
    for (QTreeWidgetItem* item : chosen_->selectedItems()) delete item;
  });

  // Following links from a start page (HTML only).
  linkPage_ = new QWidget;
  auto* link = new QVBoxLayout(linkPage_);
  auto* rootRow = new QHBoxLayout;
  rootRow->addWidget(new QLabel("Start from:"));
  rootEdit_ = new QLineEdit;
  rootEdit_->setObjectName("Eroot");
  auto* rootButton = new QPushButton("...");
  rootRow->addWidget(rootEdit_, 1);
  rootRow->addWidget(rootButton);
  link->addLayout(rootRow);
  auto* levelRow = new QHBoxLayout;
  levelRow->addWidget(new QLabel("Levels:"));
  levels_ = new QSpinBox;
  levels_->setObjectName("ELivelli");
  levels_->setRange(0, 200);
  levels_->setValue(2);
  auto* doList = new QPushButton("Do list");
  count_ = new QLabel;
  count_->setObjectName("LabNum");
  auto* removeLinked = new QPushButton("Remove");
  levelRow->addWidget(levels_);
  levelRow->addWidget(doList);
  levelRow->addWidget(count_);
  levelRow->addStretch(1);
  levelRow->addWidget(removeLinked);
  link->addLayout(levelRow);
  linked_ = new QTreeWidget;
  linked_->setObjectName("LVpages");
  linked_->setHeaderLabels({"File"});
  linked_->setRootIsDecorated(false);
  linked_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  link->addWidget(linked_, 1);
  tabs_->addTab(linkPage_, "        Automatic import, by following links");
  connect(rootButton, &QPushButton::clicked, this, [this] {
    FileQuestion q;
    q.caption = "Start from";
    q.filter = "Html files (*.htm,*.html)|*.htm;*.html";
    q.initialFolder = QFileInfo(rootEdit_->text()).absolutePath().toStdString();
    if (Prompts().ChooseFile(q)) rootEdit_->setText(Q(q.fileName));
  });
  connect(doList, &QPushButton::clicked, this, [this] { DoList(); });
  connect(removeLinked, &QPushButton::clicked, this, [this] {
    for (QTreeWidgetItem* item : linked_->selectedItems()) delete item;
  });
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
    // Only an empty start field is filled, so a page typed or set before is kept. The proposal is
    // just the folder with a slash; DoList does nothing until a file name completes it.
    if (tabs_->currentWidget() == linkPage_ && rootEdit_->text().isEmpty()) rootEdit_->setText(Q(Folder() + "/"));
  });

  // Options.
  auto* options = new QWidget;
  auto* form = new QFormLayout(options);
  gif_ = new QCheckBox("Convert in GIF all imported images");
  summary_ = new QCheckBox("use RTF headings to index and cut pages");
  skipTable_ = new QCheckBox("Import HTML: ignore tables");
  common_ = new QCheckBox("common summary for all imported files");
  parPerPage_ = new QSpinBox;
  parPerPage_->setRange(6, 300);
  titLevel_ = new QSpinBox;
  titLevel_->setRange(1, 15);
  for (QCheckBox* b : {gif_, summary_, skipTable_, common_}) form->addRow(b);
  form->addRow("Max paragraphs per page:", parPerPage_);
  // The background colour of the pages made, shown on the button's sample.
  background_ = new QPushButton("Background colour...");
  background_->setObjectName("BColSfondo");
  background_->setAutoDefault(false);
  // Paints the sample on the button, so it has to come after background_ is created.
  ShowBackgroundColour();
  connect(background_, &QPushButton::clicked, this, [this] {
    uint32_t colour = backgroundColour_;
    if (!Prompts().ChooseColor(colour)) return;
    backgroundColour_ = colour;
    ShowBackgroundColour();
  });
  form->addRow(background_);
  // The background picture of the pages made, from the image chooser.
  auto* imageRow = new QHBoxLayout;
  useImage_ = new QCheckBox("Use image as background");
  useImage_->setObjectName("CBsfondo");
  imageButton_ = new QPushButton("Background image...");
  imageButton_->setObjectName("BImmagine");
  imageButton_->setAutoDefault(false);
  imageName_ = new QLabel;
  imageName_->setObjectName("DisplaySf");
  imageName_->setTextFormat(Qt::PlainText);
  imageRow->addWidget(useImage_);
  imageRow->addWidget(imageButton_);
  imageRow->addWidget(imageName_, 1);
  form->addRow(imageRow);
  const bool canChoose = static_cast<bool>(values_.chooseImage);
  // Without a chooser from the opener there is no way to pick a picture, so both controls stay
  // disabled.
  useImage_->setEnabled(canChoose);
  imageButton_->setEnabled(canChoose);
  connect(imageButton_, &QPushButton::clicked, this, [this] { ChooseBackgroundImage(); });
  connect(useImage_, &QCheckBox::toggled, this, [this](bool on) {
    // Unchecking forgets the choice, and checking the box again starts without a picture. An
    // unregistered picture is not freed here; unregisteredImage_ still owns it.
    if (!on) backgroundImage_ = nullptr;
    ShowBackgroundImage();
  });
  form->addRow("ignore headings with level > from:", titLevel_);
  tabs_->addTab(options, "        Options");
  // The tab captions are padded with leading blanks; the tooltips get them trimmed.
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabToolTip(i, tabs_->tabText(i).trimmed());

  status_ = new QLabel;
  status_->setObjectName("LabelStatus");
  progress_ = new QProgressBar;
  progress_->setRange(0, 100);
  progress_->hide();
  top->addWidget(status_);
  top->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  okButton_ = new QPushButton("&Import");
  okButton_->setObjectName("BOk");
  okButton_->setDefault(true);
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(okButton_);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(okButton_, &QPushButton::clicked, this, [this] { DoImport(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 480);
}

// Each format has its own section. The uint8_t is promoted to int by to_string, so format 3 gives
// "imp\3" and not a control character.
std::string TFimp::Section() const { return "imp\\" + std::to_string(format_); }

// Fills the fields from the section of format_ and adapts the browser mask and the link tab to
// that format. An empty stored value counts as missing and gives the default.
void TFimp::LoadOptions() {
  const std::string sec = Section();
  auto value = [&](const char* name, const char* def) {
    const std::string v = ReadSectionValue(sec, name);
    return v.empty() ? std::string(def) : v;
  };
  std::string folder = value("impPathInWindow", "");
  // A stored folder may have been deleted or be on a drive that is gone, so it is checked before
  // it is used.
  if (folder.empty() || !QFileInfo(Q(folder)).isDir()) folder = DefaultImportFolder();
  gif_->setChecked(value("allToGif", "0") == "1");
  summary_->setChecked(value("summary", "0") == "1");
  skipTable_->setChecked(value("skiptable", "0") == "1");
  common_->setChecked(value("comune", "0") == "1");
  // The spin boxes clamp what is read: a stored "0" becomes 6 paragraphs here, and a stored level
  // of "40" becomes 15 below. Text that is no number counts as 0 and is clamped likewise.
  parPerPage_->setValue(std::atoi(value("numParPerPag", "100").c_str()));
  titLevel_->setValue(std::atoi(value("titLevel", "4").c_str()));
  files_->SetMask(MaskOf(format_));
  SetFolder(folder);
  tabs_->setTabVisible(tabs_->indexOf(linkPage_), format_ == kImportHtml);
}

// Writes under the section of the current format_, so it has to run before format_ changes. The
// background colour, the picture, the start page and the number of levels are not stored.
void TFimp::SaveOptions() {
  const std::string sec = Section();
  WriteSectionValue(sec, "impPathInWindow", Folder());
  WriteSectionValue(sec, "allToGif", Flag(gif_->isChecked()));
  WriteSectionValue(sec, "summary", Flag(summary_->isChecked()));
  WriteSectionValue(sec, "skiptable", Flag(skipTable_->isChecked()));
  WriteSectionValue(sec, "comune", Flag(common_->isChecked()));
  WriteSectionValue(sec, "numParPerPag", std::to_string(parPerPage_->value()));
  WriteSectionValue(sec, "titLevel", std::to_string(titLevel_->value()));
}

// Save, switch, load: with format_ set first, the fields of the old format would be written into
// the section of the new one. An index below 0 means that no item is selected.
void TFimp::FormatChosen(int index) {
  if (updating_ || index < 0) return;
  SaveOptions();
  format_ = static_cast<uint8_t>(formatBox_->itemData(index).toInt());
  LoadOptions();
}

// Works through the box: the index change sends the signal that runs FormatChosen, which saves and
// loads the options. Selecting the current format again leaves the fields as they are, and an id
// that is not listed gives false.
bool TFimp::SelectFormat(uint8_t id) {
  const int index = formatBox_->findData(int(id));
  if (index < 0) return false;
  if (index != formatBox_->currentIndex()) formatBox_->setCurrentIndex(index);
  return true;
}

void TFimp::ShowBackgroundColour() {
  // Red is in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128 and blue
  // 255.
  const QColor c(int(backgroundColour_ & 0xFF), int((backgroundColour_ >> 8) & 0xFF), int((backgroundColour_ >> 16) & 0xFF));
  QPixmap sample(16, 16);
  sample.fill(c);
  background_->setIcon(QIcon(sample));
}

// Lets the opener's chooser pick a picture. The result may already belong to the document or be a
// new unregistered object, which the dialog then owns until DoImport registers it. A null answer
// keeps the earlier choice.
void TFimp::ChooseBackgroundImage() {
  if (!values_.chooseImage) return;
  // Only a registered picture has a number to preselect; -1 is passed when there is none.
  const int32_t initial = backgroundImage_ && backgroundImage_->Registered() ? backgroundImage_->Number() : -1;
  TKDXoggetto* chosen = values_.chooseImage(initial);
  if (!chosen) return;
  // A picture chosen before and never put into the document goes with the new choice.
  if (chosen != unregisteredImage_.get()) unregisteredImage_.reset(chosen->Registered() ? nullptr : chosen);
  backgroundImage_ = chosen;
  // setChecked sends toggled only when the state changes, so the name is refreshed directly when
  // the box is already checked.
  if (useImage_->isChecked()) ShowBackgroundImage();
  else useImage_->setChecked(true);
}

void TFimp::ShowBackgroundImage() {
  imageName_->setText(backgroundImage_ ? ToUnicode(backgroundImage_->GetName()) : QString());
}

TKDXoggetto* TFimp::BackgroundImage() const { return useImage_->isChecked() ? backgroundImage_ : nullptr; }

// Asks first, then hides the dialog, runs the search and closes. The dialog ends as Accepted
// although no import ran, so outcome_ is left unchanged here.
void TFimp::ReprobeClick() {
  if (!values_.reprobe) return;
  PromptBox box{PromptKind::Question, "Import", "Reload import list? This will require few seconds.", PromptButtons::YesNo};
  if (Prompts().Message(box) != PromptAnswer::Yes) return;
  hide();
  values_.reprobe();
  done(QDialog::Accepted);
}

namespace {
// Keeps only the URLs that name local files, in the order of the drop; missing data gives an empty
// list.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}
}  // namespace

// Only the presence of a local file is checked while dragging; DropFiles looks at the file types
// after the drop.
void TFimp::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TFimp::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = LocalFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  DropFiles(files);
}

// The extension of the first file decides whether the drop is taken at all. With an empty list
// that file goes through AddFile and may switch the format; the others are added only if the
// format then current accepts them. When the list already has entries, the first file must pass
// that same test.
void TFimp::DropFiles(const std::vector<std::string>& files) {
  static const char* const kTaken[] = {".txt", ".ini", ".asc", ".rtf", ".pas", ".c", ".cpp", ".doc", ".docx", ".odt", ".wri"};
  if (files.empty()) return;
  QString ext = QFileInfo(Q(files.front())).suffix().toLower();
  // suffix() gives the part after the last dot without the dot: "Notes.old.RTF" becomes ".rtf". A
  // name without extension becomes "." and matches no entry.
  ext.prepend('.');
  if (std::none_of(std::begin(kTaken), std::end(kTaken), [&](const char* e) { return ext == e; })) return;
  size_t next = 0;
  // next moves past the first file here, so that the loop below does not add it a second time.
  if (chosen_->topLevelItemCount() == 0) AddFile(files[next++]);
  for (; next < files.size(); ++next)
    if (AcceptsFileType(files[next])) AddChosenFile(files[next]);
}

bool TFimp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys of the numeric pad carry KeypadModifier, so it is masked out; otherwise its Enter and
  // Delete would not count as plain keys.
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (watched == folderEdit_ && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    SetFolder(Folder());
    // The key is consumed. Passed on, Enter would reach the dialog and press the default button,
    // which starts the import.
    return true;
  }
  if (watched == chosen_ && plain && key->key() == Qt::Key_Delete) {
    for (QTreeWidgetItem* item : chosen_->selectedItems()) delete item;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

std::string TFimp::Folder() const { return folderEdit_->text().trimmed().toStdString(); }

// Puts the folder into the field and into the browser without checking that it exists. LoadOptions
// checks beforehand; the Enter key and AddFile pass on what they have.
void TFimp::SetFolder(const std::string& folder) {
  folderEdit_->setText(Q(folder));
  files_->SetDirectory(folder);
}

bool TFimp::AcceptsFileType(const std::string& fileName) const { return ImportFormatAccepts(format_, fileName); }

void TFimp::AddChosenFile(const std::string& fileName) {
  // The list holds absolute paths, so an entry keeps its meaning when the current directory
  // changes before the import.
  const std::string full = QFileInfo(Q(fileName)).absoluteFilePath().toStdString();
  for (const std::string& f : ChosenFiles())
    if (f.rfind(full, 0) == 0) return;
  new QTreeWidgetItem(chosen_, QStringList{Q(full)});
}

// Adds the file, switches to the format found for it and shows its folder. The file is added even
// when no listed format fits; the format then stays as it was.
void TFimp::AddFile(const std::string& fileName) {
  const std::string full = QFileInfo(Q(fileName)).absoluteFilePath().toStdString();
  AddChosenFile(full);
  const int id = ImportFormatForFile(listed_, full);
  if (id >= 0) SelectFormat(static_cast<uint8_t>(id));
  // Must follow SelectFormat: a change of format loads the stored folder of the new format, which
  // would replace the folder of the file.
  SetFolder(QFileInfo(Q(full)).absolutePath().toStdString());
  // An HTML file also becomes the start page for following links, unless one is already entered.
  if (id == kImportHtml && rootEdit_->text().isEmpty()) rootEdit_->setText(Q(full));
}

// Copies the files selected in the browser to the chosen list and skips folders. The Add button,
// the activation of a file and an import with nothing chosen all come here.
void TFimp::AddSelectedFromBrowser() {
  for (const QModelIndex& i : files_->selectionModel()->selectedRows()) {
    const std::string full = files_->ItemFileName(i);
    if (full.empty() || QFileInfo(Q(full)).isDir()) continue;
    bool listed = false;
    for (const std::string& f : ChosenFiles())
      if (f.rfind(full, 0) == 0) listed = true;
    if (!listed) new QTreeWidgetItem(chosen_, QStringList{Q(full)});
  }
}

std::vector<std::string> TFimp::ChosenFiles() const {
  std::vector<std::string> files;
  for (int i = 0; i < chosen_->topLevelItemCount(); ++i) files.push_back(chosen_->topLevelItem(i)->text(0).toStdString());
  return files;
}

// A row out of range gives a null item, and deleting null does nothing.
void TFimp::RemoveChosen(int row) { delete chosen_->topLevelItem(row); }

// LoadOptions shows the tab for the HTML format only, so the visibility of the tab answers the
// question.
bool TFimp::LinkTabAvailable() const { return tabs_->isTabVisible(tabs_->indexOf(linkPage_)); }
void TFimp::ShowLinkTab() {
  if (LinkTabAvailable()) tabs_->setCurrentWidget(linkPage_);
}
void TFimp::ShowPathTab() { tabs_->setCurrentWidget(pathPage_); }
void TFimp::SetStartFile(const std::string& file) { rootEdit_->setText(Q(file)); }
// The spin box clamps the value to 0..200.
void TFimp::SetLevels(int levels) { levels_->setValue(levels); }
void TFimp::SetSkipTables(bool on) { skipTable_->setChecked(on); }

// Lists the files reached from the start page within the chosen number of levels. The old list
// goes first, so a start that is empty or no file leaves an empty list.
void TFimp::DoList() {
  linked_->clear();
  const std::string start = rootEdit_->text().trimmed().toStdString();
  if (start.empty() || !QFileInfo(Q(start)).isFile()) return;
  progress_->setValue(0);
  progress_->show();
  TKDXtoHtml html;
  std::vector<std::string> found;
  int steps = 0;
  html.ListLinkedFiles(start, found, levels_->value(), [&] {
    // The total is not known in advance, so the bar goes round: step 100 shows 100, step 101
    // starts again at 0.
    progress_->setValue(++steps % 101);
    // Repaints are let through during the walk, but clicks and keys are held back, so the dialog
    // cannot start a second listing from inside this one.
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  progress_->hide();
  linked_->setUpdatesEnabled(false);
  // The start page is the first row; DoImport takes the folder of the first row as the HTML root.
  new QTreeWidgetItem(linked_, QStringList{Q(start)});
  for (const std::string& f : found) new QTreeWidgetItem(linked_, QStringList{Q(f)});
  linked_->setUpdatesEnabled(true);
  count_->setText(QString("(%1)").arg(linked_->topLevelItemCount()));
}

std::vector<std::string> TFimp::LinkedFiles() const {
  std::vector<std::string> files;
  for (int i = 0; i < linked_->topLevelItemCount(); ++i) files.push_back(linked_->topLevelItem(i)->text(0).toStdString());
  return files;
}

QString TFimp::StatusText() const { return status_->text(); }

// Receives the reports of RunImport. Phase 10 moves the bar round without a total, the other
// phases hide it and show a text, and the end report changes nothing, as DoImport sets the final
// state itself.
void TFimp::ImportProgress(int pag, int tot, int phase) {
  if (phase == kProgressEnded) return;
  if (phase == 10) {
    if (progress_->isHidden()) {
      progress_->setValue(0);
      progress_->show();
    }
    // From 98 the bar goes to 99; the next report gives 100, which becomes 0. Events are processed
    // only at even positions, so at every second report.
    int pos = progress_->value() + 1;
    if (pos >= 100) pos = 0;
    progress_->setValue(pos);
    progress_->repaint();
    if (pos % 2 == 0 && QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  progress_->hide();
  status_->setText(Q(ImportProgressText(pag, tot, phase)));
  // Paints at once, because the import does not return to the event loop between two reports.
  status_->repaint();
}

// Collects the settings, runs the import and closes the dialog when it succeeds. With no file, or
// after a failure, the dialog stays open; the result is returned and also kept in outcome_.
ImportOutcome TFimp::DoImport() {
  outcome_ = ImportOutcome{};
  ImportSettings s;
  s.format = format_;
  // The linked list counts only while its tab is in front. From another tab an HTML import uses
  // the chosen files, even if links were listed before.
  const bool following = format_ == kImportHtml && tabs_->currentWidget() == linkPage_;
  if (following) {
    s.files = LinkedFiles();
    if (!s.files.empty()) s.htmlRoot = QFileInfo(Q(s.files.front())).absolutePath().toStdString();
  } else {
    // With nothing in the chosen list, the files selected in the browser are taken, so Add can be
    // skipped.
    if (chosen_->topLevelItemCount() == 0) AddSelectedFromBrowser();
    s.files = ChosenFiles();
  }
  if (s.files.empty()) {
    ShowWarning("You should choose one file at least");
    outcome_.message = "no file";
    return outcome_;
  }
  s.allToGif = gif_->isChecked();
  s.summary = summary_->isChecked();
  s.skipTables = skipTable_->isChecked();
  s.commonSummary = common_->isChecked();
  s.paragraphsPerPage = parPerPage_->value();
  s.backgroundColour = backgroundColour_;
  if (!useImage_->isChecked()) backgroundImage_ = nullptr;
  if (backgroundImage_ && !backgroundImage_->Registered()) {
    // From here on the picture belongs to the document.
    backgroundImage_->Register(doc_.ObjectCount(immagine));
    // The dialog gives up its ownership; otherwise its destructor would delete a picture the
    // document uses. On a second try after a failure the picture is already registered, and this
    // block is passed over.
    if (unregisteredImage_.get() == backgroundImage_) (void)unregisteredImage_.release();
  }
  s.backgroundImage = backgroundImage_;
  s.firstPageInto = values_.firstPageInto;
  s.headingLevel = titLevel_->value();
  // Stores the options before the run, so they are kept whatever its outcome.
  SaveOptions();
  okButton_->setEnabled(false);
  // Override cursors are stacked, so this call needs the matching restore after the run.
  if (QApplication::instance()) QApplication::setOverrideCursor(Qt::WaitCursor);
  outcome_ = RunImport(doc_, s, [this](int pag, int tot, int phase) { ImportProgress(pag, tot, phase); }, values_.docToRtf);
  if (QApplication::instance()) QApplication::restoreOverrideCursor();
  okButton_->setEnabled(true);
  progress_->hide();
  // A failure may come without a message; then only the status line reports it.
  if (!outcome_.ok) {
    status_->setText("Import failed.");
    if (!outcome_.message.empty()) ShowError(outcome_.message);
    return outcome_;
  }
  status_->setText("Import done.");
  accept();
  return outcome_;
}

// ---- the HTML open choice

TFScegliApriHtml::TFScegliApriHtml(const std::string& sourceDocument, QWidget* parent)
    : QDialog(parent), source_(sourceDocument) {
  setObjectName("FScegliApriHtml");
  setWindowTitle("Open");
  auto* top = new QVBoxLayout(this);
  label_ = new QLabel;
  label_->setWordWrap(true);
  top->addWidget(label_);
  auto makeGroup = [&](const std::vector<const char*>& texts, std::vector<QRadioButton*>& buttons, const char* name) {
    auto* box = new QGroupBox;
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    for (const char* t : texts) {
      auto* b = new QRadioButton(t);
      l->addWidget(b);
      buttons.push_back(b);
    }
    // The first button is checked at once, so each group has a selection even if the user touches
    // nothing. The buttons of one box exclude each other but not those of the other box.
    buttons.front()->setChecked(true);
    top->addWidget(box);
    return box;
  };
  kindGroup_ = makeGroup({"insert page in current hypertext (page import)", "open new hypertext with this page as first page",
                          "edit a page set (hypertext) with this page as home page"},
                         kind_, "RGkind");
  aehGroup_ = makeGroup({"edit this page in his own hypertext (native format)", "open a copy of the hypertext that contains the page",
                         "open a new hypertext with the page copied as first page", "insert a copy of the page in current hypertext"},
                        aeh_, "RGaeh");
  top->addWidget(new QLabel("(Format losses, if any, may be corrected in the editor)"));
  auto* buttons = new QHBoxLayout;
  search_ = new QPushButton("Search...");
  buttons->addWidget(search_);
  buttons->addStretch(1);
  auto* ok = new QPushButton("&Ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(search_, &QPushButton::clicked, this, [this] { Search(); });
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

// With the error_code argument, a path that cannot be examined gives false instead of an
// exception.
bool TFScegliApriHtml::SourceFound() const {
  std::error_code ec;
  return !source_.empty() && std::filesystem::is_regular_file(source_, ec);
}

// Brings the window in line with source_: a named source shows the second group and the label, and
// the search button only while the file is not found. It has to run after each change of source_.
void TFScegliApriHtml::Refresh() {
  const bool marker = !source_.empty();
  kindGroup_->setVisible(!marker);
  aehGroup_->setVisible(marker);
  label_->setVisible(marker);
  search_->setVisible(marker && !SourceFound());
  if (!marker) return;
  if (SourceFound())
    label_->setText(Q("This html page comes from the hypertext  \"" + source_ +
                      "\":  will use the page in native format, i.e. will get the page from the hypertext. "));
  else
    label_->setText(Q("This Html page comes from the hypertext  \"" + source_ +
                      "\". Vellumark can't find it. Press Search to search for it. If you don't search you will edit "
                      "the Html, and some page formatting may be lost."));
}

// Counts from 0 within the group in use: 0 to 2 without a source, 0 to 3 with one. Other values
// change nothing.
void TFScegliApriHtml::SetItem(int item) {
  std::vector<QRadioButton*>& group = source_.empty() ? kind_ : aeh_;
  if (item >= 0 && item < static_cast<int>(group.size())) group[static_cast<size_t>(item)]->setChecked(true);
}

// isHidden tells whether the label itself was hidden, so this also works before the dialog is
// shown, when isVisible would still be false.
QString TFScegliApriHtml::LabelText() const { return label_->isHidden() ? QString() : label_->text(); }
bool TFScegliApriHtml::SearchShown() const { return !search_->isHidden(); }

// Offers the bare file name of the missing hypertext to start with. A cancelled question keeps
// source_; a chosen file replaces it, and Refresh updates the label and the search button.
void TFScegliApriHtml::Search() {
  FileQuestion q;
  q.caption = "Search the file:";
  q.filter = "Hypertexts (*.kdx)|*.kdx|All files (*.*)|*.*";
  q.fileName = FileNameOfPath(source_);
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return;
  source_ = q.fileName;
  Refresh();
}

// Turns the checked button into choice_: 0 to 2 for the first group, 3 to 6 for the second. The
// second button of the second group has index 1 and gives 4.
bool TFScegliApriHtml::Confirm() {
  auto index = [](const std::vector<QRadioButton*>& g) {
    for (size_t i = 0; i < g.size(); ++i)
      if (g[i]->isChecked()) return static_cast<int>(i);
    return 0;
  };
  if (source_.empty()) {
    choice_ = index(kind_);
  } else {
    choice_ = index(aeh_) + 3;
    // Choices 3 and 4 work on the source hypertext itself, so the user is asked when it is not
    // found. Any answer but Yes returns to the open dialog, where Search can be used; choice_ has
    // already been set by then.
    if (!SourceFound() && (choice_ == 3 || choice_ == 4) &&
        AskYesNo("The Vellumark hypertext pertaining the selected page was not found. Choose No, then Search, to search "
                 "for the hypertext. Choose Yes to try import hypertext from Html.") != IDYES)
      return false;
  }
  accept();
  return true;
}

}  // namespace vellum
