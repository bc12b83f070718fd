// The item stream of list and combo fields, and the text a form field keeps in its first content stream.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

class TKDXoggetto;

// One item of a list or combo field: the text shown, the value sent, and whether it starts selected.
struct FieldItem {
  std::string text;
  std::string value;
  bool selected = false;
};

// The items of an item stream: LF-ended lines, three to an item (text, value, selected flag). A flag
// line that is neither empty nor "n" nor "N" selects its item. Only items with all three lines count;
// reading stops at the first line without its LF. A CR before an LF stays part of its line.
std::vector<FieldItem> ReadFieldItems(std::string_view stream);

// The value line of item index (line 3 x index + 1), reading lines ended by CR, LF or CR LF; empty
// for an index outside the items (no selection).
std::string FieldItemValue(std::string_view stream, int index);

// The whole first content stream of a field (the text of a text area, the items of a list), up to
// its first 0 byte; empty when it has none or it cannot be read.
std::string FieldStreamText(const TKDXoggetto& field);

}  // namespace vellum
