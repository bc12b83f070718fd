// Reading page texts of text version 1 (an HTML-like tag language) into paragraph markup.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellum {

// What the document made of an object marker of an old text.
struct OldTextMarker {
  uint32_t number = 0;     // the number the marker now carries
  int kind = -1;           // kind of the object it names; -1 when it names none
  uint8_t tableAlign = 2;  // tables: the alignment their paragraph takes
  int64_t cells = 0;       // tables: rows times columns
};
using OldMarkerHandler = std::function<OldTextMarker(uint32_t oldNumber)>;

// The old text turned into paragraph markup. Colours are 0x00BBGGRR; handler rewrites object markers
// (it may register objects). Pure apart from what handler does.
std::string ConvertOldPageText(std::string_view old, uint32_t textColour, uint32_t linkColour,
                               const OldMarkerHandler& handler);

}  // namespace vellum
