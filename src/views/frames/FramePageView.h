// What a frame asks of the page view it holds, and where frames get their page views from.
#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace vellum {

class TKDXCustomFrameSet;
class TKDXFrame;
class TKDXoggetto;
class TKDXtesto;

// A scrolling view of one page of the frame set's document inside a frame.
class FramePageView : public QWidget {
 public:
  using QWidget::QWidget;
  // Shows the page (nil: a new empty page that is not in the document); returns the object shown.
  virtual TKDXoggetto* LoadPage(TKDXoggetto* page) = 0;
  virtual void CreateBackground(TKDXoggetto* page) = 0;
  // Writes the edited copy back into the document (a new page is added to it) when the page is left:
  // the view is unloaded or freed next.
  virtual void StorePage() = 0;
  // Writes the edited copy back and goes on editing a fresh copy of the stored page, caret and scroll
  // position kept.
  virtual void StoreAndKeepEditing() { StorePage(); }
  // Forgets the source page without storing anything.
  virtual void DetachPage() = 0;
  virtual void UnloadPage() = 0;
  // The document page shown; nil without one or for a new page.
  virtual TKDXoggetto* PageObject() const = 0;
  virtual bool NewPage() const = 0;
  virtual bool PageModified() const = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetBoxOption(bool on) = 0;
  virtual void SetShowFramesOnly(bool on) = 0;
  virtual void SetScrollMode(int mode) = 0;  // 3 scroll bars, 0 none
  virtual void SetBorder(bool on) = 0;
  virtual bool GoToAnchor(int32_t anchor) = 0;
  // The page's text box (nullptr before a page is loaded).
  virtual QWidget* MainBox() const = 0;
  // The edit copy shown; its local objects are the page's links.
  virtual TKDXtesto* EditCopy() const = 0;
  // The first frame of that name in the frame sets placed on the page; nullptr when none.
  virtual QWidget* FindFramePanel(const std::string& /*name*/) const { return nullptr; }
};

using FramePageViewFactory = std::function<FramePageView*(TKDXFrame& owner, TKDXCustomFrameSet* frameSet)>;

// Another page view may be registered here; without one frames hold the editing page view (PageFrameView).
void SetFramePageViewFactory(FramePageViewFactory factory);
FramePageView* MakeFramePageView(TKDXFrame& owner, TKDXCustomFrameSet* frameSet);

}  // namespace vellum
