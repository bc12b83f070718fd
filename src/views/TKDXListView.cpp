// The object list: filling, icons, sorting, selection and incremental find.
#include "views/TKDXListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "common/FileTypeIcons.h"
#include "common/HexText.h"
#include "common/NameText.h"
#include "document/uKDXoggetto.h"
#include "document/uKDXset.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Fills a five-column tree widget with one row per document object and ties each row to its object
// by the number stored under kNumberRole, so a row holds no object pointer. Reload and AddObject
// both build rows through MakeItem, and the selection queries read the number back and ask
// LinkedKDXset for the object. A header click goes through SortByColumn to the rows' own
// comparison, which passes their texts to CompareItems. Callbacks take part in filtering and
// decide deletion.
constexpr int kNumberRole = Qt::UserRole + 1;

QStringList RowTexts(const QTreeWidgetItem& item) {
  QStringList out;
  for (int c = 0; c < item.columnCount(); ++c) out << item.text(c);
  return out;
}

// Qt's sort calls this operator, so the order follows the column being sorted. The stock item
// would compare the cell texts as strings and put "10" before "9".
class ObjectItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return TKDXListView::CompareItems(column, RowTexts(*this), RowTexts(other)) < 0;
  }
};

QIcon IconOf(const std::string& fileName) {
  const SystemImageList *small = nullptr, *large = nullptr;
  GetSystemImageLists(small, large);
  return small ? small->Icon(GetFileTypeIcon(fileName)) : QIcon();
}

QIcon KindIcon(int kind, const TKDXoggetto& o, const QString& caption) {
  switch (kind) {
    case testoHtml: return IconOf("i.txt");
    case internetLink: {
      const std::string ext = LowerCase1252(FileExtensionOf(FromUnicode(caption)));
      // Testing the extension as a prefix lets .html through as well as .htm.
      if (caption.startsWith('H') || ext.rfind(".htm", 0) == 0) return IconOf("i.htm");
      if (caption.startsWith('M')) return IconOf("i.msg");
      return QIcon();
    }
    case zipLink:
    case genLink:
    case immagine: return IconOf(o.GetFileName());
    case custom: return IconOf("i.ini");
    case dbloc: return IconOf("i.dsn");
    default: return QIcon();
  }
}

long long NumberOf(const QString& s) {
  bool ok = false;
  const long long v = s.toLongLong(&ok);
  return ok ? v : 0;
}

}  // namespace

TKDXListView::TKDXListView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(5);
  setHeaderLabels({"Title", "Size", "File name", "# page", ""});
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setSectionsClickable(true);
  // The fifth column has no order of its own (CompareItems finds all its rows equal), so clicks on
  // its header are ignored.
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column <= 3) SortByColumn(column);
  });
}

QTreeWidgetItem* TKDXListView::MakeItem(TKDXoggetto& o, const QString& caption, int kind) {
  auto* item = new ObjectItem(this);
  item->setText(0, caption);
  item->setText(1, QString::number(o.ContentSize()));
  item->setText(2, ToUnicode(o.GetFileName()));
  // Other kinds leave both page columns empty, and an empty number sorts as 0.
  if (o.Kind() == testoHtml) {
    item->setText(3, QString::number(o.Index()));
    item->setText(4, QString::fromStdString(IntToHexDigits(uint32_t(o.Index()), 6)).toUpper());
  }
  item->setIcon(0, KindIcon(kind, o, caption));
  item->setData(0, kNumberRole, o.Number());
  return item;
}

void TKDXListView::Reload() {
  clear();
  if (LinkedKDXset) {
    setUpdatesEnabled(false);
    for (int i = 0, n = LinkedKDXset->ObjectCount(Objects); i < n; ++i) {
      TKDXoggetto* o = LinkedKDXset->GetObject(Objects, i);
      // Objects skipped here never reach OnFilter, so the callback cannot bring them back.
      if (!o || o->IsDeleted() || o->Kind() != Objects) continue;
      bool accept = !o->IsDocumentLink();
      if (Objects == dbloc) accept = accept && o->Record().U8(46) == 11;
      // The filter runs last and receives the verdict so far. It can therefore admit a row the
      // tests above refused, such as a link into another document, as well as refuse one.
      if (OnFilter) OnFilter(*this, *o, accept);
      if (accept) MakeItem(*o, ToUnicode(o->GetName()), Objects);
    }
    // Sorting once after the loop spares a sort for each added row.
    SortByColumn(1);
    setUpdatesEnabled(true);
  }
  // Fires even without a linked document, when the list has just been emptied.
  if (OnReload) OnReload(*this);
}

