// Small GIF files built with giflib for picture tests: frames of one colour index each.
#pragma once
#include <QImage>
#include <cstdint>
#include <vector>

extern "C" {
#include <gif_lib.h>
}

namespace giffixture {

// A GIF of w x h with one frame per entry of frames; frame i is filled with colour index frames[i],
// except its bottom-left pixel, which takes index corner. The palette is 0 black, 1 red, 2 green, 3
// blue. Each frame has a graphic control block with a 10 ms delay and no transparency.
inline std::vector<uint8_t> AnimatedGif(int w, int h, const std::vector<int>& frames, int corner = 2) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* d, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
    v->insert(v->end(), d, d + n);
    return n;
  }, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  if (frames.size() > 1) {
    const GifByteType loop[3] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
  }
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int index : frames) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 1;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) {
      std::fill(line.begin(), line.end(), GifPixelType(index));
      if (y == h - 1) line[0] = GifPixelType(corner);
      EGifPutLine(gif, line.data(), w);
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

// Per frame: whether its graphic control block marks a transparent colour, and that colour's index
// (-1 when the frame has no block).
struct FrameTransparency {
  bool on;
  int index;
};
inline std::vector<FrameTransparency> ReadTransparency(const std::vector<uint8_t>& bytes) {
  struct Src { const std::vector<uint8_t>* b; size_t pos; } src{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, [](GifFileType* g, GifByteType* d, int n) {
    auto* s = static_cast<Src*>(g->UserData);
    const size_t k = std::min(size_t(n), s->b->size() - s->pos);
    std::copy_n(s->b->data() + s->pos, k, d);
    s->pos += k;
    return int(k);
  }, &error);
  std::vector<FrameTransparency> out;
  if (!gif) return out;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      FrameTransparency t{false, -1};
      const SavedImage& f = gif->SavedImages[i];
      for (int k = 0; k < f.ExtensionBlockCount; ++k)
        if (f.ExtensionBlocks[k].Function == GRAPHICS_EXT_FUNC_CODE && f.ExtensionBlocks[k].ByteCount >= 4)
          t = {(f.ExtensionBlocks[k].Bytes[0] & 1) != 0, f.ExtensionBlocks[k].Bytes[3]};
      out.push_back(t);
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace giffixture
