// Units of measure of lengths and the conversion between them.
#pragma once
#include <cstdint>

namespace vellum {

enum TUnitOfMeasure : uint8_t {
  umCentimetres = 0,
  umMillimeters = 1,
  umInches = 2,
  umPoints = 3,
  umPica = 4,  // 6 points
  umPixel = 5
};

// Document lengths are screen pixels at a fixed resolution; the real screen is Qt's high-DPI scaling.
constexpr float ScreenPixelsPerInch = 96.0f;

// Converts value from one unit to another; every step is rounded to a 32-bit float before the next,
// as stored lengths have always been computed. A unit above 5 returns the value unchanged.
float ConvertLength(TUnitOfMeasure from, TUnitOfMeasure to, float value);

}  // namespace vellum
