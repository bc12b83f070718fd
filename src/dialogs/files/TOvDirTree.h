// The folder tree of the file-browser controls: the folders of the file system, read when expanded,
// kept in step with a linked file list, and the folder chooser built on it.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <string>

#include "dialogs/files/FolderFollower.h"

class QFileSystemModel;
class QLabel;
class QPushButton;

namespace vellum {

class DirTreeProxy;
class TOvFileListView;

class TOvDirTree : public QTreeView, public FolderFollower {
  Q_OBJECT
 public:
  explicit TOvDirTree(QWidget* parent = nullptr);
  ~TOvDirTree() override;

  // Selects and shows an existing folder (its levels opened); false when it does not exist or one of
  // its levels is not shown.
  bool SelectPath(const std::string& path);
  // The folder chosen: by the user in the tree or through SelectPath. Folders coming or going on the
  // disk never change it; when it goes itself, it stays chosen and no row shows as selected.
  std::string SelectedPath() const { return chosen_; }
  // Reads the folders again; the folder selected before stays selected, else its nearest level that
  // still exists and is shown.
  void Rebuild();
  // Whether changes on the disk are followed as they come (on at creation); see TOvFileListView.
  void SetWatching(bool on);
  // Makes "name", else "name (1)"... below the selected folder, selects it and starts renaming it; its
  // path, "" when none could be made.
  std::string NewFolder(const std::string& name);
  // Renames a folder in its folder (a volume's root keeps its name); the selection follows it.
  bool RenameFolder(const std::string& path, const std::string& newName);

  // The owner's say on each folder before it is shown (true shows it); the tree is read again when set.
  void SetOnAddDir(std::function<bool(const std::string& path)> accept);
  bool Accepts(const std::string& path) const { return !onAddDir_ || onAddDir_(path); }

  // The file list that follows the tree's selection and that the tree follows.
  void SetLinkedFileList(TOvFileListView* list);
  TOvFileListView* LinkedFileList() const;
  // The linked list moved to folder: the tree selects it without moving the list again.
  void FollowList(const std::string& folder) override;
  QObject* FollowerObject() override { return this; }

 Q_SIGNALS:
  void DirectoryChanged(const QString& folder);

 protected:
  // The user's own moves: within them a new current row is a folder chosen.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  struct Acting;
  void MakeModel();
  void SelectionMoved();
  std::string CurrentPath() const;
  void HoldChosen();

  QFileSystemModel* model_ = nullptr;
  DirTreeProxy* proxy_ = nullptr;
  QPointer<TOvFileListView> list_;
  std::function<bool(const std::string&)> onAddDir_;
  bool following_ = false;  // selecting the folder the linked list moved to
  std::string chosen_;
  int acting_ = 0;         // inside the user's act or the owner's call
  bool holding_ = false;   // putting the current row back on the folder chosen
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
