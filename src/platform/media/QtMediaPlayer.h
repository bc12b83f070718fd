// The media player on Qt Multimedia: sound to the default audio output, video frames handed to the view.
#pragma once
#include "platform/MediaPlayer.h"

namespace vellum {

// Makes Qt Multimedia the backend of the media players (the programs call it at start-up).
void RegisterQtMediaPlayer();

}  // namespace vellum
