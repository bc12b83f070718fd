/*
 * Converts between the byte records of table objects and the plain value structs the table dialogs
 * edit. BuildNewTable writes a fresh record and, for layouts 1 to 11, a first stream with one
 * 32-bit background per cell, row by row. ReadTableProperties fills a struct from a record and the
 * view's cell backgrounds, and ApplyTableProperties writes such a struct back. Both directions use
 * the same record offsets and the same encoding of a background as one integer. Applying depends
 * on its order: undo is recorded before the first write, and the layout runs after the last one.
 */
#include "views/objects/TableRecords.h"

#include <algorithm>

#include "common/ByteFields.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "views/objects/TMyyTable.h"

namespace vellum {
namespace {

// Byte offsets into the table record. A column's mode takes one byte and its size two, so column c
// is found at kModes + c and kSizes + 2 * c. With 50 columns the modes fill 5 to 54, right up to
// kPercentWide, and the sizes fill 97 to 196.
constexpr int kModes = 5, kPercentWide = 55, kFixedWidth = 56, kLayoutIndex = 66, kHasCellValues = 81,
              kPercentage = 89, kPadding = 90, kSpacing = 91, kBorder = 92, kRows = 93, kCols = 94, kSizes = 97,
              kBackground = 207, kCellBlockFormat = 219;

// Saturates instead of wrapping: 300 is stored as 255, where a bare cast would leave 44.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255)); }
int16_t Short(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 0, 32767)); }

// The high byte tells the kinds apart: 0x3000005 is picture 5, 0xFFC0A0 a colour. Negative values
// and those from 0x2000000 to 0x2FFFFFF are neither.
bool IsPicture(int32_t v) { return v >= 0x3000000 && v <= 0x3FFFFFF; }
bool IsColour(int32_t v) { return v >= 0 && v < 0x2000000; }

// A background stores an image's index, so an image that has none yet is registered here, on first
// use.
int32_t IndexOf(TKDXoggetto* image) {
  if (!image) return -1;
  if (!image->Registered()) image->Register(-1);
  return image->Index();
}

// The value a background group gives: transparent, a picture (its colour when none was chosen), a colour.
int32_t BackgroundValue(BackgroundChoice choice, uint32_t colour, TKDXoggetto* image) {
  switch (choice) {
    case BackgroundChoice::Transparent: return kTransparentCell;
    case BackgroundChoice::Image:
      if (image) return PictureBackground(IndexOf(image));
      return static_cast<int32_t>(colour & 0xFFFFFF);
    case BackgroundChoice::Colour: return static_cast<int32_t>(colour & 0xFFFFFF);
  }
  return kTransparentCell;
}

// The colour is written only when v is one, so otherwise the caller's default stays. A picture
// value that yields no image, as with a null doc, ends up as the choice Colour with that default.
void ReadBackground(int32_t v, TKDXset* doc, BackgroundChoice& choice, uint32_t& colour, TKDXoggetto*& image) {
  image = IsPicture(v) && doc ? doc->GetObject(immagine, v & 0xFFFFFF) : nullptr;
  if (IsColour(v)) colour = static_cast<uint32_t>(v) & 0xFFFFFF;
  choice = v == kTransparentCell ? BackgroundChoice::Transparent
           : image              ? BackgroundChoice::Image
                                : BackgroundChoice::Colour;
}

}  // namespace

const char* const kTableLayoutNames[kTableLayoutCount] = {
    "Simple",
    "Alternate rows",
    "Alternate color rows",
    "Alternate columns",
    "Alternate color columns",
    "First column",
    "Last column",
    "First row and column",
    "First row and last column",
    "Last row and column",
    "Last row and first column",
    "List",
};

