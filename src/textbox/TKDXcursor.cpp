// The text caret and its shared blink timer.
#include "textbox/TKDXcursor.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "common/system/ProgramProfile.h"
#include "textbox/controls/TDragCustomControl.h"

namespace vellum {

namespace {
QPointer<QTimer> blinkTimer;         // owned by the application object
QPointer<TKDXcursor> boundCaret;     // the caret whose BlinkTimer the ticks run

bool Reading() { return CurrentProgramProfile() == ProgramProfile::Reading; }

constexpr int kBlinkInterval = 500;
constexpr int kCaretWidth = 3;
}  // namespace

TKDXcursor::TKDXcursor(TDragCustomControl* box) : TOvTransCustomControl(box), box_(box) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  setGeometry(0, 0, 1, 1);
  if (box_) box_->installEventFilter(this);
}

TKDXcursor::~TKDXcursor() {
  if (boundCaret == this) {
    if (blinkTimer) blinkTimer->stop();
    boundCaret = nullptr;
  }
}

QTimer* TKDXcursor::SharedBlinkTimer() { return blinkTimer; }
TKDXcursor* TKDXcursor::BoundCaret() { return boundCaret; }

CaretHost* TKDXcursor::Host() const { return dynamic_cast<CaretHost*>(box_); }

bool TKDXcursor::IsBoundAndRunning() const { return boundCaret == this && blinkTimer && blinkTimer->isActive(); }

bool TKDXcursor::BoxEditable() const {
  return box_ && box_->hasFocus() && !box_->IsReadOnly() && !box_->IsInactive();
}

void TKDXcursor::SetBlinking(bool on) {
  if (!on) keepInViewTicks_ = 0;
  if (!Reading()) {
    if (on) {
      if (!blinkTimer) {
        blinkTimer = new QTimer(QCoreApplication::instance());
        blinkTimer->setInterval(kBlinkInterval);
        QObject::connect(blinkTimer, &QTimer::timeout, blinkTimer, [] {
          if (boundCaret) boundCaret->BlinkTimer();
        });
      }
      if (boundCaret != this) {
        // The caret that had the timer can no longer blink: its bar must not stay behind.
        TKDXcursor* previous = boundCaret;
        boundCaret = this;
        if (previous) previous->RemoveImage();
      }
    }
    // Only the bound caret runs the timer; switching off another caret leaves it alone.
    if (boundCaret == this) {
      if (on)
        blinkTimer->start();
      else
        blinkTimer->stop();
    }
  }
  blinking_ = on;
  if (on) {
    SetPos(pos_);
  } else {
    RemoveImage();
    HideAndInvalidate();
  }
}

void TKDXcursor::GetParaChar(int32_t& paragraphIndex, int32_t& charIndex) const {
  paragraphIndex = std::max(pos_.paragraphIndex, 0);
  charIndex = std::max(pos_.charIndex, 0);
}

void TKDXcursor::MoveTo(TKDXtextPos& pos, bool scroll) {
  if (pos.paragraphIndex < 0) {
    pos.paragraphIndex = 0;
    CaretHost* host = Host();
    pos.paragraph = host ? host->CaretFirstParagraph() : nullptr;
  }
  if (pos.charIndex < 0) pos.charIndex = 0;
  pos_ = pos;
  RemoveImage();
  if (pos_.lineHeight < 0) return;
  SetBounds(pos_.x, pos_.y, kCaretWidth, pos_.lineHeight);
  if (!BoxEditable()) return;
  if (scroll) ScrollIntoView();
  Invert();
}

void TKDXcursor::KeepInView() {
  keepInViewTicks_ = 3;
  ScrollIntoView();
}

void TKDXcursor::ScrollIntoView() {
  if (pos_.lineHeight < 0) return;
  if (CaretHost* host = Host()) host->ScrollBoxRectIntoView(QRect(pos_.x, pos_.y, kCaretWidth, pos_.lineHeight));
}

void TKDXcursor::ScrollPageToCaret() {
  if (pos_.lineHeight < 0) return;
  CaretHost* host = Host();
  if (!host) return;
  const int32_t above = std::min(pos_.y, 25);
  host->ScrollBoxRectIntoView(QRect(pos_.x, pos_.y - above, kCaretWidth, host->PageClientHeight() - above));
}

void TKDXcursor::BlinkTimer() {
  if (Reading()) return;
  if (keepInViewTicks_ > 3) {
    --keepInViewTicks_;
  } else if (keepInViewTicks_ > 0) {
    --keepInViewTicks_;
    ScrollIntoView();
  }
  // A box without the focus does not blink; it never takes the focus back either.
  if (!box_ || !box_->hasFocus()) {
    if (blinking_) SetBlinking(false);
    return;
  }
  Invert();
}

void TKDXcursor::Invert() {
  if (Reading() || !IsBoundAndRunning() || pos_.lineHeight < 0) return;
  drawn_ = !drawn_;
  if (box_) box_->update(geometry());
}

void TKDXcursor::RemoveImage() {
  if (!drawn_) return;
  drawn_ = false;
  if (box_) box_->update(geometry());
}

void TKDXcursor::PaintInBox(QPainter& painter) const {
  if (!drawn_) return;
  painter.save();
  // White under "difference" inverts the pixels beneath, so the bar shows on any background.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(geometry(), Qt::white);
  painter.restore();
}

bool TKDXcursor::eventFilter(QObject* watched, QEvent* e) {
  // A box being destroyed also loses the focus; by then it is a plain widget and is left alone.
  if (e->type() == QEvent::FocusOut && blinking_)
    if (auto* box = qobject_cast<TDragCustomControl*>(watched); box && box == box_) SetBlinking(false);
  return TOvTransCustomControl::eventFilter(watched, e);
}

}  // namespace vellum
