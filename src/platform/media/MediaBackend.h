// What passes between the programs and the media module (libvellum_media.so, on Qt Multimedia): a plain
// interface with no Qt signals and no code of the programs, so the module needs nothing of theirs and
// is loaded only when the first sound or video is made.
#pragma once
#include <QImage>
#include <QString>
#include <string>

namespace vellum {

// Told by the backend, in the main thread.
class MediaBackendEvents {
 public:
  virtual void OnEnded() = 0;
  virtual void OnFrame(const QImage& frame) = 0;
  virtual void OnModeChanged() = 0;
  virtual void OnFailed(const QString& message) = 0;

 protected:
  ~MediaBackendEvents() = default;
};

// One player; its calls are those of MediaPlayer. Mode: 0 not open, 1 stopped, 2 playing, 3 paused.
class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  virtual bool Open(const std::string& path, std::string& error) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void Step(int direction) = 0;
  virtual int GetMode() const = 0;
  virtual bool HasVideo() const = 0;
};

// Changes whenever the two classes above change, so a stale module is refused instead of misread.
constexpr int kMediaBackendVersion = 1;

}  // namespace vellum

// The module's entry points.
extern "C" {
int VellumMediaBackendVersion();
vellum::MediaBackend* VellumMakeMediaBackend(vellum::MediaBackendEvents* events);
}
