// The export dialog.
#include "dialogs/exchange/TFexp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "common/Messages.h"
#include "common/NameText.h"
#include "common/OptionStore.h"
#include "convert/html/TKDXListHtmlToTx.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/files/TOvDirTree.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"

namespace vellum {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty string comes back as "/"; a folder that already ends in a slash is returned unchanged.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no
// folder, and so does an empty string.
bool IsFolder(const std::string& f) {
  std::error_code ec;
  return !f.empty() && std::filesystem::is_directory(f, ec);
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// The six page values the options keep for every format; nothing shows or uses them.
constexpr const char* kPageValues[6][2] = {{"largh", "210"}, {"lungh", "297"}, {"top", "15"},
                                           {"bottom", "15"}, {"sx", "15"},    {"dx", "15"}};

}  // namespace

// The list of formats must not be empty, since its first entry becomes the current format.
// LoadOptions is called directly at the end because updating_ keeps FormatChosen quiet while the
// box is filled.
TFexp::TFexp(TKDXset& doc, const ExportDialogValues& values, CommandContext* c, QWidget* parent)
    : QDialog(parent), doc_(doc), values_(values), context_(c), html_(std::make_unique<TKDXtoHtml>()) {
  setObjectName("FExp");
  setWindowTitle("Export");
  setMinimumSize(520, 300);
  // Linked before BuildUi, which hands this converter to the page list.
  html_->LinkedKDXset = &doc_;
  listed_ = ListedExportFormats(values_.docAvailable);
  BuildUi();
  updating_ = true;
  for (uint8_t id : listed_) formatBox_->addItem(ExportFormatOf(id)->caption, id);
  formatBox_->setCurrentIndex(0);
  updating_ = false;
  format_ = listed_.front();
  LoadOptions();
  // Asked last, when the box, format_ and the options are in place, because OfficeKnown refills
  // the box and looks format_ up in it.
  if (values_.whenOfficeKnown && !values_.docAvailable)
    values_.whenOfficeKnown(this, [this](bool present) { OfficeKnown(present); });
}

// Adds the DOC formats while the dialog is open and keeps the chosen format and the fields as they
// are. The news is dropped when the program is absent, when the formats are already offered, or
// while an export runs.
void TFexp::OfficeKnown(bool present) {
  if (!present || values_.docAvailable || running_) return;
  values_.docAvailable = true;
  listed_ = ListedExportFormats(true);
  // clear() moves the box to index -1 and the first addItem to 0. Without the flag, FormatChosen
  // would take that 0 for a choice, save the options and switch to the first format.
  updating_ = true;
  formatBox_->clear();
  for (uint8_t id : listed_) formatBox_->addItem(ExportFormatOf(id)->caption, id);
  // The row is looked up by format id, since the added formats may have shifted it.
  formatBox_->setCurrentIndex(formatBox_->findData(int(format_)));
  updating_ = false;
}

// Options are kept however the dialog closes, Cancel included. The child widgets still exist here,
// as Qt deletes them in the base class destructor, so their values can be read.
TFexp::~TFexp() {
  if (!running_) SaveOptions();
}

void TFexp::BuildUi() {
  auto* top = new QVBoxLayout(this);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(new QLabel("Format:"));
  formatBox_ = new QComboBox;
  formatBox_->setObjectName("CBformato");
  formatRow->addWidget(formatBox_, 1);
  top->addLayout(formatRow);
  // Connected before the box has any items, so code that fills the box has to raise updating_
  // first.
  connect(formatBox_, &QComboBox::currentIndexChanged, this, [this](int i) { FormatChosen(i); });

  tabs_ = new QTabWidget;
  top->addWidget(tabs_, 1);

  // Pages to export.
  auto* pages = new QWidget;
  auto* pagesLayout = new QVBoxLayout(pages);
  list_ = new TKDXListHtmlToTx;
  list_->setObjectName("KDXListHtmlToTx1");
  list_->SetLinkedKDXtoHtml(html_.get());
  list_->SetCheckable(true);
  list_->setRootIsDecorated(false);
  pagesLayout->addWidget(list_, 1);
  auto* pageButtons = new QHBoxLayout;
  allButton_ = new QPushButton("All");
  allButton_->setObjectName("BscegliTutte");
  browseButton_ = new QPushButton("Browse...");
  browseButton_->setObjectName("Bscegli");
  pageButtons->addWidget(allButton_);
  pageButtons->addWidget(browseButton_);
  pageButtons->addStretch(1);
  for (const char* view : {"Big icons", "Small icons", "List"}) {
    auto* b = new QPushButton(view);
    pageButtons->addWidget(b);
    // The lambda copies a pointer to a string literal, which stays valid after the loop has ended.
    connect(b, &QPushButton::clicked, this, [this, view] {
      // The list is a report; the icon views show it without its detail columns.
      const bool report = std::string(view) == "List";
      // Starts at 1, so the first column stays in all three views.
      for (int col = 1; col < list_->columnCount(); ++col) list_->setColumnHidden(col, !report);
      list_->setIconSize(std::string(view) == "Big icons" ? QSize(32, 32) : QSize(16, 16));
    });
  }
  pagesLayout->addLayout(pageButtons);
  tabs_->addTab(pages, "        Pages to export");
  connect(allButton_, &QPushButton::clicked, this, [this] { ToggleAll(); });
  connect(browseButton_, &QPushButton::clicked, this, [this] { BrowsePages(); });

  // Path: the folder field, the folder tree or the file list with its path box, the main file.
  auto* path = new QWidget;
  auto* pathLayout = new QVBoxLayout(path);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("Folder:"));
  folderEdit_ = new QLineEdit;
  folderEdit_->setObjectName("Edit1");
  folderRow->addWidget(folderEdit_, 1);
  pathLayout->addLayout(folderRow);
  filesBox_ = new TOvFileComboBox;
  filesBox_->setObjectName("OvFileComboBox1");
  pathLayout->addWidget(filesBox_);
  tree_ = new TOvDirTree;
  tree_->setObjectName("OvDirTree1");
  files_ = new TOvFileListView;
  files_->setObjectName("OvFileListView1");
  // The list reads its folder only when it shows: behind the tree (or another tab) it reads nothing.
  files_->SetReadWhenShown(true);
  // The path box and the tree both drive the same file list, so one move can be reported by more
  // than one view; Browsed receives the reports of the tree and the list.
  filesBox_->SetLinkedFileList(files_);
  tree_->SetLinkedFileList(files_);
  pathLayout->addWidget(tree_, 1);
  pathLayout->addWidget(files_, 1);
  auto* browseRow = new QHBoxLayout;
  auto* newFolder = new QPushButton("New folder");
  newFolder->setObjectName("BNewFolder");
  auto* refresh = new QPushButton("Refresh");
  refresh->setObjectName("BRefresh");
  upButton_ = new QPushButton("Previous directory");
  upButton_->setObjectName("BPrevDir");
  browseRow->addWidget(newFolder);
  browseRow->addWidget(refresh);
  browseRow->addWidget(upButton_);
  browseRow->addStretch(1);
  pathLayout->addLayout(browseRow);
  auto* mainRow = new QHBoxLayout;
  mainLabel_ = new QLabel("Main file name:");
  mainEdit_ = new QLineEdit;
  mainEdit_->setObjectName("Eprinc");
  mainRow->addWidget(mainLabel_);
  mainRow->addWidget(mainEdit_, 1);
  pathLayout->addLayout(mainRow);
  tabs_->addTab(path, "        Path");
  folderEdit_->installEventFilter(this);
  mainEdit_->installEventFilter(this);
  connect(tree_, &TOvDirTree::DirectoryChanged, this, [this](const QString& f) { Browsed(f); });
  connect(files_, &TOvFileListView::DirectoryChanged, this, [this](const QString& f) { Browsed(f); });
  // A file chosen in the list becomes the main file; a selection that ends (its file gone from the disk)
  // leaves the name as it stands, typed or chosen.
  connect(files_, &TOvFileListView::SelectionChanged, this, [this] {
    // A folder selected in the list is passed over, so walking through folders does not replace
    // the main file name.
    const std::string chosen = files_->SelectedFileName();
    if (!chosen.empty() && !IsFolder(chosen)) mainEdit_->setText(Q(FileNameOfPath(chosen)));
  });
  connect(newFolder, &QPushButton::clicked, this, [this] {
    // Acts on whichever browser the current format shows: the tree for folder-only formats, the
    // file list for the others.
    if (TreeShown()) tree_->NewFolder("New folder");
    else files_->NewFolder("New folder");
  });
  connect(refresh, &QPushButton::clicked, this, [this] {
    if (TreeShown()) tree_->Rebuild();
    else files_->Reload();
  });
  connect(upButton_, &QPushButton::clicked, this, [this] { files_->GoUp(); });

