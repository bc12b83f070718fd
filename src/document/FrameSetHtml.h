// The frameset HTML a frame-layout object writes into the document before its layout.
#pragma once
#include "platform/Streams.h"

namespace vellum {

class TKDXoggetto;

// Record field of a frame-layout object: the size of one frame record in its layout (58).
constexpr int kFrameLayoutRecordSizeField = 89;

// Writes the HTML frameset of the layout held by a frame-layout object (its records without a header,
// read with the record size the object keeps) to out, with "$" page numbers as frame sources. A layout
// that cannot be read writes nothing.
void WriteFrameSetHtml(const TKDXoggetto& frameLayout, TStream& out);

}  // namespace vellum
