// The media player on Qt Multimedia: sound to the default audio output, video frames handed to the view.
#pragma once
#include "platform/MediaPlayer.h"
#include "platform/media/MediaBackend.h"

namespace vellum {

using MediaBackendMaker = MediaBackend* (*)(MediaBackendEvents* events);

// Makes Qt Multimedia the backend of the media players (the authoring program calls it at start-up).
// The media module is loaded when the first player is made, so a start without sound or video never
// loads Qt Multimedia and the sound system; without the module no player is made (the views show their
// placeholders) and the reason is written to the error output once.
void RegisterQtMediaPlayer();

// The same with the backend linked into the program (the reading program, which travels alone inside
// self-extracting e-books): maker is VellumMakeMediaBackend.
void RegisterLinkedMediaPlayer(MediaBackendMaker maker);

// The module's file name, and where it is looked for: beside the program, then in the folder the
// build wrote it to.
const char* MediaModuleName();
// Loads the module once; nullptr with why when it cannot be loaded.
MediaBackendMaker LoadMediaModule(std::string& why);

}  // namespace vellum
