// Table arithmetic: share widths with their carry, the cell layout passes and header drags.
#include "views/objects/TableLayout.h"

#include <algorithm>
#include <limits>

namespace vellum {

namespace {
// Bounds a value to half the int32_t range, so that even the sum of two results still fits in 32
// bits.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min() / 2,
                                                  std::numeric_limits<int32_t>::max() / 2));
}
}  // namespace

// Returns one width per entry, in order, which lets the caller index the result by its count of
// share columns. Negative shares count as 0; with no positive share or no room, every width is 0.
std::vector<int32_t> ShareWidths(const std::vector<int32_t>& shares, int64_t rest) {
  std::vector<int32_t> out(shares.size(), 0);
  int64_t pct = 0;
  for (int32_t s : shares) pct += std::max(s, 0);
  if (pct <= 0 || rest <= 0) return out;
  int64_t carry = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const int64_t share = std::max(shares[i], 0);
    int64_t w = rest * share / pct;
    carry += rest * share % pct;
    // The division remainders add up in carry, and a column gains a pixel once they exceed the
    // share total; a carry equal to it adds nothing. Shares 1, 1, 1 with rest 101 give 33, 34, 33.
    if (carry > pct) {
      ++w;
      carry -= pct;
    }
    out[i] = Clamp32(w);
  }
  return out;
}

TableExtent LayoutTableCells(TableColumns& col, int rows, int cols, int32_t s, int32_t W, TableCells& cells) {
  cols = std::clamp(cols, 0, kMaxTableColumns);
  rows = std::max(rows, 0);
  // There is one gap before each column and one after the last: W 200, s 2 and two columns leave
  // 194.
  int64_t F = int64_t(W) - int64_t(cols + 1) * s;
  if (F < 0) F = 10;
  // Each cell's final width and its size there; every width tried goes through Measure.
  struct Slot {
    int32_t target = 0, width = 0, height = 0;
  };
  std::vector<Slot> slots(size_t(rows) * size_t(cols));
  const auto slot = [&](int r, int c) -> Slot& { return slots[size_t(r) * size_t(cols) + size_t(c)]; };
  const auto measure = [&](int r, int c, int32_t w) {
    // The slot remembers the last width tried; the measured width can come out different, and
    // later passes compare the two.
    Slot& t = slot(r, c);
    t.target = w;
    cells.Measure(r, c, w, t.width, t.height);
  };

  // Measure pass: fixed and fit-to-content columns take their widest content.
  std::array<int32_t, kMaxTableColumns> remembered{};
  for (int c = 0; c < cols; ++c) {
    if (col.modes[c] != colFixed && col.modes[c] != colFit) continue;
    int32_t w = col.modes[c] == colFixed ? std::max(col.sizes[c], 0) : 30;
    // sizes holds the measured width during the passes below, so the caller's fixed size is kept
    // here and put back after the column pass. Fit columns keep their measured size.
    if (col.modes[c] == colFixed) remembered[c] = col.sizes[c];
    for (int r = 0; r < rows; ++r) {
      measure(r, c, w);
      // A wide cell raises the width tried for the rows below it; rows above are measured again
      // later.
      w = std::max(w, slot(r, c).width);
    }
    col.sizes[c] = w;
  }

  // Row pass: share columns divide what the others leave.
  std::vector<int32_t> shares;
  int64_t R = F;
  int rest = -1;
  bool anyShare = false;
  for (int c = 0; c < cols; ++c) {
    if (col.modes[c] == colShare) {
      shares.push_back(col.sizes[c]);
      anyShare = true;
    } else {
      R -= col.sizes[c];
      // The last fit column wins and may take the leftover width, but only in a table without
      // share columns.
      if (col.modes[c] == colFit) rest = c;
    }
  }
  const std::vector<int32_t> shareWidths = ShareWidths(shares, R);
  TableExtent extent;
  for (int c = 0, k = 0; c < cols; ++c) extent.columnWidths[c] = col.modes[c] == colShare ? shareWidths[k++] : col.sizes[c];
  extent.widestRow.fill(-1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) measure(r, c, extent.columnWidths[c]);
  if (anyShare) rest = -1;

  // Column pass: every cell of a column takes the column's widest cell.
  int64_t left = F;
  for (int c = 0; c < cols; ++c) {
    if (c == rest) continue;
    int32_t e = 0;
    for (int r = 0; r < rows; ++r)
      if (const int32_t w = slot(r, c).width; w > e) {
        e = w;
        // Stays -1 unless content pushed the column beyond its row-pass width; among equally wide
        // cells the first row is named.
        if (e > extent.columnWidths[c]) extent.widestRow[c] = r;
      }
    for (int r = 0; r < rows; ++r)
      if (slot(r, c).target != e) measure(r, c, e);
    left -= e;
  }
  for (int c = 0; c < cols; ++c)
    if (col.modes[c] == colFixed) col.sizes[c] = remembered[c];
  // With 194 to divide, a fixed column of 50 leaves 144, so a fit column measured at 30 is
  // stretched to 144. One already that wide keeps its measurement.
  if (rest >= 0 && col.sizes[rest] < left)
    for (int r = 0; r < rows; ++r) measure(r, rest, Clamp32(left));

  // Final pass: each cell laid out once at its width, rows as high as their tallest cell.
  extent.width = s;
  int32_t y = s;
  for (int r = 0; r < rows; ++r) {
    int32_t h = 0;
    for (int c = 0; c < cols; ++c) h = std::max(h, slot(r, c).height);
    int32_t cx = s;
    for (int c = 0; c < cols; ++c) {
      const Slot& t = slot(r, c);
      // Layout is repeated only for a cell whose last layout used another width, but placing is
      // always done, since position and row height may have changed.
      if (cells.LayoutWidth(r, c) != t.target) cells.LayOut(r, c, t.target, cx, y);
      cells.Place(r, c, cx, y, t.width, h);
      cx = Clamp32(int64_t(cx) + t.width + s);
    }
    extent.width = cx;
    y = Clamp32(int64_t(y) + h + s);
  }
  extent.height = y;
  return extent;
}

