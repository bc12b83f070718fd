// The tree of contents of a document's pages (or custom objects): chapters and objects in the author's
// order, kept as text lines in the content stream of the document's tree object.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXset;
class TKDXoggetto;

// The deepest level a node may have (roots are level 0): a stored line below it is damaged, and no node
// is added or moved below it.
constexpr int kMaxTreeLevel = 255;

struct TKDXtreeNode {
  enum Data { None, Object, Chapter, Document };
  TKDXtreeNode() = default;
  // Frees the subtree without recursion, however deep it is.
  ~TKDXtreeNode();
  TKDXtreeNode(const TKDXtreeNode&) = delete;
  TKDXtreeNode& operator=(const TKDXtreeNode&) = delete;
  Data data = None;
  ObjectNumber number = -1;  // object nodes: the object's number
  std::string text;
  TKDXtreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TKDXtreeNode>> children;
  int Level() const;
};

// The tree without its view: a widget shows it and calls these operations. Nodes are identified by
// pointers that stay valid until the node is deleted or the tree is reloaded.
class TKDXorderedTree {
 public:
  int Objects = testoHtml;  // testoHtml or custom
  bool Editable = false;
  TKDXset* LinkedKDXset = nullptr;
  TKDXtreeNode* Selected = nullptr;

  // Reads the stored tree, or builds the default one: the document with its live objects. Only an
  // Editable tree stores the default (its owner puts it back when the author changes nothing); a tree
  // that is only shown leaves the document as it was.
  void Reload();
  void StoreTree();
  void ForgetStoredTree();
  // Replaces the nodes by the tree the text describes. Damaged lines are reported together in one
  // error box that lists them.
  void ReadNodes(const std::string& text);
  std::string WriteNodes() const;
  void ClearNodes();

  const std::vector<std::unique_ptr<TKDXtreeNode>>& Roots() const { return roots_; }
  TKDXoggetto* NodeObject(const TKDXtreeNode& node) const;
  TKDXoggetto* SelectNumber(ObjectNumber number);
  void GetObjectsInOrder(std::vector<TKDXoggetto*>& list) const;
  // "level.text" for every object and chapter node, with the object (nullptr for chapters).
  void GetOutline(std::vector<std::pair<std::string, TKDXoggetto*>>& list) const;
  TKDXtreeNode* AddChapter(const std::string& text, bool insert);
  TKDXtreeNode* AddObjectNode(ObjectNumber number, bool insert);
  // At the selected place: right after the selected chapter or object node, among its siblings (so
  // inside the chapter that holds it); with the document node selected, as its last child (nothing
  // stands beside it). The new node becomes selected, so that the next one goes after it. Nothing
  // without a selection or a tree object.
  TKDXtreeNode* AddChapterAfterSelected(const std::string& text);
  TKDXtreeNode* AddObjectNodeAfterSelected(ObjectNumber number);
  void MoveUp();
  void MoveDown();
  // Deletes the node and its children (never the document node); false when nothing was deleted.
  bool DeleteNode(TKDXtreeNode* node);
  // In-place editing: chapters and custom objects while Editable, the document node always, other
  // object nodes never.
  bool CanEdit(const TKDXtreeNode& node) const;
  // The edited text of a node: an object node renames its object and shows the object's name.
  void RenameNode(TKDXtreeNode& node, const std::string& text);
  // Whether a drag of node onto target may move it: only while Editable, never the document node,
  // never onto itself or into its own subtree, and only onto a node with data.
  bool CanMoveNode(const TKDXtreeNode* node, const TKDXtreeNode* target) const;
  // Moves node onto target: into a chapter or the document node as its first child, in front of an
  // object node. False when the move is not allowed.
  bool MoveNode(TKDXtreeNode* node, TKDXtreeNode* target);
  std::string SelectedChapterName() const;
  TKDXoggetto* SelectedObject() const;

 private:
  TKDXoggetto* TreeObject() const;
  // The document's tree object when it has one; none is made.
  TKDXoggetto* ExistingTreeObject() const;
  TKDXtreeNode* AddTarget() const;
  TKDXtreeNode* Insert(std::unique_ptr<TKDXtreeNode> node, bool insert);
  TKDXtreeNode* InsertAfterSelected(std::unique_ptr<TKDXtreeNode> node);
  std::unique_ptr<TKDXtreeNode> NewObjectNode(ObjectNumber number) const;
  std::vector<std::unique_ptr<TKDXtreeNode>>& SiblingsOf(TKDXtreeNode* node);

  std::vector<std::unique_ptr<TKDXtreeNode>> roots_;
};

}  // namespace vellum
