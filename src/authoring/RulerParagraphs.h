// What the paragraph ruler reads from and writes to the edited text box: the indents of the caret's
// paragraph, and new indents for the selected paragraphs as undo steps.
#pragma once
#include <optional>

#include "common/UnitOfMeasure.h"

namespace vellum {

class TKDXbox;

struct RulerIndents {
  float firstIndent = 0, leftMargin = 0, rightMargin = 0;
};

// The caret paragraph's indents in unit; nothing when the box has no caret paragraph.
std::optional<RulerIndents> CaretParagraphIndents(const TKDXbox& box, TUnitOfMeasure unit);

// The selected paragraphs (the caret's when nothing is selected) take unit as their unit and the given
// lengths in it. Each length that changes something is one undo step ("First line indent " ...).
void SetParagraphIndents(TKDXbox& box, TUnitOfMeasure unit, std::optional<float> firstIndent,
                         std::optional<float> leftMargin, std::optional<float> rightMargin);

}  // namespace vellum
