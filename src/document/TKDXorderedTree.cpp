// The tree of contents: reading and writing its text lines and changing its shape.
#include "document/TKDXorderedTree.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "common/NameText.h"
#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/storage/DocumentHeader.h"

namespace vellum {
namespace {

// Every node in the order of the stored lines, with its level; without recursion, so that no depth of
// tree can exhaust the stack.
template <class F>
void Walk(const std::vector<std::unique_ptr<TKDXtreeNode>>& nodes, F&& f) {
  // A level still being walked: one sibling list and the index of the next node to visit in it.
  // The stack holds one of these for the current list and each list above it.
  struct Place {
    const std::vector<std::unique_ptr<TKDXtreeNode>>* list;
    size_t next;
  };
  std::vector<Place> stack{{&nodes, 0}};
  while (!stack.empty()) {
    Place& top = stack.back();
    if (top.next >= top.list->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the callback and the push below, because push_back may move the
    // stack's storage and leave top dangling. n stays good, since it lies in the tree and not in
    // the stack.
    const TKDXtreeNode& n = *(*top.list)[top.next++];
    // Each open list adds one to the stack, so its size less one is the node's level: 0 while only
    // the root list is open, 1 inside a root's children.
    f(n, static_cast<int>(stack.size()) - 1);
    if (!n.children.empty()) stack.push_back({&n.children, 0});
  }
}

// How many levels the subtree below node reaches (0: no children).
int HeightBelow(const TKDXtreeNode& node) {
  // Walk counts the children as level 0, so one is added: a node whose deepest descendant is a
  // grandchild sees level 1 there and gets height 2.
  int height = 0;
  Walk(node.children, [&](const TKDXtreeNode&, int level) { height = std::max(height, level + 1); });
  return height;
}

// The whole of s must be one decimal number that fits an int. Empty text, "12x", " 5" and an
// overflowing number give def, while "-3" is read as it stands.
int NumberOr(std::string_view s, int def) {
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() ? v : def;
}

// The first lines of a long list are named, then "...": a box holding thousands of numbers helps nobody.
constexpr size_t kLinesNamed = 50;

std::string LineList(const std::vector<int>& lines) {
  std::string out = lines.size() == 1 ? " (line " : " (lines ";
  for (size_t i = 0; i < lines.size() && i < kLinesNamed; ++i) out += (i ? ", " : "") + std::to_string(lines[i]);
  if (lines.size() > kLinesNamed) out += ", ...";
  return out + ")";
}

}  // namespace

// Moves descendants into one flat list and frees them from there. Each node has handed over its
// children before it dies, so its own destructor finds nothing to do and calls never nest deeper
// than that.
TKDXtreeNode::~TKDXtreeNode() {
  std::vector<std::unique_ptr<TKDXtreeNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<TKDXtreeNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n->children) pending.push_back(std::move(c));
    // Moving the pointers out leaves null entries behind. Without this clear, the destructor of n
    // would take them for children and dereference null.
    n->children.clear();
  }
}

// Counted anew from the parent pointers on each call, so a moved subtree needs no renumbering,
// only a correct parent at its top.
int TKDXtreeNode::Level() const {
  int l = 0;
  for (const TKDXtreeNode* p = parent; p; p = p->parent) ++l;
  return l;
}

// Makes the tree object in the document when there is none yet, even though this method is const.
// Use ExistingTreeObject where the document must stay untouched.
TKDXoggetto* TKDXorderedTree::TreeObject() const {
  if (!LinkedKDXset) return nullptr;
  if (Objects == testoHtml) return LinkedKDXset->PageTreeObject();
  if (Objects == custom) return LinkedKDXset->CustomTreeObject();
  return nullptr;
}

TKDXoggetto* TKDXorderedTree::ExistingTreeObject() const {
  if (!LinkedKDXset) return nullptr;
  const DocumentHeader& header = LinkedKDXset->Header();
  const int32_t number = Objects == testoHtml ? header.PageTree() : Objects == custom ? header.CustomTree() : 0;
  TKDXoggetto* o = number > 0 ? LinkedKDXset->ObjectByNumber(number) : nullptr;
  return o && !o->IsDeleted() ? o : nullptr;
}

