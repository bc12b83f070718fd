// Undo step of one link's record and first stream.
#include "textbox/undo/LinkRecordBackup.h"

#include <algorithm>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {
// The record written out in its stored form, TKDXrecord::Size() bytes, so that operator== can
// compare two records as plain byte strings.
std::string BytesOf(const TKDXrecord& r) {
  std::string out(size_t(TKDXrecord::Size()), '\0');
  r.CopyTo(reinterpret_cast<uint8_t*>(out.data()), TKDXrecord::Size());
  return out;
}

// The page view of the document whose copy holds the link among its local objects; its reference.
TKDXpage* ViewHolding(TKDXset& doc, const TKDXoggetto& link, int32_t& reference) {
  TKDXundoIndiciList& frameSets = doc.FrameSetRegistry();
  for (int32_t i = 0; i < frameSets.Count(); ++i) {
    // The cast gives nullptr for an empty slot or an object of another kind, and the loops then
    // pass it over.
    auto* frameSet = dynamic_cast<UndoChainLink*>(frameSets.GetControl(i));
    TKDXundoIndiciList* views = frameSet ? frameSet->UndoChildRegistry() : nullptr;
    for (int32_t k = 0; views && k < views->Count(); ++k) {
      auto* view = dynamic_cast<TKDXpage*>(views->GetControl(k));
      TKDXtesto* copy = view ? view->EditCopy() : nullptr;
      if (!copy) continue;
      const std::vector<TKDXoggetto*>& local = copy->MainCopy()->LocalObjects();
      const auto at = std::find(local.begin(), local.end(), &link);
      if (at == local.end()) continue;
      // The reference is the base plus the position among the local objects: the third one gets
      // kLocalReferenceBase + 2. Restore hands the same value to ObjectByReference. When no view
      // holds the link, reference stays as the caller set it.
      reference = kLocalReferenceBase + static_cast<int32_t>(at - local.begin());
      return view;
    }
  }
  return nullptr;
}
}  // namespace

// Without a first stream, first stays unset, which is not the same as a stream holding no bytes;
// PutInto and operator== both keep the two apart.
LinkBytes LinkBytes::Of(const TKDXoggetto& link) {
  LinkBytes b;
  b.record = link.Record();
  if (const TMemoryStream* s = link.FirstMemoryStream()) b.first = s->AsString();
  return b;
}

void LinkBytes::PutInto(TKDXoggetto& link) const {
  link.Record() = record;
  if (first) link.SetFirstStreamText(*first);
  else link.SetFirstStream(nullptr);
}

bool LinkBytes::operator==(const LinkBytes& o) const { return BytesOf(record) == BytesOf(o.record) && first == o.first; }

LinkRecordBackup::LinkRecordBackup(QObject* control, UndoDocument* document, const std::string& caption,
                                   int32_t reference, int32_t number, LinkBytes before)
    : TKDXbackup(control, 0, caption), reference_(reference), number_(number), before_(std::move(before)) {
  // A step without a page view gets its document here, because Restore looks the object up by
  // number in document_.
  if (!control) document_ = document;
}

// To be called after the change, with before taken by LinkBytes::Of ahead of it. The answer tells
// only whether the link changed: it is true even on the paths that record no step.
bool LinkRecordBackup::RecordChange(TKDXoggetto& link, const LinkBytes& before, const std::string& caption) {
  if (LinkBytes::Of(link) == before) return false;
  TKDXset* doc = link.Owner();
  // A stream read from the file on demand is not held by the step: nothing could give it back.
  if (!doc || link.FirstStreamInFile()) return true;
  int32_t reference = -1;
  TKDXpage* view = ViewHolding(*doc, link, reference);
  // A link found in a view keeps number -1, so a step names its link either by reference or by
  // number, and Restore chooses its branch by number_ >= 0.
  const int32_t number = !view && link.Registered() ? link.Number() : -1;
  if (!view && number < 0) return true;
  auto step = std::make_unique<LinkRecordBackup>(view, doc, caption, reference, number, before);
  // The history is fetched before the step is moved into it; afterwards step is empty.
  if (UndoDocument* history = step->Document()) history->UndoHistory().PushUndo(caption, std::move(step));
  if (!view) doc->Modified = true;
  return true;
}

QObject* LinkRecordBackup::Restore() {
  if (number_ >= 0) {
    auto* doc = dynamic_cast<TKDXset*>(document_);
    TKDXoggetto* link = doc ? doc->ObjectByNumber(number_) : nullptr;
    // An object may still be found by its number although it is marked deleted; it is left as it
    // is and the step answers nullptr.
    if (!link || link->IsDeleted()) return nullptr;
    before_.PutInto(*link);
    doc->Modified = true;
    return UndoNothingToSelect();
  }
  auto* view = dynamic_cast<TKDXpage*>(ResolveChain());
  TKDXtesto* copy = view ? view->EditCopy() : nullptr;
  // The link is looked up anew in the copy the view edits now, as no pointer to it was kept when
  // the step was made.
  TKDXoggetto* link = copy ? copy->MainCopy()->ObjectByReference(reference_) : nullptr;
  if (!link) return nullptr;
  before_.PutInto(*link);
  view->Modified = true;
  view->viewport()->update();
  return UndoNothingToSelect();
}

}  // namespace vellum
