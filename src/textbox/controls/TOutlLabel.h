// A caption drawn with a coloured outline around its letters, for dialogs.
#pragma once
#include <QColor>
#include <QLabel>

namespace vellum {

// The text is drawn nine times offset by 0 to 2 pixels in the outline colour, then once at (1, 1) in the
// font colour. Alignment and word wrapping are not applied: the text starts at the top left.
class TOutlLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TOutlLabel(QWidget* parent = nullptr);

  QColor ColourShadow() const { return shadow_; }
  void SetColourShadow(const QColor& c);
  // Not transparent (the default): the background colour fills the label first.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor shadow_{Qt::white};
  bool transparent_ = false;
};

}  // namespace vellum