// The object is looked up by number on each call instead of being kept as a pointer, so a node
// whose object has since been deleted gives nullptr.
TKDXoggetto* TKDXorderedTree::NodeObject(const TKDXtreeNode& node) const {
  if (node.data != TKDXtreeNode::Object || !LinkedKDXset) return nullptr;
  TKDXoggetto* o = LinkedKDXset->ObjectByNumber(node.number);
  return o && !o->IsDeleted() ? o : nullptr;
}

// Selected points into the nodes freed here, so the two must be reset together.
void TKDXorderedTree::ClearNodes() {
  roots_.clear();
  Selected = nullptr;
}

void TKDXorderedTree::Reload() {
  ClearNodes();
  if (!LinkedKDXset || (Objects != testoHtml && Objects != custom)) return;
  // A tree that is only shown neither makes the tree object nor stores the default tree in it: the
  // default follows the pages as they come and go, while a stored one would keep the pages of this
  // moment for good, written into the e-book without the author asking. An editing tree stores it, for
  // its owner to keep or put back.
  TKDXoggetto* tree = Editable ? TreeObject() : ExistingTreeObject();
  if (Editable && !tree) return;
  if (tree && tree->HasFirstStream()) {
    TMemoryStream text;
    tree->CopyFirstStreamTo(text);
    ReadNodes(text.AsString());
    return;
  }
  // No stored lines: the default tree is a single document node whose children are the live
  // objects in slot order. Empty slots and deleted objects are passed over.
  auto doc = std::make_unique<TKDXtreeNode>();
  doc->data = TKDXtreeNode::Document;
  doc->text = FileNameOfPath(LinkedKDXset->KDXFileName());
  for (int i = 0, n = LinkedKDXset->ObjectCount(Objects); i < n; ++i) {
    TKDXoggetto* o = LinkedKDXset->GetObject(Objects, i);
    if (!o || o->IsDeleted()) continue;
    auto node = std::make_unique<TKDXtreeNode>();
    node->data = TKDXtreeNode::Object;
    node->number = o->Number();
    node->text = o->GetName();
    node->parent = doc.get();
    doc->children.push_back(std::move(node));
  }
  roots_.push_back(std::move(doc));
  if (Editable) StoreTree();
}

void TKDXorderedTree::StoreTree() {
  if (TKDXoggetto* tree = TreeObject()) tree->SetFirstStreamText(WriteNodes());
}

// Only the stream of the tree object is given up; the nodes in memory stay until the next Reload
// or ReadNodes.
void TKDXorderedTree::ForgetStoredTree() {
  if (TKDXoggetto* tree = TreeObject()) tree->SetFirstStream(nullptr);
}

