// The caption panel of a frame: it can leave its background unpainted and keep a margin free.
#pragma once
#include <QColor>
#include <QString>

#include "views/frames/TAlignPanel.h"
#include "views/frames/TWOvSplit.h"

namespace vellum {

class TNoBgPaintPanel : public TAlignPanel {
 public:
  explicit TNoBgPaintPanel(QWidget* parent = nullptr);

  int Margin() const { return margin_; }
  // Aligned children keep the margin free on every side; a margin makes the panel paint its colour,
  // none makes it transparent again.
  void SetMargin(int m);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& c);

  TNotifyEvent OnPaint;    // after every paint
  TNotifyEvent OnMyClick;  // left button pressed on the panel

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int margin_ = 0;
  bool transparent_ = true;
  QColor color_;
  QString caption_;
};

}  // namespace vellum