  // Options: the help compiler.
  optionsPage_ = new QWidget;
  auto* opt = new QVBoxLayout(optionsPage_);
  runHcp_ = new QCheckBox("Start help compiler at the end of export");
  titKey_ = new QCheckBox("Set page titles as keywords");
  images_ = new QCheckBox("images in RTF");
  useReg_ = new QRadioButton("Use the program registered for .HPJ in Windows");
  usePath_ = new QRadioButton("Path of help compiler RTF->WinHelp:");
  // Checking one button clears the other, so SaveOptions stores the state of useReg_ alone and
  // LoadOptions derives both from it.
  auto* group = new QButtonGroup(this);
  group->addButton(useReg_);
  group->addButton(usePath_);
  hcpPath_ = new QLineEdit;
  hcpPath_->setMaxLength(127);
  auto* hcpButton = new QPushButton("...");
  auto* hcpRow = new QHBoxLayout;
  hcpRow->addWidget(hcpPath_, 1);
  hcpRow->addWidget(hcpButton);
  for (QWidget* w : std::initializer_list<QWidget*>{runHcp_, titKey_, images_, useReg_, usePath_}) opt->addWidget(w);
  opt->addLayout(hcpRow);
  opt->addStretch(1);
  tabs_->addTab(optionsPage_, "        Options");
  hcpPath_->installEventFilter(this);
  connect(hcpButton, &QPushButton::clicked, this, [this] {
    FileQuestion q;
    q.caption = "Help compiler";
    q.filter = "Executable files (*.exe,*.com)|*.EXE;*.COM;All files (*.*)|*.*";
    q.fileName = hcpPath_->text().toStdString();
    // A cancelled question leaves the path as it was.
    if (Prompts().ChooseFile(q)) hcpPath_->setText(Q(q.fileName));
  });
  // Tabs show their caption without the leading blanks as their tip.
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
  okButton_ = new QPushButton("&Export");
  okButton_->setObjectName("BOk");
  // As the default button it would be pressed by Enter in a line edit, which is why eventFilter
  // swallows that key in the three fields.
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton("&Cancel");
  cancelButton_->setObjectName("BAnnulla");
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  top->addLayout(buttons);
  connect(okButton_, &QPushButton::clicked, this, [this] { DoExport(); });
  // Goes through reject(), so the same button closes the dialog when idle and stops the export
  // while one runs.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
  resize(640, 460);
}

