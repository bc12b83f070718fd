// The format at a box's caret as a program's tool bars show it, and the view that shows it.
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

class TKDXbox;

struct CaretFormat {
  bool text = false;       // a box that can be edited: the character values are valid
  bool paragraph = false;  // the caret has a paragraph: the paragraph values are valid
  bool selection = false;
  // character values (pending typing values first)
  std::string fontName;    // Windows-1252
  int32_t size = 0;
  int32_t color = 0;       // 0x00BBGGRR
  uint8_t style = 0;       // fsBold | fsItalic | ...
  uint8_t position = 0;
  bool inLink = false;
  bool specialLink = false;
  std::string linkHint;    // "Link to: " and the link's description, else "Link"
  // paragraph values, lengths in the paragraph's unit
  uint8_t alignment = 0;
  uint8_t numbering = 0;
  uint8_t unit = 0;
  float firstIndent = 0, leftMargin = 0, rightMargin = 0;
  std::string styleName;
};

// What the box's caret shows; nothing valid for nullptr, a box being updated or a read-only box.
CaretFormat ReadCaretFormat(TKDXbox* box);

// Implemented by a program's window: its format and paragraph tool bars take the caret's values
// without applying them again.
class FormatToolbarView {
 public:
  virtual ~FormatToolbarView() = default;
  virtual void ShowCaretFormat(const CaretFormat& format) = 0;
};

}  // namespace vellum
