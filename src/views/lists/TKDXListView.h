// The list of a document's live objects of one kind, with size and file name columns and file-type icons.
#pragma once
#include <QTreeWidget>
#include <QMimeData>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXset;
class TKDXoggetto;

class TKDXListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TKDXListView(QWidget* parent = nullptr);

  TOggettiHel Objects = testoHtml;
  TKDXset* LinkedKDXset = nullptr;
  std::function<void(TKDXListView&, TKDXoggetto&, bool& accept)> OnFilter;
  std::function<void(TKDXListView&, QTreeWidgetItem&, bool& allow)> OnDel;
  std::function<void(TKDXListView&)> OnAfterDel, OnReload;
  // Around renaming an object by editing its caption in place (OnEditStop fires in all cases).
  std::function<void(TKDXListView&)> OnEditStart, OnEditStop;
  // A right-button press selects the item under the mouse and counts as a click on it; without this
  // it leaves the selection alone.
  bool RightMouseSelect = true;

  // Lists every live object of kind Objects (not links into other documents), sorted by size.
  void Reload();
  // Adds one item; a link into another document shows the caption part of its description.
  void AddObject(TKDXoggetto* object);
  // The object of a row; nullptr when it is gone or deleted.
  TKDXoggetto* ItemObject(const QTreeWidgetItem* item) const;
  // Takes away the rows whose objects went since the list was filled; answers whether there were any.
  bool DropGoneItems();
  TKDXoggetto* SelectedObject() const;
  ObjectNumber SelectedNumber() const;  // -1 when none
  // The objects of the selected items, leaving out the object numbered 0.
  void GetSelectedObjects(std::vector<TKDXoggetto*>& list) const;
  void SelectNumber(ObjectNumber number);
  void SortByColumn(int column);
  // Closes the caption editor of the selected item without renaming; with cancel the item is
  // scrolled into view, without it its caption is set again to what it was.
  void EndEdit(bool cancel);

  // Dragged items carry their object numbers under this format.
  static constexpr const char* kObjectNumbersFormat = "application/x-vellum-object-numbers";
  // The numbers a drag from an object list carries; empty for other data.
  static std::vector<ObjectNumber> DraggedNumbers(const QMimeData* data);

  // The order of two rows for a column: captions and file names without regard to case, sizes and
  // page numbers as numbers (a text that is not a number counts as 0); -1, 0 or 1.
  static int CompareItems(int column, const QStringList& a, const QStringList& b);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

 private:
  QTreeWidgetItem* MakeItem(TKDXoggetto& object, const QString& caption, int kind);
  // Renames the item's object to its edited caption.
  void ItemEdited(QTreeWidgetItem* item);

  bool filling_ = false;  // captions set by the list itself are no renames
  bool ending_ = false;   // inside EndEdit
};

// Moves the selection to the next item matching text after the selected one; nothing stays selected
// without a match.
void ListViewIncrementalFind(QTreeWidget& list, const QString& text);

// Sets the check boxes of many rows at once: state gives each top-level item's new state, or nothing to
// leave it as it is. The view hears of the rows changed as one change, not row by row, so checking every
// row of a long list takes one pass whether the list shows or not; itemChanged is not sent for each row.
void SetRowChecks(QTreeWidget& list, const std::function<std::optional<Qt::CheckState>(QTreeWidgetItem&)>& state);

}  // namespace vellum
