// A frame: one page in a page view, or children laid out in rows or columns with splitters between.
#pragma once
#include <QPointer>

class QMenu;

#include "document/TFrameRecord.h"
#include "views/frames/TKDXFramePanel.h"
#include "views/frames/TNoBgPaintPanel.h"

namespace vellum {

class FramePageView;
class FrameRecordReader;
class TKDXCustomFrameSet;
class TKDXoggetto;

class TKDXFrame : public TKDXFramePanel {
 public:
  // A new undivided frame with the record defaults (its identity as own id and in its name).
  TKDXFrame(QWidget* parent, TKDXCustomFrameSet* frameSet);
  ~TKDXFrame() override;

  TFrameRecord& Record() { return record_; }
  const TFrameRecord& Record() const { return record_; }
  int32_t Identity() const { return identity_; }
  TKDXCustomFrameSet* FrameSet() const { return frameSet_; }
  TKDXFrame* ParentFrame() const { return parentFrame_; }
  TNoBgPaintPanel* CaptionPanel() const { return caption_; }
  FramePageView* PageView() const { return page_; }
  TKDXSplit* OwnSplitter() const { return ownSplitter_; }
  int ScrollMode() const { return scrollMode_; }
  int EffectiveBarWidth() const;
  bool Constructing() const { return constructing_; }

  void SetReadOnly(bool on) override;
  void SetAnimated(bool on) override;
  void SetShowFramesOnly(bool on) override;
  void SetFrameMargin(bool on) override;
  void SetBarWidth(int w) override;

  // The record's look and behaviour on the controls, then the children arranged.
  void ApplySettings();
  // Shares the caption panel among the children by their size rules.
  void ArrangeChildren();
  // Divides the frame (direction 0: rows, from the top bar; 1: columns, from the left bar); size is
  // the dragged distance.
  void SplitFrame(int direction, int size);
  // Removes a child after a drag made it thinner than its bar (posted as MSG_KDX_REMOVEFRAME).
  void RemoveChildFrame(TKDXFrame* child);
  // Shows the page (nil: an empty new page) in a new page view, storing or dropping the old one.
  void ShowPageObject(TKDXoggetto* page);
  TKDXoggetto* PageObject() const;
  QSize InnerSize() const;
  // Leaves: stage 1 makes the page views with their backgrounds, stage 2 loads the pages.
  void LoadAllViews(int stage);
  void ShowAllPages();
  void ClearAllPages(bool forget);
  void ReplacePage(int32_t oldPage, int32_t newPage);
  // Every child frame goes (their pages detached, nothing stored); the frame is undivided after.
  void DropChildren();
  // Reads a page's frame layout into this frame (read-only from then on) and shows every leaf's page.
  bool ShowNestedLayout(TKDXoggetto* map);
  // The frame set's frame menu (the root's or the other frames') and the menu for tables on its page.
  QMenu* FramePopup() const;
  QMenu* TablePopup() const;
  void ComputeSizePercent();
  void SetFrameSize(int32_t value);

  // The records of this frame and its descendants, depth first. pageMode 0 keeps a layout (new pages
  // that are not in the document yet give -1), 1 stores the layout of the page being left. False when
  // writing failed (what was written stays).
  bool WriteRecords(TStream& stream, int pageMode);
  // Reads this frame's record and its descendants' from outside bytes (see FrameRecordReader).
  bool ReadRecords(FrameRecordReader& reader, int depth = 1);

  // Makes a child frame in the caption panel with this frame's settings.
  void PlaceChild(TKDXFrame* child, int left, int size, int top);
  void NewSplitter(TKDXFrame* child);
  void SplitterMoved(TWOvSplit* splitter);
  // After a drag of a bar: the caret blinks again when it did before the drag and the frame set edits.
  void ResumeBlinkTimer();

 protected:
  std::vector<TKDXFrame*> TreeBelow() const override { return children_; }
  void TopSplitDone() override;
  void LeftSplitDone() override;
  void SplitStart() override;
  bool event(QEvent* e) override;
  // A right click nothing inside the frame handled shows the frame's menu.
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void DeleteChild(TKDXFrame* child);
  void TakePageView(TKDXFrame& from);
  void AlignFromSplitKind();
  void Clicked();

  TFrameRecord record_;
  int32_t identity_;
  TKDXCustomFrameSet* frameSet_;  // the frame set owns the tree and outlives it
  TKDXFrame* parentFrame_ = nullptr;
  TNoBgPaintPanel* caption_;
  FramePageView* page_ = nullptr;
  TKDXSplit* ownSplitter_ = nullptr;
  QPointer<TKDXSplit> neighbourSplitter_;
  int scrollMode_ = 3;
  bool constructing_ = false;
  bool blinkWasOn_ = false;  // the caret blinked when the drag began
};

// The frame holding a page view (the editing page view or the frame's view around it); nullptr for a
// page view that no frame holds.
TKDXFrame* OwnerFrame(const QWidget* pageView);

}  // namespace vellum
