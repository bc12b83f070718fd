// A panel with a tiled background picture, and the tiling that the paragraph ruler shares with it.
#pragma once
#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace vellum {

// A picture tiled behind a control. With Trick the tiles line up with the parent's coordinates so that
// neighbouring controls' tiles meet; with Transparent the colour of the picture's bottom-left pixel is
// replaced by the control's colour.
struct TiledBackground {
  QPixmap picture;
  bool transparent = false;
  bool trick = true;
  // Fills r of the control (fill colour: color) through painter.
  void Draw(QPainter& painter, const QWidget& control, const QRect& r, const QColor& color);
  // The picture changed, or the colours did: the transparent copy is made again.
  void Drop() { cache_ = QPixmap(); }

 private:
  QPixmap cache_;
  QColor cacheColor_;
};

class TOvPanel : public QWidget {
 public:
  explicit TOvPanel(QWidget* parent = nullptr);
  void SetBackground(const QPixmap& picture);
  const QPixmap& Background() const { return background_.picture; }
  void SetBackgroundTransparent(bool on);
  void SetBackgroundTrick(bool on);
  QColor Color;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  TiledBackground background_;
};

}  // namespace vellum
