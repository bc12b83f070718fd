// The view buttons of a dialog's file list: "Big icons", "Small icons" and "List" show the list's
// entries as large icons, as small icons in columns, or as the detailed list with its columns.
#pragma once
#include <QListView>
#include <QObject>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

namespace vellum {

class TOvFileListView;

enum class TFileViewStyle { BigIcons, SmallIcons, Details };

// Lays an icon view out as big icons in rows (`big`) or small icons in columns, over the folder `root`.
void ShowIconsAs(QListView& icons, bool big, const QModelIndex& root);

class FileListViews : public QObject {
  Q_OBJECT
 public:
  // names: a prefix for the buttons' object names ("<prefix>BigIcons", ...). The owner places IconView()
  // beside the list in its layout, and Buttons() where the form has them.
  FileListViews(TOvFileListView* list, const QString& names, QWidget* owner);

  QListView* IconView() const { return icons_; }
  QWidget* Buttons() const { return buttons_; }
  QAbstractButton* Button(TFileViewStyle style) const;
  void SetStyle(TFileViewStyle style);
  TFileViewStyle Style() const { return style_; }
  // The view the user sees now: the list itself or its icon view.
  QAbstractItemView* Shown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOvFileListView* list_;
  QListView* icons_;
  QWidget* buttons_;
  QAbstractButton* button_[3] = {};
  TFileViewStyle style_ = TFileViewStyle::Details;
};

}  // namespace vellum
