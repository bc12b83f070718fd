// Writing pictures as GIF (giflib, with a reduction to 256 colours) and as JPEG (libjpeg).
#pragma once
#include <cstdint>
#include <vector>

class QImage;

namespace vellum {

// The picture reduced to at most 256 colours and written as a GIF; false when giflib fails.
bool EncodeGif(const QImage& picture, std::vector<uint8_t>& out);
// The picture as a baseline JPEG of the given quality (1-100); false when libjpeg fails.
bool EncodeJpeg(const QImage& picture, int quality, std::vector<uint8_t>& out);

}  // namespace vellum
