// The media player that sound and video objects play through: a small interface of our own over the
// system's media framework, so the views and their tests need no media backend. Without a registered
// backend no player is made and the views show placeholders.
#pragma once
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace vellum {

class MediaPlayer : public QObject {
  Q_OBJECT
 public:
  enum class Mode { NotOpen, Stopped, Playing, Paused };
  using QObject::QObject;
  ~MediaPlayer() override = default;

  // Opens the file for playing from its start; false with a message for the user on failure. The
  // caller has checked that path is a regular file the user may play.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // Stops and goes back to the start.
  virtual void Stop() = 0;
  // Moves the position by a step forward (direction 1) or back (-1).
  virtual void Step(int direction) = 0;
  virtual Mode GetMode() const = 0;
  virtual bool HasVideo() const = 0;

 Q_SIGNALS:
  // A play reached the end of the media (the mode is Stopped by then).
  void Ended();
  // The picture of a video changed.
  void FrameChanged(const QImage& frame);
  void ModeChanged();
  // The media could not be played after all (found out while loading or playing).
  void Failed(const QString& message);
};

// Makes a player; the backend's layer registers the maker at start-up. nullptr without one.
using MediaPlayerMaker = std::function<std::unique_ptr<MediaPlayer>()>;
void SetMediaPlayerMaker(MediaPlayerMaker maker);
std::unique_ptr<MediaPlayer> MakeMediaPlayer();

}  // namespace vellum
