// The tree of contents widget: showing the nodes, in-place editing, deleting and dragging nodes.
#include "views/lists/TKDXorderedTreeView.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <cstring>
#include <utility>

#include "common/system/FileTypeIcons.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "views/lists/TKDXListView.h"

namespace vellum {
namespace {

// Shows the nodes held by Tree as widget items and turns edits, keys and drops into operations on
// Tree. An item stores its node's address under this role. Structural changes go to Tree first and
// Refill then builds the items anew, so an item pointer must not be kept across a Refill. While
// filling_ is set, the handlers neither rename nodes nor change Tree.Selected, which lets the
// widget update itself.
constexpr int kNodeRole = Qt::UserRole + 1;
// A node dragged inside a tree: the tree's address and the node's, compared only, never followed.
constexpr const char* kTreeNodeFormat = "application/x-vellum-tree-node";

QIcon IconOf(const char* fileName) {
  const SystemImageList *small = nullptr, *large = nullptr;
  GetSystemImageLists(small, large);
  return small ? small->Icon(GetFileTypeIcon(fileName)) : QIcon();
}

// Visits a node before its children. f is passed on as the same object, so what it gathers covers
// the whole walk.
template <class F>
void WalkNodes(const std::vector<std::unique_ptr<TKDXtreeNode>>& nodes, F&& f) {
  for (const auto& n : nodes) {
    f(*n);
    WalkNodes(n->children, f);
  }
}

}  // namespace

TKDXorderedTreeView::TKDXorderedTreeView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 0 && !filling_) NodeEdited(item);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    // Tree.Selected follows the user's current item; the operations on Tree start from it.
    if (!filling_) Tree.Selected = ItemNode(current);
  });
}

void TKDXorderedTreeView::SetLinkedKDXset(TKDXset* document) {
  Tree.ClearNodes();
  Tree.LinkedKDXset = document;
  // The old items still hold addresses of the nodes just cleared, so they have to be replaced at
  // once.
  Refill();
}

void TKDXorderedTreeView::Reload() {
  Tree.Reload();
  Refill();
}

void TKDXorderedTreeView::AddItems(QTreeWidgetItem* parent, const TKDXtreeNode& node) {
  // The item joins the tree right here, so the settings below send itemChanged; Refill, the
  // caller, has filling_ set for that.
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, ToUnicode(node.text));
  // Nodes are owned through unique_ptr, so the address stays valid when the vector around a node
  // grows, but not once the node is deleted.
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Tree.CanEdit(node)) flags |= Qt::ItemIsEditable;
  if (node.data != TKDXtreeNode::Document) flags |= Qt::ItemIsDragEnabled;
  if (node.data != TKDXtreeNode::None) flags |= Qt::ItemIsDropEnabled;
  switch (node.data) {
    case TKDXtreeNode::Document: item->setIcon(0, IconOf("i.kdx")); break;
    case TKDXtreeNode::Chapter: item->setIcon(0, IconOf("i.hlp")); break;
    case TKDXtreeNode::Object:
      item->setIcon(0, IconOf(Tree.Objects == custom ? "i.ini" : "i.txt"));
      flags |= Qt::ItemNeverHasChildren;  // object nodes are never opened
      break;
    default: break;
  }
  item->setFlags(flags);
  for (const auto& child : node.children) AddItems(item, *child);
}

void TKDXorderedTreeView::Refill() {
  // clear and setCurrentItem change the current item; with the flag set, this does not reach
  // Tree.Selected.
  const bool wasFilling = std::exchange(filling_, true);
  TKDXtreeNode* selected = Tree.Selected;
  clear();
  for (const auto& root : Tree.Roots()) AddItems(nullptr, *root);
  // Branches the user had collapsed are open again after each refill.
  expandAll();
  if (QTreeWidgetItem* item = NodeItem(selected)) {
    setCurrentItem(item);
    scrollToItem(item);
  }
  Tree.Selected = selected;
  filling_ = wasFilling;
}

