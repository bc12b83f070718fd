// Windows metafiles holding one bitmap: the form in which RTF carries pictures, written and read back.
#pragma once
#include <QImage>
#include <cstdint>
#include <string>

namespace vellum {

// A placeable metafile (22-byte header, then the metafile) that draws the picture as a 24-bit bitmap
// stretched over width x height units at 96 units per inch. The metafile's closing record is left off:
// the RTF writer appends it.
std::string MakeBitmapMetafile(const QImage& picture, int width, int height);

// The placeable header for a metafile box of w x h at 96 units per inch.
std::string PlaceableHeader(int w, int h);

// The first bitmap a metafile draws (its bytes with or without the placeable header), read with checks:
// a null image when there is none or it is damaged. Pictures above maxPixels are refused.
QImage MetafileBitmap(const uint8_t* data, size_t size, int64_t maxPixels = 40LL * 1000 * 1000);
// Whether the bytes begin like a metafile (placeable or plain header).
bool LooksLikeMetafile(const uint8_t* data, size_t size);

}  // namespace vellum
