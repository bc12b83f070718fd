// Metafiles with a device-independent bitmap: written for RTF pictures, and their bitmap read back.
#include "convert/rtf/WmfPicture.h"

#include <QByteArray>
#include <algorithm>

namespace vellum {

namespace {

// Bits above the low 16 are dropped, so a negative int cast to unsigned keeps its two's complement
// low half.
void Put16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Reads byte by byte, so p needs no alignment; the caller must have checked that the bytes exist.
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kStretchDib = 0x0F43;
constexpr uint16_t kDibStretchBlt = 0x0B41;
constexpr uint16_t kDibBitBlt = 0x0940;

}  // namespace

std::string PlaceableHeader(int w, int h) {
  std::string b;
  Put32(b, kPlaceableKey);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(w) & 0xFFFF);
  Put16(b, static_cast<uint32_t>(h) & 0xFFFF);
  Put16(b, 96);
  Put32(b, 0);
  uint32_t sum = 0;
  // The checksum is the XOR of the ten 16-bit words already written, so it must come after every
  // other field; with it the header is 22 bytes.
  for (size_t i = 0; i < 20; i += 2) sum ^= Get16(reinterpret_cast<const uint8_t*>(b.data()) + i);
  Put16(b, sum);
  return b;
}

std::string MakeBitmapMetafile(const QImage& source, int width, int height) {
  const QImage img = source.convertToFormat(QImage::Format_RGB888);
  const uint32_t w = static_cast<uint32_t>(img.width()), h = static_cast<uint32_t>(img.height());
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::string dib;
  Put32(dib, 40);
  Put32(dib, w);
  Put32(dib, h);  // bottom-up rows
  Put16(dib, 1);
  Put16(dib, 24);
  Put32(dib, 0);
  Put32(dib, stride * h);
  Put32(dib, 3780);
  Put32(dib, 3780);
  Put32(dib, 0);
  Put32(dib, 0);
  // Testing before decrementing lets the unsigned counter reach row 0 without wrapping, and skips
  // an image of no rows.
  for (uint32_t y = h; y-- > 0;) {
    const uchar* line = img.constScanLine(static_cast<int>(y));
    for (uint32_t x = 0; x < w; ++x) {
      // The image holds red, green, blue; the bitmap wants blue first.
      dib += static_cast<char>(line[3 * x + 2]);
      dib += static_cast<char>(line[3 * x + 1]);
      dib += static_cast<char>(line[3 * x]);
    }
    for (uint32_t k = w * 3; k < stride; ++k) dib += '\0';
  }
  std::string records;
  // A record's size counts 16-bit words, including three for the size and function fields, so
  // params must have an even length. Two bytes of params give 3 + 1 = 4.
  auto record = [&](uint16_t function, const std::string& params) {
    Put32(records, static_cast<uint32_t>(3 + params.size() / 2));
    Put16(records, function);
    records += params;
  };
  std::string p;
  Put16(p, 8);  // anisotropic mapping
  record(0x0103, p);
  p.clear();
  Put16(p, 0);
  Put16(p, 0);
  record(0x020B, p);  // window origin (y, x)
  p.clear();
  Put16(p, static_cast<uint32_t>(height));
  Put16(p, static_cast<uint32_t>(width));
  record(0x020C, p);  // window extent (y, x)
  p.clear();
  Put32(p, 0x00CC0020);  // copy the source
  Put16(p, 0);           // colours are RGB values
  Put16(p, h);
  Put16(p, w);
  Put16(p, 0);
  Put16(p, 0);
  Put16(p, static_cast<uint32_t>(height));
  Put16(p, static_cast<uint32_t>(width));
  Put16(p, 0);
  Put16(p, 0);
  p += dib;
  if (p.size() % 2) p += '\0';
  const uint32_t largest = static_cast<uint32_t>(3 + p.size() / 2);
  record(kStretchDib, p);
  std::string header;
  Put16(header, 1);  // in memory
  Put16(header, 9);
  Put16(header, 0x0300);
  // Counted in words: 18 header bytes plus the records, then three words for the record the caller
  // appends. A 1 x 1 picture has 100 bytes of records, so (18 + 100) / 2 + 3 = 62.
  Put32(header, static_cast<uint32_t>((18 + records.size()) / 2 + 3));  // with the closing record
  Put16(header, 0);
  Put32(header, largest);
  Put16(header, 0);
  return PlaceableHeader(width, height) + header + records;
}

