// Media playing through QMediaPlayer, built as the media module. The audio output follows the system's
// default device; where there is none the framework plays into a null sink at the media's own pace, so
// a play still ends.
#include "platform/media/MediaBackend.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QObject>
#include <QStandardPaths>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

namespace vellum {

namespace {

// The sound system's client keeps its runtime files in the session's runtime folder; without one
// (XDG_RUNTIME_DIR unset) it makes a "pulse-..." folder of its own in the shared temp folder, which stays
// after the program. It is then given a folder in the runtime folder the toolkit makes for the user,
// before the first player reaches the sound system.
void KeepSoundRuntimeFilesWithTheUser() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH")) return;
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(runtime + "/pulse"));
}

class QtMediaBackend : public MediaBackend {
 public:
  explicit QtMediaBackend(MediaBackendEvents* events) : events_(events) {
    player_.setAudioOutput(&audio_);
    player_.setVideoSink(&sink_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &context_, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) events_->OnEnded();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &context_, [this](QMediaPlayer::Error, const QString& text) {
      if (open_) events_->OnFailed(text);
    });
    QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &context_, [this] { events_->OnModeChanged(); });
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame& frame) {
      if (frame.isValid()) events_->OnFrame(frame.toImage());
    });
  }
  ~QtMediaBackend() override {
    // No signal reaches the view while the player goes.
    QObject::disconnect(&player_, nullptr, &context_, nullptr);
    QObject::disconnect(&sink_, nullptr, &context_, nullptr);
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
  int GetMode() const override {
    if (!open_) return 0;
    switch (player_.playbackState()) {
      case QMediaPlayer::PlayingState: return 2;
      case QMediaPlayer::PausedState: return 3;
      default: return 1;
    }
  }
  bool HasVideo() const override { return open_ && player_.hasVideo(); }

 private:
  MediaBackendEvents* events_;
  // The receiver of the player's signals: disconnected first, so nothing is told once the player goes.
  QObject context_;
  // The outputs outlive the player that uses them.
  QAudioOutput audio_;
  QVideoSink sink_;
  QMediaPlayer player_;
  bool open_ = false;
};

}  // namespace

}  // namespace vellum

extern "C" {

__attribute__((visibility("default"))) int VellumMediaBackendVersion() { return vellum::kMediaBackendVersion; }

__attribute__((visibility("default"))) vellum::MediaBackend* VellumMakeMediaBackend(vellum::MediaBackendEvents* events) {
  vellum::KeepSoundRuntimeFilesWithTheUser();
  return new vellum::QtMediaBackend(events);
}

}
