// The folder tree of the file-browser controls: the folders of the file system, read when expanded,
// kept in step with a linked file list, and the folder chooser built on it.
#include "dialogs/files/TOvDirTree.h"

#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

#include "dialogs/files/FileListRules.h"
#include "dialogs/files/MountPoints.h"
#include "dialogs/files/TOvFileListView.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {
QString Q(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }

std::string WithoutSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

// The folders the owner accepts, by name without regard to case; a folder's name edited in place
// renames it on the disk, except the roots of the volumes.
class DirTreeProxy : public QSortFilterProxyModel {
 public:
  explicit DirTreeProxy(TOvDirTree* tree) : QSortFilterProxyModel(tree), tree_(tree) {
    for (const std::string& v : MountPoints()) roots_.insert(v);
    roots_.insert("/");
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
  }
  QFileSystemModel* Files() const { return static_cast<QFileSystemModel*>(sourceModel()); }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (index.column() == 0 && !roots_.count(S(Files()->filePath(mapToSource(index))))) f |= Qt::ItemIsEditable;
    return f;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (index.column() != 0 || role != Qt::EditRole) return false;
    return tree_->RenameFolder(S(Files()->filePath(mapToSource(index))), S(value.toString()));
  }
  bool IsRoot(const std::string& path) const { return roots_.count(path) > 0; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QModelIndex i = Files()->index(row, 0, parent);
    return tree_->Accepts(S(Files()->filePath(i)));
  }
  bool lessThan(const QModelIndex& l, const QModelIndex& r) const override {
    return QString::compare(Files()->fileName(l), Files()->fileName(r), Qt::CaseInsensitive) < 0;
  }

 private:
  TOvDirTree* tree_;
  std::set<std::string> roots_;
};

TOvDirTree::TOvDirTree(QWidget* parent) : QTreeView(parent), proxy_(new DirTreeProxy(this)) {
  setModel(proxy_);
  MakeModel();
  proxy_->sort(0);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionMoved(); });
}

TOvDirTree::~TOvDirTree() {
  setModel(nullptr);
  delete proxy_;
  delete model_;
}

void TOvDirTree::MakeModel() {
  QFileSystemModel* old = model_;
  model_ = new QFileSystemModel(this);
  model_->setReadOnly(true);  // renaming goes through RenameFolder only
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  if (old) model_->setOption(QFileSystemModel::DontWatchForChanges, old->testOption(QFileSystemModel::DontWatchForChanges));
  model_->setRootPath("/");
  // Folders are read in the background: the selected one is brought into view as they arrive.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
    QMetaObject::invokeMethod(this, [this] {
      if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    }, Qt::QueuedConnection);
  });
  proxy_->setSourceModel(model_);
  // Only the folders' names: no size, type or date.
  for (int c = 1; c < proxy_->columnCount(); ++c) hideColumn(c);
  delete old;
}

void TOvDirTree::SetWatching(bool on) { model_->setOption(QFileSystemModel::DontWatchForChanges, !on); }

// Marks the user's act or the owner's call for as long as it lasts.
struct TOvDirTree::Acting {
  explicit Acting(TOvDirTree* t) : tree(t) { ++tree->acting_; }
  ~Acting() { --tree->acting_; }
  TOvDirTree* tree;
};

void TOvDirTree::mousePressEvent(QMouseEvent* e) {
  Acting act(this);
  QTreeView::mousePressEvent(e);
}
void TOvDirTree::mouseMoveEvent(QMouseEvent* e) {
  Acting act(this);
  QTreeView::mouseMoveEvent(e);
}
void TOvDirTree::mouseReleaseEvent(QMouseEvent* e) {
  Acting act(this);
  QTreeView::mouseReleaseEvent(e);
}
void TOvDirTree::mouseDoubleClickEvent(QMouseEvent* e) {
  Acting act(this);
  QTreeView::mouseDoubleClickEvent(e);
}
void TOvDirTree::keyPressEvent(QKeyEvent* e) {
  Acting act(this);
  QTreeView::keyPressEvent(e);
}

void TOvDirTree::SelectionMoved() {
  if (holding_) return;
  // The view moves its current row by itself when that row leaves the model (a folder removed, or one
  // the model drops while it reads a folder again): that is no folder chosen.
  if (!acting_) {
    HoldChosen();
    return;
  }
  chosen_ = CurrentPath();
  // Choosing a folder in the tree moves the linked list there; the list's own moves come back here.
  if (list_ && !following_ && !chosen_.empty()) list_->SetDirectory(chosen_);
  Q_EMIT DirectoryChanged(Q(chosen_));
}

