// Entering, leaving and moving between the cells of the tables in a box's text, finding text and objects
// inside cells, and the cell registry indexes that undo steps keep.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Streams.h"
#include "textbox/BoxText.h"

namespace vellum {

class CellTable;
class InlineObjectView;
class ModelView;
class TKDXbox;
class TKDXoggetto;
class TKDXparag;

// The table that holds a cell box; nullptr for any other box.
CellTable* TableOfCell(const TKDXbox& box);
// The table view of paragraph i when it is a table paragraph with a view; nullptr otherwise.
CellTable* TableOfParagraph(TKDXbox& box, int32_t i);
// The paragraph of the box whose first character is the table object's (searched from the end); -1.
int32_t ParagraphOfTable(const TKDXbox& box, const TKDXoggetto* table);

// The cell reached from (row, column) of a rows x columns table by a move: 1 left (from the first column
// to the last cell of the row above), 2 right (from the last column to the first cell of the next row),
// 3 up, 4 down, 5 the last cell, 6 and 8 the first cell, 7 the first cell of the last row. False when the
// move leads out of the table (or the table has no cells).
bool CellMove(int rows, int columns, int row, int column, int move, int& toRow, int& toColumn);

// After a navigation key without Shift, acts on the box's exit code (BoxText::ExitCode): 5 to 8 enter
// the table next to the caret (its last cell for 5, the first cell of its last row for 7, its first cell
// for 6 and 8); 1 to 4 in a cell go to the neighbouring cell or leave the table. True when the caret went
// to another box. Nothing in a read-only or inactive box.
bool FollowExitCode(TKDXbox& box);
bool EnterAdjacentTable(TKDXbox& box, uint8_t code);
// The caret leaves the table for the text around it in the box that holds it (entering a table that
// stands right there); code as above (1 left, 2 right, 3 up, 4 down).
bool LeaveTable(CellTable& table, uint8_t code);
// Tab (back: Shift+Tab) in a cell: the start of the next cell (the end of the previous one), out of the
// table after the last (before the first) cell. False for a box that is not a cell.
bool TabToCell(TKDXbox& box, bool back);
// The first cell of the table at paragraph i takes the focus with its caret at its start; false when
// paragraph i holds no table with cells or the box is not editable.
bool FocusFirstCell(TKDXbox& box, int32_t i);

// The box (made on first use) of the cell whose paragraphs are list, in the box's tables and the tables
// inside their cells; nullptr when no cell has that list.
TKDXbox* CellBoxOfParagraphs(TKDXbox& box, const std::vector<std::unique_ptr<TKDXparag>>* list);
// Where a cell of the box's tables holds the object: the cell's box (made on first use) and the place.
bool FindInlineObjectInCells(TKDXbox& box, const TKDXoggetto* object, TKDXbox*& cell, ParaChar& at);

// Cell index block of a table: int32 rows x columns x 4, then one int32 registry index per cell, row by
// row (-1 for a cell that never had a box). Reading a block whose size does not match the table skips it;
// otherwise every cell takes its index back and, when the table has a view, its box is made again under
// that index so that older undo steps find it.
void WriteCellIndexes(InlineObjectView& table, TStream& stream);
void ReadCellIndexes(InlineObjectView& table, TStream& stream);
// Every cell of the table that had a box (a registry index) and has none now gets its box back under that
// index, when the table has a view: its cells rebuilt from their saved text, or its view made anew because
// the box it stood in went (a table in a cell of a table whose cells were rebuilt), so that the undo steps
// recorded in those boxes find them again.
void RestoreCellBoxes(InlineObjectView& table);

}  // namespace vellum
