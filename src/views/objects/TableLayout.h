// The arithmetic of tables: cells laid out in columns of shares, fixed widths and fit-to-content widths,
// the carry of the shares' remainders, and the column changes of a drag in the header. Pure: the cells
// are reached through an interface, so tests drive it without widgets.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace vellum {

constexpr int kMaxTableColumns = 50;
enum : uint8_t { colShare = 0, colFixed = 1, colFit = 2 };

// Column modes and sizes as the table record keeps them.
struct TableColumns {
  std::array<uint8_t, kMaxTableColumns> modes{};
  std::array<int32_t, kMaxTableColumns> sizes{};
};

// What the layout asks of the cells (row r, column c).
class TableCells {
 public:
  virtual ~TableCells() = default;
  virtual int32_t LayoutWidth(int r, int c) const = 0;
  // Lays the cell out at width w with its top left at (x, y).
  virtual void LayOut(int r, int c, int32_t w, int32_t x, int32_t y) = 0;
  virtual void Move(int r, int c, int32_t x, int32_t y) = 0;
  // The cell's size after its last layout (at least its layout width), and its top.
  virtual int32_t Width(int r, int c) const = 0;
  virtual int32_t Height(int r, int c) const = 0;
  virtual int32_t Top(int r, int c) const = 0;
  // The final place of the cell: every cell of a row as high as the row's tallest.
  virtual void Place(int r, int c, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  // The size the cell takes laid out at width w (at least w wide). By default the cell is laid out
  // there; cells that hold tables answer a width asked for again from what they measured before, so
  // that a table inside a cell is not laid out again at every width its container tries.
  virtual void Measure(int r, int c, int32_t w, int32_t& width, int32_t& height) {
    if (LayoutWidth(r, c) != w) LayOut(r, c, w, 0, 0);
    width = Width(r, c);
    height = Height(r, c);
  }
};

// The widths of the share columns of one row: rest x share / sum, the remainders carried across the row
// (a column gets one pixel more when the carry exceeds the sum). Nothing divides by a zero sum: every
// width is 0 then; a negative rest gives 0 widths.
std::vector<int32_t> ShareWidths(const std::vector<int32_t>& shares, int64_t rest);

struct TableExtent {
  int32_t width = 0;
  int32_t height = 0;
  // The width the columns divided among themselves gave each column, before a cell wider than that
  // widened its column.
  std::array<int32_t, kMaxTableColumns> columnWidths{};
  // The first row of the cell that widened its column beyond that width; -1 where none did.
  std::array<int32_t, kMaxTableColumns> widestRow{};
};

// Lays the cells of rows x cols out for a table width W with cell spacing s. Sizes of fit-to-content
// columns become their measured widths; fixed columns keep theirs. A row is as high as its tallest cell
// (Height answers a cell's own height, not the row's). The widths tried are asked of Measure; each cell
// is then laid out once, at its final width (not at all when it was last laid out at that width).
TableExtent LayoutTableCells(TableColumns& columns, int rows, int cols, int32_t spacing, int32_t W, TableCells& cells);

// A column's section in the header dragged from oldWidth to newWidth in a table of tableWidth: the
// table's new width, the new percentage of a percent-wide table (at most 100 inside a table cell and at
// most 255, the byte it is kept in), and the column's new mode and size. False, changing nothing, when
// the table would be narrower than 10 pixels or has no width to scale by.
struct ColumnDrag {
  int32_t tableWidth = 0;
  int32_t percentage = 0;
};
bool DragColumn(TableColumns& columns, int cols, int column, int32_t spacing, int32_t tableWidth, int32_t oldWidth,
                int32_t newWidth, bool percentWide, int32_t percentage, bool inTableCell, ColumnDrag& out);

}  // namespace vellum
