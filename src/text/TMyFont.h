// A complete character format without a base style: carried between markup, painting, export and printing.
#pragma once
#include <cstdint>
#include <string>

#include "common/HexText.h"  // the font-style bits fsBold, fsItalic, fsUnderline, fsStrikeOut

namespace vellum {

// Vertical positions of characters.
enum : uint8_t { vpNormal = 0, vpLowered = 1, vpRaised = 2 };

class TMyFont {
 public:
  std::string Name;        // Windows-1252 bytes
  uint8_t Style = 0;       // fsBold | fsItalic | fsUnderline | fsStrikeOut
  int32_t Color = 0;       // 0x00BBGGRR
  int32_t Size = 10;       // points
  uint8_t Position = vpNormal;

  bool operator==(const TMyFont&) const = default;
};

}  // namespace vellum
