// The media view's player bar.
#include "views/media/TMyMediaPlayer.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace vellum {

// Wraps an optional platform player in a bar of five buttons and passes its events on through
// callbacks. open_ is set by a successful Open alone, so every call that tests it may use engine_
// without a null check. Play copies Notify into playNotifies_, and the end of that play uses the
// copy up, so one start gives at most one OnNotify. New pictures are kept in frame_ and Display is
// asked to repaint, while mode changes refresh the buttons.
TMyMediaPlayer::TMyMediaPlayer(QWidget* parent) : QWidget(parent), engine_(MakeMediaPlayer()) {
  setFixedSize(kBarWidth, kBarHeight);
  setFocusPolicy(Qt::TabFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const QStyle::StandardPixmap icons[5] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop,
                                           QStyle::SP_MediaSeekForward, QStyle::SP_MediaSeekBackward};
  const char* tips[5] = {"Play", "Pause", "Stop", "Step", "Back"};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(this);
    b->setIcon(style()->standardIcon(icons[i]));
    b->setToolTip(QString::fromLatin1(tips[i]));
    b->setFixedSize(28, kBarHeight);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(this);
    row->addWidget(b);
    buttons_[i] = b;
  }
  connect(buttons_[0], &QToolButton::clicked, this, [this] { Play(); });
  connect(buttons_[1], &QToolButton::clicked, this, [this] { Pause(); });
  connect(buttons_[2], &QToolButton::clicked, this, [this] { Stop(); });
  connect(buttons_[3], &QToolButton::clicked, this, [this] { if (open_) engine_->Step(1); });
  connect(buttons_[4], &QToolButton::clicked, this, [this] { if (open_) engine_->Step(-1); });
  if (engine_) {
    connect(engine_.get(), &MediaPlayer::Ended, this, [this] {
      ++playsEnded_;
      if (!playNotifies_) return;
      playNotifies_ = false;
      // The end is reported once the player's own handling is over, as the system's notice was.
      QMetaObject::invokeMethod(this, [this] { if (OnNotify) OnNotify(); }, Qt::QueuedConnection);
    });
    connect(engine_.get(), &MediaPlayer::FrameChanged, this, [this](const QImage& frame) {
      frame_ = frame;
      if (Display) Display->update();
    });
    connect(engine_.get(), &MediaPlayer::ModeChanged, this, [this] { EnableButtons(); });
  }
  EnableButtons();
}

TMyMediaPlayer::~TMyMediaPlayer() {
  // Members are destroyed in reverse order, so frame_ is gone before engine_; a signal sent while
  // the engine shuts down would otherwise reach lambdas that use it.
  if (engine_) engine_->disconnect(this);
}

bool TMyMediaPlayer::Open(std::string& error) {
  error.clear();
  open_ = false;
  // The old picture is dropped before the new file is tried, so a failed Open leaves a null frame
  // and not the last one of the previous video.
  frame_ = QImage();
  if (engine_) open_ = engine_->Open(FileName, error);
  EnableButtons();
  return open_;
}

void TMyMediaPlayer::Close() {
  if (engine_) engine_->Close();
  open_ = false;
  playNotifies_ = false;
  frame_ = QImage();
  EnableButtons();
}

void TMyMediaPlayer::Play() {
  if (!open_) return;
  // Notify is read at this moment, so a caller can set it just around the call; changing it later
  // does not affect the play under way.
  playNotifies_ = Notify;
  engine_->Play();
}

void TMyMediaPlayer::Pause() {
  if (open_) engine_->Pause();
}

void TMyMediaPlayer::Stop() {
  if (!open_) return;
  // Cleared before the engine stops, so an Ended signal sent from within Stop would still be
  // counted but not reported.
  playNotifies_ = false;
  engine_->Stop();
}

MediaPlayer::Mode TMyMediaPlayer::Mode() const {
  return open_ ? engine_->GetMode() : MediaPlayer::Mode::NotOpen;
}

void TMyMediaPlayer::EnableButtons() {
  const MediaPlayer::Mode m = Mode();
  buttons_[0]->setEnabled(open_ && m != MediaPlayer::Mode::Playing);
  buttons_[1]->setEnabled(open_ && m == MediaPlayer::Mode::Playing);
  for (int i = 2; i < 5; ++i) buttons_[i]->setEnabled(open_);
}

void TMyMediaPlayer::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && OnMouseUp)
    OnMouseUp(e->position().toPoint());
}

void TMyMediaPlayer::mouseDoubleClickEvent(QMouseEvent* e) {
  QWidget::mouseDoubleClickEvent(e);
  if (OnDblClick) OnDblClick();
}

// Releases and double clicks on the buttons count as ones on the bar, after the button's own handling.
bool TMyMediaPlayer::eventFilter(QObject* watched, QEvent* e) {
  auto* b = qobject_cast<QToolButton*>(watched);
  if (!b) return false;
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint at = b->mapTo(this, m->position().toPoint());
    // Queued because the filter runs before the button: the click is handled first, then the
    // release is reported in bar coordinates. OnMouseUp is tested again since it may have been
    // cleared in between.
    if (m->button() == Qt::LeftButton && OnMouseUp)
      QMetaObject::invokeMethod(this, [this, at] { if (OnMouseUp) OnMouseUp(at); }, Qt::QueuedConnection);
  } else if (e->type() == QEvent::MouseButtonDblClick && OnDblClick) {
    OnDblClick();
    // Taking the event keeps the button from treating the double click as a second press.
    return true;
  }
  return false;
}

}  // namespace vellum
