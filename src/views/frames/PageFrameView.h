// The page view a frame holds: the editing page view with its text box, filling the frame.
#pragma once
#include <QPointer>

#include "views/frames/FramePageView.h"

namespace vellum {

class TKDXpage;

// Frames load, show, edit and store their pages through it; the page view inside does the work.
class PageFrameView : public FramePageView {
 public:
  PageFrameView(QWidget* parent, TKDXCustomFrameSet* frameSet);
  ~PageFrameView() override;

  TKDXoggetto* LoadPage(TKDXoggetto* page) override;
  void CreateBackground(TKDXoggetto* page) override;
  void StorePage() override;
  void StoreAndKeepEditing() override;
  void DetachPage() override;
  void UnloadPage() override;
  TKDXoggetto* PageObject() const override;
  bool NewPage() const override;
  bool PageModified() const override;
  void SetReadOnly(bool on) override;
  void SetBoxOption(bool on) override;
  void SetShowFramesOnly(bool on) override;
  void SetScrollMode(int mode) override;
  void SetBorder(bool on) override;
  bool GoToAnchor(int32_t anchor) override;
  QWidget* MainBox() const override;
  TKDXtesto* EditCopy() const override;
  QWidget* FindFramePanel(const std::string& name) const override;

  TKDXpage* Page() const { return page_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  TKDXpage* page_;  // child
  QPointer<TKDXCustomFrameSet> frameSet_;
  // The page shown after it was stored: the page view lets go of its source when it stores it.
  TKDXoggetto* stored_ = nullptr;
  int32_t storedIndex_ = -1;  // its slot: another view of the same page may store over it
};

}  // namespace vellum
