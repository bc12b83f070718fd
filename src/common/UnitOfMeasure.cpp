// Conversion of lengths between centimetres, millimetres, inches, points, picas and pixels.
#include "common/UnitOfMeasure.h"

#include <cmath>

namespace vellum {
namespace {

// Each helper returns float so that every intermediate value is rounded like the stored arithmetic.
float Mul(float a, float b) { return a * b; }
float Div(float a, float b) { return a / b; }

// Inches and picas go through points, and multiplying by 72 then dividing by 72 is kept because
// each step rounds; shortening it could change the last bits of a result. The parameter value is
// the caller's original number, returned for an unknown unit.
float FromMillimetres(float mm, TUnitOfMeasure to, float value) {
  switch (to) {
    case umCentimetres: return Mul(mm, 0.1f);
    case umMillimeters: return mm;
    case umInches: return Div(Mul(Div(mm, 25.4f), 72.0f), 72.0f);
    case umPoints: return Mul(Div(mm, 25.4f), 72.0f);
    case umPica: return Div(Mul(Div(mm, 25.4f), 72.0f), 6.0f);
    case umPixel: {
      const float px = Mul(Div(mm, 25.4f), ScreenPixelsPerInch);
      // A length so large that the pixel value overflows to infinity, or one that is not a number,
      // becomes 1 pixel.
      return std::isfinite(px) ? px : 1.0f;
    }
  }
  return value;
}

// For example, 36 points are half an inch, which gives 12.7 mm or 48 pixels.
float FromPoints(float pt, TUnitOfMeasure to, float value) {
  switch (to) {
    case umCentimetres: return Mul(Mul(Div(pt, 72.0f), 25.4f), 0.1f);
    case umMillimeters: return Mul(Div(pt, 72.0f), 25.4f);
    case umInches: return Div(pt, 72.0f);
    case umPoints: return pt;
    case umPica: return Div(pt, 6.0f);
    case umPixel: return Mul(Div(pt, 72.0f), ScreenPixelsPerInch);
  }
  return value;
}

float FromPixels(float px, TUnitOfMeasure to) {
  const float inches = Div(px, ScreenPixelsPerInch);
  switch (to) {
    case umCentimetres: return Mul(Mul(inches, 25.4f), 0.1f);
    case umMillimeters: return Mul(inches, 25.4f);
    case umInches: return Div(Mul(inches, 72.0f), 72.0f);
    case umPoints: return Mul(inches, 72.0f);
    case umPica: return Div(Mul(inches, 72.0f), 6.0f);
    case umPixel: return px;
  }
  return px;
}

}  // namespace

float ConvertLength(TUnitOfMeasure from, TUnitOfMeasure to, float value) {
  // The enum is stored in a byte and can hold values up to 255, so both units are checked before
  // the switches.
  if (from > umPixel || to > umPixel) return value;
  switch (from) {
    // Converting to the same unit is not skipped: centimetres are still multiplied by 10 and then
    // by 0.1.
    case umCentimetres: return FromMillimetres(Mul(value, 10.0f), to, value);
    case umMillimeters: return FromMillimetres(value, to, value);
    case umInches: return FromPoints(Mul(value, 72.0f), to, value);
    case umPoints: return FromPoints(value, to, value);
    case umPica: return FromPoints(Mul(value, 6.0f), to, value);
    case umPixel: return FromPixels(value, to);
  }
  return value;
}

}  // namespace vellum