// The current row goes back to the folder chosen once the model has settled; where that folder is
// gone, no row is current and the folder stays chosen.
void TOvDirTree::HoldChosen() {
  QMetaObject::invokeMethod(this, [this] {
    if (acting_ || CurrentPath() == chosen_) return;
    holding_ = true;
    std::error_code ec;
    const bool there = !chosen_.empty() && fs::is_directory(chosen_, ec);
    const QModelIndex i = there ? proxy_->mapFromSource(model_->index(Q(chosen_))) : QModelIndex();
    if (i.isValid()) {
      for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
      setCurrentIndex(i);
    } else {
      selectionModel()->clear();
    }
    holding_ = false;
  }, Qt::QueuedConnection);
}

bool TOvDirTree::SelectPath(const std::string& path) {
  const std::string folder = WithoutSlash(path);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  if (folder == CurrentPath()) {
    chosen_ = folder;
    return true;
  }
  const QModelIndex i = proxy_->mapFromSource(model_->index(Q(folder)));
  if (!i.isValid()) return false;
  Acting act(this);
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
  setCurrentIndex(i);
  scrollTo(i);
  return true;
}

std::string TOvDirTree::CurrentPath() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? S(model_->filePath(proxy_->mapToSource(i))) : std::string();
}

void TOvDirTree::Rebuild() {
  Acting act(this);
  const std::string before = SelectedPath();
  following_ = true;  // the folder stays the same for the linked list
  MakeModel();
  following_ = false;
  // The folder selected before, else the nearest of its levels that is still there.
  for (fs::path p(before); !p.empty(); p = p.parent_path()) {
    if (SelectPath(p.string())) break;
    if (p == p.parent_path()) break;
  }
}

std::string TOvDirTree::NewFolder(const std::string& name) {
  const std::string folder = SelectedPath();
  if (folder.empty()) return {};
  const std::string made = MakeNewFolder(folder, name);
  if (made.empty()) return {};
  Rebuild();
  if (SelectPath(made)) edit(currentIndex());
  return made;
}

bool TOvDirTree::RenameFolder(const std::string& path, const std::string& newName) {
  const fs::path p(WithoutSlash(path));
  if (proxy_->IsRoot(p.string())) return false;
  std::string renamed;
  if (!RenameInFolder(p.parent_path().string(), p.filename().string(), newName, &renamed)) return false;
  const bool wasSelected = SelectedPath() == p.string();
  // The model learns of the new name from the disk; the selection goes with the folder meanwhile.
  QMetaObject::invokeMethod(this, [this, renamed, wasSelected] {
    if (wasSelected) SelectPath(renamed);
    Q_EMIT DirectoryChanged(Q(SelectedPath()));
  }, Qt::QueuedConnection);
  return true;
}

void TOvDirTree::SetOnAddDir(std::function<bool(const std::string& path)> accept) {
  onAddDir_ = std::move(accept);
  Rebuild();
}

void TOvDirTree::SetLinkedFileList(TOvFileListView* list) {
  if (list_ == list) return;
  TOvFileListView* old = list_;
  list_ = list;
  if (old) old->SetLinkedDirTree(nullptr);
  if (!list) return;
  list->SetLinkedDirTree(this);
  if (!list->Directory().empty()) SelectPath(list->Directory());
  else if (!SelectedPath().empty()) list->SetDirectory(SelectedPath());
}

TOvFileListView* TOvDirTree::LinkedFileList() const { return list_.data(); }

void TOvDirTree::FollowList(const std::string& folder) {
  following_ = true;
  SelectPath(folder);
  following_ = false;
}

TFolderChooser::TFolderChooser(QWidget* parent) : QDialog(parent) {
  setObjectName("TPathDialog");
  setWindowTitle("Choose folder");
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  Tree = new TOvDirTree(this);
  NewFolderButton = new QPushButton("New folder", this);
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NewFolderButton);
  buttons->addStretch(1);
  buttons->addWidget(BOk);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(Tree, 1);
  layout->addLayout(buttons);
  resize(420, 480);
  connect(NewFolderButton, &QPushButton::clicked, this, [this] { Tree->NewFolder("New folder"); });
  connect(Tree, &TOvDirTree::DirectoryChanged, this, [this] { BOk->setEnabled(!Tree->SelectedPath().empty()); });
  connect(BOk, &QPushButton::clicked, this, [this] {
    if (Tree->SelectedPath().empty()) return;
    directory_ = Tree->SelectedPath();
    done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  BOk->setEnabled(false);
}

void TFolderChooser::SetStatusText(const std::string& text) { status_->setText(Q(text)); }

void TFolderChooser::SetDirectory(const std::string& folder) {
  directory_ = folder;
  Tree->SelectPath(folder);
}

}  // namespace vellum
