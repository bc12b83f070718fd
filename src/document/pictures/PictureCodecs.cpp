// Picture codecs: GIF and JPEG.
#include "document/pictures/PictureCodecs.h"

#include <QImage>
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
}

namespace vellum {
namespace {

// Encodes images to GIF and JPEG bytes in memory, decodes a GIF's first frame at reduced size, and
// switches a GIF's transparency on or off. The giflib paths exchange bytes through callbacks that
// find a vector or a ByteSource in UserData, so that object must outlive the open file. Decoding
// begins with MeasureGif, which walks the block structure without decompressing, so oversized
// input is refused before giflib allocates for it. The encoders and the transparency rewrite fill
// the caller's vector only after everything succeeded; a failure leaves it as it was.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// The library's error manager must stay the first member: JpegFail gets a pointer to it and casts
// that back to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// goes back to the setjmp in EncodeJpeg instead, which then cleans up and answers false.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

std::atomic<bool> GifRewriteActive{false};

// Six levels per channel, 51 apart, give 0 to 255 and 6 x 6 x 6 = 216 colours. Blue varies
// fastest, so the index is 36r + 6g + b: r=1, g=2, b=3 is entry 51, the colour (51, 102, 153).
std::vector<uint32_t> WebPalette216() {
  std::vector<uint32_t> colours;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) colours.push_back(qRgb(r * 51, g * 51, b * 51));
  return colours;
}

bool EncodeGif(const QImage& picture, std::vector<uint8_t>& out) {
  return EncodeGifWith(picture, GifPalette::Optimised, nullptr, out);
}

// Reduces the picture to a palette, chooses at most one transparent index, and writes a
// single-frame GIF. With no transparentColour given, the first palette entry of alpha 0 becomes
// transparent; otherwise the entry closest to the given colour does, however far away it is.
bool EncodeGifWith(const QImage& picture, GifPalette palette, const int64_t* transparentColour,
                   std::vector<uint8_t>& out) {
  if (picture.isNull()) return false;
  QImage indexed;
  if (palette == GifPalette::Optimised) {
    // Qt's reduction to a palette of at most 256 colours, with error diffusion.
    indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  } else {
    const std::vector<uint32_t> web = WebPalette216();
    indexed = picture.convertToFormat(QImage::Format_Indexed8, QList<QRgb>(web.begin(), web.end()), Qt::DiffuseDither);
  }
  const QList<QRgb> table = indexed.colorTable();
  if (indexed.isNull() || table.isEmpty() || table.size() > 256) return false;
  // giflib takes colour maps only in powers of two, from 2 to 256 entries. The 216 web colours
  // give 8 bits and 256 entries, the last 40 of them black padding; a single colour still gets 1
  // bit.
  int bits = 1;
  while ((1 << bits) < table.size()) ++bits;
  std::vector<GifColorType> colours(size_t(1) << bits);
  int transparent = -1;
  for (int i = 0; i < table.size(); ++i) {
    colours[size_t(i)] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    if (!transparentColour && transparent < 0 && qAlpha(table[i]) == 0) transparent = i;
  }
  if (transparentColour) {
    // The palette entry nearest to the colour: after the reduction the exact colour may be gone.
    const QRgb want = QRgb(*transparentColour);
    long best = -1;
    for (int i = 0; i < table.size(); ++i) {
      const long dr = qRed(table[i]) - qRed(want), dg = qGreen(table[i]) - qGreen(want),
                 db = qBlue(table[i]) - qBlue(want);
      // Squared distance over red, green and blue; alpha plays no part. The strict comparison
      // below lets the lowest index win a tie.
      const long d = dr * dr + dg * dg + db * db;
      if (best < 0 || d < best) best = d, transparent = i;
    }
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  bool ok = map != nullptr;
  // The graphic control block that carries transparency belongs to GIF89a. The version has to be
  // chosen before the screen descriptor, because the stamp goes out with it.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
  // One call per row, since QImage pads its scan lines to 4 bytes: a row 10 pixels wide occupies
  // 12 bytes, and the padding must not reach the encoder.
  for (int y = 0; ok && y < indexed.height(); ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
  if (map) GifFreeMapObject(map);
  // Closing writes the trailer byte and releases the encoder, so it happens on failure too and
  // must come before the bytes are handed over.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (ok) out = std::move(bytes);
  return ok;
}

namespace {

struct ByteSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands over at most what is left; a short count is how giflib learns that the data has ended. pos
// never exceeds size, so the subtraction cannot wrap.
int ReadFromBytes(GifFileType* gif, GifByteType* buffer, int n) {
  auto* src = static_cast<ByteSource*>(gif->UserData);
  const size_t k = std::min(size_t(n < 0 ? 0 : n), src->size - src->pos);
  std::memcpy(buffer, src->data + src->pos, k);
  src->pos += k;
  return int(k);
}

// A decoder over the bytes after giflib has read every frame; nullptr when they are no readable GIF,
// the logical screen is larger than maxPixels or a frame is larger than the screen.
GifFileType* SlurpGif(ByteSource& src, int64_t maxPixels) {
  // Slurping allocates memory by the sizes the frames state, so these are checked first.
  // MeasureGif reads the array directly and leaves src.pos at 0 for giflib.
  GifOutline outline;
  if (!MeasureGif(src.data, src.size, outline) || outline.frameLarger ||
      int64_t(outline.width) * outline.height > maxPixels)
    return nullptr;
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromBytes, &error);
  if (!gif) return nullptr;
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || int64_t(gif->SWidth) * gif->SHeight > maxPixels ||
      DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return nullptr;
  }
  return gif;
}

// The frame's extension block holding its graphic control, or nullptr.
ExtensionBlock* GraphicControlOf(SavedImage& frame) {
  for (int i = 0; i < frame.ExtensionBlockCount; ++i)
    if (frame.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE && frame.ExtensionBlocks[i].ByteCount >= 4)
      return &frame.ExtensionBlocks[i];
  return nullptr;
}

}  // namespace

// Walks the blocks of a GIF, noting screen size, frame count and whether the first frame leaves
// anything see-through. A damaged or cut-off file ends the walk quietly; the answer is true if at
// least one frame header was found by then and the size is positive.
bool MeasureGif(const uint8_t* data, size_t size, GifOutline& outline) {
  outline = GifOutline();
  if (!data || size < 13 || std::memcmp(data, "GIF8", 4) != 0) return false;
  const auto u16 = [&](size_t at) { return int(data[at] | (data[at + 1] << 8)); };
  outline.width = u16(6);
  outline.height = u16(8);
  // The signature takes 6 bytes and the screen descriptor 7. A global colour table follows when
  // bit 7 is set, with 3 bytes per entry: low bits of 7 mean 3 << 8 = 768 bytes.
  size_t at = 13;
  if (data[10] & 0x80) at += size_t(3) << ((data[10] & 7) + 1);
  // Skips a chain of sub-blocks; false when it runs past the end.
  const auto skipBlocks = [&]() {
    while (at < size) {
      const size_t n = data[at++];
      if (n == 0) return true;
      // This may step beyond the end; the loop condition catches that before another byte is read.
      at += n;
    }
    return false;
  };
  bool transparentNext = false;
  while (at < size) {
    const uint8_t kind = data[at++];
    if (kind == 0x3B) break;  // the trailer
    if (kind == 0x21) {
      if (at >= size) break;
      const uint8_t label = data[at++];
      // Peeks at the control block without moving on, because skipBlocks has to start at its size
      // byte. Bit 0 of the flags says that the next frame has a transparent colour.
      if (label == 0xF9 && at + 5 <= size && data[at] >= 4) transparentNext = (data[at + 1] & 1) != 0;
      if (!skipBlocks()) break;
      continue;
    }
    if (kind != 0x2C || at + 9 > size) break;  // anything else ends what can be read
    const int left = u16(at), top = u16(at + 2), w = u16(at + 4), h = u16(at + 6);
    const uint8_t flags = data[at + 8];
    at += 9;
    if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
    if (outline.frames == 0) {
      // A screen without a size takes the extent of the first frame: left 5 and width 20 give 25.
      if (outline.width <= 0 || outline.height <= 0) {
        outline.width = left + w;
        outline.height = top + h;
      }
      // A first frame that does not cover the whole screen also counts as transparent, as the
      // uncovered border shows nothing.
      outline.firstTransparent = transparentNext || left > 0 || top > 0 || left + w < outline.width || top + h < outline.height;
    }
    // Compares pixel counts, in 64 bits because two 16-bit sides can multiply beyond an int.
    if (int64_t(w) * h > int64_t(outline.width) * outline.height) outline.frameLarger = true;
    ++outline.frames;
    // A graphic control applies to one frame only, so the next starts without it.
    transparentNext = false;
    ++at;  // the LZW code size
    if (!skipBlocks()) break;
  }
  return outline.frames > 0 && outline.width > 0 && outline.height > 0;
}

// Draws the first frame straight into a canvas no larger than the screen, holding only one source
// row at a time instead of the full-size picture. Each canvas pixel takes one source pixel,
// without blending. Any failure, even in the last row, gives a null image rather than a partial
// one.
QImage DecodeGifFirstFrame(const uint8_t* data, size_t size, QSize canvas) {
  GifOutline outline;
  if (!MeasureGif(data, size, outline) || outline.frameLarger || canvas.width() <= 0 || canvas.height() <= 0 ||
      canvas.width() > outline.width || canvas.height() > outline.height)
    return {};
  ByteSource src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromBytes, &error);
  if (!gif) return {};
  int transparent = NO_TRANSPARENT_COLOR;
  QImage image;
  bool ok = false;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (!ok && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks must be read to their end, or the next record type would be taken
      // from the middle of the extension.
      while (block && DGifGetExtensionNext(gif, &block) == GIF_OK && block) {
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0) break;
    const int sw = outline.width, sh = outline.height, dw = canvas.width(), dh = canvas.height();
    const bool alpha = outline.firstTransparent;
    image = QImage(dw, dh, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) break;
    QRgb background = qRgb(0, 0, 0);
    if (!alpha && gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
      const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
      background = qRgb(c.Red, c.Green, c.Blue);
    }
    image.fill(alpha ? QColor(Qt::transparent).rgba() : background);
    // The frame column each canvas column shows (-1: none).
    std::vector<int> sourceOfColumn(size_t(dw), -1);
    for (int u = 0; u < dw; ++u) {
      // With a screen 100 wide, a canvas 50 wide and a frame at left 10, column 5 shows screen
      // column 10 and so frame column 0; column 4 gives -2 and stays -1.
      const int64_t x = int64_t(u) * sw / dw - d.Left;
      if (x >= 0 && x < d.Width) sourceOfColumn[size_t(u)] = int(x);
    }
    std::vector<GifPixelType> line(size_t(d.Width));
    ok = true;
    // Interlaced frames arrive in four passes of rows.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; ok && pass < passes; ++pass) {
      const int first = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int row = first; ok && row < d.Height; row += step) {
        ok = DGifGetLine(gif, line.data(), d.Width) == GIF_OK;
        if (!ok) break;
        // The canvas rows showing this screen row.
        const int64_t y = int64_t(d.Top) + row;
        // Starts at the first canvas row at or after the scaled position and keeps it only if it
        // maps back to y. From 100 rows to 50, y=4 gives t=2, which maps back to 4; y=5 gives t=3,
        // which maps to 6, so that row is dropped.
        for (int64_t t = (y * dh + sh - 1) / sh; t < dh && t * sh / dh == y; ++t) {
          auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(t)));
          for (int u = 0; u < dw; ++u) {
            const int x = sourceOfColumn[size_t(u)];
            if (x < 0) continue;
            const int index = line[size_t(x)];
            // Transparent pixels, and indexes beyond the colour map, leave the fill colour in
            // place.
            if (index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            out[u] = qRgb(c.Red, c.Green, c.Blue);
          }
        }
      }
    }
    break;
  }
  DGifCloseFile(gif, &error);
  return ok ? image : QImage();
}

