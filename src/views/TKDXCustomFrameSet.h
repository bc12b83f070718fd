// The frame set: the one viewer and editor of a document, its pages, frame tree, links and history.
#pragma once
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/TKDXsetView.h"
#include "document/TKDXundoIndiciList.h"
#include "textbox/FrameSetLink.h"
#include "views/TKDXFrame.h"
#include "views/TKDXFramePanel.h"

namespace vellum {

class FramePageView;
class TKDXoggetto;
class TKDXset;

using TKDXObjEvent = std::function<void(QObject* sender, QObject* obj)>;
// Sender, the control that fired the link, the link object.
using TILinkEvent = std::function<void(QObject* sender, QObject* source, TKDXoggetto* link)>;

// One flag for the whole program: the slide show's pause button holds timed page changes back.
extern bool SlideShowPaused;

class TKDXCustomFrameSet : public TKDXFramePanel, public TKDXsetView, public FrameSetLink {
 public:
  explicit TKDXCustomFrameSet(QWidget* parent = nullptr);
  ~TKDXCustomFrameSet() override;

  // ---- document and pages
  TKDXset* LinkedKDXset() const { return doc_; }
  // Leaves the old document's views, shows no page and joins the new document's views.
  void SetLinkedKDXset(TKDXset* doc);
  int MainPageNumber() const override { return mainPage_; }
  void SetMainPageNumber(int page) override;
  void ClosePage() override;
  bool ShowPage(int page);
  int ShowCoverPage();
  int ShowSummaryPage();
  bool HasFrames() const { return root_ && root_->IsDivided(); }
  TKDXFrame* RootFrame() const { return root_; }
  // The page views of the tree, depth first.
  std::vector<FramePageView*> FrameList() const;
  void ReplaceFramePage(int32_t oldPage, int32_t newPage);
  bool Blocked = false;
  bool Modified = false;

  // ---- settings
  void SetReadOnly(bool on) override;
  bool ShowNested() const { return showNested_; }
  void SetShowNested(bool on);
  bool SaveOnExit() const { return saveOnExit_; }
  virtual void SetSaveOnExit(bool on);
  bool AutoJump() const { return autoJump_; }
  void SetAutoJump(bool on);
  bool ActivePreview = false;
  bool AnchorPreview = false;
  bool Wrapper = false;

  // ---- temporary read-only view
  bool IsShowingTmpFrameSet() const { return tmpShowing_; }
  virtual void SetIsShowingTmpFrameSet(bool on);
  bool TmpFrameSetMode() const { return tmpMode_; }
  void SetTmpFrameSetMode(bool on);

  // ---- frame layout streams
  // int32 4660, int32 58, then the records; nothing for an undivided root.
  void SaveFramesToStream(TStream& stream, int pageMode);
  // forget 1: the pages named by the records are dropped (templates).
  void LoadFramesFromStream(TStream& stream, uint8_t forget);
  // A new, unregistered frame-layout object holding the tree's records; nullptr without frames.
  std::unique_ptr<TKDXoggetto> CreateFrameSetObject();

  // ---- active control and notifications
  QWidget* ActiveControl() const { return active_; }
  void SetActiveControl(QWidget* control);
  QWidget* LastFocusedBox() const { return lastFocused_; }
  void FocusActiveControl();
  void ClickFrame(TKDXFrame* frame);
  TKDXFrame* ClickedFrame() const { return clicked_; }
  void FireFrameSetChanged(TKDXFrame* frame) {
    if (OnFrameSetChanged) OnFrameSetChanged(frame);
  }

  // ---- links and history
  // Posts MSG_KDX_LINK: the link is followed after the source has finished its own event.
  void PostLinkActivation(QObject* source, TKDXoggetto* link);
  void ActivateLink(ObjectNumber number);
  int ShowLastVisitedPage();
  int GoBack();
  const std::vector<int>& History() const { return history_; }
  bool AutoLinkPending = false;
  QTimer& NextLinkTimer() { return nextLinkTimer_; }
  int DelayUnit = 1000;  // milliseconds per second of a page's delay

  // ---- events
  TKDXObjEvent OnSelectionChange;
  TILinkEvent OnDoLink;
  std::function<void(QObject*)> OnClickFrame;
  std::function<void(QObject*)> OnPageChanged;
  std::function<void(QObject*)> OnFrameSetChanged;
  TKDXObjEvent OnRulerPosChanged;

  // ---- what the boxes of its pages tell it
  void DoEditStart(QWidget* control) override;
  void DoEditStop(QWidget* control) override;
  void DoLinkClick(QWidget* control, TKDXoggetto* link) override;
  bool WrapperMode() const override { return Wrapper; }

 protected:
  std::vector<TKDXFrame*> TreeBelow() const override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TKDXFrame* NewRootFrame();
  void BuildSingleFrame(TKDXoggetto* page);
  bool BuildFromFrameMap(TKDXoggetto* map);
  int32_t StoreLayoutOfPage();
  void RemoveTree();
  void StartNextLinkTimer(TKDXoggetto* page);
  void NextLinkTick();
  void FollowLink(TKDXoggetto* link, QObject* source);
  bool LinkStillThere(TKDXoggetto* link, ObjectNumber number) const;
  void ShowFromHistory(int page);

  TKDXset* doc_ = nullptr;
  int32_t registration_ = -1;
  TKDXFrame* root_ = nullptr;
  std::unique_ptr<TKDXundoIndiciList> pageViews_;
  TKDXoggetto* frameMap_ = nullptr;
  int mainPage_ = -2;
  bool showNested_ = true;
  bool saveOnExit_ = false;
  bool autoJump_ = true;
  bool switching_ = false;
  bool shownNested_ = false;
  bool goingBack_ = false;
  bool tmpShowing_ = false, tmpMode_ = false;
  bool savedReadOnly_ = false, savedSaveOnExit_ = false;
  int savedPage_ = -1;
  QPointer<QWidget> active_, lastFocused_;
  QPointer<TKDXFrame> clicked_;
  std::vector<int> history_;
  QTimer nextLinkTimer_;
  ObjectNumber nextLink_ = -1;
};

// The frame set as components and dialogs use it.
class TInsiemeCornici : public TKDXCustomFrameSet {
 public:
  using TKDXCustomFrameSet::TKDXCustomFrameSet;
};
class TKDXframeSet : public TInsiemeCornici {
 public:
  using TInsiemeCornici::TInsiemeCornici;
};

}  // namespace vellum
