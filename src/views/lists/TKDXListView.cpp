// The object list: filling, icons, sorting, selection and incremental find.
#include "views/lists/TKDXListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "common/system/FileTypeIcons.h"
#include "common/HexText.h"
#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Shows document objects as rows of a tree widget and carries edits, drags and deletions of rows
// back to the program. A row keeps its object's number under this role, not a pointer, and
// ItemObject looks the object up at each use, so a row may outlive its object. MakeItem builds the
// rows for both Reload and AddObject. The flags filling_ and ending_ keep the list's own changes
// from reaching ItemEdited as renames. The two free functions at the end work on a plain
// QTreeWidget.
constexpr int kNumberRole = Qt::UserRole + 1;

QStringList RowTexts(const QTreeWidgetItem& item) {
  QStringList out;
  for (int c = 0; c < item.columnCount(); ++c) out << item.text(c);
  return out;
}

class ObjectItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    // An item outside a tree has no sort column, so captions are compared then.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return TKDXListView::CompareItems(column, RowTexts(*this), RowTexts(other)) < 0;
  }
};

QIcon IconOf(const std::string& fileName) {
  const SystemImageList *small = nullptr, *large = nullptr;
  GetSystemImageLists(small, large);
  // small stays null when no image list is supplied; the row then gets an empty icon.
  return small ? small->Icon(GetFileTypeIcon(fileName)) : QIcon();
}

QIcon KindIcon(int kind, const TKDXoggetto& o, const QString& caption) {
  switch (kind) {
    case testoHtml: return IconOf("i.txt");
    case internetLink: {
      const std::string ext = LowerCase1252(FileExtensionOf(FromUnicode(caption)));
      // The caption test is case-sensitive, while the extension was lowered first. rfind at
      // position 0 tests for a prefix, so ".html" passes as well as ".htm".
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
  // A page's index in hexadecimal (the last column) is kept on its item for whoever reads it; a column
  // without a caption is not shown.
  hideColumn(4);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column <= 3) SortByColumn(column);
  });
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged also comes for texts and icons set by code, so only changes in column 0 outside
    // filling_ and ending_ count as renames.
    if (column == 0 && !filling_ && !ending_) ItemEdited(item);
  });
}

QTreeWidgetItem* TKDXListView::MakeItem(TKDXoggetto& o, const QString& caption, int kind) {
  // The former value is put back at the end, not false, so a caller that is already filling stays
  // so.
  const bool wasFilling = std::exchange(filling_, true);
  auto* item = new ObjectItem;  // handed to the list by the caller
  // The reading program only reads its document: no trigger (double click, F2, a second click on the
  // selected item) opens an editor on a caption there.
  if (CurrentProgramProfile() == ProgramProfile::Authoring) item->setFlags(item->flags() | Qt::ItemIsEditable);
  else item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  item->setText(0, caption);
  item->setText(1, QString::number(o.ContentSize()));
  item->setText(2, ToUnicode(o.GetFileName()));
  if (o.Kind() == testoHtml) {
    item->setText(3, QString::number(o.Index()));
    item->setText(4, QString::fromStdString(IntToHexDigits(uint32_t(o.Index()), 6)).toUpper());
  }
  item->setIcon(0, KindIcon(kind, o, caption));
  item->setData(0, kNumberRole, o.Number());
  filling_ = wasFilling;
  return item;
}

void TKDXListView::Reload() {
  clear();
  if (LinkedKDXset) {
    setUpdatesEnabled(false);
    // The items are made apart from the list and handed to it together: it hears of the rows once.
    QList<QTreeWidgetItem*> items;
    for (int i = 0, n = LinkedKDXset->ObjectCount(Objects); i < n; ++i) {
      TKDXoggetto* o = LinkedKDXset->GetObject(Objects, i);
      // An index that yields no object, a deleted one or one of another kind is passed over before
      // OnFilter can see it.
      if (!o || o->IsDeleted() || o->Kind() != Objects) continue;
      bool accept = !o->IsDocumentLink();
      if (Objects == dbloc) accept = accept && o->Record().U8(46) == 11;
      // The handler receives the verdict so far and may overrule it either way, even to let a
      // document link in.
      if (OnFilter) OnFilter(*this, *o, accept);
      if (accept) items.push_back(MakeItem(*o, ToUnicode(o->GetName()), Objects));
    }
    addTopLevelItems(items);
    SortByColumn(1);
    setUpdatesEnabled(true);
  }
  // Fires without a document too, after the list was emptied.
  if (OnReload) OnReload(*this);
}