// The documents folder Qt names need not exist on the disk; the home folder stands in for it then.
// The result ends in a slash.
std::string TFexp::DefaultFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return WithSlash((QFileInfo(docs).isDir() ? docs : QDir::homePath()).toStdString());
}

// The section follows format_ at the moment of the call: format 3 uses "exp\3". Options of the old
// format must therefore be saved before format_ changes.
std::string TFexp::Section() const { return "exp\\" + std::to_string(format_); }

// Fills the fields from the options of format_, which must be set beforehand. updating_ is a plain
// flag and is false on return, so a caller cannot keep its own updating_ stretch open across this
// call.
void TFexp::LoadOptions() {
  updating_ = true;
  const std::string sec = Section();
  // The compiler path is one option shared by all formats, unlike the values read from the
  // format's section.
  hcpPath_->setText(Q(ReadOption("HcpPath")));
  std::string folder = ReadSectionValue(sec, "expPathInWindow");
  // Remembered for SetExportFileName. A stored folder that has gone from the disk counts as none,
  // and the default folder takes its place.
  storedFolder_ = IsFolder(folder);
  if (!storedFolder_) folder = DefaultFolder();
  SetFolder(folder);
  // A value not stored yet takes the default, and just "1" means on. With nothing stored, runHcp
  // becomes "1" and is checked; a stored "0" is not empty, so it stays off.
  auto flag = [&](const char* name, const char* def) {
    const std::string v = ReadSectionValue(sec, name);
    return (v.empty() ? std::string(def) : v) == "1";
  };
  runHcp_->setChecked(flag("runHcp", "1"));
  titKey_->setChecked(flag("runTitKey", "0"));
  images_->setChecked(flag("runImg", "0"));
  (flag("runDefaultHcp", "1") ? useReg_ : usePath_)->setChecked(true);
  // Runs before ReloadList, which reads the rows at once in a visible dialog and needs the list
  // type of the new format by then.
  LayoutForFormat();
  const ExportFormatInfo* f = ExportFormatOf(format_);
  // The proposed main file is the document's name with the format's extension: /books/guide.x and
  // .rtf give guide.rtf. Folder-only formats keep the text of the hidden field.
  if (f && !f->folderOnly && *f->defaultExtension)
    mainEdit_->setText(Q(ChangeFileExtension(FileNameOfPath(values_.documentFileName), f->defaultExtension)));
  mainEdit_->setText(Q(FileNameOfPath(mainEdit_->text().toStdString())));
  ReloadList();
  updating_ = false;
}

