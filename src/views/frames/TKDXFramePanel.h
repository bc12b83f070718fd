// The common base of frames and the frame set: children, the two edge bars and the settings passed down.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "views/frames/TAlignPanel.h"
#include "views/frames/TWOvSplit.h"

namespace vellum {

class TKDXFrame;

// Split modes: which edge bars a panel offers for dividing it.
enum : uint8_t { smTopBar = 0, smLeftBar = 1, smBothBars = 2, smNoBars = 3 };

class TKDXFramePanel : public TAlignPanel {
 public:
  explicit TKDXFramePanel(QWidget* parent = nullptr);

  const std::vector<TKDXFrame*>& Children() const { return children_; }
  bool IsDivided() const { return !children_.empty(); }

  uint8_t SplitMode() const { return splitMode_; }
  virtual void SetSplitMode(uint8_t mode);
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool on);
  bool Animated() const { return animated_; }
  virtual void SetAnimated(bool on);
  bool ShowFramesOnly() const { return framesOnly_; }
  virtual void SetShowFramesOnly(bool on);
  bool FrameMargin() const { return margin_; }
  virtual void SetFrameMargin(bool on);
  int BarWidth() const { return barWidth_; }
  virtual void SetBarWidth(int w);
  int LineStep() const { return lineStep_; }
  void SetLineStep(int s);
  TPanelBevel TigerBevel() const { return bevel_; }
  void SetTigerBevel(TPanelBevel b);
  QString HintMoveToCreate() const { return hint_; }
  void SetHintMoveToCreate(const QString& hint);

  // Offered bars are visible only in edit mode.
  void UpdateSplitBars();
  // A frame copies these from its parent frame or frame set.
  void CopySettings(const TKDXFramePanel& source);
  // The frame of that name (ignoring case) in this panel's tree, depth first; nullptr when none.
  TKDXFrame* FindFrameByName(const std::string& name) const;

  // Depth first over the tree: every page view stores, detaches or unloads its page. StoreAllPages
  // leaves the views editing what was stored; StoreAllPagesOnLeaving is for pages unloaded next.
  void StoreAllPages();
  void StoreAllPagesOnLeaving();
  void DetachAllPages();
  void UnloadAllPages();

  TTigerSplit* TopBar() const { return topBar_; }
  TTigerSplit* LeftBar() const { return leftBar_; }
  TAlignPanel* HiddenTopPanel() const { return hiddenTop_; }
  TAlignPanel* HiddenLeftPanel() const { return hiddenLeft_; }

 protected:
  // The frames directly below: the children of a frame, the root of a frame set.
  virtual std::vector<TKDXFrame*> TreeBelow() const { return children_; }
  // Runs before a search by name starts here (a frame set inside an independent frame names its root).
  virtual void BeforeSearchByName() const {}
  virtual void TopSplitDone() {}
  virtual void LeftSplitDone() {}
  virtual void SplitStart() {}
  void paintEvent(QPaintEvent* e) override;

  std::vector<TKDXFrame*> children_;
  uint8_t splitMode_ = smNoBars;
  bool readOnly_ = false;
  bool animated_ = true;
  bool framesOnly_ = false;
  bool margin_ = false;
  int barWidth_ = 10;
  int lineStep_ = 10;
  TPanelBevel bevel_ = TPanelBevel::bvRaised;
  QString hint_;
  TAlignPanel* hiddenTop_;
  TAlignPanel* hiddenLeft_;
  TTigerSplit* topBar_;
  TTigerSplit* leftBar_;
};

}  // namespace vellum
