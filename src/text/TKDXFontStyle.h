// A character format: text colour, font name, size, style bits and vertical position over a base style.
#pragma once
#include <cstdint>
#include <string>

#include "text/StyleRecord.h"
#include "text/TMyFont.h"

namespace vellum {

class TKDXParaStyle;

// An own value and whether it overrides the base style's value.
template <typename T>
struct Overridable {
  T value{};
  bool set = false;
  bool operator==(const Overridable&) const = default;
};

// Overrides o with v, or drops the override when v equals the base style's value.
template <typename T>
void SetOver(Overridable<T>& o, const T& v, const T& base) {
  if (v == base) {
    o.set = false;
  } else {
    o.value = v;
    o.set = true;
  }
}

// Overrides o with v even where it equals the base style's value (text that names it as its own).
template <typename T>
void SetOwn(Overridable<T>& o, const T& v) {
  o.value = v;
  o.set = true;
}

// The character values both kinds of format share, copied to and from a TMyFont or another format through
// the getters and setters of Format.
template <typename Format>
class CharValues {
 public:
  void AssignTo(TMyFont& t) const {
    const auto& s = static_cast<const Format&>(*this);
    t.Name = s.FontName();
    t.Size = s.Size();
    t.Style = s.Style();
    t.Color = s.Color();
    t.Position = s.Position();
  }
  TMyFont AsMyFont() const {
    TMyFont f;
    AssignTo(f);
    return f;
  }

 protected:
  void SetCharValues(const TMyFont& s) {
    auto& t = static_cast<Format&>(*this);
    t.SetColor(s.Color);
    t.SetFontName(s.Name);
    t.SetStyle(s.Style);
    t.SetSize(s.Size);
    t.SetPosition(s.Position);
  }
  // From another format; each setter compares with this format's own base only, so the order is free.
  template <typename Other>
  void SetCharValues(const Other& s) {
    auto& t = static_cast<Format&>(*this);
    t.SetColor(s.Color());
    t.SetFontName(s.FontName());
    t.SetStyle(s.Style());
    t.SetSize(s.Size());
    t.SetPosition(s.Position());
  }
};

class TKDXFontStyle : public CharValues<TKDXFontStyle> {
 public:
  // Setters drop the override when the value equals the base style's; getters answer the own value when
  // overridden, else the base style's.
  void SetBaseStyle(const BaseStyle& b) { base_ = b; }
  const BaseStyle& Base() const { return base_; }

  int32_t Color() const;
  void SetColor(int32_t v);
  std::string FontName() const;
  void SetFontName(const std::string& v);  // compared exactly, with case
  int32_t Size() const;
  void SetSize(int32_t v);
  uint8_t Style() const;
  void SetStyle(uint8_t v);
  uint8_t Position() const;
  void SetPosition(uint8_t v);

  const Overridable<int32_t>& ColorValue() const { return color_; }
  const Overridable<std::string>& FontNameValue() const { return name_; }
  const Overridable<int32_t>& SizeValue() const { return size_; }
  const Overridable<uint8_t>& StyleValue() const { return style_; }
  const Overridable<uint8_t>& PositionValue() const { return position_; }
  bool HasOverrides() const { return color_.set || name_.set || size_.set || style_.set || position_.set; }
  void ClearOverrides();
  // Makes the values whose bits are set in mask (letter order c F s y p, bit 0 first) this format's own,
  // also where they equal the base style's: text read back in place keeps the values it was given, so
  // a style changed and changed back leaves them as they were.
  void KeepOwn(uint32_t mask);
  // The values that are this format's own, as bits in KeepOwn's order.
  uint32_t OwnMask() const {
    return (color_.set ? 1u : 0u) | (name_.set ? 2u : 0u) | (size_.set ? 4u : 0u) | (style_.set ? 8u : 0u) |
           (position_.set ? 16u : 0u);
  }

  // Copies go through the setters, so overrides stay relative to this format's own base.
  void Assign(const TKDXFontStyle& source);
  void Assign(const TMyFont& source);
  void Assign(const TKDXParaStyle& source);
  // AssignTo(TMyFont&) and AsMyFont() come from CharValues.

 private:
  BaseStyle base_;
  Overridable<int32_t> color_;
  Overridable<std::string> name_;
  Overridable<int32_t> size_;
  Overridable<uint8_t> style_;
  Overridable<uint8_t> position_;
};

}  // namespace vellum
