// A list of chosen pages.
#include "dialogs/pages/ChosenPages.h"

#include <QKeyEvent>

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
}

bool ChosenPages::AddPage(ObjectNumber number) {
  if (number < 0 || !Document || KindOfNumber(number) != testoHtml) return false;
  TKDXoggetto* page = Document->ObjectByNumber(number);
  if (!page || page->IsDeleted()) return false;
  for (ObjectNumber n : Pages())
    if (n == number) return false;
  auto* item = new QTreeWidgetItem(this, QStringList{ToUnicode(page->GetName())});
  item->setData(0, Qt::UserRole, number);
  return true;
}

std::vector<ObjectNumber> ChosenPages::Pages() const {
  std::vector<ObjectNumber> out;
  for (int i = 0; i < topLevelItemCount(); ++i) out.push_back(topLevelItem(i)->data(0, Qt::UserRole).toInt());
  return out;
}

void ChosenPages::DeleteSelected() {
  setUpdatesEnabled(false);
  qDeleteAll(selectedItems());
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
