// A small table drawn with the cell backgrounds a dialog gives it: colours, pictures or transparent.
#pragma once
#include <QWidget>
#include <functional>

namespace vellum {

class TKDXset;

class TablePreview : public QWidget {
  Q_OBJECT
 public:
  explicit TablePreview(QWidget* parent = nullptr);
  int rows = 3, columns = 3;
  bool border = true;
  std::function<int32_t(int, int)> background;  // the value of the cell at row, column
  TKDXset* document = nullptr;                 // where picture backgrounds are looked up
  std::function<QImage()> picture;             // a picture not yet in the document, for value 0x3FFFFFF

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace vellum
