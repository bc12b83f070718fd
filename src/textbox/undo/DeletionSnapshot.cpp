// Undo of a deletion: the deleted paragraphs come back as they were, with the objects they held.
#include "textbox/undo/DeletionSnapshot.h"

#include <algorithm>

#include "document/TKDXoggetto.h"
#include "text/ParagraphMarkup.h"
#include "text/ParagraphObjects.h"
#include "textbox/BoxCells.h"
#include "textbox/controls/InlineObjectView.h"

namespace vellum {

namespace {
InlineObjectView* ViewOf(const BoxText& text, int32_t ref) {
  auto* objects = dynamic_cast<PageMarkupObjects*>(text.Layout().objects);
  return objects ? objects->View(ref) : nullptr;
}
}  // namespace

DeletionSnapshot::DeletionSnapshot(const BoxText& text) {
  start_ = text.GetSelStart();
  end_ = text.GetSelEnd();
  countBefore_ = text.Count();
  const TKDXparag* a = text.Paragraph(start_.paragraph);
  const TKDXparag* r = text.Paragraph(end_.paragraph);
  if (!a || !r) return;
  // The objects inside the cells of a deleted table too: their views go with the table's cells.
  auto collect = [&](int32_t i, int32_t from, int32_t to) {
    std::vector<int32_t> refs;
    if (to > from) CollectInlineObjectIds(*text.Paragraph(i), refs, from, to);
    for (const int32_t ref : refs) {
      TKDXoggetto* model = ref >= 0 ? text.InlineModel(ref) : nullptr;
      if (!model) continue;
      // What the view shows (a picture's areas cut, moved or added since) is the object's as deleted.
      if (InlineObjectView* view = ViewOf(text, ref)) view->StoreViewIntoObject();
      TMemoryStream s;
      model->SaveToStream(s);
      TMemoryStream cells;
      if (InlineObjectView* view = model->Kind() == tabellaHtml ? ViewOf(text, ref) : nullptr) WriteCellIndexes(*view, cells);
      objects_.push_back({ref, static_cast<int32_t>(model->Kind()), s.AsString(), cells.AsString()});
    }
  };
  const auto len = [](const TKDXparag* p) { return static_cast<int32_t>(p->Text().size()); };
  // Room for the text at once: a long paragraph's markup is not copied again and again as it grows.
  size_t bytes = 64;
  for (int32_t i = start_.paragraph; i <= end_.paragraph; ++i)
    if (const TKDXparag* p = text.Paragraph(i)) bytes += p->Text().size() + 64;
  stream_.Bytes().reserve(bytes);
  if (start_.paragraph == end_.paragraph) {
    collect(start_.paragraph, start_.character, end_.character);
    WriteParagraphMarkup(*a, stream_, mmDeleted, start_.character, end_.character);
  } else {
    collect(start_.paragraph, start_.character, len(a));
    for (int32_t i = start_.paragraph + 1; i < end_.paragraph; ++i) collect(i, 0, len(text.Paragraph(i)));
    collect(end_.paragraph, 0, end_.character);
    WriteParagraphMarkup(*a, stream_, mmDeleted, start_.character, -1);
    for (int32_t i = start_.paragraph + 1; i < end_.paragraph; ++i) WriteParagraph(*text.Paragraph(i), stream_, mmSave);
    WriteParagraphMarkup(*r, stream_, mmDeleted, 0, end_.character);
  }
  stream_.WriteU8(0);
}

void DeletionSnapshot::Restore(BoxText& text) {
  if (used_) return;
  used_ = true;
  UpdateLock lock(text);
  text.HideSelection();
  const int32_t a = start_.paragraph;
  if (a < 0 || a >= text.Count()) return;
  // The deletion left its paragraphs joined into one, or two when a table kept its own paragraph.
  const int32_t spanned = end_.paragraph - start_.paragraph + 1;
  const int32_t remove = std::clamp(text.Count() - countBefore_ + spanned, 1, text.Count() - a);
  const int32_t top = text.Paragraph(a)->Top();
  const int32_t oldNext = text.Paragraph(a + remove - 1)->Bottom() + 1;
  const uint8_t origin = text.Paragraph(a)->Origin;
  for (int32_t i = a + remove - 1; i >= a; --i) text.TakeParagraph(i);
  for (SavedObject& o : objects_) {
    if (text.InlineModel(o.ref)) {
      // Its view is still there and keeps its own object, unless the view's control went with the box
      // of a deleted table's cell: that one is made anew.
      const InlineObjectView* view = ViewOf(text, o.ref);
      if (!view || view->Control()) continue;
      text.FreeInlineObject(o.ref);
    }
    auto model = std::make_unique<TKDXoggetto>();
    model->SetKind(o.kind);
    TMemoryStream s;
    s.WriteBytes(o.record);
    s.SetPosition(0);
    try {
      model->LoadFromStream(s);
    } catch (const EStreamError&) {
      continue;
    }
    text.CreateInlineView(std::move(model), o.ref);
  }
  stream_.SetPosition(0);
  // The words come back with the formats they had as their own, also where the style now holds the same.
  auto read = ReadMarkupStream(&text.Layout(), stream_, mmSave);
  int32_t k = a;
  for (auto& p : read) {
    p->Origin = origin;
    text.InsertParagraphAt(k++, std::move(p));
  }
  // Cells of a table that came back take their registry indexes again, so older steps inside them work.
  for (const SavedObject& o : objects_) {
    InlineObjectView* view = o.cells.empty() ? nullptr : ViewOf(text, o.ref);
    if (!view) continue;
    TMemoryStream cells;
    cells.WriteBytes(o.cells);
    cells.SetPosition(0);
    try {
      ReadCellIndexes(*view, cells);
    } catch (const EStreamError&) {
    }
  }
  const bool oneChar = start_.paragraph == end_.paragraph && end_.character == start_.character + 1;
  const TKDXparag* startPara = text.Paragraph(a);
  const bool oneBreak = end_.paragraph == start_.paragraph + 1 && end_.character == 0 && startPara &&
                        start_.character == static_cast<int32_t>(startPara->Text().size());
  text.LayoutParagraphRange(start_, end_, true, oldNext, top);
  if (oneChar || oneBreak) {
    text.SetSelectionPositions(start_, start_);
    if (text.CaretAllowed()) text.SetCaretBlinking(true);
  } else {
    text.CaretKeepInView();
  }
  text.NotifySelectionChange();
  objects_.clear();
  stream_.Clear();
}

}  // namespace vellum
