// What the undo history needs of the document and of the controls that undo steps are recorded on.
#pragma once
#include <cstdint>

namespace vellum {

class TKDXundoList;
class TKDXundoIndiciList;

// The document container as the undo history sees it: its registry of frame sets and its history.
class UndoDocument {
 public:
  virtual ~UndoDocument() = default;
  virtual TKDXundoIndiciList& FrameSetRegistry() = 0;
  virtual TKDXundoList& UndoHistory() = 0;
};

enum class UndoRole { Other, FrameSet, PageView, TextBox, ObjectView, TableView };

// Implemented by frame sets, page views, text boxes and object views (QObjects whose parents lead up to
// the frame set). A snapshot keeps the chain of their registry indexes, never pointers to them.
class UndoChainLink {
 public:
  virtual ~UndoChainLink() = default;
  virtual UndoRole UndoChainRole() const = 0;
  // Index in the owner's registry: a frame set's in the document's, a page view's in its frame set's,
  // a box's, cell's or object view's in its page view's (a table view gives its box registry index).
  virtual int32_t UndoChainIndex() const = 0;
  // A page view marks itself modified; a text box marks its page and frame set modified.
  virtual void MarkModifiedForUndo() {}
  // A frame set: the document it shows.
  virtual UndoDocument* UndoLinkedDocument() const { return nullptr; }
  // A frame set: the registry of its page views; a page view: that of its boxes, cells and views.
  virtual TKDXundoIndiciList* UndoChildRegistry() { return nullptr; }
  // A text box: removes its selection (between steps taken back together).
  virtual void UndoClearSelection() {}
};

}  // namespace vellum
