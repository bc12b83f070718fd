// Playing a picture's frames (animated GIFs) on the main thread's timers.
#pragma once
#include <QBuffer>
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

#include "document/pictures/TKDXpicture.h"

class QMovie;

namespace vellum {

// Holds its picture while it plays, so the frames stay valid whatever the cache does. Frames advance by
// timer events in the main thread: stopping takes effect at once and never waits for anything.
class GifPlayer : public QObject {
  Q_OBJECT
 public:
  // onFrame runs whenever a new frame is ready (the owner repaints).
  GifPlayer(PictureRef picture, std::function<void()> onFrame, QObject* parent = nullptr);
  ~GifPlayer() override;

  // False when the picture has fewer than two frames or cannot be played.
  bool Start();
  void Stop();
  bool Running() const;
  // The frame to paint now (the first frame before the start).
  QImage CurrentFrame() const;
  const PictureRef& Picture() const { return picture_; }

 private:
  PictureRef picture_;
  std::function<void()> onFrame_;
  QByteArray bytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QMovie> movie_;
};

}  // namespace vellum
