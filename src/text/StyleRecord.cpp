// The paragraph style record's field layout.
#include "text/StyleRecord.h"

#include <cstring>

#include "common/ByteFields.h"

namespace vellum::stylerec {
namespace {
// Byte offsets of a packed record, which must not move because stored records are read through
// them. Each string field takes 33 bytes, so the font name at 39 ends just before the size at 72,
// and the last field, at 102, closes the 103 bytes.
enum Offset : int {
  oStatus = 4, oName = 5, oFontName = 39, oFontSize = 72, oColor = 74, oFontStyle = 78, oLinkSize = 79,
  oLinkColor = 81, oLinkStyle = 85, oLeft = 86, oRight = 88, oAbove = 90, oBelow = 92, oLineHeight = 94,
  oFirstIndent = 96, oUnit = 98, oAlign = 99, oNumbering = 100, oReserved = 101, oPosition = 102
};
int16_t Get16(const uint8_t* r, int o) { return bytefield::GetI16(r + o); }
void Set16(uint8_t* r, int o, int16_t v) { bytefield::SetI16(r + o, v); }
// Four-byte fields start at offsets such as 74 and 81, which are not multiples of four, so values
// go through the byte helpers and not through a cast pointer.
int32_t Get32(const uint8_t* r, int o) { return bytefield::GetI32(r + o); }
void Set32(uint8_t* r, int o, int32_t v) { bytefield::SetI32(r + o, v); }
std::string GetStr(const uint8_t* r, int o) { return bytefield::GetShortStr(r + o, kStyleNameMax); }
// The whole field is cleared first, so no characters of a longer old name stay behind the new one.
void SetStr(uint8_t* r, int o, const std::string& v) {
  // Clears 33 bytes, which for the style name are 5 to 37 and for the font name 39 to 71, so
  // neither clearing reaches a neighbouring field.
  std::memset(r + o, 0, kStyleNameMax + 1);
  bytefield::SetShortStr(r + o, kStyleNameMax, v);
}
}  // namespace

std::string Name(const uint8_t* r) { return GetStr(r, oName); }
void SetName(uint8_t* r, const std::string& v) { SetStr(r, oName, v); }
std::string FontName(const uint8_t* r) { return GetStr(r, oFontName); }
void SetFontName(uint8_t* r, const std::string& v) { SetStr(r, oFontName, v); }
uint8_t Status(const uint8_t* r) { return r[oStatus]; }
// Sixteen-bit fields are signed, and negative values such as the link size of -1 set by
// InitNewStyle must come back negative.
int16_t FontSize(const uint8_t* r) { return Get16(r, oFontSize); }
int32_t Color(const uint8_t* r) { return Get32(r, oColor); }
uint8_t FontStyle(const uint8_t* r) { return r[oFontStyle]; }
int16_t LinkSize(const uint8_t* r) { return Get16(r, oLinkSize); }
int32_t LinkColor(const uint8_t* r) { return Get32(r, oLinkColor); }
uint8_t LinkStyle(const uint8_t* r) { return r[oLinkStyle]; }
int16_t LeftMargin(const uint8_t* r) { return Get16(r, oLeft); }
int16_t RightMargin(const uint8_t* r) { return Get16(r, oRight); }
int16_t SpaceAbove(const uint8_t* r) { return Get16(r, oAbove); }
int16_t SpaceBelow(const uint8_t* r) { return Get16(r, oBelow); }
int16_t LineHeight(const uint8_t* r) { return Get16(r, oLineHeight); }
int16_t FirstIndent(const uint8_t* r) { return Get16(r, oFirstIndent); }
uint8_t Unit(const uint8_t* r) { return r[oUnit]; }
uint8_t Alignment(const uint8_t* r) { return r[oAlign]; }
uint8_t Numbering(const uint8_t* r) { return r[oNumbering]; }
uint8_t Reserved(const uint8_t* r) { return r[oReserved]; }
uint8_t Position(const uint8_t* r) { return r[oPosition]; }

void SetStatus(uint8_t* r, uint8_t v) { r[oStatus] = v; }
// The setters write whatever they are given without a range check; the caller has to narrow a
// wider value to the field's type first.
void SetFontSize(uint8_t* r, int16_t v) { Set16(r, oFontSize, v); }
void SetColor(uint8_t* r, int32_t v) { Set32(r, oColor, v); }
void SetFontStyle(uint8_t* r, uint8_t v) { r[oFontStyle] = v; }
void SetLinkSize(uint8_t* r, int16_t v) { Set16(r, oLinkSize, v); }
void SetLinkColor(uint8_t* r, int32_t v) { Set32(r, oLinkColor, v); }
void SetLinkStyle(uint8_t* r, uint8_t v) { r[oLinkStyle] = v; }
void SetLeftMargin(uint8_t* r, int16_t v) { Set16(r, oLeft, v); }
void SetRightMargin(uint8_t* r, int16_t v) { Set16(r, oRight, v); }
void SetSpaceAbove(uint8_t* r, int16_t v) { Set16(r, oAbove, v); }
void SetSpaceBelow(uint8_t* r, int16_t v) { Set16(r, oBelow, v); }
void SetLineHeight(uint8_t* r, int16_t v) { Set16(r, oLineHeight, v); }
void SetFirstIndent(uint8_t* r, int16_t v) { Set16(r, oFirstIndent, v); }
void SetUnit(uint8_t* r, uint8_t v) { r[oUnit] = v; }
void SetAlignment(uint8_t* r, uint8_t v) { r[oAlign] = v; }
void SetNumbering(uint8_t* r, uint8_t v) { r[oNumbering] = v; }
void SetReserved(uint8_t* r, uint8_t v) { r[oReserved] = v; }
void SetPosition(uint8_t* r, uint8_t v) { r[oPosition] = v; }

void InitNewStyle(uint8_t* r) {
  // Must come first, since it would wipe the defaults below. It also supplies the ones not listed:
  // an empty style name, left alignment, no numbering, and zero for the text colour, first indent
  // and spacing. The caller provides at least 103 writable bytes.
  std::memset(r, 0, kStyleRecordSize);
  SetStatus(r, kStyleStatusLive);
  SetFontName(r, "Times New Roman");
  SetFontSize(r, 12);
  SetLinkSize(r, -1);
  SetLinkColor(r, 0xFF0000);
  SetLinkStyle(r, 4);
  SetLeftMargin(r, 10);
  SetRightMargin(r, 10);
  SetLineHeight(r, -32000);
  SetUnit(r, 1);
}
}  // namespace vellum::stylerec

namespace vellum {
// The source is asked again on each call, so a format sees a changed style at once and holds no
// pointer into the document's records.
const uint8_t* BaseStyle::Record() const {
  if (source) {
    if (const uint8_t* r = source->StyleRecordBytes(index)) return r;
  }
  // Built once, on first use, and shared by every format whose base is missing. It lives until the
  // program ends, so the pointer stays valid, and it is const because a change would show in all
  // those formats.
  static const StyleRecord fresh;
  return fresh.data();
}
}  // namespace vellum