// Each line reads "a<level>,<number>,<text>", with the parent worked out from the level relative
// to the last node accepted. The old nodes are dropped first, and whatever could be read is kept
// even when errors are reported.
void TKDXorderedTree::ReadNodes(const std::string& text) {
  if (!LinkedKDXset || (Objects != testoHtml && Objects != custom)) return;
  ClearNodes();
  std::vector<int> badStart, badLevel;
  // These live outside the loop because a line that does not start with 'a' repeats the values of
  // the line before. If the very first line is damaged, these starting values are used.
  int level = 1, number = 1;
  std::string nodeText;
  TKDXtreeNode* previous = nullptr;
  // The chain from a root down to the previous node: chain[l] is its ancestor at level l.
  std::vector<TKDXtreeNode*> chain;
  size_t at = 0;
  int lineNo = 0;
  while (at < text.size()) {
    // "\r\n", a lone "\r" and a lone "\n" each end one line. An empty line between two others
    // counts as damaged, but a line end closing the text starts no further line.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    at = end + 1;
    ++lineNo;
    if (line.empty() || line[0] != 'a') {
      badStart.push_back(lineNo);  // the previous line's values are used again
    } else {
      const size_t c1 = line.find(',');
      // For "a12,5,x" the first comma is at 3, so two characters from position 1 give level 12.
      // With no comma the rest of the line is the level: "a3" means level 3, number 1 and no text.
      level = NumberOr(std::string_view(line).substr(1, c1 == std::string::npos ? std::string::npos : c1 - 1), 1);
      number = 1;
      nodeText.clear();
      if (c1 != std::string::npos) {
        const size_t c2 = line.find(',', c1 + 1);
        number = NumberOr(std::string_view(line).substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), 1);
        // Only the first two commas separate fields, so the text may contain commas of its own.
        if (c2 != std::string::npos) nodeText = line.substr(c2 + 1);
      }
    }
    // The first node becomes a root whatever level its line states, since there is nothing it
    // could hang from.
    TKDXtreeNode* parent = nullptr;
    if (previous) {
      const int p = static_cast<int>(chain.size()) - 1;
      if (level == p) {
        parent = previous->parent;
      } else if (level == p + 1 && level <= kMaxTreeLevel) {
        parent = previous;
      } else if (level < p && level >= 0) {
        // Going back up: after a node at level 3, a line with level 1 hangs under chain[0], beside
        // the ancestor at level 1. Level 0 starts another root.
        parent = level > 0 ? chain[static_cast<size_t>(level - 1)] : nullptr;
      } else {
        // A negative level, one past the limit or a jump down of more than one level has no parent
        // to go to. The line is dropped, and previous and chain stay, so the next line is measured
        // against the last accepted node.
        badLevel.push_back(lineNo);
        continue;
      }
    }
    auto node = std::make_unique<TKDXtreeNode>();
    node->parent = parent;
    node->text = nodeText;
    node->number = number;
    if (number == -3) {
      node->data = TKDXtreeNode::Chapter;
    } else if (number == -2) {
      node->data = TKDXtreeNode::Document;
    } else if (number >= 0 && KindOfNumber(number) == Objects) {
      // A live object's present name replaces the stored text. If the object is gone or of another
      // kind, the node stays in the tree with data None, which keeps its children in place.
      TKDXoggetto* o = LinkedKDXset->ObjectByNumber(number);
      if (o && !o->IsDeleted()) {
        node->data = TKDXtreeNode::Object;
        node->text = o->GetName();
      }
    }
    previous = node.get();
    // The level really given, which for the first node is 0 and not what its line says. Cutting
    // the chain to this length before adding the node keeps chain[l] at level l.
    const size_t nodeLevel = parent ? static_cast<size_t>(level) : 0;
    chain.resize(nodeLevel);
    chain.push_back(previous);
    (parent ? parent->children : roots_).push_back(std::move(node));
  }
  std::string message;
  if (!badStart.empty()) message += "error decoding nodes" + LineList(badStart);
  if (!badLevel.empty()) message += (message.empty() ? "" : "\r") + std::string("error loading nodes") + LineList(badLevel);
  if (!message.empty()) ShowError(message);
}

// Writes the lines ReadNodes takes, parents before their children, since a level only has meaning
// relative to the line before.
std::string TKDXorderedTree::WriteNodes() const {
  std::string out;
  Walk(roots_, [&](const TKDXtreeNode& n, int level) {
    out += "a" + std::to_string(level) + ",";
    switch (n.data) {
      // The "x" only fills the text field: ReadNodes takes the name from the object itself.
      case TKDXtreeNode::Object: out += std::to_string(n.number) + ",x"; break;
      case TKDXtreeNode::Chapter: out += "-3," + n.text; break;
      case TKDXtreeNode::Document: out += "-2," + n.text; break;
      default: out += "-1," + n.text; break;
    }
    out += "\r\n";
  });
  return out;
}

// With several nodes for one object the first in stored order is selected. When none is found the
// old selection stays. The result can also be nullptr after a node was selected, if its object is
// deleted.
TKDXoggetto* TKDXorderedTree::SelectNumber(ObjectNumber number) {
  TKDXtreeNode* found = nullptr;
  Walk(roots_, [&](const TKDXtreeNode& n, int) {
    if (!found && n.data == TKDXtreeNode::Object && n.number == number) found = const_cast<TKDXtreeNode*>(&n);
  });
  if (!found) return nullptr;
  Selected = found;
  return NodeObject(*found);
}

// Appends to list without clearing it. An object that has several nodes is listed once for each of
// them.
void TKDXorderedTree::GetObjectsInOrder(std::vector<TKDXoggetto*>& list) const {
  Walk(roots_, [&](const TKDXtreeNode& n, int) {
    if (TKDXoggetto* o = NodeObject(n)) list.push_back(o);
  });
}

void TKDXorderedTree::GetOutline(std::vector<std::pair<std::string, TKDXoggetto*>>& list) const {
  // Document nodes are left out but still count as a level, so a chapter directly under the
  // document node comes out as "1.Name".
  Walk(roots_, [&](const TKDXtreeNode& n, int level) {
    if (n.data == TKDXtreeNode::Object || n.data == TKDXtreeNode::Chapter)
      list.emplace_back(std::to_string(level) + "." + n.text, NodeObject(n));
  });
}

