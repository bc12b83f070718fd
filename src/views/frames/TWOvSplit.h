// Splitter bars that resize a neighbouring panel by dragging a line, and the striped edge bar.
#pragma once
#include <QPointer>
#include <functional>
#include <vector>

#include "views/frames/TAlignPanel.h"

namespace vellum {

using TNotifyEvent = std::function<void(QObject* sender)>;

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

// A bar aligned beside its target: dragging it moves a line of the bar's thickness, releasing it sets
// the target's width (vertical bar) or height to NewSize. The target must be aligned to an edge.
class TWOvSplit : public TAlignPanel {
 public:
  explicit TWOvSplit(QWidget* parent = nullptr);
  ~TWOvSplit() override;

  QWidget* TargetControl() const { return target_; }
  // Refused (no target, no alignment, default cursor) for nil, the bar itself, and a target that is not
  // a panel aligned to an edge. Otherwise the bar takes the target's alignment and orientation.
  void SetTargetControl(QWidget* target);
  uint32_t Mintargetlimit = 0;
  uint32_t MaxTargetLimit = 0;
  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool s);
  bool Vertical() const { return vertical_; }
  bool Dragging() const { return dragging_; }
  QPoint DragPosition() const { return dragPos_; }

  TNotifyEvent OnBeginSplit, OnMoveSplit, OnEndingSplit, OnEndSplit;

  virtual void BeginSplit();
  // x, y in the bar's own coordinates.
  virtual void MoveSplit(int x, int y);
  virtual void EndSplit();
  // The target's size for the current drag position, limited to [Mintargetlimit, parent extent -
  // MaxTargetLimit]; clipped tells whether a limit applied.
  virtual int NewSize(bool& clipped) const;

  // The line being dragged (in the parent), or nullptr when no drag runs.
  QWidget* DragLine() const { return line_; }

 protected:
  virtual void TargetAccepted() {}
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void Refuse();
  void PlaceLine();
  void TargetGone();

  QPointer<QWidget> target_;
  QMetaObject::Connection targetGone_;
  bool sizeable_ = true;
  bool vertical_ = false;
  bool dragging_ = false;
  QPoint dragPos_;
  QWidget* line_ = nullptr;
};

// The bar between child frames: 3 pixels high by default, and placed right after its target.
class TKDXSplit : public TWOvSplit {
 public:
  explicit TKDXSplit(QWidget* parent = nullptr);

 protected:
  void TargetAccepted() override;
};

// One stripe line of a striped bar, in the bar's coordinates.
struct StripeLine {
  QLine line;
  bool highlight;
};
// The lines a striped bar of that size draws: bevel edges (raised bevel only) and a highlight line with
// a shadow line one pixel further at every LineStep after trucco.
std::vector<StripeLine> TigerStripeLines(int width, int height, bool horizontal, int lineStep, int trucco,
                                         TPanelBevel bevel);

// The edge bar from which new frames are dragged out, drawn with stripes.
class TTigerSplit : public TWOvSplit {
 public:
  explicit TTigerSplit(QWidget* parent = nullptr) : TWOvSplit(parent) {}
  TPanelBevel TigerBevel() const { return bevel_; }
  void SetTigerBevel(TPanelBevel b);
  bool Tiger() const { return tiger_; }
  void SetTiger(bool t);
  int LineStep() const { return lineStep_; }
  void SetLineStep(int s);  // positive values only
  int Trucco() const { return trucco_; }
  void SetTrucco(int t);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TPanelBevel bevel_ = TPanelBevel::bvNone;
  bool tiger_ = true;
  int lineStep_ = 10;
  int trucco_ = 0;
};

}  // namespace vellum