// Rows and columns count from 0, so the odd ones are the second, the fourth and so on. In layout
// 11 the last column wins over the row stripes: with 3 columns, cell (1, 2) gets second, (1, 0) is
// transparent and (2, 0) gets fill.
int32_t LayoutCellBackground(int layout, int r, int c, int rows, int columns, int32_t fill, int32_t second) {
  const bool oddRow = r % 2 == 1, oddCol = c % 2 == 1;
  const bool firstCol = c == 0, lastCol = c == columns - 1, firstRow = r == 0, lastRow = r == rows - 1;
  switch (layout) {
    case 1: return oddRow ? kTransparentCell : fill;
    case 2: return oddRow ? second : fill;
    case 3: return oddCol ? kTransparentCell : fill;
    case 4: return oddCol ? second : fill;
    case 5: return firstCol ? fill : kTransparentCell;
    case 6: return lastCol ? fill : kTransparentCell;
    case 7: return firstCol || firstRow ? fill : kTransparentCell;
    case 8: return lastCol || firstRow ? fill : kTransparentCell;
    case 9: return lastCol || lastRow ? fill : kTransparentCell;
    case 10: return firstCol || lastRow ? fill : kTransparentCell;
    case 11: return lastCol ? second : oddRow ? kTransparentCell : fill;
    default: return kTransparentCell;
  }
}

std::unique_ptr<TKDXoggetto> BuildNewTable(TKDXset& document, const NewTableValues& values, int32_t imageIndex) {
  auto table = std::make_unique<TKDXoggetto>();
  table->SetOwner(&document);
  table->SetKind(tabellaHtml);
  table->ResetToDefaults();
  table->InitContent();
  const int cols = std::clamp(values.columns, 1, 50);
  const int rows = std::clamp(values.rows, 1, std::min(200, kMaxTableCells / cols));  // as many cells as a record holds
  const int layout = std::clamp(values.layout, 0, kTableLayoutCount - 1);
  TKDXrecord& r = table->Record();
  r.SetU8(kLayoutIndex, static_cast<uint8_t>(layout));
  r.SetU8(kRows, static_cast<uint8_t>(rows));
  r.SetU8(kCols, static_cast<uint8_t>(cols));
  r.SetU8(kBorder, values.border ? 1 : 0);
  // The division's remainder comes off the table's percentage instead of going to a column: 3
  // columns get 33 each and the table is 99 percent wide.
  const int share = 100 / cols;
  for (int c = 0; c < cols; ++c) {
    r.SetU8(kModes + c, 0);
    r.SetI16(kSizes + 2 * c, static_cast<int16_t>(share));
  }
  r.SetU8(kPercentage, static_cast<uint8_t>(share * cols));
  r.SetU8(kPercentWide, 1);
  if (layout >= 1) {
    r.SetU8(kSpacing, 0);
    // Without a usable picture index the fill colour takes the picture's place. The second value
    // is a colour in either case.
    const int32_t fill = values.useImage && imageIndex >= 0 ? PictureBackground(imageIndex)
                                                            : static_cast<int32_t>(values.fill & 0xFFFFFF);
    const int32_t second = static_cast<int32_t>(values.second & 0xFFFFFF);
    auto s = std::make_unique<TMemoryStream>();
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < cols; ++c) {
        uint8_t b[4];
        bytefield::SetI32(b, LayoutCellBackground(layout, row, c, rows, cols, fill, second));
        s->WriteBuffer(b, 4);
      }
    s->SetPosition(0);
    table->SetFirstStream(std::move(s));
    r.SetI32(kHasCellValues, 1);
    r.SetU8(kCellBlockFormat, 2);
  }
  return table;
}

