// The new-e-book dialog: start from a template, from an existing document or from an empty one, with a
// live preview of the template or document chosen.
#include "dialogs/files/TFNewHyp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "dialogs/files/FileListViews.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/TKDXset.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

// Lets the user pick a starting document on one of three tabs and shows the pick in a read-only
// preview. Selections, searches, finished folder loads and tab changes lead to PreviewStep, which
// reloads the preview when the picked path differs from previewed_ and enables Ok. Folders are
// read in the background, so Search leaves a name in pendingSearch_ for its tab and ListLoaded
// takes it up later. OkClick closes with 1 and Cancel with 2; a result of 1 with an empty chosen
// file stands for an empty document.
QString Q(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The error_code overload turns a failing lookup into false instead of an exception.
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

// Goes by file type and extension, in either case: "Tales.kdx" gives ".KDX" and passes. The
// content is not read, and a folder named "x.kdx" is refused.
bool IsDocumentFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".KDX";
}

TFNewHyp::TFNewHyp(QWidget* parent) : QDialog(parent), doc_(std::make_unique<TKDXset>()) {
  setObjectName("TFNewHyp");
  setWindowTitle("New hypertext:");
  doc_->ViewOnly = true;  // the preview only shows the e-book chosen
  doc_->NewDocument();

  Tabs = new QTabWidget(this);
  // From template
  auto* templates = new QWidget(Tabs);
  TemplateFolders = new QComboBox(templates);
  ModelliList = new TOvFileListView(templates);
  ModelliList->setObjectName("ModelliList");
  ModelliList->SetShowFolders(false);
  ModelliViews = new FileListViews(ModelliList, "Modelli", templates);
  ModelliList->SetMask("*.kdx;");
  EditMod = new QLineEdit(templates);
  auto* searchMod = new QPushButton("Search", templates);
  auto* t = new QGridLayout(templates);
  t->addWidget(TemplateFolders, 0, 0, 1, 2);
  t->addWidget(ModelliList, 1, 0, 1, 2);
  // Shares the grid cell with the list itself; FileListViews keeps one of the two hidden.
  t->addWidget(ModelliViews->IconView(), 1, 0, 1, 2);
  t->addWidget(ModelliViews->Buttons(), 2, 0, 1, 2, Qt::AlignLeft);
  t->addWidget(new QLabel("Search template by name:", templates), 3, 0, 1, 2);
  t->addWidget(EditMod, 4, 0);
  t->addWidget(searchMod, 4, 1);
  Tabs->addTab(templates, "From template");
  // From existing one
  auto* existing = new QWidget(Tabs);
  OvFileComboBoxAI = new TOvFileComboBox(existing);
  UpButton = new QPushButton("Previous directory", existing);
  FileListAI = new TOvFileListView(existing);
  FileListAI->setObjectName("FileListAI");
  FileListAI->SetMask("*.kdx;");
  ViewsAI = new FileListViews(FileListAI, "AI", existing);
  OvFileComboBoxAI->SetLinkedFileList(FileListAI);
  EditFileAI = new QLineEdit(existing);
  auto* searchAI = new QPushButton("Search", existing);
  FindButton = new QPushButton("...", existing);
  FindButton->setToolTip("Find file...");
  auto* e = new QGridLayout(existing);
  e->addWidget(OvFileComboBoxAI, 0, 0, 1, 2);
  e->addWidget(UpButton, 0, 2);
  e->addWidget(FileListAI, 1, 0, 1, 3);
  e->addWidget(ViewsAI->IconView(), 1, 0, 1, 3);
  e->addWidget(ViewsAI->Buttons(), 2, 0, 1, 3, Qt::AlignLeft);
  e->addWidget(new QLabel("Search hypertext:", existing), 3, 0, 1, 3);
  e->addWidget(EditFileAI, 4, 0);
  e->addWidget(searchAI, 4, 1);
  e->addWidget(FindButton, 4, 2);
  e->setColumnStretch(0, 1);
  Tabs->addTab(existing, "From existing one");
  // New
  auto* empty = new QLabel("A new, empty hypertext.", Tabs);
  empty->setAlignment(Qt::AlignCenter);
  Tabs->addTab(empty, "New");

  preview_ = new TInsiemeCornici(this);
  preview_->SetSaveOnExit(false);
  preview_->SetReadOnly(true);
  preview_->PlaysMedia = false;
  // Clicking a link of the preview shows the page it leads to; nothing answers links that leave it.
  preview_->OnDoLink = nullptr;
  preview_->SetLinkedKDXset(doc_.get());
  preview_->setMinimumWidth(300);
  // Ctrl+C and Ctrl+Insert copy what is selected in the preview (a search field keeps its own copy).
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}) {
    auto* copy = new QShortcut(keys, this);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, [this] {
      // An exception must not leave a slot and pass through Qt's event loop, so a failed copy
      // simply does nothing.
      try {
        preview_->CopyToClipboard();
      } catch (const std::exception&) {
      }
    });
  }
  auto* split = new QSplitter(this);
  split->addWidget(Tabs);
  split->addWidget(preview_);
  split->setSizes({360, 420});

  BOk = new QPushButton("&Ok", this);
  BCancel = new QPushButton("Ca&ncel", this);
  // Enter in a search field searches: no button takes it.
  BOk->setAutoDefault(false);
  BCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  resize(820, 540);

  FileListAI->SetDirectory(QDir::homePath().toStdString());

  for (int tab : {FromTemplate, FromExisting}) {
    TOvFileListView* list = ListOf(tab);
    // A list on a hidden tab may change its selection too, for example when its folder finishes
    // loading; the preview follows the current tab alone.
    connect(list, &TOvFileListView::SelectionChanged, this, [this, tab] {
      if (Tabs->currentIndex() == tab) PreviewStep();
    });
    connect(list, &TOvFileListView::DirectoryLoaded, this, [this, tab] { ListLoaded(tab); });
    connect(list, &TOvFileListView::FileActivated, this, [this] { OkClick(); });
    connect(FieldOf(tab), &QLineEdit::returnPressed, this, [this, tab] { Search(Tab(tab)); });
  }
  connect(FileListAI, &TOvFileListView::DirectoryChanged, this, [this] {
    if (Tabs->currentIndex() == FromExisting) PreviewStep();
  });
  connect(searchMod, &QPushButton::clicked, this, [this] { Search(FromTemplate); });
  connect(searchAI, &QPushButton::clicked, this, [this] { Search(FromExisting); });
  connect(TemplateFolders, &QComboBox::currentIndexChanged, this, [this] {
    // Set before the folder changes, because ListLoaded reads it when the new entries are there.
    selectFirstTemplate_ = true;
    ModelliList->SetDirectory(S(TemplateFolders->currentData().toString()));
  });
  connect(Tabs, &QTabWidget::currentChanged, this, [this] { PreviewStep(); });
  connect(UpButton, &QPushButton::clicked, this, [this] { FileListAI->GoUp(); });
  connect(FindButton, &QPushButton::clicked, this, [this] { FindFileClick(); });
  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  // Brings the preview and the Ok button into step with the tab shown at the start.
  PreviewStep();
}

