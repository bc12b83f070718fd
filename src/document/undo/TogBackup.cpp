// Undo step of a picture or paragraph style: the copy made before the change and putting it back.
#include "document/undo/TogBackup.h"

#include <algorithm>
#include <utility>

#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/pictures/PictureViews.h"

namespace vellum {

namespace {
FrameRelayout gRelayout = nullptr;
FrameObjects gFrameObjects = nullptr;

constexpr int kPlacementSizeFields[4] = {15, 17, 19, 21};  // natural width, height; shown width, height

// The placements of the picture at index: the e-book's own and the working copies its frame sets show.
std::vector<std::pair<TKDXoggetto*, bool>> PlacementsOf(TKDXset& doc, int32_t index) {
  std::vector<std::pair<TKDXoggetto*, bool>> out;  // the placement, and whether it is shown
  for (int32_t i = 0; i < doc.ObjectCount(immagineNew); ++i) {
    TKDXoggetto* placed = doc.GetObject(immagineNew, i);
    if (placed && !placed->IsDeleted() && placed->Record().I32(0) == index) out.emplace_back(placed, false);
  }
  if (!gFrameObjects) return out;
  TKDXundoIndiciList& frames = doc.FrameSetRegistry();
  for (int32_t f = 0; f < frames.Count(); ++f) {
    QObject* fs = frames.GetControl(f);
    if (!fs) continue;
    for (TKDXoggetto* o : gFrameObjects(fs))
      if (o && o->Kind() == immagineNew && !o->Registered() && o->Record().I32(0) == index) out.emplace_back(o, true);
  }
  return out;
}

std::unique_ptr<TKDXoggetto> NewOfKind(int kind) {
  if (kind == testoHtml) return std::make_unique<TKDXtesto>();
  return std::make_unique<TKDXoggetto>();
}

// The frame sets showing the document lay their pages out again.
void RelayoutShownPages(TKDXset& doc) {
  if (!gRelayout) return;
  TKDXundoIndiciList& frames = doc.FrameSetRegistry();
  for (int32_t i = 0; i < frames.Count(); ++i)
    if (QObject* fs = frames.GetControl(i)) gRelayout(fs);
}
}  // namespace

void SetFrameRelayout(FrameRelayout relayout) { gRelayout = relayout; }
void SetFrameObjects(FrameObjects objects) { gFrameObjects = objects; }

TogBackup::TogBackup(TKDXoggetto& object, int32_t list, const std::string& caption)
    : TKDXbackup(nullptr, list, caption), owner_(object.Owner()) {
  document_ = owner_;
  if (!object.Registered() || !owner_) return;
  copy_ = NewOfKind(object.Kind());
  copy_->SetOwner(owner_);
  copy_->SetKind(object.Kind());
  TMemoryStream s;
  object.SaveToStream(s);
  s.SetPosition(0);
  copy_->LoadFromStream(s);
  copy_->SetIndex(object.Index());
  if (object.Kind() == immagine) {
    for (const auto& [placed, shown] : PlacementsOf(*owner_, object.Index())) {
      PlacementSizes kept{shown ? -1 : placed->Index(), shown ? placed : nullptr, {}};
      for (int f = 0; f < 4; ++f) kept.sides[f] = placed->Record().I16(kPlacementSizeFields[f]);
      placements_.push_back(kept);
    }
  }
  owner_->Modified = true;
}

TogBackup::~TogBackup() = default;

TogBackup* TogBackup::Record(TKDXoggetto& object, const std::string& caption) {
  if (!object.Owner()) return nullptr;
  auto step = std::make_unique<TogBackup>(object, 0, caption);
  TogBackup* raw = step.get();
  object.Owner()->UndoHistory().PushUndo(caption, std::move(step));
  return raw;
}

QObject* TogBackup::Restore() {
  // The reading program changes no objects: there is nothing to put back.
  if (!copy_ || !owner_ || CurrentProgramProfile() == ProgramProfile::Reading) return nullptr;
  const int kind = copy_->Kind();
  const int32_t index = copy_->Index();
  TKDXoggetto* live = owner_->GetObject(kind, index);
  if (kind == immagine) {
    if (live) owner_->DropCachedImage(live);
    TKDXoggetto* copy = copy_.release();
    copy->Register(index);  // takes the live picture's place; the document now owns the copy
    copy->GetPicture();
    for (const auto& [placed, shown] : PlacementsOf(*owner_, index)) {
      const auto kept = std::find_if(placements_.begin(), placements_.end(), [&](const PlacementSizes& k) {
        return shown ? k.shown == placed : k.index == placed->Index();
      });
      if (kept == placements_.end()) continue;
      for (int f = 0; f < 4; ++f) placed->Record().SetI16(kPlacementSizeFields[f], kept->sides[f]);
    }
    // The text layout repaints the lines it measures again; the page and table backgrounds showing the
    // picture are painted again too.
    RepaintPictureViews();
  } else if (kind == stileParagrafo && live) {
    TMemoryStream s;
    copy_->SaveToStream(s);
    s.SetPosition(0);
    live->LoadFromStream(s);
    copy_.reset();
  } else {
    return nullptr;  // other kinds are not restored
  }
  RelayoutShownPages(*owner_);
  return UndoNothingToSelect();
}

AddedStylesBackup::AddedStylesBackup(TKDXset& doc, std::vector<int32_t> indexes, const std::string& caption,
                                     int32_t kind)
    : TKDXbackup(nullptr, 0, caption), doc_(doc), indexes_(std::move(indexes)), kind_(kind) {
  document_ = &doc_;
  doc_.Modified = true;
}

AddedStylesBackup* AddedStylesBackup::Record(TKDXset& doc, std::vector<int32_t> indexes, const std::string& caption) {
  if (indexes.empty()) return nullptr;
  auto step = std::make_unique<AddedStylesBackup>(doc, std::move(indexes), caption);
  AddedStylesBackup* raw = step.get();
  doc.UndoHistory().PushUndo(caption, std::move(step));
  return raw;
}

QObject* AddedStylesBackup::Restore() {
  if (CurrentProgramProfile() == ProgramProfile::Reading) return nullptr;
  bool removed = false;
  for (const int32_t index : indexes_) {
    // Styles 0 and 1 always stay, as a deletion in the style list leaves them.
    if (kind_ == stileParagrafo && index < 2) continue;
    TKDXoggetto* object = doc_.GetObject(kind_, index);
    if (!object || object->IsDeleted()) continue;
    object->ResetToDefaults();
    removed = true;
  }
  if (removed) {
    doc_.Modified = true;
    RelayoutShownPages(doc_);
  }
  return UndoNothingToSelect();
}

namespace {
// What a paste brings into the e-book besides its text.
constexpr int32_t kWatchedKinds[] = {stileParagrafo, immagine, mappaClic};
}  // namespace

AddedStylesWatch::AddedStylesWatch(TKDXset* doc) : doc_(doc) {
  if (!doc_) return;
  for (const int32_t kind : kWatchedKinds) {
    std::vector<bool>& live = live_[kind];
    for (int32_t i = 0, n = doc_->ObjectCount(kind); i < n; ++i) {
      const TKDXoggetto* o = doc_->GetObject(kind, i);
      live.push_back(o && !o->IsDeleted());
    }
  }
}

std::vector<int32_t> AddedStylesWatch::Added(int32_t kind) const {
  std::vector<int32_t> added;
  if (!doc_) return added;
  const auto watched = live_.find(kind);
  if (watched == live_.end()) return added;
  const std::vector<bool>& live = watched->second;
  for (int32_t i = 0, n = doc_->ObjectCount(kind); i < n; ++i) {
    const TKDXoggetto* o = doc_->GetObject(kind, i);
    const bool wasLive = static_cast<size_t>(i) < live.size() && live[static_cast<size_t>(i)];
    if (o && !o->IsDeleted() && !wasLive) added.push_back(i);
  }
  return added;
}

void AddedStylesWatch::JoinTo(TKDXbackup* step) const {
  if (!step || !doc_) return;
  for (const int32_t kind : kWatchedKinds) {
    std::vector<int32_t> added = Added(kind);
    if (!added.empty()) step->Join(std::make_unique<AddedStylesBackup>(*doc_, std::move(added), step->Caption(), kind));
  }
}

}  // namespace vellum
