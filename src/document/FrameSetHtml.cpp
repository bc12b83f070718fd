// The frameset HTML block of frame-layout objects (empty until the frame-set writer exists).
#include "document/FrameSetHtml.h"

namespace vellum {

void WriteFrameSetHtml(const TKDXoggetto&, TStream&) {}

}  // namespace vellum
