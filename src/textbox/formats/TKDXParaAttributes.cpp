// Paragraph commands over a box's selected paragraphs, their undo steps, the caret paragraph's values,
// and paragraph styles applied and made from a paragraph.
#include "textbox/formats/TKDXParaAttributes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/ColorDisplayName.h"
#include "common/HexText.h"
#include "common/UnitOfMeasure.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "text/StyleRecord.h"
#include "textbox/BoxText.h"
#include "textbox/formats/TKDXTextAttributes.h"

namespace vellum {

// Runs paragraph commands over the paragraphs between the two selection ends and reads values back
// from the caret's paragraph. Setters with an undo step go through ForRange, which ends typing
// runs, records the step, applies a change to each paragraph under the update lock and then lays
// the range out; the change returns true when the text must be read again first. SetUnit stands
// apart, as it touches neither undo nor layout. Format methods ending in U work in the paragraph's
// unit and their namesakes without it in whole pixels, so the two must not be mixed. LengthCaption
// writes the figures shown in the step captions.
std::string LengthCaption(float v) {
  // A float in a unit other than the one it was typed in (10 mm in inches, a margin read back from whole
  // pixels) carries digits nobody gave: two decimals say all a length needs.
  double rounded = std::round(static_cast<double>(v) * 100.0) / 100.0;
  // An infinity or a NaN has no digits to print, so the caption says "0".
  if (!std::isfinite(rounded)) return "0";
  // -0.001 rounds to negative zero, which compares equal to 0 and is replaced by the positive one.
  if (rounded == 0) rounded = 0;  // no "-0"
  // Large enough for the biggest float in fixed notation: 39 digits, a sign, the point and two
  // decimals make 43 characters.
  char buf[48];
  const auto end = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 2).ptr;  // "." whatever the locale
  // The point stops the loop that strips zeros: 12.50 becomes "12.5", while 100.00 becomes "100."
  // and then "100", its whole zeros untouched.
  std::string text(buf, end);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

void TKDXParaAttributes::MakeUndoStep(const std::string& caption) { box_.RecordStep(StepKind::Paragraphs, caption); }

// change returns true to ask for a reread, and one such paragraph makes the whole range be read
// again.
template <typename Change>
void TKDXParaAttributes::ForRange(const std::string& caption, bool reload, Change change) {
  // Typing after the command must start a step of its own, and waiting character values must not
  // outlive it.
  box_.TextAttributes().EndRuns();
  MakeUndoStep(caption);
  UpdateLock lock(box_);
  const int32_t a = box_.GetSelStart().paragraph, b = box_.GetSelEnd().paragraph;
  bool again = reload;
  // change stands before the || on purpose: the other way round, once again was true the remaining
  // paragraphs would be skipped.
  for (int32_t i = a; i <= b; ++i)
    if (TKDXparag* p = box_.Paragraph(i)) again = change(*p) || again;
  if (again) {
    // Read again, the paragraphs are laid out and painted where they stand: only the caret is put back.
    box_.ReloadParagraphs(a, b);
    box_.RefreshCaret();
    return;
  }
  box_.RelayoutParagraphsAndCaret(a, b);
}

// ---------------------------------------------------------------------------------------------- setters

void TKDXParaAttributes::SetAlignment(uint8_t alignment) {
  static const char* captions[] = {"Align to left", "Align to right", "Center", "Justify"};
  // Checked before the lookup in captions, which the value indexes directly.
  if (alignment > alJustify) return;
  // Justified lines were stretched: their widths are measured anew from the markup.
  ForRange(captions[alignment], false, [alignment](TKDXparag& p) {
    // Asked before the new alignment overwrites the answer.
    const bool wasJustified = p.Format().Alignment() == alJustify;
    p.Format().SetAlignment(alignment);
    return wasJustified;
  });
}

void TKDXParaAttributes::SetNumbering(uint8_t kind) {
  ForRange("Numbering " + std::to_string(kind), false, [kind](TKDXparag& p) {
    TKDXParaStyle& f = p.Format();
    const float d = ConvertLength(umMillimetres, TUnitOfMeasure(f.Unit()), 10.0f);
    const uint8_t old = f.Numbering();
    f.SetNumbering(kind);
    if (kind != nbNone) {
      // Indents move only on the way from no numbering to some; changing one kind into another
      // keeps them. With a left margin of 5 mm the first indent becomes -10 and the margin 15, so
      // the first line still starts at 5.
      if (old == nbNone) {
        const float left = f.LeftMarginU();
        f.SetFirstIndentU(-d);
        f.SetLeftMarginU(left + d);
      }
    } else {
      // The reverse sum, 15 + (-10) = 5, needs the indent, so the margin is set before the indent
      // goes to 0.
      f.SetLeftMarginU(f.LeftMarginU() + f.FirstIndentU());
      f.SetFirstIndentU(0);
    }
    return false;
  });
}

void TKDXParaAttributes::SetUnit(uint8_t unit) {
  if (unit > umPixel) return;
  UpdateLock lock(box_);
  const int32_t a = box_.GetSelStart().paragraph, b = box_.GetSelEnd().paragraph;
  for (int32_t i = a; i <= b; ++i)
    if (TKDXparag* p = box_.Paragraph(i)) p->Format().SetUnit(unit);
}

// The comma expression sets the value and then yields false, so ForRange lays out without a
// reread. The setters below use the same form.
void TKDXParaAttributes::SetLineHeight(float v) {
  ForRange("Line height " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetLineHeightU(v), false; });
}
void TKDXParaAttributes::SetFirstIndent(float v) {
  ForRange("First line indent " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetFirstIndentU(v), false; });
}
void TKDXParaAttributes::SetLeftMargin(float v) {
  ForRange("Left margin " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetLeftMarginU(v), false; });
}
void TKDXParaAttributes::StepLeftMargin(int32_t pixels) {
  // A step of zero pixels records nothing.
  if (pixels == 0 || NoCaretParagraph()) return;
  // The step is taken in the whole pixels margins are stored in: a step computed in the paragraph's unit
  // from a margin those pixels cannot hold exactly would name a margin no paragraph gets, and a step
  // back would not land where the step out started.
  const int32_t left = std::max<int32_t>(0, CaretParagraph()->Format().LeftMargin() + pixels);
  const int32_t a = box_.GetSelStart().paragraph, b = box_.GetSelEnd().paragraph;
  bool indentGoes = false;
  // The caption is needed before ForRange changes anything, so this loop tests in advance what the
  // change tests again for each paragraph. With a target of 10 and a first indent of 15, the step
  // is named "Reduce indent".
  for (int32_t i = a; i <= b; ++i)
    if (const TKDXparag* p = box_.Paragraph(i)) indentGoes = indentGoes || (pixels < 0 && left < p->Format().FirstIndent());
  const std::string caption =
      indentGoes ? "Reduce indent"
                 : "Left margin " + LengthCaption(ConvertLength(umPixels, TUnitOfMeasure(CaretParagraph()->Format().Unit()), float(left)));
  ForRange(caption, false, [left, pixels](TKDXparag& p) {
    TKDXParaStyle& f = p.Format();
    f.SetLeftMargin(left);
    if (pixels < 0 && left < f.FirstIndent()) f.SetFirstIndent(0);
    return false;
  });
}
void TKDXParaAttributes::SetRightMargin(float v) {
  ForRange("Right margin " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetRightMarginU(v), false; });
}
void TKDXParaAttributes::SetTopMargin(float v) {
  ForRange("Top margin " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetSpaceAboveU(v), false; });
}
void TKDXParaAttributes::SetBottomMargin(float v) {
  ForRange("Bottom margin " + LengthCaption(v), false, [v](TKDXparag& p) { return p.Format().SetSpaceBelowU(v), false; });
}
void TKDXParaAttributes::SetLinkColor(int32_t colour) {
  ForRange("Link color " + ColorDisplayName(static_cast<uint32_t>(colour)), false,
           [colour](TKDXparag& p) { return p.Format().SetLinkColor(colour), false; });
}
void TKDXParaAttributes::SetLinkSize(int32_t size) {
  ForRange("Link size " + std::to_string(size), false, [size](TKDXparag& p) { return p.Format().SetLinkSize(size), false; });
}
void TKDXParaAttributes::SetLinkStyle(uint8_t bits) {
  ForRange("Link style" + FontStyleLabel(bits), false, [bits](TKDXparag& p) { return p.Format().SetLinkStyle(bits), false; });
}

