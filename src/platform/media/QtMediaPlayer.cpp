// Media playing through QMediaPlayer. The audio output follows the system's default device; where there
// is none the framework plays into a null sink at the media's own pace, so a play still ends.
#include "platform/media/QtMediaPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>


namespace vellum {

namespace {

class QtMediaPlayer : public MediaPlayer {
 public:
  QtMediaPlayer() {
    player_.setAudioOutput(&audio_);
    player_.setVideoSink(&sink_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) Q_EMIT Ended();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
      if (open_) Q_EMIT Failed(text);
    });
    QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, this, [this] { Q_EMIT ModeChanged(); });
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      if (frame.isValid()) Q_EMIT FrameChanged(frame.toImage());
    });
  }
  ~QtMediaPlayer() override {
    // No signal reaches the view while the player goes.
    QObject::disconnect(&player_, nullptr, this, nullptr);
    QObject::disconnect(&sink_, nullptr, this, nullptr);
    player_.stop();
  }

  bool Open(const std::string& path, std::string& error) override {
    const QString name = QString::fromStdString(path);
    if (!QFileInfo(name).isFile()) {
      error = "Cannot open " + path;
      return false;
    }
    player_.setSource(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    if (player_.error() != QMediaPlayer::NoError) {
      error = player_.errorString().toStdString();
      player_.setSource(QUrl());
      return false;
    }
    open_ = true;
    return true;
  }
  void Close() override {
    open_ = false;
    player_.stop();
    player_.setSource(QUrl());
  }
  void Play() override {
    if (open_) player_.play();
  }
  void Pause() override {
    if (open_) player_.pause();
  }
  void Stop() override {
    if (!open_) return;
    player_.stop();
    player_.setPosition(0);
  }
  void Step(int direction) override {
    if (!open_) return;
    const qint64 to = player_.position() + (direction < 0 ? -1000 : 1000);
    player_.setPosition(std::clamp<qint64>(to, 0, std::max<qint64>(player_.duration(), 0)));
  }
  Mode GetMode() const override {
    if (!open_) return Mode::NotOpen;
    switch (player_.playbackState()) {
      case QMediaPlayer::PlayingState: return Mode::Playing;
      case QMediaPlayer::PausedState: return Mode::Paused;
      default: return Mode::Stopped;
    }
  }
  bool HasVideo() const override { return open_ && player_.hasVideo(); }

 private:
  // The outputs outlive the player that uses them.
  QAudioOutput audio_;
  QVideoSink sink_;
  QMediaPlayer player_;
  bool open_ = false;
};

}  // namespace

void RegisterQtMediaPlayer() {
  SetMediaPlayerMaker([] { return std::unique_ptr<MediaPlayer>(new QtMediaPlayer); });
}

}  // namespace vellum