void TKDXListView::AddObject(TKDXoggetto* object) {
  if (!object || object->IsDeleted()) return;
  std::string caption = object->GetName();
  if (object->IsDocumentLink()) {
    // A link into another document is shown by what it leads to: the caption part of its description.
    caption = object->GetDescription();
    // Without a '|' find gives npos and the whole description is kept; "Intro|rest" gives "Intro".
    caption = caption.substr(0, caption.find('|'));
  }
  QTreeWidgetItem* item = MakeItem(*object, ToUnicode(caption), object->Kind());
  addTopLevelItem(item);
  // The item is in the list by now, so setting its icon sends itemChanged for column 0; without
  // the flag that would start a rename.
  const bool wasFilling = std::exchange(filling_, true);
  if (object->IsDocumentLink()) item->setIcon(0, IconOf("i.kdx"));
  if (object->Kind() == dbloc) item->setIcon(0, QIcon());
  filling_ = wasFilling;
}

TKDXoggetto* TKDXListView::ItemObject(const QTreeWidgetItem* item) const {
  if (!item || !LinkedKDXset) return nullptr;
  // A row of an object deleted since the list was filled (from another window) names nothing.
  TKDXoggetto* o = LinkedKDXset->ObjectByNumber(item->data(0, kNumberRole).toInt());
  return o && !o->IsDeleted() ? o : nullptr;
}

bool TKDXListView::DropGoneItems() {
  bool dropped = false;
  // Runs from the end so that taking a row does not shift those still to be checked. Without a
  // linked document no row has an object, and the list is emptied.
  for (int i = topLevelItemCount() - 1; i >= 0; --i)
    if (!ItemObject(topLevelItem(i))) {
      // takeTopLevelItem hands the item over to the caller, who must delete it.
      delete takeTopLevelItem(i);
      dropped = true;
    }
  return dropped;
}

TKDXoggetto* TKDXListView::SelectedObject() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? nullptr : ItemObject(s.first());
}

// Reads the stored number without looking the object up, so unlike SelectedObject it can name an
// object that is gone.
ObjectNumber TKDXListView::SelectedNumber() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? -1 : s.first()->data(0, kNumberRole).toInt();
}

// Appends to list without clearing it, in the order of the rows; rows whose object is gone are
// left out.
void TKDXListView::GetSelectedObjects(std::vector<TKDXoggetto*>& list) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (!item->isSelected() || item->data(0, kNumberRole).toInt() == 0) continue;
    if (TKDXoggetto* o = ItemObject(item)) list.push_back(o);
  }
}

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

void TKDXListView::ItemEdited(QTreeWidgetItem* item) {
  // For a row whose object is gone, neither OnEditStart nor OnEditStop is called.
  if (!ItemObject(item)) return;
  if (OnEditStart) OnEditStart(*this);
  // What the edit start did (an editor letting go of its copy of a page) may have put another object in
  // the slot: the item's object is looked up again.
  TKDXoggetto* o = ItemObject(item);
  if (!o) {
    if (OnEditStop) OnEditStop(*this);
    return;
  }
  try {
    // The reading program keeps the names its document was written with.
    if (CurrentProgramProfile() == ProgramProfile::Authoring) {
      std::string name = FromUnicode(item->text(0));
      const bool unique = o->Kind() == keyword || o->Kind() == stileParagrafo;
      // A change of case alone skips the uniqueness step, where the new name could collide with
      // the object's own present one.
      if (unique && LowerCase1252(name) != LowerCase1252(o->GetName()))
        name = LinkedKDXset->UniqueNameInKind(name, o->Kind());
      o->SetName(name);
    }
    const bool wasFilling = std::exchange(filling_, true);
    // Shows the name the object really has: it may have been made unique, and in the reading
    // program this puts the old caption back.
    item->setText(0, ToUnicode(o->GetName()));
    filling_ = wasFilling;
  } catch (...) {
    if (OnEditStop) OnEditStop(*this);
    throw;
  }
  if (OnEditStop) OnEditStop(*this);
}

void TKDXListView::EndEdit(bool cancel) {
  if (ending_) return;
  QTreeWidgetItem* item = currentItem();
  // The current item need not be selected; in that case the first selected one is taken.
  if (!item || !item->isSelected()) {
    const QList<QTreeWidgetItem*> s = selectedItems();
    item = s.isEmpty() ? nullptr : s.first();
  }
  if (!item) return;
  // Holds off both a nested call and the itemChanged handler while the editor closes and the
  // caption is set.
  ending_ = true;
  const QString caption = item->text(0);
  // Closing the editor this way does not hand its text to the item.
  if (QWidget* editor = indexWidget(indexFromItem(item, 0))) closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (cancel) scrollToItem(item);
  else item->setText(0, caption);
  ending_ = false;
}