// A table without an object gives the struct's defaults. The cell fields keep theirs too when cell
// is null or has no position in this table.
TablePropertiesValues ReadTableProperties(const TMyyTable& table, const TKDXbox* cell) {
  TablePropertiesValues v;
  TKDXoggetto* model = table.TableObject();
  if (!model) return v;
  const TKDXrecord& r = model->Record();
  TKDXset* doc = model->Owner();
  int row = -1, column = -1;
  v.hasCell = cell && table.CellPosition(cell, row, column);
  if (v.hasCell) {
    const int32_t bg = table.CellBackground(row, column);
    ReadBackground(bg, doc, v.cellBackground, v.cellColour, v.cellImage);
    v.columnKind = std::min<uint8_t>(r.U8(kModes + column), 2);
    v.columnSize = r.I16(kSizes + 2 * column);
  }
  ReadBackground(r.I32(kBackground), doc, v.background, v.colour, v.image);
  v.padding = r.U8(kPadding);
  v.spacing = r.U8(kSpacing);
  v.border = r.U8(kBorder);
  v.borderOn = v.border != 0;
  v.percent = r.U8(kPercentWide) == 1;
  v.width = v.percent ? r.U8(kPercentage) : r.I16(kFixedWidth);
  return v;
}

void ApplyTableProperties(TMyyTable& table, const TKDXbox* cell, const TablePropertiesValues& v) {
  TKDXoggetto* model = table.TableObject();
  if (!model) return;
  // This has to precede the first write, as an undo step copies the record as it stands when the
  // step is made.
  table.RecordModifyUndo();
  TKDXrecord& r = model->Record();
  int row = -1, column = -1;
  const bool hasCell = cell && table.CellPosition(cell, row, column);
  if (hasCell) {
    r.SetU8(kModes + column, std::min<uint8_t>(v.columnKind, 2));
    r.SetI16(kSizes + 2 * column, Short(std::min(v.columnSize, 10000)));
  }
  if (hasCell && v.cellPageActive && v.applyTo != ApplyTo::Nothing) {
    // Computed once, ahead of the loops, so that all the cells set share one value. With
    // ApplyTo::Nothing it is not reached, and a picture chosen for the cell is not registered by
    // it.
    const int32_t value = BackgroundValue(v.cellBackground, v.cellColour, v.cellImage);
    const int rows = table.RowCount(), cols = table.ColumnCount();
    auto set = [&](int rr, int cc) { table.SetCellBackground(rr, cc, value); };
    switch (v.applyTo) {
      case ApplyTo::Nothing: break;
      case ApplyTo::Cell: set(row, column); break;
      case ApplyTo::Row: for (int c = 0; c < cols; ++c) set(row, c); break;
      case ApplyTo::Column: for (int rr = 0; rr < rows; ++rr) set(rr, column); break;
      // Even and odd follow the zero-based index: RowEvenColumns sets columns 0, 2 and 4, which a
      // user counts as first, third and fifth.
      case ApplyTo::RowEvenColumns: for (int c = 0; c < cols; c += 2) set(row, c); break;
      case ApplyTo::ColumnEvenRows: for (int rr = 0; rr < rows; rr += 2) set(rr, column); break;
      case ApplyTo::RowOddColumns: for (int c = 1; c < cols; c += 2) set(row, c); break;
      case ApplyTo::ColumnOddRows: for (int rr = 1; rr < rows; rr += 2) set(rr, column); break;
    }
  }
  r.SetU8(kPadding, Byte(v.padding));
  r.SetU8(kSpacing, Byte(v.spacing));
  r.SetU8(kPercentWide, v.percent ? 1 : 0);
  // Borders switched off are stored as width 0, which ReadTableProperties reads back as borderOn
  // false.
  r.SetU8(kBorder, v.borderOn ? Byte(v.border) : 0);
  r.SetI32(kBackground, BackgroundValue(v.background, v.colour, v.image));
  // Only the field of the chosen unit is written; the other keeps its former number.
  if (v.percent) r.SetU8(kPercentage, Byte(v.width));
  else r.SetI16(kFixedWidth, Short(std::min(v.width, 10000)));
  // The backgrounds as the view holds them go into the block (made for every cell when there was none).
  table.StoreCellBackgrounds();
  table.LoadCellBackgrounds();
  table.LayoutForRecord();
  table.RelayoutParentBox();
}

}  // namespace vellum
