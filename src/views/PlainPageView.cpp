// The plain page view and the page-view factory of frames.
#include "views/PlainPageView.h"

#include <QPainter>

#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "textbox/uKDXbox.h"
#include "textbox/TextBoxLayer.h"
#include "text/TextMeasurer.h"
#include "text/TKDXparag.h"
#include "views/TKDXCustomFrameSet.h"
#include "views/TKDXFrame.h"

namespace vellum {

namespace {
// The holder is a local static, built on first use, so a factory can be registered even while
// other statics are still being initialised.
FramePageViewFactory& Factory() {
  static FramePageViewFactory f;
  return f;
}
}  // namespace

void SetFramePageViewFactory(FramePageViewFactory factory) { Factory() = std::move(factory); }

// An empty factory falls back to the plain view. Setting one later changes only the views made
// after it.
FramePageView* MakeFramePageView(TKDXFrame& owner, TKDXCustomFrameSet* frameSet) {
  if (Factory()) return Factory()(owner, frameSet);
  return new PlainPageView(&owner, frameSet);
}

PlainPageView::PlainPageView(QWidget* parent, TKDXCustomFrameSet* frameSet)
    : FramePageView(parent), frameSet_(frameSet), measurer_(std::make_unique<QtTextMeasurer>()) {
  RegisterTextBoxLayer();  // page copies make their boxes through it
}

PlainPageView::~PlainPageView() { UnloadPage(); }

// Shows an edit copy of a registered text page; anything else, null included, gives a fresh
// default page with no source. In that case the returned pointer is the view's own copy, which
// dies with the next load or unload.
TKDXoggetto* PlainPageView::LoadPage(TKDXoggetto* page) {
  UnloadPage();
  site_ = std::make_unique<PageViewSite>(measurer_.get());
  site_->ClientWidth = std::max(width(), 1);
  site_->ClientHeight = std::max(height(), 1);
  site_->ReadOnly = readOnly_;
  TKDXset* doc = frameSet_ ? frameSet_->LinkedKDXset() : nullptr;
  if (page && page->Registered() && page->Kind() == testoHtml) {
    copy_ = MakeEditCopy(*page, 0, nullptr, frameSet_);
    source_ = page;
    sourceIndex_ = page->Index();
    newPage_ = false;
  } else {
    copy_ = std::make_unique<TKDXtesto>();
    copy_->SetOwner(doc);
    copy_->ResetToDefaults();
    copy_->InitContent();
    source_ = nullptr;
    sourceIndex_ = -1;
    newPage_ = true;
  }
  CreateBackground(copy_.get());
  if (!framesOnly_) box_ = dynamic_cast<TKDXbox*>(copy_->CreateVisual(*site_));
  update();
  return source_ ? source_ : copy_.get();
}

void PlainPageView::CreateBackground(TKDXoggetto* page) {
  background_ = page ? static_cast<uint32_t>(page->Record().I32(101)) : 0xFFFFFF;
  update();
}

// Needs a box, so a page loaded in frames-only mode is not stored.
void PlainPageView::StorePage() {
  if (!copy_ || !copy_->Owner() || !box_) return;
  TKDXset* doc = copy_->Owner();
  // A new page goes behind the existing ones: with 3 text pages the slot is 3. A loaded page goes
  // back to its own index.
  const int32_t slot = newPage_ ? doc->ObjectCount(testoHtml) : sourceIndex_;
  // Taken before the call, because copy_ may no longer hold the object afterwards.
  TKDXtesto* stored = copy_.get();
  if (StorePageText(copy_, slot, false)) {
    // The stored copy is the document's page now; the view goes on showing it.
    source_ = stored;
    sourceIndex_ = stored->Index();
    newPage_ = false;
    copy_ = MakeEditCopy(*stored, 0, nullptr, frameSet_);
    site_ = std::make_unique<PageViewSite>(measurer_.get());
    site_->ClientWidth = std::max(width(), 1);
    site_->ClientHeight = std::max(height(), 1);
    box_ = framesOnly_ ? nullptr : dynamic_cast<TKDXbox*>(copy_->CreateVisual(*site_));
  }
}

// The copy and its box stay, so the text is still painted after the document's page is forgotten.
void PlainPageView::DetachPage() {
  source_ = nullptr;
  sourceIndex_ = -1;
}

void PlainPageView::UnloadPage() {
  box_ = nullptr;
  site_.reset();  // its children, the box and inline views, go with it
  copy_.reset();
  source_ = nullptr;
  sourceIndex_ = -1;
}

// Turning this on also makes the view read-only; turning it off does not undo that.
void PlainPageView::SetShowFramesOnly(bool on) {
  framesOnly_ = on;
  if (on) readOnly_ = true;
  update();
}

void PlainPageView::SetBorder(bool on) {
  border_ = on;
  update();
}

void PlainPageView::resizeEvent(QResizeEvent*) { Layout(); }

void PlainPageView::Layout() {
  // Resize events can come before a page is loaded.
  if (!box_ || !site_) return;
  site_->ClientWidth = std::max(width(), 1);
  box_->SetLayoutWidth(site_->ClientWidth, 0);
}

void PlainPageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorFromRef(static_cast<int32_t>(background_)));
  if (box_ && !framesOnly_) {
    const auto& paras = box_->Paragraphs();
    for (size_t i = 0; i < paras.size(); ++i) {
      // Relies on paragraphs running from top to bottom: at height 400, a top of 401 ends the
      // loop.
      if (paras[i]->Top() > height()) break;
      paras[i]->Paint(p, static_cast<int32_t>(i));
    }
  }
  if (border_) {
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn one pixel past the rectangle's size, so a 200 wide view needs 199 to
    // keep its right edge visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace vellum
