// The paragraph iterator of searches and spell checks.
#include "textbox/TKDXpar.h"

#include "document/TKDXoggetto.h"
#include "textbox/controls/InlineObjectView.h"

namespace vellum {

TKDXparag* TKDXpar::CurrentParagraph() const {
  return list_ && Index >= 0 && Index < static_cast<int32_t>(list_->size()) ? (*list_)[static_cast<size_t>(Index)].get()
                                                                            : nullptr;
}

// Steps before reading, so from Index -1 the first call gives paragraph 0. Clearing the children
// frees the cell iterators of the paragraph left behind, so pointers got from NextCell end here.
TKDXparag* TKDXpar::NextParagraph() {
  ++Index;
  children_.clear();
  next_ = 0;
  return CurrentParagraph();
}

void TKDXpar::MoveTo(int32_t index) {
  Index = index;
  children_.clear();
  next_ = 0;
}

bool TKDXpar::PrepareCells() {
  // Cells already gathered are kept and next_ stays put, so a repeated call resumes the cell walk
  // instead of restarting it.
  if (!children_.empty()) return true;
  const TKDXparag* p = CurrentParagraph();
  if (!p || !objects_ || !objects_->CellTemplate) return false;
  for (size_t i = 0; i < p->Text().size(); ++i) {
    const int32_t o = p->Records()[i].object;
    if (o < 0 || o >= static_cast<int32_t>(p->Objects().size())) continue;
    const int32_t ref = p->Objects()[static_cast<size_t>(o)];
    InlineObjectView* view = objects_->View(ref);
    if (!view || !view->ViewModel() || view->ViewModel()->Kind() != tabellaHtml) continue;
    for (int32_t c = 0; c < view->TableCellCount(); ++c) {
      InlineObjectView::Cell* cell = view->TableCell(c, *objects_->CellTemplate);
      // The child walks the cell's own paragraph list with this iterator as parent, so tables
      // inside cells nest the same way.
      if (cell) children_.push_back(std::make_unique<TKDXpar>(&cell->paragraphs, objects_, this));
    }
  }
  next_ = 0;
  return !children_.empty();
}

// Ownership stays in children_; nullptr means the cells are used up.
TKDXpar* TKDXpar::NextCell() { return next_ < children_.size() ? children_[next_++].get() : nullptr; }

}  // namespace vellum
