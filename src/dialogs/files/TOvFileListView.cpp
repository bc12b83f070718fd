// The file list of the file-browser controls: a folder's sub-folders and the files matching its masks,
// with the desktop's icons, sorting, renaming in place and new folders; the path box follows it.
#include "dialogs/files/TOvFileListView.h"

#include <QDateTime>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <filesystem>
#include <memory>

#include "dialogs/files/FileListRules.h"
#include "dialogs/files/TOvFileComboBox.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

// File names go through Qt's local file encoding both ways, so a path turned into a QString and
// back still compares equal to directory_ and the keys of read_.
QString Q(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The error_code overload makes a path that is gone or can't be examined count as no folder
// instead of throwing.
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

// Folders before files, then by the list's sort key; the size column in the list's own texts; a name
// edited in place renames the entry in its folder.
class FileListProxy : public QSortFilterProxyModel {
 public:
  explicit FileListProxy(TOvFileListView* view) : QSortFilterProxyModel(view), view_(view) {}
  // model_ is set before setSourceModel because the proxy may filter and sort at once, and both
  // read model_.
  void SetFiles(QFileSystemModel* model) {
    model_ = model;
    setSourceModel(model);
  }
  using TFileSortType = TOvFileListView::TFileSortType;
  TFileSortType type = TFileSortType::fsType;

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    // The source model is read-only and offers no editing, so the name column gets the flag here;
    // setData then does the renaming without the model.
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.column() == 1 && role == Qt::DisplayRole) {
      const QModelIndex s = mapToSource(index);
      return model_->isDir(s) ? QString() : QString::fromStdString(FileSizeText(model_->size(s)));
    }
    return QSortFilterProxyModel::data(index, role);
  }
  // Nothing is listed before the view has a folder and reads it (the model's top would show the file
  // system's root).
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    // The answer depends on the view's state, which the proxy can't observe. Whoever changes that
    // state must set it before a new source model comes in, as Drop and Reload do, or invalidate
    // the proxy, as SetDirectory does.
    if (!parent.isValid() && (view_->Directory().empty() || !view_->Reading())) return false;
    return QSortFilterProxyModel::filterAcceptsRow(row, parent);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (index.column() != 0 || role != Qt::EditRole) return false;
    return view_->RenameEntry(S(model_->filePath(mapToSource(index))), S(value.toString()));
  }

 protected:
  bool lessThan(const QModelIndex& l, const QModelIndex& r) const override {
    const bool ld = model_->isDir(l), rd = model_->isDir(r);
    // When just one side is a folder, "l is the folder" is the whole answer, whatever the sort
    // key. Equal keys below fall back to the name, so the order stays definite.
    if (ld != rd) return ld;
    const QString ln = model_->fileName(l), rn = model_->fileName(r);
    auto byName = [&] { return QString::compare(ln, rn, Qt::CaseInsensitive) < 0; };
    switch (type) {
      case TFileSortType::fsSize:
        if (model_->size(l) != model_->size(r)) return model_->size(l) < model_->size(r);
        return byName();
      case TFileSortType::fsType: {
        // Folders get an empty suffix, so a dot in a folder's name doesn't count. For files,
        // "B.txt" comes before "a.zip" (txt < zip), while "a.txt" comes before "B.txt" by name.
        const QString le = ld ? QString() : QFileInfo(ln).suffix(), re = rd ? QString() : QFileInfo(rn).suffix();
        const int c = QString::compare(le, re, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : byName();
      }
      case TFileSortType::fsDate:
        if (model_->lastModified(l) != model_->lastModified(r)) return model_->lastModified(l) < model_->lastModified(r);
        return byName();
      default: return byName();
    }
  }

 private:
  TOvFileListView* view_;
  QFileSystemModel* model_ = nullptr;
};

