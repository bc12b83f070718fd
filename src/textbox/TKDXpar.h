// Walks the paragraphs of a box paragraph by paragraph, the cells of a paragraph's tables (row by row)
// before the paragraph that holds them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "text/TKDXparag.h"

namespace vellum {

class PageMarkupObjects;

class TKDXpar {
 public:
  using List = std::vector<std::unique_ptr<TKDXparag>>;
  TKDXpar(List* list, PageMarkupObjects* objects, TKDXpar* parent = nullptr)
      : list_(list), objects_(objects), parent_(parent) {}

  int32_t Index = 0;
  List* Paragraphs() const { return list_; }
  TKDXparag* CurrentParagraph() const;
  // The next paragraph (nullptr past the end); the cells of the previous one are dropped.
  TKDXparag* NextParagraph();
  // Goes to paragraph index; the cells of the paragraph left are dropped.
  void MoveTo(int32_t index);
  // Makes one child iterator per cell of every table in the current paragraph; true when there are any.
  bool PrepareCells();
  // The next cell's iterator, or nullptr when all were handed out.
  TKDXpar* NextCell();
  TKDXpar* ParentIterator() const { return parent_; }

 private:
  List* list_;
  PageMarkupObjects* objects_;
  TKDXpar* parent_;
  std::vector<std::unique_ptr<TKDXpar>> children_;
  size_t next_ = 0;
};

}  // namespace vellum
