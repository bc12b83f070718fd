// The file list of the file-browser controls: a folder's sub-folders and the files matching its masks,
// with the desktop's icons, sorting, renaming in place and new folders; the path box follows it.
#pragma once
#include <QPointer>
#include <QTreeView>
#include <set>
#include <string>
#include <vector>

#include "dialogs/files/FolderFollower.h"

class QFileSystemModel;
class QFileIconProvider;

namespace vellum {

class FileListProxy;
class TOvFileComboBox;

class TOvFileListView : public QTreeView {
  Q_OBJECT
 public:
  // Within the class: the export list has a sort type of the same name.
  enum class TFileSortType { fsName, fsSize, fsType, fsDate };

  explicit TOvFileListView(QWidget* parent = nullptr);
  ~TOvFileListView() override;

  // The folder shown. Setting it to a folder that does not exist is ignored.
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& folder);
  // "*.kdx;" and the like (FileListMasks); at creation every file.
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& mask);
  TFileSortType FileSortType() const { return sortType_; }
  void SetFileSortType(TFileSortType type);
  // Folders are listed (with "Previous directory" going up); files are listed.
  void SetShowFolders(bool on);
  void SetShowFiles(bool on);
  void SetShowHidden(bool on);

  // Reads the folder shown again from the disk.
  void Reload();
  // Whether changes on the disk are followed as they come (on at creation). Off while a run of ours
  // writes thousands of files into the folder shown, which the list would read again at each one.
  void SetWatching(bool on);
  // Whether the folder is read at all (on at creation). Off drops what was read and stops a reading under
  // way: nothing of the folder is listed or looked up while a run of ours fills it with thousands of
  // files. On again reads the folder once more (when shown, with SetReadWhenShown).
  void SetListing(bool on);
  bool Listing() const { return listing_; }
  // The folder set is read (or being read): false while it waits to be listed or shown.
  bool Reading() const { return listing_ && !stale_; }
  // Whether the folder is read only while the list is shown (off at creation: it is read as soon as it
  // is set). On, a list kept hidden behind another view never reads its folder, and reads it once when
  // it is shown.
  void SetReadWhenShown(bool on);
  // One level up; a parent that no longer exists is skipped upwards.
  void GoUp();
  // The full path of a row of the view, "" for none.
  std::string ItemFileName(const QModelIndex& index) const;
  std::string SelectedFileName() const;
  bool SelectedIsFolder() const;
  // The entries shown, in their order: full paths.
  std::vector<std::string> Entries() const;
  // Selects the entry with that full path; false when it is not listed (yet).
  bool SelectFile(const std::string& path);
  // Selects the first entry; false when there is none.
  bool SelectFirst();
  // The next entry after the selected one whose name starts with text (without regard to case),
  // searching round; false when none matches.
  bool IncrementalFind(const std::string& text);
  // Makes "name", else "name (1)"... in the folder shown and starts renaming it once it is listed; its
  // path, "" without a folder.
  std::string NewFolder(const std::string& name);
  // Renames a listed entry in its folder (RenameInFolder); the caption stays on refusal.
  bool RenameEntry(const std::string& path, const std::string& newName);
  // The folder is read: its entries are listed.
  bool Loaded() const { return loaded_; }

  void SetLinkedCombo(TOvFileComboBox* combo) { combo_ = combo; }
  // The folder tree that selects each folder the list moves to (TOvDirTree::SetLinkedFileList links both).
  void SetLinkedDirTree(FolderFollower* tree);
  FolderFollower* LinkedDirTree() const;
  // Enter or a double click on an entry: a folder is opened, a file reported (FileActivated).
  void ActivateEntry(const QModelIndex& index) { Activate(index); }

 Q_SIGNALS:
  void DirectoryChanged(const QString& folder);
  // The folder shown has been read (after a change of folder, and after changes on the disk).
  void DirectoryLoaded();
  void SelectionChanged();
  // Enter or a double click on a file.
  void FileActivated(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

 private:
  void Activate(const QModelIndex& index);
  void ApplyFilters();
  void MakeModel();
  // Forgets what was read: a new model that reads nothing, the folder marked to be read when it may be.
  void Drop();
  // The folder may be read now (listing, and shown where it waits for that).
  bool MayRead() const;
  // Reads the folder set when it waited to be read (stale_) and now may be.
  void ReadIfStale();

  QFileSystemModel* model_;
  FileListProxy* proxy_;
  QFileIconProvider* icons_;
  TOvFileComboBox* combo_ = nullptr;
  FolderFollower* tree_ = nullptr;
  QPointer<QObject> treeObject_;  // the tree's widget: tree_ counts only while it lives
  std::string directory_;
  std::string mask_ = "*.*;";
  std::string pendingFolder_;
  std::set<std::string> read_;  // folders the model has read (it keeps them up to date)
  TFileSortType sortType_ = TFileSortType::fsType;
  bool folders_ = true, files_ = true, hidden_ = false, loaded_ = false;
  bool listing_ = true, whenShown_ = false;
  bool stale_ = false;  // the folder set has not been read: it waits for MayRead
};

}  // namespace vellum
