// A paragraph format: the paragraph and character values of a paragraph as overrides of a base style.
#pragma once
#include <cstdint>
#include <string>

#include "common/UnitOfMeasure.h"
#include "text/TKDXFontStyle.h"

namespace vellum {

// Units in which lengths are shown and entered (TUnitOfMeasure); the names the paragraph code uses.
constexpr TUnitOfMeasure umMillimetres = umMillimeters, umPicas = umPica, umPixels = umPixel;

class TKDXParaStyle : public CharValues<TKDXParaStyle> {
 public:
  // Sets the base of this format and of its character format; overrides are not re-evaluated.
  void SetBaseStyle(const BaseStyle& b);
  const BaseStyle& Base() const { return base_; }

  int32_t Color() const;               void SetColor(int32_t v);
  std::string FontName() const;        void SetFontName(const std::string& v);
  int32_t Size() const;                void SetSize(int32_t v);
  uint8_t Style() const;               void SetStyle(uint8_t v);
  uint8_t Position() const;            void SetPosition(uint8_t v);
  uint8_t Alignment() const;           void SetAlignment(uint8_t v);
  uint8_t Reserved() const;            void SetReserved(uint8_t v);
  uint8_t Numbering() const;           void SetNumbering(uint8_t v);
  uint8_t Unit() const;                void SetUnit(uint8_t v);
  int32_t LineHeight() const;          void SetLineHeight(int32_t v);
  int32_t FirstIndent() const;         void SetFirstIndent(int32_t v);
  int32_t LeftMargin() const;          void SetLeftMargin(int32_t v);
  int32_t RightMargin() const;         void SetRightMargin(int32_t v);
  int32_t SpaceAbove() const;          void SetSpaceAbove(int32_t v);
  int32_t SpaceBelow() const;          void SetSpaceBelow(int32_t v);
  uint8_t LinkStyle() const;           void SetLinkStyle(uint8_t v);
  int32_t LinkColor() const;           void SetLinkColor(int32_t v);
  int32_t LinkSize() const;            void SetLinkSize(int32_t v);
  int32_t ListStart() const { return v_.listStart; }
  void SetListStart(int32_t v) { v_.listStart = v > 0 && v <= kMaxListStart ? v : 0; }
  static constexpr int32_t kMaxListStart = 999999;

  // Lengths in the format's unit; setters round to the nearest pixel, halves to even.
  float LineHeightU() const;           void SetLineHeightU(float v);
  float FirstIndentU() const;          void SetFirstIndentU(float v);
  float LeftMarginU() const;           void SetLeftMarginU(float v);
  float RightMarginU() const;          void SetRightMarginU(float v);
  float SpaceAboveU() const;           void SetSpaceAboveU(float v);
  float SpaceBelowU() const;           void SetSpaceBelowU(float v);

  // Override flags, in markup letter order c F s y p P A N M L I l r t b C S Y.
  struct Overrides {
    Overridable<int32_t> color;
    Overridable<std::string> name;
    Overridable<int32_t> size;
    Overridable<uint8_t> style, position, reserved, alignment, numbering, unit;
    Overridable<int32_t> lineHeight, firstIndent, left, right, above, below;
    Overridable<int32_t> linkColor, linkSize;
    Overridable<uint8_t> linkStyle;
    // The number a numbered item shows where it does not count on from the item before (a list begun
    // again at 1, or one going on after other paragraphs); 0 where it counts on. No style holds it, so it
    // is always the paragraph's own, and markup that lacks it counts on.
    int32_t listStart = 0;
  };
  const Overrides& Values() const { return v_; }
  void ClearOverrides() { v_ = Overrides{}; }
  // Makes the values whose bits are set in mask (the letter order above, bit 0 first) this format's own,
  // also where they equal the base style's (see TKDXFontStyle::KeepOwn).
  void KeepOwn(uint32_t mask);

  // The current character format while markup is read; its base follows this format's base.
  TKDXFontStyle& CharFormat() { return font_; }
  const TKDXFontStyle& CharFormat() const { return font_; }

  void Assign(const TKDXParaStyle& source);
  void Assign(const TKDXFontStyle& source);
  void Assign(const TMyFont& source);
  // AssignTo(TMyFont&) and AsMyFont() come from CharValues.

 private:
  BaseStyle base_;
  Overrides v_;
  TKDXFontStyle font_;
};

// Nearest whole number, halves to the even neighbour.
int32_t RoundHalfEven(float v);

}  // namespace vellum
