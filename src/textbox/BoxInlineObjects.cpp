// Finding, selecting and following the inline objects of a box's text.
#include "document/TKDXoggetto.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"

namespace vellum {

void TKDXbox::FocusInlineOnPlacement(int32_t ref) {
  InlineObjectView* view = objects_.View(ref);
  if (auto* control = dynamic_cast<InlineControl*>(view ? view->Control() : nullptr)) control->FocusAfterPlacement();
}

// The views of inline objects are not placed widgets, so the object is found by walking the text; an
// object stands at one character of one paragraph, inside the own text or a shared one.
ParaChar TKDXbox::FindInlineObject(const ModelView* view, const TKDXoggetto* object) const {
  if (!object && view) object = view->ViewModel();
  if (!object) return {-1, 0};
  for (int32_t i = 0; i < Count(); ++i) {
    const TKDXparag* p = Paragraph(i);
    if (p->Objects().empty()) continue;
    for (int32_t c = 0; c < static_cast<int32_t>(p->Text().size()); ++c) {
      const int32_t ref = InlineObjectAt(i, c);
      if (ref >= 0 && objects_.InlineModel(ref) == object) return {i, c};
    }
  }
  return {-1, 0};
}

bool TKDXbox::SelectInlineObject(const ModelView* view) {
  const TKDXoggetto* object = view ? view->ViewModel() : nullptr;
  if (!object) return false;
  const ParaChar at = FindInlineObject(view, object);
  if (at.paragraph < 0) return false;
  SetSelectionPositions(at, {at.paragraph, at.character + 1});
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  setFocus(Qt::OtherFocusReason);
  return true;
}

TKDXoggetto* TKDXbox::LinkOfInlineObject(const ModelView* view, const TKDXoggetto* object) const {
  const ParaChar at = FindInlineObject(view, object);
  if (at.paragraph < 0) return nullptr;
  const TKDXparag* p = Paragraph(at.paragraph);
  const int32_t link = p->Records()[static_cast<size_t>(at.character)].link;
  return link < 0 ? nullptr : objects_.LinkObject(link);
}

}  // namespace vellum
