// The path box of the file-browser controls: the mounted volumes (in place of drives) and the levels of
// the linked file list's folder, each indented by its level; choosing one moves the list there.
#pragma once
#include <QComboBox>
#include <string>
#include <vector>

namespace vellum {

class TOvFileListView;

struct PathLevel {
  int level;         // 1 for a volume, then one more per folder below it
  std::string path;
  bool current;      // the folder the list shows
};

// The entries for a folder: every volume at level 1 and, right after the volume holding the folder
// (the longest that contains it), one entry per folder level below it down to the folder itself.
std::vector<PathLevel> PathLevels(const std::vector<std::string>& volumes, const std::string& folder);

class TOvFileComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TOvFileComboBox(QWidget* parent = nullptr);
  void SetLinkedFileList(TOvFileListView* list);
  // Refilled from the linked list's folder (the list calls it after every change of folder).
  void Refresh();

 private:
  TOvFileListView* list_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace vellum
