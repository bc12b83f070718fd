// Undo of paragraph changes: saving the spanned paragraphs as markup and putting them back.
#include "textbox/undo/ParagraphsSnapshot.h"

#include <algorithm>

#include "text/ParagraphMarkup.h"

namespace vellum {

// Answers the references in text order. The range is cut to the paragraphs that exist, and one
// with last before first gives an empty list, which Restore relies on when it put nothing back.
std::vector<int32_t> CollectInlineObjectIds(const BoxText& text, int32_t first, int32_t last) {
  std::vector<int32_t> ids;
  for (int32_t i = std::max(first, 0); i <= last && i < text.Count(); ++i) {
    const TKDXparag& p = *text.Paragraph(i);
    for (size_t c = 0; c < p.Text().size(); ++c) {
      const int32_t ref = text.InlineObjectAt(i, static_cast<int32_t>(c));
      if (ref >= 0) ids.push_back(ref);
    }
  }
  return ids;
}

ParaChar ClampedPlace(const BoxText& text, ParaChar at) {
  // With three paragraphs, the last of 12 characters, place (5, 40) becomes (2, 12), the caret
  // after the last character. The inner max keeps the upper bound from falling below 0 in an empty
  // text, as std::clamp requires.
  at.paragraph = std::clamp(at.paragraph, 0, std::max(text.Count() - 1, 0));
  const TKDXparag* p = text.Paragraph(at.paragraph);
  at.character = std::clamp(at.character, 0, p ? static_cast<int32_t>(p->Text().size()) : 0);
  return at;
}

ParagraphsSnapshot::ParagraphsSnapshot(const BoxText& text) {
  selStart_ = text.GetSelStart();
  selEnd_ = text.GetSelEnd();
  if (selEnd_.paragraph < 0) selEnd_ = ParaChar{0, 0};
  first_ = selStart_.paragraph;
  last_ = selEnd_.paragraph;
  // Room for the text at once: a long paragraph's markup is not copied again and again as it grows.
  size_t bytes = 64;
  // The 64 bytes added for each paragraph are only an estimate for its markup; the stream may
  // still grow past the reserve.
  for (int32_t i = first_; i <= last_; ++i)
    if (const TKDXparag* p = text.Paragraph(i)) bytes += p->Text().size() + 64;
  stream_.Bytes().reserve(bytes);
  for (int32_t i = first_; i <= last_; ++i)
    if (const TKDXparag* p = text.Paragraph(i)) WriteParagraph(*p, stream_, mmInPlace);
  stream_.WriteU8(0);
}

// Changes only which paragraphs Restore takes out; the saved markup and selection stay. If
// paragraph 4 was saved and then split in two, the range 4 to 5 makes Restore replace both with
// the one saved.
void ParagraphsSnapshot::SetSelection(ParaChar first, ParaChar last) {
  first_ = first.paragraph;
  last_ = last.paragraph;
}

void ParagraphsSnapshot::SetRestoredSelection(ParaChar start, ParaChar end) {
  ownSelection_ = true;
  restoredStart_ = start;
  restoredEnd_ = end;
}

void ParagraphsSnapshot::Restore(BoxText& text) {
  UpdateLock lock(text);
  int32_t top = 0, oldNext = 0;
  std::vector<int32_t> orphans;
  // Clamped to Count(), not Count() - 1, so a range starting past the end gives first > last and
  // nothing is taken out.
  const int32_t first = std::clamp(first_, 0, text.Count());
  const int32_t last = std::min(last_, text.Count() - 1);
  if (first <= last) {
    // The old extent must be measured and the objects collected while the paragraphs are still in
    // the text.
    top = text.Paragraph(first)->Top();
    oldNext = text.Paragraph(last)->Bottom() + 1;
    orphans = CollectInlineObjectIds(text, first, last);
    // From the last down, so that the indexes still to be taken do not shift.
    for (int32_t i = last; i >= first; --i) text.TakeParagraph(i);
  } else if (const TKDXparag* p = text.Paragraph(first)) {
    top = oldNext = p->Top();
  }
  // Writing left the position at the end of the stream, so reading needs it set back.
  stream_.SetPosition(0);
  auto read = ReadMarkupStream(&text.Layout(), stream_, mmInPlace);
  const int32_t at = std::clamp(selStart_.paragraph, 0, text.Count());
  int32_t k = at;
  for (auto& p : read) text.InsertParagraphAt(k++, std::move(p));
  // Objects that the restored text no longer holds go with their views.
  for (const int32_t ref : CollectInlineObjectIds(text, at, k - 1))
    orphans.erase(std::remove(orphans.begin(), orphans.end(), ref), orphans.end());
  // Only references missing from the restored paragraphs are left: if the replaced ones held 3 and
  // 7 and the restored ones hold 3, just 7 is freed.
  for (const int32_t ref : orphans) text.FreeInlineObject(ref);
  if (text.Count() == 0) return;
  text.LayoutParagraphRange(selStart_, selEnd_, true, oldNext, top);
  if (ownSelection_) text.SetSelectionPositions(ClampedPlace(text, restoredStart_), ClampedPlace(text, restoredEnd_));
  text.RangesChanged();
  text.NotifySelectionChange();
}

}  // namespace vellum
