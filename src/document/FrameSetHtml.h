// The frameset HTML a frame-layout object writes into the document before its layout.
#pragma once
#include "platform/Streams.h"

namespace vellum {

class TKDXoggetto;

// Writes the HTML of the frame layout held by a frame-layout object to out. The frame-set writer is
// not there yet: nothing is written, so the document records an empty block.
void WriteFrameSetHtml(const TKDXoggetto& frameLayout, TStream& out);

}  // namespace vellum
