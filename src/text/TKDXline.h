// Laid-out lines, per-character layout records and positions in a box's text.
#pragma once
#include <cstdint>

namespace vellum {

class TKDXparag;

// One record per character position of a paragraph, plus one for the end position.
struct TKDXcharRec {
  int32_t layoutWidth = 0;  // width used for line breaking
  int32_t width = 0;        // width painting advances by: layout width plus any justification share
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t format = -1;      // index into the paragraph's formats where the format changes here
  int32_t object = -1;      // index into the paragraph's inline objects
  int32_t link = -1;        // object number or page-local reference of the link, -1 for none
};

struct TKDXline {
  int32_t first = 0;        // index of its first character
  int32_t count = 0;
  int32_t maxAscent = 0;    // baseline's distance from the line top
  int32_t height = 0;
  int32_t top = 0;          // relative to the paragraph top plus the space above
  int32_t alignOffset = 0;  // extra x for right or centred alignment
  int32_t indent = 0;       // x where the line starts
  int32_t usedWidth = 0;
  int32_t available = 0;    // width the line had for its characters
};

// A position in a box's text, as carets, selection ends, drop points and hit tests hold it.
struct TKDXtextPos {
  TKDXparag* paragraph = nullptr;
  int32_t paragraphIndex = 0;
  int32_t lineIndex = 0;    // -1 when out of range
  int32_t charIndex = 0;    // before character i; text length = paragraph end
  int32_t y = 0;            // top of the line in box coordinates
  int32_t lineHeight = -1;  // -1: not placed
  int32_t x = 0;
  int32_t rightX = 0;       // filled by hit testing only
};

}  // namespace vellum
