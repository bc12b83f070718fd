// The page view of frames and the factory frames get their page views from.
#include "views/frames/PageFrameView.h"

#include <QFrame>
#include <QScrollBar>

#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"

namespace vellum {

namespace {
FramePageViewFactory& Factory() {
  static FramePageViewFactory f;
  return f;
}
}  // namespace

void SetFramePageViewFactory(FramePageViewFactory factory) { Factory() = std::move(factory); }

FramePageView* MakeFramePageView(TKDXFrame& owner, TKDXCustomFrameSet* frameSet) {
  if (Factory()) return Factory()(owner, frameSet);
  return new PageFrameView(&owner, frameSet);
}

PageFrameView::PageFrameView(QWidget* parent, TKDXCustomFrameSet* frameSet) : FramePageView(parent), frameSet_(frameSet) {
  RegisterTextBoxLayer();  // page copies make their boxes through it
  page_ = new TKDXpage(frameSet ? frameSet->LinkedKDXset() : nullptr, frameSet, this);
  page_->setGeometry(rect());
}

PageFrameView::~PageFrameView() { page_->UnloadPage(); }

TKDXoggetto* PageFrameView::LoadPage(TKDXoggetto* page) {
  stored_ = nullptr;
  // A page view loaded again (after storing without leaving) starts as a freshly loaded one.
  page_->Stored = false;
  page_->Modified = false;
  // Only text pages are shown; anything else gives a new empty page.
  auto* text = page && page->Kind() == testoHtml ? dynamic_cast<TKDXtesto*>(page) : nullptr;
  TKDXtesto* copy = page_->LoadPage(text);
  page_->CreateBackground(copy);
  if (TKDXbox* box = page_->Box()) {
    box->AutoEngQuoteOn = frameSet_ && frameSet_->AutoEngQuote;
    box->show();
  }
  TKDXoggetto* source = page_->SourcePage();
  return source ? source : copy;
}

void PageFrameView::CreateBackground(TKDXoggetto* page) { page_->CreateBackground(page); }

void PageFrameView::StorePage() {
  TKDXoggetto* source = page_->SourcePage();
  TKDXtesto* copy = page_->EditCopy();
  if (page_->Stored || !copy) return;
  page_->StorePage();
  // The stored copy is the document's page now (for a new page too); the frame goes on showing it.
  if (!page_->EditCopy() && copy->Registered()) stored_ = copy;
  else if (source) stored_ = source;
  storedIndex_ = stored_ && stored_->Registered() ? stored_->Index() : -1;
}

void PageFrameView::StoreAndKeepEditing() {
  TKDXbox* box = page_->Box();
  if (!box || !page_->EditCopy() || page_->Stored) return;
  const bool selected = box->SelExists, focused = box->hasFocus();
  const ParaChar a = selected ? box->GetSelStart() : box->CaretParaChar(), b = selected ? box->GetSelEnd() : a;
  const int x = page_->horizontalScrollBar()->value(), y = page_->verticalScrollBar()->value();
  StorePage();
  // The stored copy now belongs to the document: editing goes on in a copy of it, so what is typed next
  // is stored when the page is left, and nothing edits the document's page directly. A copy the
  // document did not take (an unreadable protected text, a page replaced meanwhile) stays as it is.
  if (page_->EditCopy() || !stored_) return;
  page_->ReloadingSamePage = true;
  LoadPage(stored_);
  page_->ReloadingSamePage = false;
  if (TKDXbox* now = page_->Box()) {
    if (selected) now->SelectRange(a, b);
    else now->SetCaret(now->MeasurePos(a));
    if (focused) now->setFocus();
  }
  page_->horizontalScrollBar()->setValue(x);
  page_->verticalScrollBar()->setValue(y);
}

void PageFrameView::DetachPage() {
  page_->DetachPage();
  stored_ = nullptr;
}

void PageFrameView::UnloadPage() {
  page_->UnloadPage();
  stored_ = nullptr;
}

TKDXoggetto* PageFrameView::PageObject() const {
  if (TKDXoggetto* source = page_->SourcePage()) return source;
  if (stored_ && storedIndex_ >= 0 && frameSet_ && frameSet_->LinkedKDXset()) {
    TKDXoggetto* now = frameSet_->LinkedKDXset()->GetObject(testoHtml, storedIndex_);
    if (now != stored_) return now;
  }
  return stored_;
}

bool PageFrameView::NewPage() const { return page_->NewPage && !stored_; }

bool PageFrameView::PageModified() const { return page_->Modified; }

void PageFrameView::SetReadOnly(bool on) { page_->SetReadOnly(on); }

void PageFrameView::SetShowFramesOnly(bool on) { page_->SetShowFramesOnly(on); }

void PageFrameView::SetBoxOption(bool on) { page_->SetBoxOption(on); }

bool PageFrameView::GoToAnchor(int32_t anchor) { return page_->GoToAnchor(anchor); }

void PageFrameView::SetScrollMode(int mode) { page_->SetScrollMode(mode); }

void PageFrameView::SetBorder(bool on) { page_->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame); }

QWidget* PageFrameView::MainBox() const { return page_->Box(); }

TKDXtesto* PageFrameView::EditCopy() const { return page_->EditCopy(); }

QWidget* PageFrameView::FindFramePanel(const std::string& name) const { return page_->FindFramePanel(name); }

void PageFrameView::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

}  // namespace vellum
