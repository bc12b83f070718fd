// A paragraph format over a base style, with lengths shown in the format's unit.
#include "text/TKDXParaStyle.h"

#include <cfenv>
#include <cmath>

namespace vellum {
namespace {
// Widens the record's 16-bit numbers to the 32-bit type that overrides use.
template <typename T, typename B>
T Get(const Overridable<T>& o, B base) { return o.set ? o.value : static_cast<T>(base); }

}  // namespace

int32_t RoundHalfEven(float v) {
  // A double holds every 32-bit integer exactly, so the limits below compare without rounding. 2.5
  // gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(static_cast<double>(v));  // the default rounding mode rounds halves to even
  // Converting a number beyond the int32_t range is undefined, so the ends are clamped first. The
  // test is written negated because every comparison with NaN is false, which sends NaN to
  // INT32_MIN here.
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(r);
}

void TKDXParaStyle::SetBaseStyle(const BaseStyle& b) {
  // Own values keep both value and flag, and only inherited ones change with the new base. The
  // character format gets the same base, so that its setters compare with the same record.
  base_ = b;
  font_.SetBaseStyle(b);
}

// Expands to a fresh record lookup in each accessor below.
#define R base_.Record()
int32_t TKDXParaStyle::Color() const { return Get(v_.color, stylerec::Color(R)); }
void TKDXParaStyle::SetColor(int32_t v) { SetOver(v_.color, v, stylerec::Color(R)); }
std::string TKDXParaStyle::FontName() const { return v_.name.set ? v_.name.value : stylerec::FontName(R); }
void TKDXParaStyle::SetFontName(const std::string& v) { SetOver(v_.name, v, stylerec::FontName(R)); }
int32_t TKDXParaStyle::Size() const { return Get(v_.size, stylerec::FontSize(R)); }
void TKDXParaStyle::SetSize(int32_t v) { SetOver(v_.size, v, int32_t(stylerec::FontSize(R))); }
uint8_t TKDXParaStyle::Style() const { return Get(v_.style, stylerec::FontStyle(R)); }
void TKDXParaStyle::SetStyle(uint8_t v) { SetOver(v_.style, v, stylerec::FontStyle(R)); }
uint8_t TKDXParaStyle::Position() const { return Get(v_.position, stylerec::Position(R)); }
void TKDXParaStyle::SetPosition(uint8_t v) { SetOver(v_.position, v, stylerec::Position(R)); }
uint8_t TKDXParaStyle::Alignment() const { return Get(v_.alignment, stylerec::Alignment(R)); }
void TKDXParaStyle::SetAlignment(uint8_t v) { SetOver(v_.alignment, v, stylerec::Alignment(R)); }
uint8_t TKDXParaStyle::Reserved() const { return Get(v_.reserved, stylerec::Reserved(R)); }
void TKDXParaStyle::SetReserved(uint8_t v) { SetOver(v_.reserved, v, stylerec::Reserved(R)); }
uint8_t TKDXParaStyle::Numbering() const { return Get(v_.numbering, stylerec::Numbering(R)); }
void TKDXParaStyle::SetNumbering(uint8_t v) { SetOver(v_.numbering, v, stylerec::Numbering(R)); }
uint8_t TKDXParaStyle::Unit() const { return Get(v_.unit, stylerec::Unit(R)); }
// Changes only how the U accessors convert; the stored pixel lengths stay as they are.
void TKDXParaStyle::SetUnit(uint8_t v) { SetOver(v_.unit, v, stylerec::Unit(R)); }
int32_t TKDXParaStyle::LineHeight() const { return Get(v_.lineHeight, stylerec::LineHeight(R)); }
void TKDXParaStyle::SetLineHeight(int32_t v) { SetOver(v_.lineHeight, v, int32_t(stylerec::LineHeight(R))); }
int32_t TKDXParaStyle::FirstIndent() const { return Get(v_.firstIndent, stylerec::FirstIndent(R)); }
void TKDXParaStyle::SetFirstIndent(int32_t v) { SetOver(v_.firstIndent, v, int32_t(stylerec::FirstIndent(R))); }
int32_t TKDXParaStyle::LeftMargin() const { return Get(v_.left, stylerec::LeftMargin(R)); }
void TKDXParaStyle::SetLeftMargin(int32_t v) { SetOver(v_.left, v, int32_t(stylerec::LeftMargin(R))); }
int32_t TKDXParaStyle::RightMargin() const { return Get(v_.right, stylerec::RightMargin(R)); }
void TKDXParaStyle::SetRightMargin(int32_t v) { SetOver(v_.right, v, int32_t(stylerec::RightMargin(R))); }
int32_t TKDXParaStyle::SpaceAbove() const { return Get(v_.above, stylerec::SpaceAbove(R)); }
void TKDXParaStyle::SetSpaceAbove(int32_t v) { SetOver(v_.above, v, int32_t(stylerec::SpaceAbove(R))); }
int32_t TKDXParaStyle::SpaceBelow() const { return Get(v_.below, stylerec::SpaceBelow(R)); }
void TKDXParaStyle::SetSpaceBelow(int32_t v) { SetOver(v_.below, v, int32_t(stylerec::SpaceBelow(R))); }
uint8_t TKDXParaStyle::LinkStyle() const { return Get(v_.linkStyle, stylerec::LinkStyle(R)); }
void TKDXParaStyle::SetLinkStyle(uint8_t v) { SetOver(v_.linkStyle, v, stylerec::LinkStyle(R)); }
int32_t TKDXParaStyle::LinkColor() const { return Get(v_.linkColor, stylerec::LinkColor(R)); }
void TKDXParaStyle::SetLinkColor(int32_t v) { SetOver(v_.linkColor, v, stylerec::LinkColor(R)); }
int32_t TKDXParaStyle::LinkSize() const { return Get(v_.linkSize, stylerec::LinkSize(R)); }
void TKDXParaStyle::SetLinkSize(int32_t v) { SetOver(v_.linkSize, v, int32_t(stylerec::LinkSize(R))); }
#undef R

// Lengths are stored in whole pixels. The getter converts pixels to the current unit, and the
// setter converts back, rounds, and passes the result to the plain setter, which decides whether
// it is an override. Both read Unit() when called, so a new unit has to be set before lengths
// given in it.
#define UNIT_ACCESSORS(Name)                                                                          \
  float TKDXParaStyle::Name##U() const { return ConvertLength(umPixels, TUnitOfMeasure(Unit()), float(Name())); } \
  void TKDXParaStyle::Set##Name##U(float v) { Set##Name(RoundHalfEven(ConvertLength(TUnitOfMeasure(Unit()), umPixels, v))); }
UNIT_ACCESSORS(LineHeight)
UNIT_ACCESSORS(FirstIndent)
UNIT_ACCESSORS(LeftMargin)
UNIT_ACCESSORS(RightMargin)
UNIT_ACCESSORS(SpaceAbove)
UNIT_ACCESSORS(SpaceBelow)
#undef UNIT_ACCESSORS

void TKDXParaStyle::KeepOwn(uint32_t mask) {
  // Bits follow the letter order in the header, and the first five match TKDXFontStyle's. A mask
  // of 0x840 has bits 6 and 11 set, so it keeps the alignment and the left margin.
  auto bit = [mask](int i) { return (mask >> i) & 1u; };
  if (bit(0)) SetOwn(v_.color, Color());
  if (bit(1)) SetOwn(v_.name, FontName());
  if (bit(2)) SetOwn(v_.size, Size());
  if (bit(3)) SetOwn(v_.style, Style());
  if (bit(4)) SetOwn(v_.position, Position());
  if (bit(5)) SetOwn(v_.reserved, Reserved());
  if (bit(6)) SetOwn(v_.alignment, Alignment());
  if (bit(7)) SetOwn(v_.numbering, Numbering());
  if (bit(8)) SetOwn(v_.unit, Unit());
  if (bit(9)) SetOwn(v_.lineHeight, LineHeight());
  if (bit(10)) SetOwn(v_.firstIndent, FirstIndent());
  if (bit(11)) SetOwn(v_.left, LeftMargin());
  if (bit(12)) SetOwn(v_.right, RightMargin());
  if (bit(13)) SetOwn(v_.above, SpaceAbove());
  if (bit(14)) SetOwn(v_.below, SpaceBelow());
  if (bit(15)) SetOwn(v_.linkColor, LinkColor());
  if (bit(16)) SetOwn(v_.linkSize, LinkSize());
  if (bit(17)) SetOwn(v_.linkStyle, LinkStyle());
}

void TKDXParaStyle::Assign(const TKDXParaStyle& s) {
  if (&s == this) return;
  // Comes first because all the setters below compare with the new base. A value that equals the
  // base's ends up inherited here even if it was the source's own; a caller that needs it kept as
  // own has to call KeepOwn afterwards.
  SetBaseStyle(s.base_);
  SetCharValues(s);
  SetAlignment(s.Alignment());
  SetReserved(s.Reserved());
  SetNumbering(s.Numbering());
  // Must precede the lengths: they are read in the source's unit and turned back into pixels with
  // this format's, so the two have to agree.
  SetUnit(s.Unit());
  SetFirstIndentU(s.FirstIndentU());
  SetLeftMarginU(s.LeftMarginU());
  SetRightMarginU(s.RightMarginU());
  SetSpaceAboveU(s.SpaceAboveU());
  SetSpaceBelowU(s.SpaceBelowU());
  SetLineHeightU(s.LineHeightU());
  SetLinkColor(s.LinkColor());
  SetLinkSize(s.LinkSize());
  SetLinkStyle(s.LinkStyle());
  // The character format is copied separately, since it can hold values, and a base, that differ
  // from the paragraph's.
  font_.Assign(s.font_);
}

void TKDXParaStyle::Assign(const TKDXFontStyle& s) {
  // Alignment, margins and the other paragraph values keep their overrides but now stand over the
  // new base. The source may be this format's own character format; the last call then returns at
  // once.
  SetBaseStyle(s.Base());
  SetCharValues(s);
  font_.Assign(s);
}

void TKDXParaStyle::Assign(const TMyFont& s) {
  // A TMyFont carries no base style, so the values are compared with the bases already held here.
  SetCharValues(s);
  font_.Assign(s);
}

}  // namespace vellum