TOvFileListView::TOvFileListView(QWidget* parent)
    : QTreeView(parent), model_(nullptr), icons_(new QFileIconProvider) {
  // The proxy must exist before MakeModel, which hands it the source. It stays for the view's
  // whole life while the models behind it are replaced, so the selection model and the connection
  // made to it below survive each replacement.
  proxy_ = new FileListProxy(this);
  MakeModel();
  proxy_->setDynamicSortFilter(true);
  setModel(proxy_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  // Qt's own header sorting stays off: lessThan ignores the column and goes by the proxy's type,
  // so a click has to change that type first.
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  header()->setSectionsClickable(true);
  // Columns sized to their content, so names stay readable in a narrow list; the last takes what is left.
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ApplyFilters();
  // Without a sort column the proxy keeps the source's order. Column 0 just switches sorting on;
  // the key comes from type.
  proxy_->sort(0);
  // Reported once the selection is made: a click makes the entry current before it selects it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Q_EMIT SelectionChanged(); });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The file system model's columns are name, size, type and date, in the order of
    // TFileSortType, so the column number converts directly; a column above 3 would count as the
    // date.
    SetFileSortType(static_cast<TFileSortType>(std::min(column, 3)));
  });
  connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { Activate(i); });
}

TOvFileListView::~TOvFileListView() {
  // Users go before what they use: the view lets go of the proxy, the proxy goes before its
  // source, and the model before the icon provider, which it doesn't own.
  setModel(nullptr);
  delete proxy_;
  delete model_;
  delete icons_;
}

// Replaces the model, and with it all that was read. The watching option is carried over, but
// filters, root and loaded_ are not: callers apply the filters and deal with the other two
// themselves. The old model is deleted last, once the proxy no longer points to it.
void TOvFileListView::MakeModel() {
  QFileSystemModel* old = model_;
  model_ = new QFileSystemModel(this);
  // The desktop's icon theme by MIME type.
  model_->setIconProvider(icons_);
  model_->setReadOnly(true);  // renaming goes through RenameEntry only
  // Files that don't match the masks are left out rather than shown greyed.
  model_->setNameFilterDisables(false);
  if (old) model_->setOption(QFileSystemModel::DontWatchForChanges, old->testOption(QFileSystemModel::DontWatchForChanges));
  proxy_->SetFiles(model_);
  read_.clear();
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    // This also arrives for folders other than the one shown. They are remembered, since
    // SetDirectory must announce an already read folder itself, but go no further.
    read_.insert(S(path));
    if (S(path) != directory_) return;
    loaded_ = true;
    if (!pendingFolder_.empty()) {
      const QModelIndex s = model_->index(Q(pendingFolder_));
      // If the model doesn't find the new folder, pendingFolder_ is kept and tried again at the
      // next loading of the folder shown.
      if (s.isValid()) {
        // A new folder's caption goes into renaming as soon as the folder is listed.
        pendingFolder_.clear();
        const QModelIndex i = proxy_->mapFromSource(s);
        setCurrentIndex(i);
        edit(i);
      }
    }
    Q_EMIT DirectoryLoaded();
  });
  delete old;
}

void TOvFileListView::SetWatching(bool on) { model_->setOption(QFileSystemModel::DontWatchForChanges, !on); }

void TOvFileListView::SetListing(bool on) {
  if (on == listing_) return;
  listing_ = on;
  if (on) {
    ReadIfStale();
    return;
  }
  Drop();
}

void TOvFileListView::Drop() {
  // A new model that reads nothing: the old one goes with what it read and its reading under way.
  stale_ = !directory_.empty();
  // stale_ is already set here, so the filter hides the new model's top while the view's root is
  // the invalid index. Without a folder nothing waits to be read and stale_ stays false.
  MakeModel();
  ApplyFilters();
  loaded_ = false;
  setRootIndex(QModelIndex());
}

void TOvFileListView::SetReadWhenShown(bool on) {
  whenShown_ = on;
  ReadIfStale();
}

bool TOvFileListView::MayRead() const { return listing_ && (!whenShown_ || isVisible()); }

void TOvFileListView::ReadIfStale() {
  if (stale_ && MayRead()) Reload();
}

void TOvFileListView::showEvent(QShowEvent* e) {
  QTreeView::showEvent(e);
  ReadIfStale();
}