// The new row goes to the end, as automatic sorting is not switched on here; it moves to its place
// at the next SortByColumn.
void TKDXListView::AddObject(TKDXoggetto* object) {
  if (!object || object->IsDeleted()) return;
  QTreeWidgetItem* item = MakeItem(*object, ToUnicode(object->GetName()), object->Kind());
  if (object->IsDocumentLink()) item->setIcon(0, IconOf("i.kdx"));
  // Comes after the document link test, so a dbloc row ends without an icon even when it is such a
  // link.
  if (object->Kind() == dbloc) item->setIcon(0, QIcon());
}

TKDXoggetto* TKDXListView::ItemObject(const QTreeWidgetItem* item) const {
  if (!item || !LinkedKDXset) return nullptr;
  return LinkedKDXset->ObjectByNumber(item->data(0, kNumberRole).toInt());
}

TKDXoggetto* TKDXListView::SelectedObject() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? nullptr : ItemObject(s.first());
}

ObjectNumber TKDXListView::SelectedNumber() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? -1 : s.first()->data(0, kNumberRole).toInt();
}

void TKDXListView::GetSelectedObjects(std::vector<TKDXoggetto*>& list) const {
  // Walking the rows from the top gives the objects in displayed order. They are appended, and
  // what the list already held stays.
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    // A row without a stored number also reads as 0 and is left out.
    if (!item->isSelected() || item->data(0, kNumberRole).toInt() == 0) continue;
    if (TKDXoggetto* o = ItemObject(item)) list.push_back(o);
  }
}

// Stops at the first row with the number; without one, the current selection stays as it was.
void TKDXListView::SelectNumber(ObjectNumber number) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (item->data(0, kNumberRole).toInt() == number) {
      setCurrentItem(item);
      scrollToItem(item);
      return;
    }
  }
}

void TKDXListView::SortByColumn(int column) { sortItems(column, Qt::AscendingOrder); }

int TKDXListView::CompareItems(int column, const QStringList& a, const QStringList& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  auto at = [](const QStringList& l, int c) { return c < l.size() ? l[c] : QString(); };
  switch (column) {
    case 0: return cmp(a.value(0).toLower(), b.value(0).toLower());
    case 1:
    case 3:
      if (a.size() <= column) return 0;
      // Sizes "900" and "1200" compare as 900 < 1200 and give -1; as texts, "1200" would come
      // first.
      return cmp(NumberOf(at(a, column)), NumberOf(at(b, column)));
    case 2: return cmp(at(a, 2).toLower(), at(b, 2).toLower());
    default: return 0;
  }
}

void TKDXListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
    QTreeWidgetItem* item = currentItem();
    // Starts as false, so without an OnDel handler the key removes nothing.
    bool allow = false;
    if (item && OnDel) OnDel(*this, *item, allow);
    if (item && allow) {
      // Deleting the item takes it out of the tree, so OnDel must leave the item itself alive.
      // OnAfterDel then sees the list without the row.
      delete item;
      if (OnAfterDel) OnAfterDel(*this);
    }
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ListViewIncrementalFind(QTreeWidget& list, const QString& text) {
  const int count = list.topLevelItemCount();
  if (count == 0) return;
  QTreeWidgetItem* current = list.currentItem();
  const int from = current && current->isSelected() ? list.indexOfTopLevelItem(current) : 0;
  const QString wanted = text.toLower();
  int found = -1;
  // One or two characters match the start of a title and the search wraps round. With 5 rows and
  // row 3 selected it tries 4, 0, 1, 2, 3, so the selected row comes last. An empty text matches
  // at once and moves one row on.
  if (wanted.size() <= 2) {
    for (int k = 1; k <= count && found < 0; ++k) {
      const int i = (from + k) % count;
      if (list.topLevelItem(i)->text(0).toLower().startsWith(wanted)) found = i;
    }
  }
  // Longer texts, and short ones that start no title, are looked for anywhere in the titles below
  // the starting row, without wrapping.
  for (int i = from + 1; found < 0 && i < count; ++i)
    if (list.topLevelItem(i)->text(0).toLower().contains(wanted)) found = i;
  list.clearSelection();
  if (found < 0) return;
  list.setCurrentItem(list.topLevelItem(found));
  list.topLevelItem(found)->setSelected(true);
  list.scrollToItem(list.topLevelItem(found));
}

}  // namespace vellum
