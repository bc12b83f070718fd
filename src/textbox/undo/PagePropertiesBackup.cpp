// Undo step of a page's properties.
#include "textbox/undo/PagePropertiesBackup.h"

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/PageRecord.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {
std::string BytesOf(const TKDXrecord& r) {
  std::string out(size_t(TKDXrecord::Size()), '\0');
  r.CopyTo(reinterpret_cast<uint8_t*>(out.data()), TKDXrecord::Size());
  return out;
}
}  // namespace

PageProperties PageProperties::Of(const TKDXpage& view) {
  PageProperties p;
  if (const TKDXtesto* page = view.EditCopy()) {
    p.record = page->Record();
    if (const TMemoryStream* head = page->SecondStream()) p.head = head->AsString();
  }
  if (const TKDXoggetto* source = view.SourcePage()) p.shownName = source->GetName();
  return p;
}

bool PageProperties::operator==(const PageProperties& o) const {
  return BytesOf(record) == BytesOf(o.record) && head == o.head && shownName == o.shownName;
}

PagePropertiesBackup::PagePropertiesBackup(QObject* control, int32_t list, const std::string& caption, PageProperties before)
    : TKDXbackup(control, list, caption), before_(std::move(before)) {
  auto* view = dynamic_cast<TKDXpage*>(control);
  const TKDXoggetto* source = view ? view->SourcePage() : nullptr;
  if (source && source->Registered()) pageIndex_ = source->Index();
}

namespace {
void PutBack(TKDXoggetto& page, const PageProperties& p) {
  page.Record() = p.record;
  std::unique_ptr<TMemoryStream> head;
  if (p.head) {
    head = std::make_unique<TMemoryStream>();
    head->Write(p.head->data(), p.head->size());
  }
  page.SetSecondStream(std::move(head));
}
// The page view of any frame set that edits the page, and that frame set.
TKDXpage* ViewEditing(TKDXset& doc, const TKDXoggetto* page, QObject*& shownBy) {
  TKDXundoIndiciList& frameSets = doc.FrameSetRegistry();
  for (int32_t i = 0; i < frameSets.Count(); ++i) {
    auto* frameSet = dynamic_cast<UndoChainLink*>(frameSets.GetControl(i));
    TKDXundoIndiciList* views = frameSet ? frameSet->UndoChildRegistry() : nullptr;
    for (int32_t k = 0; views && k < views->Count(); ++k) {
      auto* view = dynamic_cast<TKDXpage*>(views->GetControl(k));
      if (view && view->EditCopy() && view->SourcePage() == page) {
        shownBy = frameSets.GetControl(i);
        return view;
      }
    }
  }
  return nullptr;
}
}  // namespace

QObject* PagePropertiesBackup::Restore() {
  auto* doc = dynamic_cast<TKDXset*>(document_);
  TKDXoggetto* stored = doc && pageIndex_ >= 0 ? doc->GetObject(testoHtml, pageIndex_) : nullptr;
  // The view that edits the page: the one the step was made on, or the one that shows the page again.
  TKDXpage* view = nullptr;
  QObject* frameSet = nullptr;
  if (pageIndex_ < 0) {
    view = dynamic_cast<TKDXpage*>(ResolveChain());
    if (view && !view->EditCopy()) view = nullptr;
    if (doc && !chain_.empty()) frameSet = doc->FrameSetRegistry().GetControl(chain_.back());
  } else if (stored) {
    view = ViewEditing(*doc, stored, frameSet);
  }
  if (view) {
    TKDXtesto* page = view->EditCopy();
    const bool partsChanged = !(HeaderFooter::ReadFrom(page->Record()) == HeaderFooter::ReadFrom(before_.record));
    PutBack(*page, before_);
    view->CreateBackground(page);
    view->Modified = true;
    if (TKDXoggetto* source = view->SourcePage(); source && source->GetName() != before_.shownName) {
      source->SetName(before_.shownName);
      if (TKDXset* owner = source->Owner()) owner->Modified = true;
    }
    view->viewport()->update();
    // The page is shown again with the header and footer it had.
    if (partsChanged && frameSet) PostKdxMessage(frameSet, MSG_KDX_SHOWPAGE, -1);
    return UndoNothingToSelect();
  }
  // The page is no longer edited: its stored copy takes the properties back.
  if (!stored || stored->IsDeleted()) return nullptr;
  PutBack(*stored, before_);
  stored->SetName(before_.shownName);
  doc->Modified = true;
  return UndoNothingToSelect();
}

}  // namespace vellum
