// For tests, fuzz targets and benchmarks: the stored bytes of a protected page text made as a page stores
// them (a compressed stream, padded and enciphered with the password's key, then its length).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/protection/ProtectedContent.h"
#include "document/protection/TBlowFish.h"
#include "document/protection/Tlzrw1.h"
#include "platform/Streams.h"

namespace protectedstream {

// The bytes as a page stores them: padded with 1s to whole cipher blocks, enciphered with the key of the
// password, then their length before the padding (four bytes, least significant first).
inline std::vector<uint8_t> Enciphered(std::vector<uint8_t> bytes, const std::string& password) {
  const uint32_t length = uint32_t(bytes.size());
  bytes.resize((bytes.size() + 7) / 8 * 8, 1);
  vellum::TBlowFish cipher;
  cipher.SetKey(vellum::ProtectedContentKey(password));
  cipher.CipherMode = vellum::TCipherMode::ECBMode;
  cipher.InputType = vellum::TSourceType::SourceByteArray;
  cipher.InputBuffer = bytes.data();
  cipher.OutputBuffer = bytes.data();
  cipher.InputLength = int64_t(bytes.size());
  cipher.Encrypt();
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
  return bytes;
}

// The text as a stream of the LZH method (its signature, then the size it declares, then the codes).
inline std::vector<uint8_t> LzhPacked(const std::string& text) {
  vellum::TMemoryStream in(std::vector<uint8_t>(text.begin(), text.end())), packed;
  vellum::Tlzrw1 lz;
  lz.UseStream = true;
  lz.CompressMode = vellum::TCompressMode::Good;
  lz.InputStream = &in;
  lz.OutputStream = &packed;
  lz.Compress();
  return std::move(packed.Bytes());
}

}  // namespace protectedstream
