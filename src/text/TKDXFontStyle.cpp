// A character format over a base style.
#include "text/TKDXFontStyle.h"

#include "text/TKDXParaStyle.h"

namespace vellum {
// Every getter and setter here looks at the base record anew. Over a base size of 12, SetSize(14)
// makes 14 an own value, while SetSize(12) drops the override and the size follows the style
// again.
int32_t TKDXFontStyle::Color() const { return color_.set ? color_.value : stylerec::Color(base_.Record()); }
void TKDXFontStyle::SetColor(int32_t v) { SetOver(color_, v, stylerec::Color(base_.Record())); }
std::string TKDXFontStyle::FontName() const { return name_.set ? name_.value : stylerec::FontName(base_.Record()); }
void TKDXFontStyle::SetFontName(const std::string& v) { SetOver(name_, v, stylerec::FontName(base_.Record())); }
int32_t TKDXFontStyle::Size() const { return size_.set ? size_.value : stylerec::FontSize(base_.Record()); }
// The cast gives both arguments one type, which SetOver's template needs to deduce T.
void TKDXFontStyle::SetSize(int32_t v) { SetOver(size_, v, int32_t(stylerec::FontSize(base_.Record()))); }
uint8_t TKDXFontStyle::Style() const { return style_.set ? style_.value : stylerec::FontStyle(base_.Record()); }
void TKDXFontStyle::SetStyle(uint8_t v) { SetOver(style_, v, stylerec::FontStyle(base_.Record())); }
uint8_t TKDXFontStyle::Position() const { return position_.set ? position_.value : stylerec::Position(base_.Record()); }
void TKDXFontStyle::SetPosition(uint8_t v) { SetOver(position_, v, stylerec::Position(base_.Record())); }

void TKDXFontStyle::ClearOverrides() {
  color_.set = name_.set = size_.set = style_.set = position_.set = false;
}

void TKDXFontStyle::KeepOwn(uint32_t mask) {
  // Reading through the getter leaves an own value as it is and turns an inherited one into an own
  // copy. A mask of 5 keeps the colour and the size.
  if (mask & 1u) SetOwn(color_, Color());
  if (mask & 2u) SetOwn(name_, FontName());
  if (mask & 4u) SetOwn(size_, Size());
  if (mask & 8u) SetOwn(style_, Style());
  if (mask & 16u) SetOwn(position_, Position());
}

void TKDXFontStyle::Assign(const TKDXFontStyle& s) {
  if (&s == this) return;
  // The base has to change before the values, because each setter compares with it.
  base_ = s.base_;
  SetCharValues(s);
}

void TKDXFontStyle::Assign(const TMyFont& s) { SetCharValues(s); }

void TKDXFontStyle::Assign(const TKDXParaStyle& s) {
  base_ = s.Base();
  SetCharValues(s);
}

}  // namespace vellum
