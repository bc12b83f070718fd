// The folder tree of the file-browser controls: the folders of the file system, read when expanded, and
// the folder chooser built on it.
#pragma once
#include <QDialog>
#include <QTreeView>
#include <string>

class QFileSystemModel;
class QLabel;
class QPushButton;

namespace vellum {

class TOvDirTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TOvDirTree(QWidget* parent = nullptr);
  // Selects and shows an existing folder (its levels opened); false when it does not exist.
  bool SelectPath(const std::string& path);
  std::string SelectedPath() const;
  // Makes "name", else "name (1)"... below the selected folder and selects it; its path, "" when none
  // could be made.
  std::string NewFolder(const std::string& name);

 Q_SIGNALS:
  void DirectoryChanged(const QString& folder);

 private:
  QFileSystemModel* model_;
};

// The folder chooser: the tree with the text above it, "New folder", Ok and Cancel.
class TFolderChooser : public QDialog {
  Q_OBJECT
 public:
  explicit TFolderChooser(QWidget* parent = nullptr);
  void SetStatusText(const std::string& text);
  // In: the folder selected at the start; out after Ok: the folder chosen.
  void SetDirectory(const std::string& folder);
  std::string Directory() const { return directory_; }

  TOvDirTree* Tree = nullptr;
  QPushButton* NewFolderButton = nullptr;
  QPushButton* BOk = nullptr;

 private:
  QLabel* status_ = nullptr;
  std::string directory_;
};

}  // namespace vellum
