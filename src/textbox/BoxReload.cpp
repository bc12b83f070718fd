// Re-reading a box's paragraphs through their markup, so that changed styles take effect.
#include <algorithm>
#include <climits>

#include "text/ParagraphMarkup.h"
#include "textbox/BoxText.h"

namespace vellum {

namespace {
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void BoxText::ReloadParagraphs(int32_t a, int32_t b) {
  if (paragraphs_.empty()) return;
  a = std::max(a, 0);
  b = std::min(b, Count() - 1);
  if (a > b) return;
  TMemoryStream stream;
  for (int32_t i = a; i <= b; ++i) WriteParagraph(*Paragraph(i), stream, mmInPlace);
  const uint8_t zero = 0;
  stream.Write(&zero, 1);
  stream.Seek(0, SeekOrigin::Begin);
  const int32_t top = Paragraph(a)->Top();
  const int32_t oldNextTop = Sat(int64_t(Paragraph(b)->Bottom()) + 1);
  for (int32_t i = a; i <= b; ++i) {
    // The inline objects belong to the page's registry, not to the paragraph: the new paragraph names
    // the same ones.
    paragraphs_[static_cast<size_t>(i)]->Objects().clear();
    auto p = NewParagraph();
    p->Origin = i < LeadingCount ? poLeadingShared : i > Count() - 1 - TrailingCount ? poTrailingShared : poOwnText;
    p->LoadFromStream(stream, mmInPlace);
    paragraphs_[static_cast<size_t>(i)] = std::move(p);
  }
  // The new paragraphs start where the old ones started; what follows moves by the change in height.
  LayoutParagraphRange({a, 0}, {b, 0}, false, oldNextTop, top);
}

void BoxText::RebuildAllParagraphs() {
  {
    UpdateLock lock(*this);
    ReloadParagraphs(0, Count() - 1);
  }
  RelayoutParagraphsAndCaret(0, Count() - 1);
}

}  // namespace vellum