bool LooksLikeMetafile(const uint8_t* d, size_t n) {
  if (n >= 22 && Get32(d) == kPlaceableKey) return true;
  return n >= 18 && (Get16(d) == 1 || Get16(d) == 2) && Get16(d + 2) == 9;
}

QImage MetafileBitmap(const uint8_t* d, size_t n, int64_t maxPixels) {
  if (n >= 22 && Get32(d) == kPlaceableKey) {
    d += 22;
    n -= 22;
  }
  if (n < 18 || Get16(d + 2) != 9) return {};
  size_t pos = 18;
  while (pos + 6 <= n) {
    const uint64_t words = Get32(d + pos);
    const uint32_t function = Get16(d + pos + 4);
    // A size under three words could not cover its own header, and zero would keep the walk at the
    // same place forever.
    if (words < 3 || pos + words * 2 > n) return {};
    if (function == 0) return {};
    size_t dibAt = 0;
    // 28 bytes into the record, matching the 22 bytes of parameters that MakeBitmapMetafile puts
    // before its bitmap.
    if (function == kStretchDib) dibAt = pos + 6 + 4 + 2 + 16;
    else if (function == kDibStretchBlt) dibAt = pos + 6 + 4 + 16 + 2;
    else if (function == kDibBitBlt) dibAt = pos + 6 + 4 + 12 + 2;
    if (dibAt) {
      const size_t end = pos + static_cast<size_t>(words) * 2;
      if (dibAt + 40 > end) return {};
      const uint8_t* info = d + dibAt;
      const uint32_t infoSize = Get32(info);
      const int32_t w = static_cast<int32_t>(Get32(info + 4));
      const int32_t h = static_cast<int32_t>(Get32(info + 8));
      const uint32_t bits = Get16(info + 14);
      // A negative height is accepted, as it marks rows stored top-down; INT32_MIN has no positive
      // 32-bit counterpart.
      if (infoSize < 40 || infoSize > end - dibAt || w <= 0 || h == 0 || h == INT32_MIN) return {};
      // Multiplied in 64 bits so that huge sizes cannot wrap below the limit.
      if (static_cast<int64_t>(w) * std::abs(static_cast<int64_t>(h)) > maxPixels) return {};
      uint32_t colours = Get32(info + 32);
      // Zero stands for a full palette: 4 bits per pixel gives 16 colours.
      if (colours == 0 && bits <= 8) colours = 1u << bits;
      if (colours > 256) return {};
      // A bitmap file in front of the bitmap lets the picture reader check and decode it.
      const size_t dibSize = end - dibAt;
      QByteArray file;
      file.append("BM");
      std::string h14;
      Put32(h14, static_cast<uint32_t>(14 + dibSize));
      Put32(h14, 0);
      // Where the pixels start, past file header, info header and palette: 14 + 40 + 16 * 4 = 118
      // for 16 colours.
      Put32(h14, static_cast<uint32_t>(14 + infoSize + colours * 4));
      file.append(h14.data(), static_cast<qsizetype>(h14.size()));
      file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(dibSize));
      QImage image;
      if (!image.loadFromData(file, "BMP")) return {};
      return image;
    }
    // Reached only for records without a bitmap; the first bitmap record decides the result, even
    // when it fails to decode.
    pos += static_cast<size_t>(words) * 2;
  }
  return {};
}

}  // namespace vellum
