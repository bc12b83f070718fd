// The frame set's caret position kept across a rebuild of the shown page: saved level by level from the
// box worked in out through the tables it lies in, and put back from the outermost box down.
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {
// The frame whose page view holds the widget; nullptr when none does.
TKDXFrame* FrameOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TKDXFrame*>(w)) return f;
  return nullptr;
}

// The cell position of a box in its table; false (row -1) for a box that is no table cell.
bool CellPlace(const TKDXbox& box, TPosListEl& el, CellTable*& table) {
  el.row = el.column = -1;
  table = TableOfCell(box);
  int row = -1, column = -1;
  if (!table || !table->CellPosition(&box, row, column)) {
    table = nullptr;
    return false;
  }
  el.row = row;
  el.column = column;
  return true;
}

// The page shown again after a rebuild starts at its top: a caret or selection put back below the first
// screen is brought into view (a place still in view leaves the view where it is).
void ShowRestoredPlace(TKDXbox& box, ParaChar from, ParaChar to) {
  TKDXpage* page = box.Page();
  if (!page) return;
  const TKDXtextPos a = box.MeasurePos(from), b = box.MeasurePos(to);
  if (a.lineHeight >= 0 && b.lineHeight >= 0) {
    const QRect view = page->viewport()->rect();
    const QPoint top = box.mapTo(page->viewport(), QPoint(a.x, a.y));
    const QPoint bottom = box.mapTo(page->viewport(), QPoint(b.x, b.y + b.lineHeight - 1));
    if (view.contains(top) && view.contains(bottom)) return;
  }
  page->ShowPlace(box, from, to);
}
}  // namespace

void TKDXCustomFrameSet::SavePositions(TPosList& list) {
  list.clear();
  if (!active_ || mainPage_ < 0) return;
  QWidget* control = active_.data();
  TKDXbox* outermost = nullptr;
  // Each level ends in a box; the walk goes on from a box that is a table cell to the table holding it.
  for (int depth = 0; control && depth < 64; ++depth) {
    TPosListEl el;
    TKDXbox* box = dynamic_cast<TKDXbox*>(control);
    if (box) {
      el.start = box->GetSelStart();
      el.end = box->GetSelEnd();
    } else {
      // Another control: the object view or table it belongs to, at its character in the box holding it.
      TMyyVisual* view = nullptr;
      for (QWidget* w = control; w && w != this && !view; w = w->parentWidget()) view = dynamic_cast<TMyyVisual*>(w);
      box = view ? view->ParentBox() : nullptr;
      if (!box) break;
      // Views of objects inside table cells are children of the page's box: the cell that holds the
      // object is found through the box's tables.
      ParaChar at = box->FindInlineObject(view, nullptr);
      if (at.paragraph < 0) {
        TKDXbox* cellBox = nullptr;
        if (!FindInlineObjectInCells(*box, view->Model(), cellBox, at) || !cellBox) break;
        box = cellBox;
      }
      el.start = at;
      el.end = dynamic_cast<TMyyTable*>(view) ? at : ParaChar{at.paragraph, at.character + 1};
    }
    CellTable* table = nullptr;
    const bool cell = CellPlace(*box, el, table);
    list.push_back(el);
    outermost = box;
    if (!cell) break;
    control = dynamic_cast<QWidget*>(table);
  }
  if (list.empty() || !HasFrames()) return;
  TPosListEl name;
  name.kind = 4;
  if (TKDXFrame* f = FrameOf(outermost)) name.frameName = f->Record().Name();
  list.push_back(name);
}

void TKDXCustomFrameSet::RestorePositions(TPosList& list) {
  update();
  if (list.empty()) return;
  TKDXbox* box = nullptr;
  if (FramePageView* v = root_ ? root_->PageView() : nullptr) box = dynamic_cast<TKDXbox*>(v->MainBox());
  if (box) {
    // A frame name saved while the page was divided names nothing now.
    if (list.back().kind == 4) list.pop_back();
  } else {
    const TPosListEl last = list.back();
    list.pop_back();
    TKDXFrame* f = last.kind == 4 ? FindFrameByName(last.frameName) : nullptr;
    FramePageView* v = f ? f->PageView() : nullptr;
    box = v ? dynamic_cast<TKDXbox*>(v->MainBox()) : nullptr;
  }
  while (box && !list.empty()) {
    const TPosListEl el = list.back();
    list.pop_back();
    if (list.empty()) {
      SetActiveControl(box);
      box->SelectRange(el.start, el.end);
      FocusActiveControl();
      ShowRestoredPlace(*box, el.start, el.end);
      break;
    }
    box->SetSelectionPositions(el.start, el.end);
    // One level down: the table at the saved paragraph, and the cell the next level names.
    CellTable* table = TableOfParagraph(*box, el.start.paragraph);
    box = table ? table->CellBoxAt(list.back().row, list.back().column) : nullptr;
  }
  list.clear();
}

}  // namespace vellum