void TKDXParaAttributes::SetStyle(const std::string& name) {
  TKDXset* doc = box_.ClipDocument();
  const TKDXoggetto* style = doc ? doc->StyleByName(name) : nullptr;
  if (!style) return;
  // Pairs the layout's style table with the index of the style found; paragraphs are compared by
  // that index.
  const BaseStyle base{box_.Layout().styles, style->Index()};
  ForRange("Style " + name, true, [&base](TKDXparag& p) {
    // Decided paragraph by paragraph: in a mixed selection some take the style while those that
    // have it already are reset.
    if (p.Format().Base().index == base.index) {
      // The style it has already: back to the plain style, its own character formats gone.
      p.Records().ClearFormats();
      // The records let go of their formats before the list is emptied, so no index is left
      // pointing into it.
      p.Formats().clear();
    } else {
      p.Format().SetBaseStyle(base);
    }
    // Overrides go in both cases, or the old direct settings would hide the style's values.
    p.Format().ClearOverrides();
    return true;
  });
  box_.ParagraphFormatApplied();
}

// Numbering comes before the indents because SetNumbering shifts them; the copied indent and
// margin then overwrite that shift.
void TKDXParaAttributes::Assign(const TKDXParaAttributes& s) {
  SetAlignment(s.GetAlignment());
  SetNumbering(s.GetNumbering());
  SetUnit(s.GetUnit());
  SetLineHeight(s.GetLineHeight());
  SetFirstIndent(s.GetFirstIndent());
  SetLeftMargin(s.GetLeftMargin());
  SetRightMargin(s.GetRightMargin());
  SetTopMargin(s.GetTopMargin());
  SetBottomMargin(s.GetBottomMargin());
  SetLinkColor(s.GetLinkColor());
  SetLinkSize(s.GetLinkSize());
  SetLinkStyle(s.GetLinkStyle());
}