// Changes texts in place without a Refill, so collapsed branches and the scroll position stay as
// they are.
void TKDXorderedTreeView::RenameObjectNodes() {
  const bool wasFilling = std::exchange(filling_, true);
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    TKDXtreeNode* node = ItemNode(*it);
    const TKDXoggetto* o = node && node->data == TKDXtreeNode::Object ? Tree.NodeObject(*node) : nullptr;
    if (!o || o->GetName() == node->text) continue;
    node->text = o->GetName();
    (*it)->setText(0, ToUnicode(node->text));
  }
  filling_ = wasFilling;
}

TKDXtreeNode* TKDXorderedTreeView::ItemNode(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  // The address is turned back into a pointer unchecked, so the items must match the living nodes.
  // An item without the data gives null.
  return reinterpret_cast<TKDXtreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

// Searches all items and only compares addresses; the node itself is not read.
QTreeWidgetItem* TKDXorderedTreeView::NodeItem(const TKDXtreeNode* node) const {
  if (!node) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<TKDXorderedTreeView*>(this)); *it; ++it)
    if (ItemNode(*it) == node) return *it;
  return nullptr;
}

TKDXtreeNode* TKDXorderedTreeView::AddChapter(const std::string& text, bool insert) {
  TKDXtreeNode* node = Tree.AddChapter(text, insert);
  if (!node) return nullptr;
  Refill();
  // The item is looked up only after Refill, which replaced all of them. The editor opens at once
  // so that the new chapter can be named.
  if (QTreeWidgetItem* item = NodeItem(node); item && (item->flags() & Qt::ItemIsEditable)) editItem(item, 0);
  return node;
}

TKDXtreeNode* TKDXorderedTreeView::AddObjectNode(ObjectNumber number, bool insert) {
  TKDXtreeNode* node = Tree.AddObjectNode(number, insert);
  if (node) Refill();
  return node;
}

TKDXtreeNode* TKDXorderedTreeView::AddChapterAfterSelected(const std::string& text) {
  TKDXtreeNode* node = Tree.AddChapterAfterSelected(text);
  if (!node) return nullptr;
  Refill();
  if (QTreeWidgetItem* item = NodeItem(node); item && (item->flags() & Qt::ItemIsEditable)) editItem(item, 0);
  return node;
}

TKDXtreeNode* TKDXorderedTreeView::AddObjectNodeAfterSelected(ObjectNumber number) {
  TKDXtreeNode* node = Tree.AddObjectNodeAfterSelected(number);
  if (node) Refill();
  return node;
}

TKDXoggetto* TKDXorderedTreeView::SelectNumber(ObjectNumber number) {
  TKDXoggetto* o = Tree.SelectNumber(number);
  if (QTreeWidgetItem* item = NodeItem(Tree.Selected)) {
    // Here the item follows Tree.Selected and not the other way round, so the handler is kept
    // quiet.
    const bool wasFilling = std::exchange(filling_, true);
    setCurrentItem(item);
    scrollToItem(item);
    filling_ = wasFilling;
  }
  return o;
}

void TKDXorderedTreeView::MoveUp() {
  Tree.MoveUp();
  Refill();
}

void TKDXorderedTreeView::MoveDown() {
  Tree.MoveDown();
  Refill();
}

bool TKDXorderedTreeView::DeleteNode(TKDXtreeNode* node) {
  if (!node || !Tree.Editable || node->data == TKDXtreeNode::Document) return false;
  // This kind needs the consent of OnDel, and allow starts as false, so without a handler the node
  // stays. Other kinds are deleted without asking.
  if (Tree.Objects == custom) {
    bool allow = false;
    if (OnDel) OnDel(*this, *node, allow);
    if (!allow) return false;
  }
  if (!Tree.DeleteNode(node)) return false;
  // Comes before OnAfterDel, since until then an item still holds the address of the deleted node.
  Refill();
  if (OnAfterDel) OnAfterDel(*this);
  return true;
}

void TKDXorderedTreeView::NodeEdited(QTreeWidgetItem* item) {
  TKDXtreeNode* node = ItemNode(item);
  if (!node) return;
  Tree.RenameNode(*node, FromUnicode(item->text(0)));
  const bool wasFilling = std::exchange(filling_, true);
  // Shows the text the node has after RenameNode, which need not be what was typed; filling_ keeps
  // this from counting as another edit.
  item->setText(0, ToUnicode(node->text));
  filling_ = wasFilling;
  if (OnRenameItem) OnRenameItem(*this);
}

