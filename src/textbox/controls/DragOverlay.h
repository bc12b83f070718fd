// A see-through layer over a control that shows a moving object's rubber band and a ruler's guide line.
#pragma once
#include <QRect>
#include <QWidget>

namespace vellum {

// Covers its parent, above every sibling, and lets the mouse through. What it shows is drawn in the
// parent's coordinates as dotted lines that invert the pixels beneath, so they show on any background;
// moving or removing them only repaints, it never has to draw the old line again to erase it.
class DragOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit DragOverlay(QWidget* over);

  void SetBand(const QRect& r);
  void ClearBand();
  bool HasBand() const { return hasBand_; }
  QRect Band() const { return band_; }

  // A vertical line over the whole height at x; a negative x shows none.
  void SetGuideX(int x);
  int GuideX() const { return guideX_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void Follow();
  void UpdateBand(const QRect& r);

  QRect band_;
  bool hasBand_ = false;
  int guideX_ = -1;
};

}  // namespace vellum