// ---------------------------------------------------------------------------------------------- getters

bool TKDXParaAttributes::NoCaretParagraph() const {
  const ParaChar pc = box_.CaretParaChar();
  return pc.paragraph < 0 || pc.character < 0 || pc.paragraph >= box_.Count();
}

const TKDXparag* TKDXParaAttributes::CaretParagraph() const {
  return NoCaretParagraph() ? nullptr : box_.Paragraph(box_.CaretParaChar().paragraph);
}

namespace {
// The caret paragraph's format, or a format over a new style when there is no caret paragraph.
const TKDXParaStyle& FormatOf(const TKDXparag* p) {
  // Built once and kept for the life of the program, so the reference handed out stays valid.
  static const TKDXParaStyle none;
  return p ? p->Format() : none;
}
}  // namespace

uint8_t TKDXParaAttributes::GetAlignment() const { return FormatOf(CaretParagraph()).Alignment(); }
uint8_t TKDXParaAttributes::GetNumbering() const { return FormatOf(CaretParagraph()).Numbering(); }
uint8_t TKDXParaAttributes::GetUnit() const { return FormatOf(CaretParagraph()).Unit(); }
float TKDXParaAttributes::GetLineHeight() const { return FormatOf(CaretParagraph()).LineHeightU(); }
// Answers 0 itself when there is no caret paragraph, where its neighbours read the default format.
float TKDXParaAttributes::GetFirstIndent() const {
  const TKDXparag* p = CaretParagraph();
  return p ? p->Format().FirstIndentU() : 0.0f;
}
float TKDXParaAttributes::GetLeftMargin() const { return FormatOf(CaretParagraph()).LeftMarginU(); }
float TKDXParaAttributes::GetRightMargin() const { return FormatOf(CaretParagraph()).RightMarginU(); }
float TKDXParaAttributes::GetTopMargin() const { return FormatOf(CaretParagraph()).SpaceAboveU(); }
float TKDXParaAttributes::GetBottomMargin() const { return FormatOf(CaretParagraph()).SpaceBelowU(); }
int32_t TKDXParaAttributes::GetLinkColor() const { return FormatOf(CaretParagraph()).LinkColor(); }
int32_t TKDXParaAttributes::GetLinkSize() const { return FormatOf(CaretParagraph()).LinkSize(); }
uint8_t TKDXParaAttributes::GetLinkStyle() const { return FormatOf(CaretParagraph()).LinkStyle(); }