// doc_ is a member and is destroyed before the QDialog base deletes its child widgets. The preview
// would outlive the document it points to, so it is closed and unlinked here first.
TFNewHyp::~TFNewHyp() {
  preview_->ClosePage();
  preview_->SetLinkedKDXset(nullptr);
}

// The "New" tab has no list and gives nullptr, which callers that accept any tab must check.
TOvFileListView* TFNewHyp::ListOf(int tab) const {
  return tab == FromTemplate ? ModelliList : tab == FromExisting ? FileListAI : nullptr;
}

QLineEdit* TFNewHyp::FieldOf(int tab) const { return tab == FromTemplate ? EditMod : tab == FromExisting ? EditFileAI : nullptr; }

void TFNewHyp::SetTemplateFolders(const std::string& program, const std::string& user) {
  // Adding the first item makes it current and would fire currentIndexChanged; the folder is set
  // once below instead, after both items are in.
  TemplateFolders->blockSignals(true);
  TemplateFolders->clear();
  if (IsFolder(program)) TemplateFolders->addItem("Vellumark templates", Q(program));
  // When both paths are the same, the folder is listed once.
  if (IsFolder(user) && user != program) TemplateFolders->addItem("My templates", Q(user));
  TemplateFolders->blockSignals(false);
  if (TemplateFolders->count() > 0) ModelliList->SetDirectory(S(TemplateFolders->itemData(0).toString()));
  PreviewStep();
}

void TFNewHyp::SetChosenFile(const std::string& file) {
  chosenFile_ = file;
  if (file.empty()) {
    Tabs->setCurrentIndex(FromTemplate);
    return;
  }
  // The templates may still be loading; without this their first entry would be selected although
  // the user came with a file.
  selectFirstTemplate_ = false;
  // The tab changes before the search, since PreviewStep works on the current tab.
  Tabs->setCurrentIndex(FromExisting);
  EditFileAI->setText(Q(file));
  Search(FromExisting);
}

