// What the table dialogs read from and write into a table: a new table built from rows, columns and one
// of the twelve predefined layouts, and the properties of a table (and of the cell being edited) read
// from its record and view and applied back as one "Modify table" undo step.
#pragma once
#include <cstdint>
#include <memory>

namespace vellum {

class TKDXbox;
class TKDXoggetto;
class TKDXset;
class TMyyTable;

inline constexpr int kTableLayoutCount = 12;
// The predefined layouts in list order (their index is kept in the table record).
extern const char* const kTableLayoutNames[kTableLayoutCount];

// A cell background: a colour (below 0x2000000), 0x3000000 | picture index, or -1 transparent.
inline constexpr int32_t kTransparentCell = -1;
inline int32_t PictureBackground(int32_t imageIndex) { return 0x3000000 | (imageIndex & 0xFFFFFF); }

struct NewTableValues {
  int rows = 3;       // 1..200
  int columns = 3;    // 1..50
  int layout = 0;     // 0..11
  bool border = false;
  bool useImage = false;      // "image" rather than "color"
  uint32_t fill = 0xFFC0A0;   // the main colour
  uint32_t second = 0xFFF0E0; // the second colour
};

// The background a layout gives the cell at row r, column c of a rows x columns table; fill and second
// are background values. Layout 0 gives every cell transparent (it writes no background block).
int32_t LayoutCellBackground(int layout, int r, int c, int rows, int columns, int32_t fill, int32_t second);

// A new, unregistered table object of the document: imageIndex (or -1) is the picture the layout fills
// with when values.useImage is set. Values out of their ranges are clamped.
std::unique_ptr<TKDXoggetto> BuildNewTable(TKDXset& document, const NewTableValues& values, int32_t imageIndex);

// The choices of a background group.
enum class BackgroundChoice : uint8_t { Transparent = 0, Image = 1, Colour = 2 };
// Where the cell page's background goes.
enum class ApplyTo : uint8_t {
  Nothing = 0, Cell, Row, Column, RowEvenColumns, ColumnEvenRows, RowOddColumns, ColumnOddRows
};

struct TablePropertiesValues {
  // "Table"
  int32_t width = 100;       // percent (at most 255) or pixels
  bool percent = true;
  bool borderOn = false;
  int32_t border = 0;        // at most 255
  int32_t spacing = 0;       // at most 255
  int32_t padding = 0;       // at most 255
  BackgroundChoice background = BackgroundChoice::Transparent;
  uint32_t colour = 0xFFFFFF;
  TKDXoggetto* image = nullptr;  // possibly not registered yet
  // "Cell, row, column": only with a cell
  bool hasCell = false;
  bool cellPageActive = false;   // the cell's values are applied only from the active cell page
  BackgroundChoice cellBackground = BackgroundChoice::Transparent;
  uint32_t cellColour = 0xFFFFFF;
  TKDXoggetto* cellImage = nullptr;
  ApplyTo applyTo = ApplyTo::Nothing;
  uint8_t columnKind = 0;        // 0 percent, 1 pixels, 2 free
  int32_t columnSize = 0;

  bool operator==(const TablePropertiesValues&) const = default;
};

// The table's values as the dialog shows them; cell may be nullptr (the table itself selected).
TablePropertiesValues ReadTableProperties(const TMyyTable& table, const TKDXbox* cell);
// Applies the values to the table as one "Modify table" undo step; pictures not yet in the document are
// registered when they are used. Bytes of the record are bounded.
void ApplyTableProperties(TMyyTable& table, const TKDXbox* cell, const TablePropertiesValues& values);

}  // namespace vellum
