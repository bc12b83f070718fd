// The player control of media views: a bar of Play, Pause, Stop, Step and Back buttons over a platform
// media player, with the notify event that ends a play and the latest picture of a video.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/MediaPlayer.h"

class QToolButton;

namespace vellum {

class TMyMediaPlayer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBarWidth = 141, kBarHeight = 30;
  explicit TMyMediaPlayer(QWidget* parent = nullptr);
  ~TMyMediaPlayer() override;

  // Whether a media backend plays here; without one nothing opens and the buttons stay disabled.
  bool HasBackend() const { return engine_ != nullptr; }
  MediaPlayer* Engine() const { return engine_.get(); }

  std::string FileName;
  // Opens FileName; false with the player's message (empty without a backend).
  bool Open(std::string& error);
  void Close();
  // A play started while Notify is on fires OnNotify (queued) when it ends.
  void Play();
  void Pause();
  void Stop();
  MediaPlayer::Mode Mode() const;
  bool Notify = false;
  std::function<void()> OnNotify;
  // A left-button release on the bar (after the buttons' own handling), and a double click on it.
  std::function<void(QPoint)> OnMouseUp;
  std::function<void()> OnDblClick;
  // The latest picture of a video; null before one.
  const QImage& Frame() const { return frame_; }
  // The widget the video is drawn on (repainted when a picture arrives).
  QPointer<QWidget> Display;
  // How many plays ran to their end.
  int PlaysEnded() const { return playsEnded_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void EnableButtons();

  std::unique_ptr<MediaPlayer> engine_;
  QToolButton* buttons_[5] = {};
  bool open_ = false;
  bool playNotifies_ = false;
  int playsEnded_ = 0;
  QImage frame_;
};

}  // namespace vellum
