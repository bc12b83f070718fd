// Moving the caret into, between and out of table cells; finding cells; cell registry indexes.
#include "textbox/BoxCells.h"

#include <algorithm>

#include "document/TKDXoggetto.h"
#include "text/ParagraphMarkup.h"
#include "textbox/CellBox.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/TKDXbox.h"

namespace vellum {

namespace {

using List = std::vector<std::unique_ptr<TKDXparag>>;

bool Editable(const TKDXbox& box) { return !box.ReadOnly() && !box.Inactive(); }

// Puts the box's caret at pc and gives the box the focus.
void CaretInto(TKDXbox& box, ParaChar pc) {
  box.ClearSelection();
  const TKDXtextPos at = box.MeasurePos(pc);
  box.Anchor = box.End = at;
  box.StoreCaret(at);
  if (box.focusPolicy() != Qt::NoFocus && box.isEnabled()) box.setFocus(Qt::OtherFocusReason);
  box.SetCaret(box.MeasurePos(pc));
}

// The caret position after the paragraph's last character; an index without a paragraph gives
// character 0.
ParaChar EndOf(const TKDXbox& box, int32_t i) {
  const TKDXparag* p = box.Paragraph(i);
  return {i, p ? static_cast<int32_t>(p->Text().size()) : 0};
}

CellTable* TableOfView(InlineObjectView* view) { return view ? dynamic_cast<CellTable*>(view->Control()) : nullptr; }

// Calls f(view, cell index, cell) for every cell of every table in the list and, depth first, in the
// tables inside those cells; stops when f answers true.
template <typename F>
bool ForEachCell(const List& list, F&& f, std::vector<const InlineObjectView*>& open) {
  // open holds the views on the path from the outermost table down to here, so its size is the
  // nesting depth. Cells below the limit are not visited, and the search goes on as if they held
  // no match.
  if (open.size() >= kMaxTableNesting) return false;
  for (const auto& p : list) {
    InlineObjectView* view = ParagraphTable(*p);
    // A view already on the path is passed over, which keeps a table reached again from inside its
    // own cells from recursing without end.
    if (!view || std::find(open.begin(), open.end(), view) != open.end()) continue;
    open.push_back(view);
    auto& cells = view->Cells();
    for (size_t k = 0; k < cells.size(); ++k) {
      // f sees a cell before the tables inside it do, so an outer match wins over an inner one.
      if (f(*view, static_cast<int>(k), *cells[k]) || ForEachCell(cells[k]->paragraphs, f, open)) {
        open.pop_back();
        return true;
      }
    }
    open.pop_back();
  }
  return false;
}

// Cells are numbered row by row: with 3 columns, k = 7 is row 2, column 1. A view without a table,
// or a table without columns, gives nullptr before the division.
TKDXbox* BoxOfCell(InlineObjectView& view, int k) {
  CellTable* table = TableOfView(&view);
  const int columns = table ? table->CellColumns() : 0;
  return columns > 0 ? table->CellBoxAt(k / columns, k % columns) : nullptr;
}

}  // namespace

CellTable* TableOfCell(const TKDXbox& box) {
  const auto* cell = dynamic_cast<const CellBox*>(&box);
  return cell ? &cell->Table() : nullptr;
}

bool TKDXbox::IsTableCell() const { return TableOfCell(*this) != nullptr; }

// A table stands as the inline object at character 0 of its paragraph, so that position alone is
// looked up.
CellTable* TableOfParagraph(TKDXbox& box, int32_t i) {
  if (!box.IsTableParagraph(i)) return nullptr;
  return TableOfView(box.Objects().View(box.InlineObjectAt(i, 0)));
}

// Compares models, not views, and searches from the last paragraph back; -1 when the table is null
// or not found.
int32_t ParagraphOfTable(const TKDXbox& box, const TKDXoggetto* table) {
  if (!table) return -1;
  for (int32_t i = box.Count() - 1; i >= 0; --i)
    if (box.IsTableParagraph(i) && box.InlineModel(box.InlineObjectAt(i, 0)) == table) return i;
  return -1;
}

// Moves 1 and 2 step back and forward, wrapping over row ends: in 2 rows of 3 columns, move 2 from
// (0, 2) gives (1, 0), and from (1, 2) it fails. Moves 3 and 4 keep the column; 5 to 8 ignore the
// start and go to a corner. toRow and toColumn are written only on success.
bool CellMove(int rows, int columns, int row, int column, int move, int& toRow, int& toColumn) {
  if (rows <= 0 || columns <= 0) return false;
  int r = row, c = column;
  switch (move) {
    case 1:
      if (c > 0) --c;
      else if (r > 0) --r, c = columns - 1;
      else return false;
      break;
    case 2:
      if (c < columns - 1) ++c;
      else if (r < rows - 1) ++r, c = 0;
      else return false;
      break;
    case 3:
      if (r <= 0) return false;
      --r;
      break;
    case 4:
      if (r >= rows - 1) return false;
      ++r;
      break;
    case 5: r = rows - 1, c = columns - 1; break;
    case 6:
    case 8: r = 0, c = 0; break;
    case 7: r = rows - 1, c = 0; break;
    default: return false;
  }
  // A start outside the grid can still lead outside it: row 5 of 2 rows with move 3 gives row 4,
  // which is refused here.
  if (r < 0 || r >= rows || c < 0 || c >= columns) return false;
  toRow = r;
  toColumn = c;
  return true;
}

// Reads the table from box.TableParagraph, so the caller must set that first; code must lie in
// ecTableLeft to ecTableBelow.
bool EnterAdjacentTable(TKDXbox& box, uint8_t code) {
  if (code < ecTableLeft || code > ecTableBelow || !Editable(box)) return false;
  CellTable* table = TableOfParagraph(box, box.TableParagraph);
  if (!table) return false;
  if (const TKDXparag* p = box.Paragraph(box.TableParagraph))
    box.ScrollBoxRectIntoView(QRect(0, p->Top(), std::max(box.width(), 1), std::max(p->Bottom() - p->Top() + 1, 1)));
  TKDXbox* cell = table->NeighbourCell(0, 0, code);
  if (!cell) return false;
  // Going backward uses the same call as a step to the cell on the left in FollowExitCode; going
  // forward begins at the cell's start.
  if (code == ecTableLeft || code == ecTableAbove) TKDXbox::CaretToEdge(cell, ecLeftOfText);
  else cell->FocusAtStart();
  return true;
}

bool LeaveTable(CellTable& table, uint8_t code) {
  TKDXbox* holder = table.HoldingBox();
  if (!holder) return false;
  const int32_t a = ParagraphOfTable(*holder, table.TableObject());
  // Without a paragraph to aim at, the holder only gets the focus, and the move still counts as
  // done.
  if (a < 0) {
    holder->setFocus(Qt::OtherFocusReason);
    return true;
  }
  // At the holder's first or last own paragraph there is nowhere further to go, so the target
  // stays in the table's own paragraph, at its start or end.
  const bool first = a <= holder->FirstOwn(), last = a >= holder->LastOwn();
  ParaChar target{a, 0};
  switch (code) {
    case ecLeftOfText: target = first ? ParaChar{a, 0} : EndOf(*holder, a - 1); break;
    case ecRightOfText:
    case ecBelowText: target = last ? EndOf(*holder, a) : ParaChar{a + 1, 0}; break;
    case ecAboveText: target = first ? ParaChar{a, 0} : ParaChar{a - 1, 0}; break;
    default: return false;
  }
  // The neighbour is a table too. Adding 4 turns the code for leaving text into the matching one
  // for entering a table, and TableParagraph must be set before EnterAdjacentTable reads it. If
  // entry fails, the caret stays in that paragraph.
  if (target.paragraph != a && holder->IsTableParagraph(target.paragraph)) {
    holder->TableParagraph = target.paragraph;
    holder->ExitCode = static_cast<uint8_t>(code + 4);
    CaretInto(*holder, target);
    if (EnterAdjacentTable(*holder, holder->ExitCode)) return true;
  }
  CaretInto(*holder, target);
  return true;
}

// Codes from ecTableLeft up lead into a table beside the caret; lower ones lead out of a cell, to
// its neighbour or, at the table's edge, to the text around it.
bool FollowExitCode(TKDXbox& box) {
  const uint8_t code = box.ExitCode;
  if (code == ecNone || !Editable(box)) return false;
  if (code >= ecTableLeft) return EnterAdjacentTable(box, code);
  CellTable* table = TableOfCell(box);
  if (!table) {
    box.ExitCode = ecNone;
    return false;
  }
  int row = -1, column = -1;
  if (!table->CellPosition(&box, row, column)) return false;
  if (TKDXbox* next = table->NeighbourCell(row, column, code); next && next != &box) {
    TKDXbox::CaretToEdge(next, code);
    return true;
  }
  return LeaveTable(*table, code);
}

// Takes the same route as FollowExitCode but picks the code from the direction and leaves
// box.ExitCode alone. Tab in the last cell thus leaves the table.
bool TabToCell(TKDXbox& box, bool back) {
  CellTable* table = TableOfCell(box);
  int row = -1, column = -1;
  if (!table || !table->CellPosition(&box, row, column)) return false;
  const uint8_t code = back ? ecLeftOfText : ecRightOfText;
  if (TKDXbox* next = table->NeighbourCell(row, column, code); next && next != &box) {
    TKDXbox::CaretToEdge(next, code);
    return true;
  }
  return LeaveTable(*table, code);
}

bool FocusFirstCell(TKDXbox& box, int32_t i) {
  if (!Editable(box)) return false;
  CellTable* table = TableOfParagraph(box, i);
  TKDXbox* cell = table ? table->CellBoxAt(0, 0) : nullptr;
  if (!cell) return false;
  cell->FocusAtStart();
  return true;
}

// The list is matched by address, so pass the cell's own vector, not a copy.
TKDXbox* CellBoxOfParagraphs(TKDXbox& box, const List* list) {
  if (!list) return nullptr;
  TKDXbox* found = nullptr;
  std::vector<const InlineObjectView*> open;
  ForEachCell(
      box.Paragraphs(),
      [&](InlineObjectView& view, int k, InlineObjectView::Cell& cell) {
        if (&cell.paragraphs != list) return false;
        found = BoxOfCell(view, k);
        return true;
      },
      open);
  return found;
}

bool FindInlineObjectInCells(TKDXbox& box, const TKDXoggetto* object, TKDXbox*& cellBox, ParaChar& at) {
  cellBox = nullptr;
  if (!object) return false;
  std::vector<const InlineObjectView*> open;
  ForEachCell(
      box.Paragraphs(),
      [&](InlineObjectView& view, int k, InlineObjectView::Cell& cell) {
        auto* objects = cell.box.objects ? dynamic_cast<PageMarkupObjects*>(cell.box.objects) : nullptr;
        // Answering false skips only this cell's text; the tables inside it are still searched.
        if (!objects) return false;
        for (size_t i = 0; i < cell.paragraphs.size(); ++i) {
          const TKDXparag& p = *cell.paragraphs[i];
          for (size_t c = 0; c < p.Text().size(); ++c) {
            const int32_t o = p.Records()[c].object;
            if (o < 0 || o >= static_cast<int32_t>(p.Objects().size())) continue;
            if (objects->InlineModel(p.Objects()[static_cast<size_t>(o)]) != object) continue;
            cellBox = BoxOfCell(view, k);
            at = {static_cast<int32_t>(i), static_cast<int32_t>(c)};
            return true;
          }
        }
        return false;
      },
      open);
  return cellBox != nullptr;
}

// Writes the byte count, then one index a cell: a table of 6 cells gives 24 and six numbers, with
// -1 for a cell that does not exist. ReadCellIndexes relies on that count to recognise the shape.
void WriteCellIndexes(InlineObjectView& table, TStream& stream) {
  const int32_t n = table.TableCellCount();
  stream.WriteI32(n * 4);
  const auto& cells = table.Cells();
  for (int32_t k = 0; k < n; ++k)
    stream.WriteI32(static_cast<size_t>(k) < cells.size() ? cells[static_cast<size_t>(k)]->registryIndex : -1);
}

void ReadCellIndexes(InlineObjectView& table, TStream& stream) {
  const int32_t size = stream.ReadI32();
  const int32_t n = table.TableCellCount();
  if (size != n * 4 || static_cast<size_t>(n) > table.Cells().size()) {
    // A block for another shape of table is passed over, never beyond the stream's end.
    const int64_t skip = std::clamp<int64_t>(size, 0, stream.Remaining());
    stream.SetPosition(stream.Position() + skip);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    InlineObjectView::Cell& cell = *table.Cells()[static_cast<size_t>(k)];
    const int32_t index = stream.ReadI32();
    if (index >= 0 && index != cell.registryIndex) {
      // A box the cell has already (made to show the objects in its text, whose views stand in it) keeps
      // living and only takes the index back: made again, it would lose those views.
      if (auto* box = dynamic_cast<TKDXbox*>(cell.editor.data())) {
        TKDXundoIndiciList& registry = box->Site().Registry();
        // The old slot is emptied only while it still holds this box, so a control that has since
        // taken it stays registered.
        if (box->RegistryIndex >= 0 && registry.GetControl(box->RegistryIndex) == box)
          registry.PutControl(nullptr, box->RegistryIndex);
        registry.PutControl(box, index);
        box->RegistryIndex = index;
      }
      cell.registryIndex = index;
    }
  }
  // Runs after the loop, when every index read is in its cell.
  RestoreCellBoxes(table);
}

void RestoreCellBoxes(InlineObjectView& table) {
  CellTable* view = TableOfView(&table);
  const int columns = view ? view->CellColumns() : 0;
  if (columns <= 0) return;
  // Bounded by both the cells present and the grid, as the two can differ; a negative row count is
  // taken as 0.
  const size_t n = std::min(table.Cells().size(), static_cast<size_t>(std::max(view->CellRows(), 0)) * static_cast<size_t>(columns));
  for (size_t k = 0; k < n; ++k) {
    const InlineObjectView::Cell& cell = *table.Cells()[k];
    if (cell.registryIndex >= 0 && !cell.editor) view->CellBoxAt(static_cast<int>(k) / columns, static_cast<int>(k) % columns);
  }
}

}  // namespace vellum