std::vector<ObjectNumber> TKDXListView::DraggedNumbers(const QMimeData* data) {
  std::vector<ObjectNumber> out;
  if (!data || !data->hasFormat(kObjectNumbersFormat)) return out;
  const QByteArray bytes = data->data(kObjectNumbersFormat);
  // Numbers are four bytes each, lowest byte first: 2, 1, 0, 0 gives 258. A remainder of fewer
  // than four bytes is ignored.
  for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t v = 0;
    // The cast through uint8_t stops bytes from 128 up from being sign-extended into the higher
    // bits.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    out.push_back(static_cast<ObjectNumber>(v));
  }
  return out;
}

QMimeData* TKDXListView::mimeData(const QList<QTreeWidgetItem*>& items) const {
  QByteArray bytes;
  for (const QTreeWidgetItem* item : items) {
    const uint32_t v = static_cast<uint32_t>(item->data(0, kNumberRole).toInt());
    // Must keep the byte order that DraggedNumbers reads: 300 is written as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.append(char(uint8_t(v >> (8 * i))));
  }
  auto* data = new QMimeData;
  data->setData(kObjectNumbersFormat, bytes);
  return data;
}

void TKDXListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  if (QTreeWidgetItem* item = RightMouseSelect ? itemAt(at) : nullptr) {
    // A press on a selected item keeps the selection it belongs to, so the menu acts on all of it.
    setCurrentItem(item, 0, item->isSelected() ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
    // The base handler does not run for the right button, so the click is announced by hand.
    Q_EMIT itemClicked(item, columnAt(at.x()));
  }
  event->accept();
}

int TKDXListView::CompareItems(int column, const QStringList& a, const QStringList& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  auto at = [](const QStringList& l, int c) { return c < l.size() ? l[c] : QString(); };
  switch (column) {
    case 0: return cmp(a.value(0).toLower(), b.value(0).toLower());
    case 1:
    case 3:
      if (a.size() <= column) return 0;
      // Compared as numbers, 90 comes before 1000; as texts it would come after.
      return cmp(NumberOf(at(a, column)), NumberOf(at(b, column)));
    case 2: return cmp(at(a, 2).toLower(), at(b, 2).toLower());
    default: return 0;
  }
}

void TKDXListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
    QTreeWidgetItem* item = currentItem();
    // Starts as false, so without an OnDel handler nothing is removed. A handler that allows the
    // deletion must leave the item alive, because it is deleted just below.
    bool allow = false;
    if (item && OnDel) OnDel(*this, *item, allow);
    if (item && allow) {
      delete item;
      if (OnAfterDel) OnAfterDel(*this);
    }
    // The key is used up even when the deletion was not allowed.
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
  // Up to two characters are matched against the start of captions, wrapping round. With 5 rows
  // and row 3 selected the order is 4, 0, 1, 2, 3, so the selected row is tried last. An empty
  // text matches the next row.
  if (wanted.size() <= 2) {
    for (int k = 1; k <= count && found < 0; ++k) {
      const int i = (from + k) % count;
      if (list.topLevelItem(i)->text(0).toLower().startsWith(wanted)) found = i;
    }
  }
  // Longer texts, and short ones that start no caption, are looked for anywhere in the captions of
  // the rows further down, without wrapping.
  for (int i = from + 1; found < 0 && i < count; ++i)
    if (list.topLevelItem(i)->text(0).toLower().contains(wanted)) found = i;
  list.clearSelection();
  if (found < 0) return;
  list.setCurrentItem(list.topLevelItem(found));
  list.topLevelItem(found)->setSelected(true);
  list.scrollToItem(list.topLevelItem(found));
}

void SetRowChecks(QTreeWidget& list, const std::function<std::optional<Qt::CheckState>(QTreeWidgetItem&)>& state) {
  QAbstractItemModel* model = list.model();
  int first = -1, last = -1;
  {
    // Row by row the model would tell the view of each row, and a shown view looks each one up.
    const QSignalBlocker quiet(model);
    for (int i = 0, n = list.topLevelItemCount(); i < n; ++i) {
      QTreeWidgetItem* item = list.topLevelItem(i);
      const std::optional<Qt::CheckState> s = state(*item);
      // checkState answers Unchecked for a row that has no box at all; the isValid test lets such
      // a row still receive an unchecked box.
      if (!s || (item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == *s)) continue;
      item->setCheckState(0, *s);
      if (first < 0) first = i;
      last = i;
    }
  }
  // Sent after the blocker's scope has ended, or it would be swallowed as well. The range runs
  // from the first to the last changed row: changes in rows 2 and 7 report 2 to 7.
  if (first >= 0) Q_EMIT model->dataChanged(model->index(first, 0), model->index(last, 0), {Qt::CheckStateRole});
}

}  // namespace vellum
