// Picture codecs: GIF through giflib (writing with a reduction to 256 colours, reading the first frame,
// switching transparency) and JPEG through libjpeg.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QSize;

namespace vellum {

// The picture reduced to at most 256 colours and written as a GIF; false when giflib fails.
bool EncodeGif(const QImage& picture, std::vector<uint8_t>& out);
// The picture as a baseline JPEG of the given quality (1-100); false when libjpeg fails.
bool EncodeJpeg(const QImage& picture, int quality, std::vector<uint8_t>& out);

// How EncodeGifWith reduces colours: Qt's optimised palette with error diffusion, or the fixed web
// palette of 216 colours (six levels 0, 51, ..., 255 of each primary).
enum class GifPalette { Optimised, Web216 };
// The picture as a GIF; with transparentColour (an RGB value, alpha ignored) the colour index nearest to
// it is marked transparent in a graphic control block. False when giflib fails.
bool EncodeGifWith(const QImage& picture, GifPalette palette, const int64_t* transparentColour,
                   std::vector<uint8_t>& out);
// The 216 colours of the web palette.
std::vector<uint32_t> WebPalette216();

// What a GIF's blocks tell without decoding its pixels: the logical screen (taken from the first frame
// where the file gives none), the number of frames, whether the first frame leaves pixels transparent,
// and whether any frame holds more pixels than the screen (a frame that only reaches past the screen's
// edge is clipped by the readers, at no more cost than the screen).
struct GifOutline {
  int width = 0, height = 0;
  int frames = 0;
  bool firstTransparent = false;
  bool frameLarger = false;
};
// False when the bytes do not start as a GIF or hold no frame; the walk reads only block lengths, so
// it costs the file's size whatever the pictures declare.
bool MeasureGif(const uint8_t* data, size_t size, GifOutline& outline);
// The first frame of a GIF decoded by giflib onto a canvas of the given size (the logical screen, or
// less: the frame is then decoded line by line and reduced as it goes, never held at its full size).
// ARGB where the first frame leaves pixels transparent, RGB otherwise. A null image when the bytes are
// no GIF giflib can read or a frame is larger than the screen.
QImage DecodeGifFirstFrame(const uint8_t* data, size_t size, QSize canvas);

// True while SetGifTransparency rewrites a file: picture views paint nothing meanwhile.
extern std::atomic<bool> GifRewriteActive;
// Switches transparency of every frame of the GIF file on or off and writes the file back (through a
// temporary file, so a failure leaves it as it was). Switching on takes a frame's bottom-left pixel as
// its transparent colour, except for frames one pixel high, whose index stays. False when the file
// cannot be read as a GIF or cannot be written.
bool SetGifTransparency(const std::string& fileName, bool on);
// The same on GIF bytes in memory.
bool SetGifTransparencyInBytes(const std::vector<uint8_t>& in, bool on, std::vector<uint8_t>& out);

}  // namespace vellum
