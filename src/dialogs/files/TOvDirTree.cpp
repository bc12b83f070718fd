// The folder tree of the file-browser controls: the folders of the file system, read when expanded, and
// the folder chooser built on it.
#include "dialogs/files/TOvDirTree.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "dialogs/files/FileListRules.h"

namespace vellum {

namespace {
QString Q(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }
}  // namespace

TOvDirTree::TOvDirTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setReadOnly(true);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath("/");
  setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) hideColumn(c);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Folders are read in the background: the selected one is brought into view as they arrive.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
    QMetaObject::invokeMethod(this, [this] {
      if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    }, Qt::QueuedConnection);
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Q_EMIT DirectoryChanged(Q(SelectedPath())); });
}

bool TOvDirTree::SelectPath(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  const QModelIndex i = model_->index(Q(path));
  if (!i.isValid()) return false;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
  setCurrentIndex(i);
  scrollTo(i);
  return true;
}

std::string TOvDirTree::SelectedPath() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? S(model_->filePath(i)) : std::string();
}

std::string TOvDirTree::NewFolder(const std::string& name) {
  const std::string folder = SelectedPath();
  if (folder.empty()) return {};
  const std::string made = MakeNewFolder(folder, name);
  if (!made.empty()) SelectPath(made);
  return made;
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
