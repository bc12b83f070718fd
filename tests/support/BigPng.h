// A valid PNG of any size in one colour, written row by row with zlib so that neither the test nor the
// file holds its pixels: a picture of 8000 x 8000 takes a few hundred kilobytes.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bigpng {

inline void Put32(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

inline std::string Chunk(const char* type, const std::string& data) {
  std::string c;
  Put32(c, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  c += body;
  Put32(c, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return c;
}

// An 8-bit RGB PNG of width x height filled with (r, g, b).
inline std::string Png(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::string ihdr;
  Put32(ihdr, width);
  Put32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::vector<uint8_t> row(1 + size_t(width) * 3);
  row[0] = 0;  // no filter
  for (uint32_t x = 0; x < width; ++x) {
    row[1 + 3 * x] = r;
    row[2 + 3 * x] = g;
    row[3 + 3 * x] = b;
  }
  z_stream z{};
  deflateInit(&z, 9);
  std::string idat;
  std::vector<uint8_t> out(1 << 16);
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// A PNG header declaring width x height pixels, with no pixel data behind it (its data chunk holds
// an empty stream).
inline std::string HeaderOnly(uint32_t width, uint32_t height) {
  std::string ihdr;
  Put32(ihdr, width);
  Put32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  uLongf size = 64;
  std::string empty(size, '\0');
  compress(reinterpret_cast<Bytef*>(empty.data()), &size, reinterpret_cast<const Bytef*>(""), 0);
  empty.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", empty) + Chunk("IEND", "");
}

// An icon file of one entry holding the PNG, its directory stating sideInDirectory a side (0 says 256)
// whatever size the PNG has: the directory's byte says nothing of what the decoder makes.
inline std::string IconHolding(const std::string& png, uint8_t sideInDirectory = 0) {
  std::string ico("\x00\x00\x01\x00\x01\x00", 6);
  ico += static_cast<char>(sideInDirectory);
  ico += static_cast<char>(sideInDirectory);
  ico += std::string("\x00\x00\x01\x00\x20\x00", 6);  // colours, reserved, planes, 32 bits
  const auto put32le = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) ico += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  put32le(static_cast<uint32_t>(png.size()));
  put32le(22);
  return ico + png;
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bigpng
