// Writing pictures as GIF and JPEG.
#include "document/PictureCodecs.h"

#include <QImage>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
}

namespace vellum {
namespace {

// Encodes a QImage into a byte vector, as a GIF through giflib or as a JPEG through libjpeg. Both
// encoders convert the picture to the pixel layout the library takes and feed it row by row. The
// caller's vector is filled only after the library has finished, so an error it reports leaves the
// vector as it was. giflib reports errors by return value, gathered in one flag; libjpeg calls a
// handler that jumps back into the encoder.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

struct JpegError {
  // This has to stay the first member: libjpeg hands back a pointer to it, which JpegFail casts to
  // the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

bool EncodeGif(const QImage& picture, std::vector<uint8_t>& out) {
  if (picture.isNull()) return false;
  // Qt's reduction to a palette of at most 256 colours, with error diffusion.
  const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  const QList<QRgb> table = indexed.colorTable();
  if (indexed.isNull() || table.isEmpty() || table.size() > 256) return false;
  // A GIF colour map has a power of two of entries: 5 colours need 3 bits, and the 3 unused
  // entries stay black.
  int bits = 1;
  while ((1 << bits) < table.size()) ++bits;
  std::vector<GifColorType> colours(size_t(1) << bits);
  int transparent = -1;
  for (int i = 0; i < table.size(); ++i) {
    colours[size_t(i)] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    if (transparent < 0 && qAlpha(table[i]) == 0) transparent = i;
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  bool ok = map != nullptr;
  // The version goes into the file header, which the screen descriptor call writes, so it must be
  // set before that.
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
  for (int y = 0; ok && y < indexed.height(); ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
  // giflib made its own copy of the map; the close below runs after a failed step too, since it
  // frees the handle.
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (ok) out = std::move(bytes);
  return ok;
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
  jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // Buffer and size are final only after jpeg_finish_compress, and freeing the buffer is left to
  // this function.
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

}  // namespace vellum
