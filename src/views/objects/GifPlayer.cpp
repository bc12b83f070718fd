// Playing a picture's frames.
#include "views/objects/GifPlayer.h"

#include <QMovie>

namespace vellum {

// Plays an animated picture through a QMovie that reads a QBuffer over the player's own byte
// array. Start builds that chain, each new frame runs the callback, and CurrentFrame supplies the
// image to paint, falling back to the picture's own image without a movie frame.
GifPlayer::GifPlayer(PictureRef picture, std::function<void()> onFrame, QObject* parent)
    : QObject(parent), picture_(std::move(picture)), onFrame_(std::move(onFrame)) {}

GifPlayer::~GifPlayer() { Stop(); }

bool GifPlayer::Start() {
  if (!picture_ || picture_->FrameCount() < 2 || picture_->AnimationBytes().isEmpty()) return false;
  if (movie_) {
    if (movie_->state() != QMovie::Running) movie_->setPaused(false);
    return true;
  }
  // The buffer points at bytes_ and the movie at the buffer, so both must outlive the movie.
  bytes_ = picture_->AnimationBytes();
  buffer_ = std::make_unique<QBuffer>(&bytes_);
  buffer_->open(QIODevice::ReadOnly);
  movie_ = std::make_unique<QMovie>(buffer_.get());
  if (!movie_->isValid()) {
    movie_.reset();
    buffer_.reset();
    return false;
  }
  movie_->setCacheMode(QMovie::CacheNone);
  connect(movie_.get(), &QMovie::frameChanged, this, [this](int) {
    if (onFrame_) onFrame_();
  });
  movie_->start();
  return true;
}

void GifPlayer::Stop() {
  if (!movie_) return;
  movie_->disconnect(this);
  movie_->stop();
  // The movie goes first because it still refers to the buffer.
  movie_.reset();
  buffer_.reset();
}

bool GifPlayer::Running() const { return movie_ && movie_->state() == QMovie::Running; }

QImage GifPlayer::CurrentFrame() const {
  if (movie_) {
    const QImage frame = movie_->currentImage();
    if (!frame.isNull()) return frame;
  }
  return picture_ ? picture_->Image() : QImage();
}

}  // namespace vellum