// The container that new nodes relate to: the selected chapter or document node itself, or else
// the parent of the selected node. An object node at root level has none.
TKDXtreeNode* TKDXorderedTree::AddTarget() const {
  if (!Selected || !TreeObject()) return nullptr;
  TKDXtreeNode* t = (Selected->data == TKDXtreeNode::Chapter || Selected->data == TKDXtreeNode::Document)
                        ? Selected
                        : Selected->parent;
  return t && (t->data == TKDXtreeNode::Chapter || t->data == TKDXtreeNode::Document) ? t : nullptr;
}

std::vector<std::unique_ptr<TKDXtreeNode>>& TKDXorderedTree::SiblingsOf(TKDXtreeNode* node) {
  return node->parent ? node->parent->children : roots_;
}

// With insert the node goes in front of the target, otherwise it becomes its last child. When an
// object is selected the target is the chapter holding it, so insert places the node before that
// whole chapter. On nullptr the node passed in is freed.
TKDXtreeNode* TKDXorderedTree::Insert(std::unique_ptr<TKDXtreeNode> node, bool insert) {
  TKDXtreeNode* target = AddTarget();
  if (!target || (!insert && target->Level() >= kMaxTreeLevel)) return nullptr;
  TKDXtreeNode* made = node.get();
  // Nothing stands beside the document node: a node put at its place goes in as its last child.
  if (insert && target->data == TKDXtreeNode::Document) insert = false;
  // Checked again because insert may just have been turned off. Going in front of the target needs
  // no check, as the new node then shares the target's level.
  if (!insert && target->Level() >= kMaxTreeLevel) return nullptr;
  if (insert) {
    auto& siblings = SiblingsOf(target);
    node->parent = target->parent;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == target; });
    siblings.insert(it, std::move(node));
  } else {
    node->parent = target;
    target->children.push_back(std::move(node));
  }
  // A chapter just added is the target of the next call, while an added object leaves its parent
  // as the target.
  Selected = made;
  return made;
}

TKDXtreeNode* TKDXorderedTree::AddChapter(const std::string& text, bool insert) {
  auto node = std::make_unique<TKDXtreeNode>();
  node->data = TKDXtreeNode::Chapter;
  node->number = -3;
  node->text = text;
  return Insert(std::move(node), insert);
}

std::unique_ptr<TKDXtreeNode> TKDXorderedTree::NewObjectNode(ObjectNumber number) const {
  auto node = std::make_unique<TKDXtreeNode>();
  node->data = TKDXtreeNode::Object;
  node->number = number;
  if (LinkedKDXset)
    if (TKDXoggetto* o = LinkedKDXset->ObjectByNumber(number)) node->text = o->GetName();
  return node;
}

TKDXtreeNode* TKDXorderedTree::AddObjectNode(ObjectNumber number, bool insert) {
  return Insert(NewObjectNode(number), insert);
}

// The new node takes the level of the selected one, so no depth check is needed here; the document
// node case goes through Insert, which has its own.
TKDXtreeNode* TKDXorderedTree::InsertAfterSelected(std::unique_ptr<TKDXtreeNode> node) {
  if (!Selected || !TreeObject()) return nullptr;
  if (Selected->data == TKDXtreeNode::Document) return Insert(std::move(node), false);
  if (Selected->data != TKDXtreeNode::Chapter && Selected->data != TKDXtreeNode::Object) return nullptr;
  auto& siblings = SiblingsOf(Selected);
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == Selected; });
  if (it == siblings.end()) return nullptr;
  TKDXtreeNode* made = node.get();
  node->parent = Selected->parent;
  siblings.insert(it + 1, std::move(node));
  Selected = made;
  return made;
}

TKDXtreeNode* TKDXorderedTree::AddChapterAfterSelected(const std::string& text) {
  auto node = std::make_unique<TKDXtreeNode>();
  node->data = TKDXtreeNode::Chapter;
  node->number = -3;
  node->text = text;
  return InsertAfterSelected(std::move(node));
}

TKDXtreeNode* TKDXorderedTree::AddObjectNodeAfterSelected(ObjectNumber number) {
  return InsertAfterSelected(NewObjectNode(number));
}