bool DragColumn(TableColumns& col, int cols, int column, int32_t s, int32_t tableWidth, int32_t oldWidth,
                int32_t newWidth, bool percentWide, int32_t percentage, bool inTableCell, ColumnDrag& out) {
  cols = std::min(cols, kMaxTableColumns);
  if (column < 0 || column >= cols || tableWidth <= 0) return false;
  const int64_t C = int64_t(tableWidth) + newWidth - oldWidth;
  // Refusing here leaves both the columns and out untouched.
  if (C < 10) return false;
  out.tableWidth = Clamp32(C);
  out.percentage = percentage;
  if (percentWide) {
    // The percentage grows with the table: 50 percent at 400 pixels becomes 55 at 440.
    int64_t p = int64_t(percentage) * C / tableWidth;
    if (inTableCell) p = std::min<int64_t>(p, 100);
    out.percentage = static_cast<int32_t>(std::clamp<int64_t>(p, 1, 255));
  }
  switch (col.modes[column]) {
    case colFixed: col.sizes[column] = Clamp32(int64_t(col.sizes[column]) + newWidth - oldWidth); break;
    case colFit:
      col.modes[column] = colFixed;
      // A dragged fit column stops following its content and becomes fixed.
      col.sizes[column] = Clamp32(int64_t(newWidth) - s);
      break;
    default: {
      int64_t S = 0;
      for (int c = 0; c < cols; ++c)
        if (col.modes[c] == colShare) S += col.sizes[c];
      // The dragged share absorbs the whole change, so the other share columns keep their widths.
      // With shares 50 and 50 and the table going from 400 to 440, it becomes 110 + 50 - 100 = 60.
      // A result of 0 or less keeps the old share.
      const int64_t size = C * S / tableWidth + col.sizes[column] - S;
      if (size > 0) col.sizes[column] = Clamp32(size);
      break;
    }
  }
  return true;
}

}  // namespace vellum
