// The page view's anchors and link markers, jumping to an anchor, and its display options.
#include <QFrame>
#include <QScrollBar>
#include <algorithm>

#include "common/Messages.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "textbox/BoxCells.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {

constexpr uint8_t kAnchorSubtype = 14;

void AddOnce(std::vector<ModelView*>& list, ModelView* v) {
  if (v && std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}
void Remove(std::vector<ModelView*>& list, ModelView* v) { list.erase(std::remove(list.begin(), list.end(), v), list.end()); }

// The number an anchor object carries; -1 for anything that is not an anchor.
int32_t AnchorNumber(const ModelView* view) {
  const TKDXoggetto* o = view ? view->ViewModel() : nullptr;
  if (!o || o->Kind() != shortObj || o->Record().U8(4) != kAnchorSubtype) return -1;
  return o->Record().I32(5);
}

}  // namespace

void TKDXpage::AddAnchor(ModelView* view) { AddOnce(anchors_, view); }
void TKDXpage::RemoveAnchor(ModelView* view) { Remove(anchors_, view); }
void TKDXpage::AddLinkMarker(ModelView* view) { AddOnce(linkMarkers_, view); }
void TKDXpage::RemoveLinkMarker(ModelView* view) { Remove(linkMarkers_, view); }

void TKDXpage::AddFloatingFrame(QWidget* frameSet) {
  if (!frameSet) return;
  for (const QPointer<QWidget>& f : floatingFrames_)
    if (f == frameSet) return;
  floatingFrames_.emplace_back(frameSet);
}

void TKDXpage::RemoveFloatingFrame(QWidget* frameSet) {
  floatingFrames_.erase(std::remove_if(floatingFrames_.begin(), floatingFrames_.end(),
                                       [frameSet](const QPointer<QWidget>& f) { return !f || f == frameSet; }),
                        floatingFrames_.end());
}

std::vector<QWidget*> TKDXpage::FloatingFrames() const {
  std::vector<QWidget*> list;
  for (const QPointer<QWidget>& f : floatingFrames_)
    if (f) list.push_back(f.data());
  return list;
}

void TKDXpage::RefreshFloatingFrames() {
  for (QWidget* f : FloatingFrames()) f->update();
}

QWidget* TKDXpage::FindFramePanel(const std::string& name) const {
  for (QWidget* f : FloatingFrames())
    if (auto* frameSet = dynamic_cast<FrameSetLink*>(f))
      if (QWidget* found = frameSet->FrameNamed(name)) return found;
  return nullptr;
}

int32_t TKDXpage::NextAnchorNumber() const {
  if (anchors_.empty()) return 0;
  int32_t highest = -1;
  for (const ModelView* v : anchors_) highest = std::max(highest, AnchorNumber(v));
  return highest + 1;
}

bool TKDXpage::GoToAnchor(int32_t n) {
  const auto it = std::find_if(anchors_.begin(), anchors_.end(), [n](const ModelView* v) { return AnchorNumber(v) == n; });
  if (it == anchors_.end()) {
    if (!readOnly_) ShowWarning("Anchor not found: a" + std::to_string(n));
    return false;
  }
  if (!box_) return false;
  TKDXbox* box = box_;
  ParaChar at = box_->FindInlineObject(*it, (*it)->ViewModel());
  // An anchor inside a table cell is reached in the cell's box.
  if (at.paragraph < 0 && !FindInlineObjectInCells(*box_, (*it)->ViewModel(), box, at)) return false;
  box->SelectRange(at, at);
  // The caret control learns the place also while the caret does not run, so the page scrolls to it.
  box->SetCaret(box->MeasurePos(at));
  box->Caret()->ScrollPageToCaret();
  return true;
}

void TKDXpage::ActivateLinkMarkers() {
  FrameSetLink* fs = FrameSetOfControl(this);
  if (!fs || !fs->ActivePreview()) return;
  for (ModelView* v : linkMarkers_)
    if (TKDXoggetto* o = v->ViewModel()) fs->PostLinkActivation(o);
}

void TKDXpage::SetBoxOption(bool on) {
  if (boxOption_ == on) return;
  boxOption_ = on;
  if (box_) box_->SetAnimated(on);
}

void TKDXpage::SetShowFramesOnly(bool on) {
  showFramesOnly_ = on;
  setFrameShape(on ? QFrame::NoFrame : QFrame::StyledPanel);
  if (on) SetReadOnly(true);
  const int32_t mode = scrollMode_;
  scrollMode_ = -1;
  SetScrollMode(mode);
  viewport()->update();
}

}  // namespace vellum