// Writes the fields under the section of format_, so they must still belong to that format when
// this is called.
void TFexp::SaveOptions() {
  const std::string sec = Section();
  WriteSectionValue(sec, "expPathInWindow", WithSlash(Folder()));
  for (const auto& v : kPageValues) {
    // A stored value is written back as it is and a missing one gets its default: without a stored
    // "largh" 210 is written, while a stored 200 stays 200.
    const std::string old = ReadSectionValue(sec, v[0]);
    WriteSectionValue(sec, v[0], old.empty() ? v[1] : old);
  }
  WriteSectionValue(sec, "runHcp", Flag(runHcp_->isChecked()));
  WriteSectionValue(sec, "runTitKey", Flag(titKey_->isChecked()));
  WriteSectionValue(sec, "runImg", Flag(images_->isChecked()));
  WriteSectionValue(sec, "runDefaultHcp", Flag(useReg_->isChecked()));
  WriteOption("HcpPath", hcpPath_->text().toStdString());
}

// Chooses what the Path and Options tabs show for format_. An unknown id is laid out like a
// folder-only format, with the file mask and the list type left alone.
void TFexp::LayoutForFormat() {
  const ExportFormatInfo* f = ExportFormatOf(format_);
  const bool file = f && !f->folderOnly;
  mainLabel_->setVisible(file);
  mainEdit_->setVisible(file);
  tree_->setVisible(!file);
  files_->setVisible(file);
  filesBox_->setVisible(file);
  upButton_->setVisible(file);
  if (f) files_->SetMask(f->pattern);
  // Both help formats get the Options tab, with the compiler start and the title keywords; the
  // images and the choice of compiler appear for WinHelp alone.
  const bool help = format_ == kExportHtmlHelp || format_ == kExportWinHelp;
  tabs_->setTabVisible(tabs_->indexOf(optionsPage_), help);
  titKey_->setEnabled(help);
  images_->setVisible(format_ == kExportWinHelp);
  useReg_->setVisible(format_ == kExportWinHelp);
  usePath_->setVisible(format_ == kExportWinHelp);
  hcpPath_->setVisible(format_ == kExportWinHelp);
  if (f) list_->SetListType(f->listType);
}

// Starts the list afresh with all pages checked, or none for the two one-file-per-page formats.
// FillList must come before ToggleAll: it resets the pending checks to None, then ToggleAll turns
// the tag from 0 to 1, the caption to "None" and the pending checks to All. In the other order the
// None would win.
void TFexp::ReloadList() {
  toggleTag_ = 0;
  allButton_->setText("All");
  FillList();
  if (format_ != kExportRtfPerPage && format_ != kExportDocPerPage) ToggleAll();
  if (isVisible()) EnsureList();
}

