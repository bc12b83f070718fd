// The text metrics of a font by name as the drawing surface resolves it, with its pitch-and-family byte.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <string>

namespace vellum {

// Pitch-and-family byte: the upper four bits name the family, the low bits the kind of font.
enum : uint8_t {
  ffDontCare = 0x00,
  ffRoman = 0x10,
  ffSwiss = 0x20,
  ffModern = 0x30,
  ffScript = 0x40,
  ffDecorative = 0x50,
  tmpfVariablePitch = 0x01,  // set for a proportional font (the bit's odd name elsewhere: "fixed pitch")
  tmpfVector = 0x02,
  tmpfTrueType = 0x04,
};

struct FontTextMetrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t averageCharWidth = 0;
  int32_t maxCharWidth = 0;
  uint8_t pitchAndFamily = 0;
};

// The pitch-and-family byte of an outline font from its "OS/2" and "post" tables (either may be empty):
// the family from the font's class (serifs roman, sans serif swiss, ornaments and symbols decorative,
// scripts), else from its classification digits; a monospaced font is modern whatever its class.
uint8_t PitchAndFamilyOfTables(const QByteArray& os2, const QByteArray& post);

// The metrics of the font the name resolves to (1252 bytes; an unknown name gives the fallback font) at
// the drawing surface's 96 dpi, in the size of a default text (8 points).
FontTextMetrics MeasureFontTextMetrics(const std::string& name);

}  // namespace vellum