void TKDXorderedTree::MoveUp() {
  if (!Editable || !Selected) return;
  auto& s = SiblingsOf(Selected);
  auto it = std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == Selected; });
  // Only the owning pointers change places: both subtrees move whole and Selected stays valid. A
  // node never leaves its parent this way, so the first sibling stays where it is.
  if (it != s.begin() && it != s.end()) std::iter_swap(it, it - 1);
}

void TKDXorderedTree::MoveDown() {
  if (!Editable || !Selected) return;
  auto& s = SiblingsOf(Selected);
  auto it = std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == Selected; });
  if (it != s.end() && it + 1 != s.end()) std::iter_swap(it, it + 1);
}

bool TKDXorderedTree::DeleteNode(TKDXtreeNode* node) {
  if (!Editable || !node || node->data == TKDXtreeNode::Document) return false;
  auto& s = SiblingsOf(node);
  auto it = std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == node; });
  if (it == s.end()) return false;
  bool selectedInside = false;
  // Climbs from the selection to its root; meeting node on the way means the selection is about to
  // be freed. This must come before the erase, while the parent pointers can still be followed.
  for (const TKDXtreeNode* p = Selected; p; p = p->parent) selectedInside = selectedInside || p == node;
  if (selectedInside) Selected = nullptr;
  s.erase(it);
  return true;
}

bool TKDXorderedTree::CanEdit(const TKDXtreeNode& node) const {
  switch (node.data) {
    case TKDXtreeNode::Document: return true;
    case TKDXtreeNode::Chapter: return Editable;
    case TKDXtreeNode::Object: return Editable && Objects == custom;
    default: return false;
  }
}

// Only this node's text is refreshed. Other nodes of the same object show the old name until the
// tree is read again, but WriteNodes stores no names for objects.
void TKDXorderedTree::RenameNode(TKDXtreeNode& node, const std::string& text) {
  if (TKDXoggetto* o = NodeObject(node)) {
    o->SetName(text);
    node.text = o->GetName();
  } else {
    node.text = text;
  }
}

bool TKDXorderedTree::CanMoveNode(const TKDXtreeNode* node, const TKDXtreeNode* target) const {
  if (!Editable || !node || !target || node->data == TKDXtreeNode::Document) return false;
  if (target->data == TKDXtreeNode::None) return false;
  // Climbing from the target finds node if it is the target itself or one of its ancestors; such a
  // move would cut the subtree off from the roots.
  for (const TKDXtreeNode* p = target; p; p = p->parent)
    if (p == node) return false;
  // Into a chapter or the document node one level below the target, else beside the target.
  const bool into = target->data == TKDXtreeNode::Chapter || target->data == TKDXtreeNode::Document;
  // The deepest node moved must stay within the limit: a node with one level of children dropped
  // on a chapter at level 254 would reach 254 + 1 + 1 = 256 and is refused.
  return target->Level() + (into ? 1 : 0) + HeightBelow(*node) <= kMaxTreeLevel;
}

bool TKDXorderedTree::MoveNode(TKDXtreeNode* node, TKDXtreeNode* target) {
  if (!CanMoveNode(node, target)) return false;
  auto& from = SiblingsOf(node);
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == node; });
  if (it == from.end()) return false;
  std::unique_ptr<TKDXtreeNode> moving = std::move(*it);
  // The emptied slot goes before the target's place is looked up, because both may be in the same
  // list and the erase shifts positions. Dropping A on object C in A, B, C leaves B, C and then
  // gives B, A, C.
  from.erase(it);
  if (target->data == TKDXtreeNode::Chapter || target->data == TKDXtreeNode::Document) {
    moving->parent = target;
    target->children.insert(target->children.begin(), std::move(moving));
  } else {
    auto& to = SiblingsOf(target);
    auto at = std::find_if(to.begin(), to.end(), [&](const auto& p) { return p.get() == target; });
    moving->parent = target->parent;
    to.insert(at, std::move(moving));
  }
  return true;
}

std::string TKDXorderedTree::SelectedChapterName() const {
  return Selected && Selected->data == TKDXtreeNode::Chapter ? Selected->text : std::string();
}

TKDXoggetto* TKDXorderedTree::SelectedObject() const { return Selected ? NodeObject(*Selected) : nullptr; }

}  // namespace vellum