void TOvFileListView::Reload() {
  const std::string folder = directory_;
  if (!MayRead()) {
    // A reload that isn't allowed now forgets the old entries, so the folder is read afresh later.
    // If it is already waiting, there is nothing to forget.
    if (!stale_ && !folder.empty()) Drop();  // read when it may be
    return;
  }
  // Cleared before the new model comes in, or the filter would hide its top and the root below
  // would map to nothing. The selected path is likewise taken before its index goes with the old
  // model.
  stale_ = false;
  const std::string selected = SelectedFileName();
  MakeModel();
  ApplyFilters();
  if (folder.empty()) return;
  loaded_ = false;
  setRootIndex(proxy_->mapFromSource(model_->setRootPath(Q(folder))));
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(this, &TOvFileListView::DirectoryLoaded, this, [this, selected, once] {
    // Runs once per Reload: the shared handle lets the handler cut its own connection. An entry
    // that is no longer listed just isn't selected.
    disconnect(*once);
    if (!selected.empty()) SelectFile(selected);
  });
}

void TOvFileListView::ApplyFilters() {
  QDir::Filters f = QDir::NoDotAndDotDot;
  // AllDirs lists folders whatever their names, so the masks below narrow the files alone.
  if (folders_) f |= QDir::AllDirs;
  if (files_) f |= QDir::Files;
  if (hidden_) f |= QDir::Hidden;
  model_->setFilter(f);
  QStringList masks;
  // As a wildcard "*.*" needs a dot and would miss "Makefile"; "*" takes every name.
  for (const std::string& m : FileListMasks(mask_)) masks << (m == "*.*" ? QStringLiteral("*") : Q(m));
  model_->setNameFilters(masks);
}

void TOvFileListView::SetDirectory(const std::string& folder) {
  // Trailing slashes go, so "/home/" becomes "/home" and compares equal to what the model reports;
  // "/" itself stays.
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (!IsFolder(f) || f == directory_) return;
  const bool first = directory_.empty();
  directory_ = f;
  loaded_ = false;
  if (MayRead()) {
    // Worked out before stale_ is cleared. The proxy remembers the rows it rejected, so without
    // invalidate the new root would map to an invalid index.
    const bool topHidden = first || stale_;  // the list hid the file system's top until now
    stale_ = false;
    if (topHidden) proxy_->invalidate();
    const QModelIndex root = model_->setRootPath(Q(f));
    setRootIndex(proxy_->mapFromSource(root));
    if (selectionModel()) selectionModel()->clear();
    // A folder the model has read before is not read again: its entries are there at once.
    if (read_.count(f))
      QMetaObject::invokeMethod(this, [this, f] {
        // By the time this queued call runs, the list may have moved on or the model may have
        // reported the folder itself. Queuing also puts DirectoryLoaded after DirectoryChanged.
        if (directory_ != f || loaded_) return;
        loaded_ = true;
        Q_EMIT DirectoryLoaded();
      }, Qt::QueuedConnection);
  } else if (!stale_) {
    Drop();  // nothing of the folder before shows; it is read when it may be
  }
  // The followers are told last, when the list's own state is complete: the path box reads
  // Directory() as it refills.
  if (FolderFollower* tree = LinkedDirTree()) tree->FollowList(f);
  if (combo_) combo_->Refresh();
  Q_EMIT DirectoryChanged(Q(f));
}

void TOvFileListView::SetLinkedDirTree(FolderFollower* tree) {
  tree_ = tree;
  // tree_ is a plain interface pointer that would dangle once the widget is destroyed; the
  // QPointer beside it turns null then, and LinkedDirTree checks it.
  treeObject_ = tree ? tree->FollowerObject() : nullptr;
}

FolderFollower* TOvFileListView::LinkedDirTree() const { return treeObject_ ? tree_ : nullptr; }

void TOvFileListView::SetMask(const std::string& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  ApplyFilters();
}

void TOvFileListView::SetFileSortType(TFileSortType type) {
  sortType_ = type;
  proxy_->type = type;
  // sort(0) alone may do nothing, as column and order are unchanged; invalidate makes the proxy
  // sort by the new type.
  proxy_->invalidate();
  proxy_->sort(0);
}

void TOvFileListView::SetShowFolders(bool on) {
  folders_ = on;
  ApplyFilters();
}

void TOvFileListView::SetShowFiles(bool on) {
  files_ = on;
  ApplyFilters();
}

void TOvFileListView::SetShowHidden(bool on) {
  hidden_ = on;
  ApplyFilters();
}

