// A read-and-store page view: the page's edit copy laid out and painted, without editing.
#pragma once
#include <memory>

#include "views/FramePageView.h"

namespace vellum {

class TKDXbox;
class PageViewSite;
class TKDXtesto;
class TextMeasurer;

// Serves frames until the editing page view is registered: it shows the page text at the view's width
// on the page's background colour and stores the copy back unchanged.
class PlainPageView : public FramePageView {
 public:
  PlainPageView(QWidget* parent, TKDXCustomFrameSet* frameSet);
  ~PlainPageView() override;

  TKDXoggetto* LoadPage(TKDXoggetto* page) override;
  void CreateBackground(TKDXoggetto* page) override;
  void StorePage() override;
  void DetachPage() override;
  void UnloadPage() override;
  TKDXoggetto* PageObject() const override { return source_; }
  bool NewPage() const override { return newPage_; }
  bool PageModified() const override { return false; }
  void SetReadOnly(bool on) override { readOnly_ = on; }
  void SetBoxOption(bool) override {}
  void SetShowFramesOnly(bool on) override;
  void SetScrollMode(int mode) override { scrollMode_ = mode; }
  void SetBorder(bool on) override;
  bool GoToAnchor(int32_t) override { return false; }
  QWidget* MainBox() const override { return const_cast<PlainPageView*>(this); }

  TKDXtesto* EditCopy() const override { return copy_.get(); }
  bool ReadOnly() const { return readOnly_; }
  int ScrollMode() const { return scrollMode_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Layout();

  TKDXCustomFrameSet* frameSet_;
  std::unique_ptr<TextMeasurer> measurer_;
  std::unique_ptr<PageViewSite> site_;
  std::unique_ptr<TKDXtesto> copy_;
  TKDXbox* box_ = nullptr;
  TKDXoggetto* source_ = nullptr;
  int32_t sourceIndex_ = -1;
  bool newPage_ = false;
  bool readOnly_ = false;
  bool framesOnly_ = false;
  bool border_ = true;
  int scrollMode_ = 3;
  uint32_t background_ = 0xFFFFFF;
};

}  // namespace vellum
