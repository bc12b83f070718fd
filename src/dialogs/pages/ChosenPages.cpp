// A list of chosen pages.
#include "dialogs/pages/ChosenPages.h"

#include <QKeyEvent>
#include <algorithm>
#include <unordered_set>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"

namespace vellum {

ChosenPages::ChosenPages(const QString& column, QWidget* parent) : QTreeWidget(parent) {
  setHeaderLabels({column});
  setColumnWidth(0, 300);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);  // one line each: a row is placed without measuring those above it
}

bool ChosenPages::AddPage(ObjectNumber number) { return AddPages({number}) == 1; }

// The pages listed are put in a set once, so adding every page of a long e-book takes no look-up of each
// in the list; the new items are made apart from the view and handed to it together.
int ChosenPages::AddPages(const std::vector<ObjectNumber>& numbers) {
  if (!Document) return 0;
  std::unordered_set<ObjectNumber> listed;
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) listed.insert(topLevelItem(i)->data(0, Qt::UserRole).toInt());
  QList<QTreeWidgetItem*> items;
  for (ObjectNumber number : numbers) {
    if (number < 0 || KindOfNumber(number) != testoHtml) continue;
    TKDXoggetto* page = Document->ObjectByNumber(number);
    if (!page || page->IsDeleted() || !listed.insert(number).second) continue;
    auto* item = new QTreeWidgetItem(QStringList{ToUnicode(page->GetName())});
    item->setData(0, Qt::UserRole, number);
    items.push_back(item);
  }
  addTopLevelItems(items);
  return int(items.size());
}

std::vector<ObjectNumber> ChosenPages::Pages() const {
  std::vector<ObjectNumber> out;
  for (int i = 0; i < topLevelItemCount(); ++i) out.push_back(topLevelItem(i)->data(0, Qt::UserRole).toInt());
  return out;
}

void ChosenPages::DeleteSelected() {
  // Item by item, each deletion would look its row up and move the rows below it.
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    if (i.column() == 0 && !i.parent().isValid()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  setUpdatesEnabled(false);
  for (size_t end = rows.size(); end > 0;) {
    size_t start = end - 1;
    while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
    model()->removeRows(rows[start], rows[end - 1] - rows[start] + 1);
    end = start;
  }
  setUpdatesEnabled(true);
}

void ChosenPages::MoveSelected(int delta) {
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->isSelected()) {
    const QList<QTreeWidgetItem*> sel = selectedItems();
    item = sel.isEmpty() ? nullptr : sel.front();
  }
  if (!item) return;
  const int from = indexOfTopLevelItem(item), to = from + delta;
  if (to < 0 || to >= topLevelItemCount()) return;
  QTreeWidgetItem* taken = takeTopLevelItem(from);
  insertTopLevelItem(to, taken);
  clearSelection();
  setCurrentItem(taken);
  taken->setSelected(true);
  scrollToItem(taken);
}

void ChosenPages::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    DeleteSelected();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace vellum