// Decodes all frames, edits their graphic control blocks and writes the GIF again. Switching on
// adds a block to frames that have none; switching off only clears the flag and leaves the stored
// index.
bool SetGifTransparencyInBytes(const std::vector<uint8_t>& in, bool on, std::vector<uint8_t>& out) {
  ByteSource src{in.data(), in.size(), 0};
  GifFileType* gifIn = SlurpGif(src, 256LL * 1024 * 1024);
  if (!gifIn) return false;
  int error = 0;
  bool ok = true;
  for (int i = 0; ok && i < gifIn->ImageCount; ++i) {
    SavedImage& frame = gifIn->SavedImages[i];
    ExtensionBlock* gce = GraphicControlOf(frame);
    if (!gce && on) {
      // The four bytes are the flags, the delay in two bytes and the transparent index.
      const GifByteType fresh[4] = {0, 0, 0, 0};
      ok = GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                                const_cast<GifByteType*>(fresh)) == GIF_OK;
      // The control block must come before the picture it governs: move the new block to the front.
      if (ok) {
        ExtensionBlock added = frame.ExtensionBlocks[frame.ExtensionBlockCount - 1];
        // Only the structs move; each keeps its pointer to its bytes, so every block still has one
        // owner when the decoder is closed.
        for (int k = frame.ExtensionBlockCount - 1; k > 0; --k) frame.ExtensionBlocks[k] = frame.ExtensionBlocks[k - 1];
        frame.ExtensionBlocks[0] = added;
        gce = &frame.ExtensionBlocks[0];
      }
    }
    if (!gce) continue;
    if (!on) {
      gce->Bytes[0] &= ~0x01;
      continue;
    }
    gce->Bytes[0] |= 0x01;
    const GifImageDesc& d = frame.ImageDesc;
    // The transparent index becomes that of the bottom-left pixel: in a frame 10 wide and 4 high,
    // raster byte 30. A frame of one row keeps the index already in its block.
    if (d.Height > 1 && d.Width > 0 && frame.RasterBits)
      gce->Bytes[3] = frame.RasterBits[size_t(d.Height - 1) * size_t(d.Width)];
  }
  // The frames are written straight from the decoder's copy: the encoder is given no frames of its own
  // to hold, so closing the two files frees everything either allocated, on every path.
  std::vector<uint8_t> bytes;
  GifFileType* gifOut = ok ? EGifOpen(&bytes, WriteToVector, &error) : nullptr;
  if (!gifOut) {
    DGifCloseFile(gifIn, &error);
    return false;
  }
  // A continuation block belongs to the extension before it. An extension with one continuation is
  // written as leader, block, block, trailer, so the leader is left out for the second and the
  // trailer held back after the first.
  auto putExtensions = [gifOut](const ExtensionBlock* blocks, int count) {
    for (int k = 0; k < count; ++k) {
      const ExtensionBlock& b = blocks[k];
      if (b.Function != CONTINUE_EXT_FUNC_CODE && EGifPutExtensionLeader(gifOut, b.Function) != GIF_OK) return false;
      if (EGifPutExtensionBlock(gifOut, b.ByteCount, b.Bytes) != GIF_OK) return false;
      if ((k == count - 1 || blocks[k + 1].Function != CONTINUE_EXT_FUNC_CODE) && EGifPutExtensionTrailer(gifOut) != GIF_OK)
        return false;
    }
    return true;
  };
  // The version stamp is written with the screen: GIF89a when any block needs it, as giflib decides it.
  auto needs89 = [](const ExtensionBlock* blocks, int count) {
    for (int k = 0; k < count; ++k)
      if (blocks[k].Function == COMMENT_EXT_FUNC_CODE || blocks[k].Function == GRAPHICS_EXT_FUNC_CODE ||
          blocks[k].Function == PLAINTEXT_EXT_FUNC_CODE || blocks[k].Function == APPLICATION_EXT_FUNC_CODE)
        return true;
    return false;
  };
  bool gif89 = needs89(gifIn->ExtensionBlocks, gifIn->ExtensionBlockCount);
  for (int i = 0; !gif89 && i < gifIn->ImageCount; ++i)
    gif89 = needs89(gifIn->SavedImages[i].ExtensionBlocks, gifIn->SavedImages[i].ExtensionBlockCount);
  EGifSetGifVersion(gifOut, gif89);
  // The aspect byte is no argument of EGifPutScreenDesc, which takes it from the struct, so it is
  // set beforehand.
  gifOut->AspectByte = gifIn->AspectByte;
  ok = EGifPutScreenDesc(gifOut, gifIn->SWidth, gifIn->SHeight, gifIn->SColorResolution, gifIn->SBackGroundColor,
                         gifIn->SColorMap) == GIF_OK;
  for (int i = 0; ok && i < gifIn->ImageCount; ++i) {
    const SavedImage& frame = gifIn->SavedImages[i];
    const GifImageDesc& d = frame.ImageDesc;
    if (!frame.RasterBits) continue;
    ok = putExtensions(frame.ExtensionBlocks, frame.ExtensionBlockCount) &&
         EGifPutImageDesc(gifOut, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) == GIF_OK;
    // The decoder gave the rows top to bottom; an interlaced frame takes them in its four passes.
    static const int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; ok && pass < (d.Interlace ? 4 : 1); ++pass)
      for (int y = d.Interlace ? kFirst[pass] : 0; ok && y < d.Height; y += d.Interlace ? kStep[pass] : 1)
        ok = EGifPutLine(gifOut, frame.RasterBits + size_t(y) * size_t(d.Width), d.Width) == GIF_OK;
  }
  // Extensions that followed the last frame are kept by the decoder on the file itself, not on a
  // frame.
  ok = ok && putExtensions(gifIn->ExtensionBlocks, gifIn->ExtensionBlockCount);
  DGifCloseFile(gifIn, &error);
  if (EGifCloseFile(gifOut, &error) != GIF_OK) ok = false;
  if (!ok) return false;
  out = std::move(bytes);
  return true;
}

bool SetGifTransparency(const std::string& fileName, bool on) {
  // The guard lowers the flag on every way out, early returns included.
  struct Active {
    Active() { GifRewriteActive = true; }
    ~Active() { GifRewriteActive = false; }
  } active;
  std::vector<uint8_t> in, out;
  if (!ReadRegularFile(fileName, in, 256LL * 1024 * 1024)) return false;
  if (!SetGifTransparencyInBytes(in, on, out)) return false;
  // The file is opened for writing only once the new bytes are complete, so a GIF that cannot be
  // decoded is left untouched.
  try {
    TSafeFile file(fileName);
    file.Stream().WriteBuffer(out.data(), out.size());
    file.Commit();
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}

bool EncodeJpeg(const QImage& picture, int quality, std::vector<uint8_t>& out) {
  if (picture.isNull()) return false;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // setjmp answers 0 on the direct call and 1 when JpegFail jumps back, so this branch runs only
  // after a libjpeg error.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(rgb.width());
  info.image_height = JDIMENSION(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality is held within 1 to 100: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Finishing flushes the remaining data and sets buffer and size, so the copy into out must come
  // after it.
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

}  // namespace vellum