std::string TKDXParaAttributes::GetStyleName() const {
  const TKDXparag* p = CaretParagraph();
  TKDXset* doc = box_.ClipDocument();
  // The paragraph keeps an index, not a name, so the name is looked up in the document on each
  // call.
  const TKDXoggetto* style = p && doc ? doc->GetObject(stileParagrafo, p->Format().Base().index) : nullptr;
  return style ? style->GetName() : std::string();
}

std::unique_ptr<TKDXoggetto> TKDXParaAttributes::CreateStyleFromParagraph() const {
  const TKDXparag* p = CaretParagraph();
  TKDXset* doc = box_.ClipDocument();
  if (!p || !doc) return nullptr;
  auto style = std::make_unique<TKDXoggetto>();
  style->SetOwner(doc);
  style->SetKind(stileParagrafo);
  // Defaults go in first, so the record is complete even when the paragraph's style is not found
  // in the document.
  style->ResetToDefaults();
  if (const TKDXoggetto* own = doc->GetObject(stileParagrafo, p->Format().Base().index)) {
    TMemoryStream s;
    own->SaveToStream(s);
    // Back to the start, or the load would begin at the end of what was just written.
    s.SetPosition(0);
    style->LoadFromStream(s);
  }
  // The paragraph's values are written over the loaded copy, so its overrides win. Font name,
  // size, colour and style bits are not touched here and stay as the copied style had them.
  const TKDXParaStyle& f = p->Format();
  uint8_t* r = style->Record().Data();
  stylerec::SetAlignment(r, f.Alignment());
  stylerec::SetLinkSize(r, static_cast<int16_t>(f.LinkSize()));
  stylerec::SetLinkColor(r, f.LinkColor());
  stylerec::SetLinkStyle(r, f.LinkStyle());
  // Lengths go in as whole pixels, narrowed to 16 bits.
  stylerec::SetLeftMargin(r, static_cast<int16_t>(f.LeftMargin()));
  stylerec::SetRightMargin(r, static_cast<int16_t>(f.RightMargin()));
  stylerec::SetSpaceAbove(r, static_cast<int16_t>(f.SpaceAbove()));
  stylerec::SetSpaceBelow(r, static_cast<int16_t>(f.SpaceBelow()));
  stylerec::SetLineHeight(r, static_cast<int16_t>(f.LineHeight()));
  stylerec::SetFirstIndent(r, static_cast<int16_t>(f.FirstIndent()));
  stylerec::SetUnit(r, f.Unit());
  stylerec::SetNumbering(r, f.Numbering());
  stylerec::SetPosition(r, vpNormal);
  return style;
}

}  // namespace vellum