// Only marks the list as due; the rows are read by EnsureList, when the dialog shows or when
// something asks for the pages.
void TFexp::FillList() {
  html_->ExportPath = Folder();
  listPending_ = true;
  pendingChecks_ = Checks::None;
}

// Reads the list if it is due, then applies the checks noted meanwhile. Anything that reads or
// changes the rows calls this first, so a dialog that was never shown still has its pages.
void TFexp::EnsureList() const {
  if (!listPending_) return;
  listPending_ = false;
  list_->Reload();  // each page keeps its check
  // Taking the value leaves Keep behind, so the noted checks are applied once and a later reading
  // does not repeat them.
  const Checks checks = std::exchange(pendingChecks_, Checks::Keep);
  if (checks != Checks::Keep) list_->SetAllChecked(checks == Checks::All);
}

// The list's sizes are those of the files already in the folder the export goes to: another folder
// (Save As, the tree, the file list, Enter in the field) fills it again, the pages checked as they were.
void TFexp::FolderChanged() {
  // While LoadOptions sets the folder nothing happens here, as it fills the list itself
  // afterwards. Folders are compared as text, so "/a" and "/a/" count as different and the list is
  // read again.
  if (updating_ || html_->ExportPath == Folder()) return;
  html_->ExportPath = Folder();
  // Not read yet: it is read from the new folder, with the checks it was to have.
  if (listPending_) return;
  listPending_ = true;
  pendingChecks_ = Checks::Keep;
  if (isVisible()) EnsureList();
}

void TFexp::FormatChosen(int index) {
  // A cleared box reports index -1, which is no format.
  if (updating_ || index < 0) return;
  // Must run while format_ is still the old format, or its fields would be stored in the new
  // format's section.
  SaveOptions();
  format_ = static_cast<uint8_t>(formatBox_->itemData(index).toInt());
  LoadOptions();
}

// Returns false and changes nothing when the format is not listed, as with a DOC format before the
// office program is known.
bool TFexp::SelectFormat(uint8_t id) {
  const int index = formatBox_->findData(id);
  if (index < 0) return false;
  // Setting the index the box already has sends no signal, so the options are loaded directly; the
  // fields then show the stored values again.
  if (index == formatBox_->currentIndex()) {
    format_ = id;
    LoadOptions();
  } else {
    formatBox_->setCurrentIndex(index);  // saves the old format's options, loads the new one's
  }
  return true;
}

void TFexp::SetExportFileName(const std::string& fullName) {
  const int id = ExportFormatForFile(listed_, fullName);
  if (id < 0) return;
  // Comes before the name and the folder are set, because loading the options replaces both and
  // decides storedFolder_.
  SelectFormat(static_cast<uint8_t>(id));
  mainEdit_->setText(Q(FileNameOfPath(fullName)));
  // The folder the format was last exported to stays; the proposed name's folder is taken only when
  // there is none yet (a document never saved has no folder: the default one stays).
  if (!storedFolder_ && fullName.find('/') != std::string::npos)
    SetFolder(WithSlash(QFileInfo(Q(fullName)).absolutePath().toStdString()));
}

std::string TFexp::Folder() const { return folderEdit_->text().trimmed().toStdString(); }
// The field is written first, since MoveBrowser and FolderChanged both read it. A folder that does
// not exist is accepted: the browser stays where it is, while the page list is still refreshed.
void TFexp::SetFolder(const std::string& folder) {
  folderEdit_->setText(Q(folder));
  MoveBrowser();
  FolderChanged();
}

// isHidden() tells what LayoutForFormat chose even when another tab is in front or the dialog is
// not on the screen, where isVisible() would be false for both browsers.
bool TFexp::TreeShown() const { return !tree_->isHidden(); }

void TFexp::MoveBrowser() {
  // The tree and the list are linked: both go to the folder of the field when it exists.
  const std::string folder = Folder();
  if (!IsFolder(folder)) return;
  // Keeps Browsed from answering moves made here; it would otherwise rewrite the field, turning a
  // typed "/a/b" into "/a/b/".
  settingFolder_ = true;
  files_->SetDirectory(folder);
  tree_->SelectPath(folder);
  settingFolder_ = false;
}

