// The list of a document's live objects of one kind, with size and file name columns and file-type icons.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "document/uKDXkinds.h"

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

  // Lists every live object of kind Objects (not links into other documents), sorted by size.
  void Reload();
  void AddObject(TKDXoggetto* object);
  TKDXoggetto* ItemObject(const QTreeWidgetItem* item) const;
  TKDXoggetto* SelectedObject() const;
  ObjectNumber SelectedNumber() const;  // -1 when none
  // The objects of the selected items, leaving out the object numbered 0.
  void GetSelectedObjects(std::vector<TKDXoggetto*>& list) const;
  void SelectNumber(ObjectNumber number);
  void SortByColumn(int column);

  // The order of two rows for a column: captions and file names without regard to case, sizes and
  // page numbers as numbers (a text that is not a number counts as 0); -1, 0 or 1.
  static int CompareItems(int column, const QStringList& a, const QStringList& b);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTreeWidgetItem* MakeItem(TKDXoggetto& object, const QString& caption, int kind);
};

// Moves the selection to the next item matching text after the selected one; nothing stays selected
// without a match.
void ListViewIncrementalFind(QTreeWidget& list, const QString& text);

}  // namespace vellum
