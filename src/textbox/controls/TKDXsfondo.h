// The background control a frame puts under a page: a colour and, tiled over it, a picture.
#pragma once
#include <QWidget>
#include <cstdint>

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TKDXsfondo : public QWidget {
 public:
  explicit TKDXsfondo(QWidget* parent = nullptr) : QWidget(parent) {}
  int32_t Color = 0xFFFFFF;
  // The picture: the album's picture at PictureIndex of Document, looked up at each paint (undoing a change
  // of the picture puts another object in its place); none when the index is negative.
  TKDXset* Document = nullptr;
  int32_t PictureIndex = -1;
  TKDXoggetto* Picture() const;

  // Paints the rectangle: the colour under a see-through picture or without one, then the tiles.
  void PaintRect(class QPainter& p, const QRect& r);

 protected:
  void paintEvent(class QPaintEvent* e) override;
};

}  // namespace vellum
