// Where players come from: the maker the media backend registers.
#include "platform/MediaPlayer.h"

namespace vellum {

namespace {
MediaPlayerMaker& Maker() {
  static MediaPlayerMaker maker;
  return maker;
}
}  // namespace

void SetMediaPlayerMaker(MediaPlayerMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<MediaPlayer> MakeMediaPlayer() { return Maker() ? Maker()() : nullptr; }

}  // namespace vellum
