// The tree of contents on screen: shows a TKDXorderedTree, edits node texts in place, deletes with the
// Delete key and moves nodes by dragging them inside the tree.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <string>

#include "document/TKDXorderedTree.h"

namespace vellum {

class TKDXorderedTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TKDXorderedTreeView(QWidget* parent = nullptr);

  // The tree's shape; after changing it directly, call Refill to show it.
  TKDXorderedTree Tree;
  // A right-button press selects the node under the mouse; without this it leaves the selection alone.
  bool LeftMouseSelect = true;

  // A custom-object tree deletes a node only when this sets allow; a pages tree does not ask.
  std::function<void(TKDXorderedTreeView&, TKDXtreeNode&, bool& allow)> OnDel;
  std::function<void(TKDXorderedTreeView&)> OnAfterDel, OnRenameItem;
  // Drops from object lists (and other sources the tree accepts) onto target; the tree moves only
  // its own nodes.
  std::function<void(TKDXorderedTreeView&, QDropEvent&, TKDXtreeNode* target)> OnDragDrop;

  void SetLinkedKDXset(TKDXset* document);  // clears the nodes
  void SetObjects(int objects) { Tree.Objects = objects; }
  void SetEditable(bool editable) { Tree.Editable = editable; }

  void Reload();
  // Shows the model's nodes again, keeping the selected node.
  void Refill();
  // Object nodes show their objects' names as they are now (a page renamed meanwhile).
  void RenameObjectNodes();
  TKDXtreeNode* ItemNode(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* NodeItem(const TKDXtreeNode* node) const;

  // As the tree's operations, then shown; a new chapter goes straight into editing its text.
  TKDXtreeNode* AddChapter(const std::string& text, bool insert);
  TKDXtreeNode* AddObjectNode(ObjectNumber number, bool insert);
  TKDXtreeNode* AddChapterAfterSelected(const std::string& text);
  TKDXtreeNode* AddObjectNodeAfterSelected(ObjectNumber number);
  TKDXoggetto* SelectNumber(ObjectNumber number);
  void MoveUp();
  void MoveDown();
  // Deletes the node (children included) as the tree allows, asking OnDel for custom objects, then
  // fires OnAfterDel.
  bool DeleteNode(TKDXtreeNode* node);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

 private:
  void AddItems(QTreeWidgetItem* parent, const TKDXtreeNode& node);
  void NodeEdited(QTreeWidgetItem* item);
  // The node of this tree that the drag data names, or nullptr.
  TKDXtreeNode* DraggedNode(const QMimeData* data) const;
  // The node a drag over pos would land on, or nullptr when the tree refuses the drag.
  TKDXtreeNode* DropTarget(const QDropEvent& event) const;

  bool filling_ = false;
};

}  // namespace vellum
