// The text caret: a bar the height of its line that blinks on one timer shared by the whole program.
#pragma once
#include <QPointer>
#include <QRect>
#include <cstdint>

#include "text/TKDXline.h"
#include "textbox/controls/TOvTransCustomControl.h"

class QPainter;
class QTimer;

namespace vellum {

class TDragCustomControl;
class TKDXparag;

// What a caret needs of the box that holds it; the text box implements it.
class CaretHost {
 public:
  virtual ~CaretHost() = default;
  // The box's first paragraph; nullptr when it has none.
  virtual TKDXparag* CaretFirstParagraph() = 0;
  // Scrolls the page that shows the box so that r, in the box's coordinates, is visible.
  virtual void ScrollBoxRectIntoView(const QRect& r) = 0;
  // Client height of the page that shows the box.
  virtual int32_t PageClientHeight() const = 0;
};

// A box owns two carets (the insertion point and the drop point). A caret is a hidden child of its box
// whose bounds are the bar (x, y, 3, line height); the box paints the bar at the end of its own painting
// (PaintInBox) while the caret is shown. One 500 ms timer, made by the first caret switched on and owned
// by the application, serves every caret: it is bound to the caret switched on last, and only that caret
// blinks. A caret whose box loses the focus stops, so the blink never pulls the focus back from a menu or
// a dialog. In the reading program no timer exists and nothing is ever drawn.
class TKDXcursor : public TOvTransCustomControl {
  Q_OBJECT
 public:
  // box: the owner and parent; it may implement CaretHost.
  explicit TKDXcursor(TDragCustomControl* box);
  ~TKDXcursor() override;

  TDragCustomControl* Box() const { return box_; }
  void SetBlinking(bool on);
  bool Blinking() const { return blinking_; }
  // The stored paragraph and character index, each at least 0.
  void GetParaChar(int32_t& paragraphIndex, int32_t& charIndex) const;
  const TKDXtextPos& Position() const { return pos_; }

  void SetPos(TKDXtextPos pos) { MoveTo(pos, true); }
  void MoveToVisible(TKDXtextPos& pos) { MoveTo(pos, true); }
  // Stores pos (a negative paragraph index becomes the box's first paragraph, a negative character index
  // 0) and removes the old bar. A placed position (line height 0 or more) becomes the caret's bounds and,
  // when the box has the focus and is neither read-only nor inactive, is scrolled into view (when asked)
  // and drawn.
  void MoveTo(TKDXtextPos& pos, bool scroll);
  // Stores the position only.
  void StorePos(const TKDXtextPos& pos) { pos_ = pos; }
  // Scrolls the caret into view now and on the next three ticks.
  void KeepInView();
  void ScrollIntoView();
  // Scrolls so that the caret shows near the top of the page.
  void ScrollPageToCaret();
  // The tick of the shared timer, on the bound caret.
  void BlinkTimer();
  // Shows the bar if hidden and hides it if shown; only the placed caret the running timer is bound to.
  virtual void Invert();

  // Inverts the pixels under the bar while it is shown; the box calls it after painting its text.
  void PaintInBox(QPainter& painter) const;
  bool Shown() const { return drawn_; }
  // The bar in the box's coordinates.
  QRect CaretRect() const { return geometry(); }
  int KeepInViewTicks() const { return keepInViewTicks_; }

  // The shared timer (nullptr until a caret was first switched on) and the caret it is bound to.
  static QTimer* SharedBlinkTimer();
  static TKDXcursor* BoundCaret();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool IsBoundAndRunning() const;
  bool BoxEditable() const;
  CaretHost* Host() const;
  // Hides a shown bar (the box repaints the area).
  void RemoveImage();

  TDragCustomControl* box_;
  TKDXtextPos pos_;
  bool blinking_ = false;
  bool drawn_ = false;
  int keepInViewTicks_ = 0;
};

}  // namespace vellum
