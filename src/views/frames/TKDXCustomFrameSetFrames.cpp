// The frame set's frames by name and by object: showing an object in a frame, selecting a frame, the
// chain of frame sets an independent frame sits in, and storing the shown pages without leaving them.
#include <QPointer>
#include <algorithm>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {
constexpr int kPageFrameMapField = 81;
// An independent frame inside an independent frame ...: no deeper than this, whatever the pages.
constexpr int kMaxOuterFrameSets = 16;

// The child indices leading from the root to the frame; empty when the frame is not in the tree.
std::vector<size_t> PathOf(const TKDXFrame* frame, const TKDXFrame* root) {
  std::vector<size_t> path;
  for (const TKDXFrame* f = frame; f; f = f->ParentFrame()) {
    if (f == root) {
      std::reverse(path.begin(), path.end());
      return path;
    }
    const TKDXFrame* parent = f->ParentFrame();
    if (!parent) break;
    const auto& c = parent->Children();
    path.push_back(static_cast<size_t>(std::find(c.begin(), c.end(), f) - c.begin()));
  }
  return {static_cast<size_t>(-1)};
}

TKDXFrame* FrameAt(TKDXFrame* root, const std::vector<size_t>& path) {
  TKDXFrame* f = root;
  for (size_t i : path) {
    if (!f || i >= f->Children().size()) return nullptr;
    f = f->Children()[i];
  }
  return f;
}
}  // namespace

// ---- the chain of independent frames

TKDXCustomFrameSet* TKDXCustomFrameSet::OuterFrameSet() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(w)) return fs;
  return nullptr;
}

bool TKDXCustomFrameSet::PageOnOuterChain(int page) const {
  if (page < 0) return false;
  int depth = 0;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* view = dynamic_cast<FramePageView*>(w)) {
      // The page holding this frame set (or an outer one) would hold it again.
      TKDXoggetto* shown = view->PageObject();
      if (shown && shown->Owner() == doc_ && shown->Index() == page) return true;
    } else if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(w)) {
      if (++depth >= kMaxOuterFrameSets) return true;
      // Its main page shown with its frames holds that page again.
      if (fs->LinkedKDXset() == doc_ && fs->MainPageNumber() == page) return true;
    }
  }
  return false;
}

// ---- frames by name

void TKDXCustomFrameSet::BeforeSearchByName() const {
  if (root_ && RootNameFromOwner) root_->Record().SetName(RootNameFromOwner());
}

QWidget* TKDXCustomFrameSet::FrameNamed(const std::string& name) const { return FindFrameByName(name); }

bool TKDXCustomFrameSet::SelectFrameByName(const std::string& name) {
  TKDXFrame* f = FindFrameByName(name);
  if (!f) return false;
  if (framesOnly_) ClickFrame(f);
  return true;
}

bool TKDXCustomFrameSet::ShowInNamedFrame(const std::string& name, TKDXoggetto* object, int32_t anchor, uint8_t mode) {
  TKDXFrame* f = FindFrameByName(name);
  return f && ShowInFrame(f, object, anchor, mode);
}

bool TKDXCustomFrameSet::ShowInPageFrame(QWidget* view, TKDXoggetto* object, int32_t anchor, uint8_t mode) {
  TKDXFrame* f = OwnerFrame(view);
  return f && ShowInFrame(f, object, anchor, mode);
}

bool TKDXCustomFrameSet::ShowInFrame(TKDXFrame* frame, TKDXoggetto* object, int32_t anchor, uint8_t mode) {
  if (!frame || !doc_) return false;
  // The anchor of the page shown whole in the frame set is gone to in that page, as any other link to it
  // goes: the windows keeping a history take it as a step, where a temporary view would pass them by.
  if (frame == root_ && !root_->IsDivided() && !tmpShowing_ && mode == 0 && anchor >= 0 && object &&
      object->Kind() == testoHtml && object->Index() == mainPage_ && object == doc_->GetObject(testoHtml, mainPage_))
    return GoToAnchor(anchor);
  // Entering the read-only view rebuilds the tree of an editable frame set: the frame is found again
  // at the same place in the new tree.
  const std::vector<size_t> path = PathOf(frame, root_);
  QPointer<TKDXFrame> guard(frame);
  if (!tmpShowing_) SetIsShowingTmpFrameSet(true);
  if (!guard) frame = FrameAt(root_, path);
  if (!frame) return false;

  frame->DropChildren();
  if (!object) return true;
  if (object->Kind() != testoHtml) {
    // A placeholder page linking to the object is shown; its slot is given back at once.
    auto* holder = new TKDXtesto;
    holder->SetOwner(doc_);
    holder->ResetToDefaults();
    holder->InitContent();
    const std::string markup = "<Z S0 >Here an object will be shown. Click here to display:<Z S0 ><$" +
                               IntToHexDigits(static_cast<uint32_t>(object->Number()), 8) + ">" +
                               TextToHtml(object->GetName()) + "<%>";
    holder->SetFirstStreamText(markup + '\0');
    holder->Register(doc_->ObjectCount(testoHtml));
    frame->ShowPageObject(holder);
    if (FramePageView* v = frame->PageView()) v->DetachPage();
    holder->ResetToDefaults();
    return true;
  }
  if (mode == 0 || (mode == 1 && !doc_->PageFrameMap(object->Index()))) {
    frame->ShowPageObject(object);
    if (FramePageView* v = frame->PageView()) v->GoToAnchor(anchor);
  } else if (mode == 1) {
    frame->ShowNestedLayout(doc_->PageFrameMap(object->Index()));
  }
  return true;
}

void TKDXCustomFrameSet::DropShownPages() {
  if (!root_) return;
  // The layout is stored while its frames still know their pages: once they are let go, it would be
  // stored with none, and each frame would show a new empty page.
  if (shownNested_ && saveOnExit_ && doc_) {
    const int32_t mapIndex = StoreLayoutOfPage();
    if (TKDXoggetto* page = doc_->GetObject(testoHtml, mainPage_)) page->Record().SetI32(kPageFrameMapField, mapIndex);
    shownNested_ = false;  // stored: leaving the page does not store it again
  }
  if (root_->PageView()) root_->PageView()->UnloadPage();
  root_->UnloadAllPages();
}

// ---- storing without leaving

void TKDXCustomFrameSet::StoreShownPages() {
  if (!root_ || !doc_) return;
  StoreAllPages();
  if (!shownNested_) return;
  const int32_t mapIndex = StoreLayoutOfPage();
  if (TKDXoggetto* page = doc_->GetObject(testoHtml, mainPage_)) page->Record().SetI32(kPageFrameMapField, mapIndex);
}

}  // namespace vellum