// Takes over a folder the user went to in the tree or the file list; the page list then follows
// it.
void TFexp::Browsed(const QString& folder) {
  if (settingFolder_ || folder.isEmpty()) return;
  folderEdit_->setText(Q(WithSlash(folder.toStdString())));
  FolderChanged();
}
std::string TFexp::MainFile() const { return mainEdit_->text().trimmed().toStdString(); }
void TFexp::SetMainFile(const std::string& name) { mainEdit_->setText(Q(name)); }
bool TFexp::MainFileShown() const { return !mainEdit_->isHidden(); }
void TFexp::SetRunCompiler(bool on) { runHcp_->setChecked(on); }
void TFexp::SetTitlesAsKeywords(bool on) { titKey_->setChecked(on); }

// The pages come in the order shown. Each item holds the index of its row in the model, and rows
// without a page, marked by a negative number, are left out.
std::vector<int32_t> TFexp::ListedPages() const {
  EnsureList();
  std::vector<int32_t> pages;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const size_t row = list_->topLevelItem(i)->data(0, Qt::UserRole).toULongLong();
    if (row < list_->Model().Rows.size() && list_->Model().Rows[row].page >= 0)
      pages.push_back(list_->Model().Rows[row].page);
  }
  return pages;
}

std::vector<int32_t> TFexp::CheckedPages() const {
  EnsureList();
  std::vector<int32_t> pages = list_->CheckedPages();
  // Only rows whose page still exists are exported.
  std::erase_if(pages, [this](int32_t page) {
    const TKDXoggetto* p = doc_.GetObject(testoHtml, page);
    return !p || p->IsDeleted();
  });
  return pages;
}

void TFexp::SetPageChecked(int32_t page, bool checked) { SetPagesChecked({page}, checked); }

// One pass over the rows whatever the number of pages, and one change of the shown list.
void TFexp::SetPagesChecked(const std::vector<int32_t>& pages, bool checked) {
  // Read first, because checks still pending would be applied at the next reading and overwrite
  // the ones set here.
  EnsureList();
  list_->SetPagesChecked(pages, checked);
}

// The caption names what the next click does, not the present state. The tag turns with this
// button and the reload alone; checking single pages does not change it.
void TFexp::ToggleAll() {
  toggleTag_ = toggleTag_ ? 0 : 1;
  allButton_->setText(toggleTag_ ? "None" : "All");
  // With the list not read yet the choice is just noted, which spares reading it before it is
  // needed.
  if (listPending_) {
    pendingChecks_ = toggleTag_ ? Checks::All : Checks::None;
    return;
  }
  list_->SetAllChecked(toggleTag_ != 0);
}

QString TFexp::ToggleAllCaption() const { return allButton_->text(); }

// Adds the chosen pages to those already checked and unchecks none. Chosen objects of other kinds
// are skipped, and without dialog services the button does nothing.
void TFexp::BrowsePages() {
  if (!context_ || !context_->services) return;
  const PageChoiceResult chosen = context_->services->ChoosePages(*context_);
  if (!chosen.ok) return;
  std::vector<int32_t> pages;
  for (ObjectNumber n : chosen.pages)
    if (KindOfNumber(n) == testoHtml) pages.push_back(IndexOfNumber(n));
  SetPagesChecked(pages, true);
}

QString TFexp::StatusText() const { return status_->text(); }

