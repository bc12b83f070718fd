// The ruler's reads and writes of paragraph indents, each write an undo step of the box.
#include "authoring/RulerParagraphs.h"

#include <algorithm>
#include <string>

#include "text/TKDXparag.h"
#include "textbox/uKDXbox.h"

namespace vellum {

namespace {

// The text from to_string has six decimals, so 1.5 arrives as "1.500000" and leaves as "1.5". The
// decimal point stops the trimming before it reaches the whole number: "10.000000" becomes "10."
// and then "10".
std::string Number(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::optional<RulerIndents> CaretParagraphIndents(const TKDXbox& box, TUnitOfMeasure unit) {
  const ParaChar c = box.CaretParaChar();
  if (c.paragraph < 0 || c.character < 0 || c.paragraph >= box.Count()) return std::nullopt;
  const TKDXparag* p = box.Paragraph(c.paragraph);
  if (!p) return std::nullopt;
  const auto& f = p->Format();
  // A paragraph keeps its lengths in a unit of its own, so each is converted for the ruler; the
  // paragraph itself is not changed.
  const auto own = static_cast<TUnitOfMeasure>(f.Unit());
  return RulerIndents{ConvertLength(own, unit, f.FirstIndentU()), ConvertLength(own, unit, f.LeftMarginU()),
                      ConvertLength(own, unit, f.RightMarginU())};
}

void SetParagraphIndents(TKDXbox& box, TUnitOfMeasure unit, std::optional<float> firstIndent,
                         std::optional<float> leftMargin, std::optional<float> rightMargin) {
  if (box.ReadOnly() || box.Count() == 0) return;
  ParaChar a = box.CaretParaChar(), b = a;
  if (box.SelExists) {
    a = box.GetSelStart();
    b = box.GetSelEnd();
  }
  // The selection's two ends may come in either order, and the range is clamped to existing
  // paragraphs. With four paragraphs, ends at 5 and 2 give first 2 and last 3.
  const int32_t first = std::max(std::min(a.paragraph, b.paragraph), 0);
  const int32_t last = std::min(std::max(a.paragraph, b.paragraph), box.Count() - 1);
  if (first > last) return;
  // The unit goes first, without a step, so that the lengths keep their meaning.
  for (int32_t i = first; i <= last; ++i) {
    auto& f = box.Paragraph(i)->Format();
    if (f.Unit() == unit) continue;
    const auto own = static_cast<TUnitOfMeasure>(f.Unit());
    // All three lengths are read and converted before SetUnit, because afterwards the old numbers
    // would be taken in the new unit.
    const float fi = ConvertLength(own, unit, f.FirstIndentU()), l = ConvertLength(own, unit, f.LeftMarginU()),
                r = ConvertLength(own, unit, f.RightMarginU());
    f.SetUnit(unit);
    f.SetFirstIndentU(fi);
    f.SetLeftMarginU(l);
    f.SetRightMarginU(r);
  }
  auto apply = [&](std::optional<float> value, const char* caption, float (TKDXParaStyle::*get)() const,
                   void (TKDXParaStyle::*set)(float)) {
    if (!value) return;
    bool changes = false;
    for (int32_t i = first; i <= last && !changes; ++i) {
      // The value is tried on a copy of the format. Comparing what the getter returns before and
      // after, rather than comparing with the value passed in, also covers a setter that adjusts
      // what it stores. The search ends at the first paragraph that would change.
      TKDXParaStyle probe = box.Paragraph(i)->Format();
      const float before = (probe.*get)();
      (probe.*set)(*value);
      changes = (probe.*get)() != before;
    }
    if (!changes) return;  // nothing moves: no undo step
    UpdateLock lock(box);
    // The caption carries the new length, such as "Left margin 1.5". The step covers the whole
    // paragraph range, including paragraphs that already have this value.
    box.RecordStep(StepKind::Paragraphs, caption + Number(*value));
    for (int32_t i = first; i <= last; ++i) (box.Paragraph(i)->Format().*set)(*value);
    box.RelayoutParagraphsAndCaret(first, last);
    box.SetModified();
  };
  apply(firstIndent, "First line indent ", &TKDXParaStyle::FirstIndentU, &TKDXParaStyle::SetFirstIndentU);
  apply(leftMargin, "Left margin ", &TKDXParaStyle::LeftMarginU, &TKDXParaStyle::SetLeftMarginU);
  apply(rightMargin, "Right margin ", &TKDXParaStyle::RightMarginU, &TKDXParaStyle::SetRightMarginU);
}

}  // namespace vellum
