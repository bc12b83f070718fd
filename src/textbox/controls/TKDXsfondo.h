// The background control a frame puts under a page: a colour and, tiled over it, a picture.
#pragma once
#include <QWidget>
#include <cstdint>

namespace vellum {

class TKDXoggetto;

class TKDXsfondo : public QWidget {
 public:
  explicit TKDXsfondo(QWidget* parent = nullptr) : QWidget(parent) {}
  int32_t Color = 0xFFFFFF;
  TKDXoggetto* Picture = nullptr;  // not owned

  // Paints the rectangle: the colour under a see-through picture or without one, then the tiles.
  void PaintRect(class QPainter& p, const QRect& r);

 protected:
  void paintEvent(class QPaintEvent* e) override;
};

}  // namespace vellum