void TFexp::ExportProgress(int pag, int tot, int phase) {
  // Called at each step, ahead of the early return below, so a listener also hears the steps that
  // leave the label unchanged.
  if (OnProgress) OnProgress(pag, tot, phase);
  // The label changes only with the percentage; a long export repaints it a hundred times per phase.
  const QString text = Q(ExportProgressText(pag, tot, phase));
  if (text == status_->text()) return;
  const int percent = ProgressPercent(pag, tot);
  status_->setText(text);
  // Painted directly, as the export keeps control and a normal update would wait for the event
  // loop.
  status_->repaint();
  progress_->setValue(std::clamp(percent, 0, 100));
  // Pending events are handled when the percentage is a multiple of 20, such as 0, 20 or 40. A
  // click on Stop reaches reject() at these points, not in between.
  if (percent % 20 == 0 && QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Gathers the settings, runs the export in this call and stays in it until the end. Events handled
// on the way can lead back here; running_ then returns the earlier outcome instead of starting a
// second export.
ExportOutcome TFexp::DoExport() {
  if (running_) return outcome_;
  SaveOptions();
  ExportSettings s;
  s.format = format_;
  s.folder = Folder();
  s.mainFile = MainFile();
  s.pages = CheckedPages();
  s.titlesAsKeywords = titKey_->isChecked();
  s.imagesInRtf = images_->isChecked();
  s.runCompiler = runHcp_->isChecked();
  // The choice of compiler exists for WinHelp alone; the other formats pass true whatever the
  // hidden button holds.
  s.useRegisteredCompiler = format_ != kExportWinHelp || useReg_->isChecked();
  s.compilerPath = hcpPath_->text().toStdString();
  running_ = true;
  // Cleared for each run, or a Stop from the previous export would end this one at its first step.
  stop_ = false;
  okButton_->setEnabled(false);
  formatBox_->setEnabled(false);
  tabs_->setEnabled(false);
  cancelButton_->setText("&Stop");
  progress_->setValue(0);
  progress_->show();
  if (QApplication::instance()) QApplication::setOverrideCursor(Qt::WaitCursor);
  // The folder views would read the export folder again at each file written, and the list reads and
  // looks up every file of the site written last time: the list drops its folder until the export ends.
  tree_->SetWatching(false);
  files_->SetListing(false);
  outcome_ = RunExport(doc_, *html_, s,
                       [this](int pag, int tot, int phase) {
                         // Comes before the test of stop_, so a Stop clicked while events are
                         // handled in it counts in the same step.
                         ExportProgress(pag, tot, phase);
                         return !stop_;
                       },
                       values_.rtfToDoc);
  if (QApplication::instance()) QApplication::restoreOverrideCursor();
  tree_->SetWatching(true);
  // Lowered before the messages and accept(), so Cancel closes the dialog again and the destructor
  // saves the options.
  running_ = false;
  progress_->hide();
  okButton_->setEnabled(true);
  formatBox_->setEnabled(true);
  tabs_->setEnabled(true);
  cancelButton_->setText("&Cancel");
  // A stopped or failed export leaves the dialog open for another try; success closes it, after
  // showing the notes if there are some.
  if (outcome_.cancelled) {
    status_->setText(Q(outcome_.message));
  } else if (!outcome_.ok) {
    status_->setText("Export failed.");
    if (!outcome_.message.empty()) ShowError(outcome_.message);
  } else {
    status_->setText("Export done.");
    if (!outcome_.notes.empty()) {
      std::string report = "Export done.";
      for (const std::string& n : outcome_.notes) report += "\n" + n;
      ShowInfo(report);
    }
    accept();
  }
  // The list reads the folder once more, as it is now, when it shows: at once where the dialog stays,
  // never where it closed.
  files_->SetListing(true);
  return outcome_;
}

// Escape and the window's close button arrive here too. During an export they just ask it to stop,
// and the dialog stays open until RunExport has returned.
void TFexp::reject() {
  if (running_) {
    stop_ = true;
    return;
  }
  QDialog::reject();
}

bool TFexp::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the folder field moves the browser there; in the main file and the compiler's path it
  // does nothing (it never starts the export).
  if (event->type() == QEvent::KeyPress && (watched == folderEdit_ || watched == mainEdit_ || watched == hcpPath_)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Typing alone does not move the browser or refresh the list. DoExport reads the field
      // itself, so a folder typed without Enter is still the one exported to.
      if (watched == folderEdit_) {
        MoveBrowser();
        FolderChanged();
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFexp::showEvent(QShowEvent* e) {
  // The constructor leaves the list unread because the dialog is not visible then; here it is
  // filled before the dialog is first seen.
  EnsureList();
  QDialog::showEvent(e);
  // Each showing starts on the pages tab, whichever tab was in front before.
  tabs_->setCurrentIndex(0);
}

}  // namespace vellum