// Takes a bare name or a path. "/books/Tales.kdx" moves the list to "/books" and looks for
// "Tales.kdx"; for "/Tales.kdx" the folder is "/". A folder that does not exist leaves the list
// where it is, and the name is looked for there.
void TFNewHyp::Search(Tab tab) {
  TOvFileListView* list = ListOf(tab);
  if (!list) return;
  std::string text = S(FieldOf(tab)->text().trimmed());
  const size_t slash = text.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = slash == 0 ? "/" : text.substr(0, slash);
    text = text.substr(slash + 1);
    if (folder != list->Directory() && IsFolder(folder)) {
      list->SetDirectory(folder);
      // The entries of a folder are read in the background: the name is looked for once they are there.
      if (!list->Loaded()) {
        // One name is kept for each tab, so a later search replaces one that is still waiting.
        pendingSearch_[tab] = text;
        return;
      }
    }
  }
  // The folder may also be loading from an earlier move, with no folder change in this call.
  if (!list->Loaded()) {
    pendingSearch_[tab] = text;
    return;
  }
  list->IncrementalFind(text);  // nothing found: the selection stays
  PreviewStep();
}

// Runs when a tab's folder has been read. A waiting search goes first; otherwise the template tab
// selects its first entry if that was asked for and nothing is selected.
void TFNewHyp::ListLoaded(int tab) {
  TOvFileListView* list = ListOf(tab);
  if (!pendingSearch_[tab].empty()) {
    const std::string text = std::move(pendingSearch_[tab]);
    // A moved-from string has no guaranteed content, so it is cleared; the next load would
    // otherwise repeat the search.
    pendingSearch_[tab].clear();
    list->IncrementalFind(text);
  } else if (tab == FromTemplate && selectFirstTemplate_ && list->SelectedFileName().empty()) {
    // The flag stays set when nothing could be selected, so a folder with no entries leaves the
    // wish open for the next load.
    if (list->SelectFirst()) selectFirstTemplate_ = false;
    if (Tabs->currentIndex() == FromTemplate && EditMod->isVisible()) EditMod->setFocus();
  }
  if (Tabs->currentIndex() == tab) PreviewStep();
}

// Safe to call repeatedly: the document is loaded again only when the path differs from
// previewed_. With no valid document selected, the preview goes back to an empty one.
void TFNewHyp::PreviewStep() {
  const int tab = Tabs->currentIndex();
  std::string path;
  if (TOvFileListView* list = ListOf(tab)) {
    path = list->SelectedFileName();
    // The field shows the full path of the selection, replacing what was typed; with no selection
    // the typed text stays.
    if (!path.empty()) FieldOf(tab)->setText(Q(path));
  }
  const bool valid = IsDocumentFile(path);
  if (!valid) {
    if (!previewed_.empty()) {
      // The page is closed before NewDocument resets the document that the preview is showing.
      preview_->ClosePage();
      doc_->NewDocument();
      previewed_.clear();
    }
    preview_->update();
  } else if (path != previewed_) {
    preview_->ClosePage();
    doc_->NewDocument();
    doc_->SetKDXFileName(path);
    // Remembered so that further signals for the same selection, such as a finished load after a
    // search, do not load it again.
    previewed_ = path;
    ++previewLoads_;
    preview_->ShowCoverPage();
  }
  // The "New" tab needs no file, the other two need a valid document selected.
  BOk->setEnabled(tab == NewEmpty || valid);
}

void TFNewHyp::FindFileClick() {
  // The callback is optional; without one the button does nothing, and an empty answer leaves
  // field and selection alone.
  if (!FindFile) return;
  const std::string found = FindFile();
  if (found.empty()) return;
  EditFileAI->setText(Q(found));
  Search(FromExisting);
}

// Also reached by activating an entry in a list. While a search field has the focus it searches
// and leaves the dialog open, so a typed name is not mistaken for the selection.
void TFNewHyp::OkClick() {
  QWidget* focus = focusWidget();
  if (focus == EditMod) return Search(FromTemplate);
  if (focus == EditFileAI) return Search(FromExisting);
  // Cleared first, so that the name passed to SetChosenFile is not returned as the choice for an
  // empty document.
  chosenFile_.clear();
  const int tab = Tabs->currentIndex();
  if (tab == NewEmpty) {
    done(1);
    return;
  }
  // ListOf cannot be null here, as the tab without a list has returned above.
  const std::string path = ListOf(tab)->SelectedFileName();
  // Checked again because the file may have gone since the preview enabled the button; the dialog
  // then stays open.
  if (!IsDocumentFile(path)) return;
  chosenFile_ = path;
  done(1);
}

}  // namespace vellum
