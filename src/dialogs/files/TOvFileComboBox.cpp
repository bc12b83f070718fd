// The path box of the file-browser controls: the mounted volumes (in place of drives) and the levels of
// the linked file list's folder, each indented by its level; choosing one moves the list there.
#include "dialogs/files/TOvFileComboBox.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <QStyledItemDelegate>

#include "dialogs/files/MountPoints.h"
#include "dialogs/files/TOvFileListView.h"

namespace vellum {

namespace {

bool Inside(const std::string& folder, const std::string& volume) {
  if (volume == "/") return !folder.empty() && folder[0] == '/';
  return folder == volume || (folder.size() > volume.size() && folder.compare(0, volume.size(), volume) == 0 &&
                              folder[volume.size()] == '/');
}

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndent = 8;  // pixels per level in the open list

// The open list indents each entry by its level; the closed box shows the name alone.
class LevelIndent : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    o.rect.adjust(Indent(index), 0, 0, 0);
    QStyledItemDelegate::paint(p, o, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
  }

 private:
  static int Indent(const QModelIndex& index) { return kIndent * std::max(0, index.data(kLevelRole).toInt() - 1); }
};

}  // namespace

std::vector<PathLevel> PathLevels(const std::vector<std::string>& volumes, const std::string& folder) {
  std::string holder;
  for (const std::string& v : volumes)
    if (Inside(folder, v) && v.size() > holder.size()) holder = v;
  std::vector<PathLevel> levels;
  for (const std::string& v : volumes) {
    levels.push_back({1, v, v == folder});
    if (v != holder || v == folder) continue;
    int level = 2;
    size_t at = v == "/" ? 1 : v.size() + 1;
    while (at <= folder.size()) {
      size_t slash = folder.find('/', at);
      if (slash == std::string::npos) slash = folder.size();
      levels.push_back({level++, folder.substr(0, slash), slash == folder.size()});
      at = slash + 1;
    }
  }
  return levels;
}

TOvFileComboBox::TOvFileComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new LevelIndent(this));
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (refreshing_ || !list_) return;
    const std::string path = QFile::encodeName(itemData(index).toString()).toStdString();
    list_->SetDirectory(path);
    Refresh();  // a folder that is gone leaves the box as the list is
    list_->SelectFirst();
    list_->setFocus();
  });
}

void TOvFileComboBox::SetLinkedFileList(TOvFileListView* list) {
  list_ = list;
  if (list) list->SetLinkedCombo(this);
  Refresh();
}

void TOvFileComboBox::Refresh() {
  refreshing_ = true;
  clear();
  if (list_) {
    QFileIconProvider icons;
    for (const PathLevel& l : PathLevels(MountPoints(), list_->Directory())) {
      const QString path = QFile::decodeName(l.path.c_str());
      const QString name = l.level == 1 ? path : QFileInfo(path).fileName();
      addItem(icons.icon(QFileIconProvider::Folder), name, path);
      setItemData(count() - 1, l.level, kLevelRole);
      if (l.current) setCurrentIndex(count() - 1);
    }
  }
  refreshing_ = false;
}

}  // namespace vellum