void TOvFileListView::GoUp() {
  fs::path p(directory_);
  // The root is its own parent, which ends the climb. From "/a/b/c" with "/a/b" gone, the list
  // moves to "/a".
  while (p.has_parent_path() && p != p.parent_path()) {
    p = p.parent_path();
    if (IsFolder(p.string())) {
      SetDirectory(p.string());
      break;
    }
  }
  setFocus();
  SelectFirst();
}

std::string TOvFileListView::ItemFileName(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return S(model_->filePath(proxy_->mapToSource(index.siblingAtColumn(0))));
}

std::string TOvFileListView::SelectedFileName() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? std::string() : ItemFileName(rows.front());
}

bool TOvFileListView::SelectedIsFolder() const { return IsFolder(SelectedFileName()); }

std::vector<std::string> TOvFileListView::Entries() const {
  std::vector<std::string> out;
  const QModelIndex root = rootIndex();
  for (int r = 0; r < proxy_->rowCount(root); ++r) out.push_back(ItemFileName(proxy_->index(r, 0, root)));
  return out;
}

bool TOvFileListView::SelectFile(const std::string& path) {
  const QModelIndex s = model_->index(Q(path));
  if (!s.isValid()) return false;
  const QModelIndex i = proxy_->mapFromSource(s);
  // The model can also find paths outside the folder shown, and the proxy may have filtered the
  // entry out; both count as not listed.
  if (!i.isValid() || i.parent() != rootIndex()) return false;
  setCurrentIndex(i);
  scrollTo(i);
  return true;
}

bool TOvFileListView::SelectFirst() {
  const QModelIndex first = proxy_->index(0, 0, rootIndex());
  if (!first.isValid()) return false;
  setCurrentIndex(first);
  return true;
}

bool TOvFileListView::IncrementalFind(const std::string& text) {
  const QModelIndex root = rootIndex();
  const int rows = proxy_->rowCount(root);
  if (rows == 0 || text.empty()) return false;
  const int start = currentIndex().isValid() ? currentIndex().row() : -1;
  const QString wanted = Q(text);
  for (int k = 1; k <= rows; ++k) {
    // With 5 rows and row 3 current the order is 4, 0, 1, 2, 3, so the current entry is tried last
    // and can match again. Without a current row, start is -1 and the search begins at row 0.
    const QModelIndex i = proxy_->index((start + k) % rows, 0, root);
    if (i.data().toString().startsWith(wanted, Qt::CaseInsensitive)) {
      setCurrentIndex(i);
      scrollTo(i);
      return true;
    }
  }
  return false;
}

std::string TOvFileListView::NewFolder(const std::string& name) {
  if (directory_.empty()) return {};
  const std::string path = MakeNewFolder(directory_, name);
  // Renaming can't start yet, as the list may not know the folder; the directoryLoaded handler in
  // MakeModel picks the path up.
  if (!path.empty()) pendingFolder_ = path;
  return path;
}

bool TOvFileListView::RenameEntry(const std::string& path, const std::string& newName) {
  const fs::path p(path);
  return RenameInFolder(p.parent_path().string(), p.filename().string(), newName);
}

void TOvFileListView::keyPressEvent(QKeyEvent* e) {
  // While a name is being edited, Backspace and Enter are left to the base class, so they neither
  // change the folder nor open the entry.
  if (state() != QAbstractItemView::EditingState) {
    if (e->key() == Qt::Key_Backspace) {
      GoUp();
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      Activate(currentIndex());
      return;
    }
  }
  QTreeView::keyPressEvent(e);
}

// An entry selected that goes from the disk leaves nothing selected: the view alone would select its
// neighbour, a file the user never chose.
void TOvFileListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // Clearing must come before the base call, which would move on from a current row still in the
  // range. Both ends count: with rows 2 to 4 going, current row 3 is cleared and row 5 is not.
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.parent() == parent && current.row() >= start && current.row() <= end &&
      selectionModel())
    selectionModel()->clear();
  QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void TOvFileListView::Activate(const QModelIndex& index) {
  const std::string path = ItemFileName(index);
  if (path.empty()) return;
  if (IsFolder(path)) {
    SetDirectory(path);
    setFocus();
  } else {
    Q_EMIT FileActivated(Q(path));
  }
}

}  // namespace vellum
