// The picture size a Windows metafile states in its header, in pixels at 96 per inch.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vellum {

// A placeable WMF gives its bounding box in units of its own per inch; an EMF gives its frame in
// hundredths of a millimetre. A plain WMF states no size. False (and 0 x 0) when the bytes hold no
// size; sizes are kept within 0..32767, as the image record stores them in 16 bits.
bool MetafileSize(const uint8_t* data, size_t size, int& width, int& height);

}  // namespace vellum
