// The paragraph style record (object kind 17): its 103-byte layout, read and written over raw bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vellum {

constexpr int32_t kStyleRecordSize = 103;
constexpr uint8_t kStyleStatusLive = 1;
constexpr int32_t kStyleNameMax = 32;

// Alignments and numbering kinds of a paragraph.
enum : uint8_t { alLeft = 0, alRight = 1, alCenter = 2, alJustify = 3 };
enum : uint8_t { nbNone = 0, nbNumbered = 6, nbBullet = 10 };

// Field accessors over the first 103 bytes of a record (the document's record may be longer).
// Every reader clamps a stored string length to the field's room, so a damaged record reads safely.
namespace stylerec {
std::string Name(const uint8_t* r);
void SetName(uint8_t* r, const std::string& v);  // cut to 32 characters
std::string FontName(const uint8_t* r);
void SetFontName(uint8_t* r, const std::string& v);
uint8_t Status(const uint8_t* r);
int16_t FontSize(const uint8_t* r);
int32_t Color(const uint8_t* r);
uint8_t FontStyle(const uint8_t* r);
int16_t LinkSize(const uint8_t* r);
int32_t LinkColor(const uint8_t* r);
uint8_t LinkStyle(const uint8_t* r);
int16_t LeftMargin(const uint8_t* r);
int16_t RightMargin(const uint8_t* r);
int16_t SpaceAbove(const uint8_t* r);
int16_t SpaceBelow(const uint8_t* r);
int16_t LineHeight(const uint8_t* r);
int16_t FirstIndent(const uint8_t* r);
uint8_t Unit(const uint8_t* r);
uint8_t Alignment(const uint8_t* r);
uint8_t Numbering(const uint8_t* r);
uint8_t Reserved(const uint8_t* r);
uint8_t Position(const uint8_t* r);

void SetStatus(uint8_t* r, uint8_t v);
void SetFontSize(uint8_t* r, int16_t v);
void SetColor(uint8_t* r, int32_t v);
void SetFontStyle(uint8_t* r, uint8_t v);
void SetLinkSize(uint8_t* r, int16_t v);
void SetLinkColor(uint8_t* r, int32_t v);
void SetLinkStyle(uint8_t* r, uint8_t v);
void SetLeftMargin(uint8_t* r, int16_t v);
void SetRightMargin(uint8_t* r, int16_t v);
void SetSpaceAbove(uint8_t* r, int16_t v);
void SetSpaceBelow(uint8_t* r, int16_t v);
void SetLineHeight(uint8_t* r, int16_t v);
void SetFirstIndent(uint8_t* r, int16_t v);
void SetUnit(uint8_t* r, uint8_t v);
void SetAlignment(uint8_t* r, uint8_t v);
void SetNumbering(uint8_t* r, uint8_t v);
void SetReserved(uint8_t* r, uint8_t v);
void SetPosition(uint8_t* r, uint8_t v);

// Zeroes the 103 bytes and sets the defaults of a new style and the live status byte.
void InitNewStyle(uint8_t* r);
}  // namespace stylerec

// An owned style record, for styles made in code and for tests.
struct StyleRecord {
  std::array<uint8_t, kStyleRecordSize> bytes{};
  StyleRecord() { stylerec::InitNewStyle(bytes.data()); }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
};

// Where formats find their base style: the document answers the 103 style bytes of a live style by its
// index among the styles, or nullptr when there is no such style.
class StyleSource {
 public:
  virtual ~StyleSource() = default;
  virtual const uint8_t* StyleRecordBytes(int32_t styleIndex) const = 0;
};

// A base style as formats hold it: the source and the style's index in it.
struct BaseStyle {
  const StyleSource* source = nullptr;
  int32_t index = -1;
  // The record, or the bytes of a new style when the base is missing, so no getter ever reads nothing.
  const uint8_t* Record() const;
  bool operator==(const BaseStyle&) const = default;
};

}  // namespace vellum