void TKDXorderedTreeView::keyPressEvent(QKeyEvent* event) {
  // While a caption is being edited, Delete falls through to the base class and removes no node.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
    DeleteNode(Tree.Selected);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TKDXorderedTreeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  // LeftMouseSelect decides here whether a right press makes the item under the mouse current, and
  // so also sets Tree.Selected.
  if (LeftMouseSelect)
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
  event->accept();
}

QMimeData* TKDXorderedTreeView::mimeData(const QList<QTreeWidgetItem*>& items) const {
  auto* data = new QMimeData;
  // For anything but a single item the data stays without a format, which dragEnterEvent then
  // ignores.
  if (items.size() != 1) return data;
  const quintptr ids[2] = {reinterpret_cast<quintptr>(this), reinterpret_cast<quintptr>(ItemNode(items.first()))};
  data->setData(kTreeNodeFormat, QByteArray(reinterpret_cast<const char*>(ids), sizeof ids));
  return data;
}

TKDXtreeNode* TKDXorderedTreeView::DraggedNode(const QMimeData* data) const {
  if (!data || !data->hasFormat(kTreeNodeFormat)) return nullptr;
  const QByteArray bytes = data->data(kTreeNodeFormat);
  quintptr ids[2] = {};
  if (bytes.size() != sizeof ids) return nullptr;
  std::memcpy(ids, bytes.constData(), sizeof ids);
  // The addresses mean something only to the tree that wrote them; a drag from another tree gives
  // null.
  if (ids[0] != reinterpret_cast<quintptr>(this)) return nullptr;
  TKDXtreeNode* found = nullptr;
  // The address is sought among the present nodes instead of being used directly, so a node
  // deleted during the drag is not followed.
  WalkNodes(Tree.Roots(), [&](const TKDXtreeNode& n) {
    if (reinterpret_cast<quintptr>(&n) == ids[1]) found = const_cast<TKDXtreeNode*>(&n);
  });
  return found;
}

TKDXtreeNode* TKDXorderedTreeView::DropTarget(const QDropEvent& event) const {
  if (!Tree.Editable) return nullptr;
  TKDXtreeNode* target = ItemNode(itemAt(event.position().toPoint()));
  if (!target || target->data == TKDXtreeNode::None) return nullptr;
  const QMimeData* data = event.mimeData();
  // Data with the node format is judged by CanMoveNode alone; object numbers count only when that
  // format is absent.
  if (data && data->hasFormat(kTreeNodeFormat)) return Tree.CanMoveNode(DraggedNode(data), target) ? target : nullptr;
  return data && data->hasFormat(TKDXListView::kObjectNumbersFormat) ? target : nullptr;
}

void TKDXorderedTreeView::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  // Judges the format only; whether the place under the mouse will do is decided in dragMoveEvent.
  if (Tree.Editable && data &&
      (data->hasFormat(kTreeNodeFormat) || data->hasFormat(TKDXListView::kObjectNumbersFormat)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TKDXorderedTreeView::dragMoveEvent(QDragMoveEvent* event) {
  // Has to come first, because the base class sets its own verdict on the event and the lines
  // below replace it.
  QTreeWidget::dragMoveEvent(event);  // scrolling and the drop indicator
  if (DropTarget(*event)) event->acceptProposedAction();
  else event->ignore();
}

void TKDXorderedTreeView::dropEvent(QDropEvent* event) {
  TKDXtreeNode* target = DropTarget(*event);
  if (!target) {
    event->ignore();
    return;
  }
  if (TKDXtreeNode* node = DraggedNode(event->mimeData())) {
    Tree.MoveNode(node, target);
    // Refill selects and scrolls to Tree.Selected, so the moved node is shown at its new place.
    Tree.Selected = node;
    Refill();
    // Answered as a copy, so the item view does not remove the dragged row itself afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return;
  }
  // Dropped object numbers are left to this handler; without one the drop is accepted and the tree
  // stays unchanged.
  if (OnDragDrop) OnDragDrop(*this, *event, target);
  // The list keeps its items whatever the drop added here.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace vellum
