// CRC-32 table and the traditional ZIP cipher.
#include "stub/ZipCipher.h"

#include <array>

namespace vellum::stub {

namespace {
// Computes CRC-32 a byte at a time from a table built on first use, and runs the cipher's three
// keys on the same step. Init must come first for each password, because every plain byte changes
// all three keys and the next stream byte depends on them. CheckPassword does this itself, so each
// try starts afresh.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}
}  // namespace

uint32_t Crc32Byte(uint32_t crc, uint8_t byte) { return CrcTable()[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

void TZipKeys::Init(const std::string& password) {
  k0_ = 0x12345678u;
  k1_ = 0x23456789u;
  k2_ = 0x34567890u;
  for (const char c : password) Update(static_cast<uint8_t>(c));
}

void TZipKeys::Update(uint8_t plain) {
  k0_ = Crc32Byte(k0_, plain);
  k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
  k2_ = Crc32Byte(k2_, static_cast<uint8_t>(k1_ >> 24));
}

uint8_t TZipKeys::StreamByte() const {
  // The mask keeps t below 65536, so the product below fits in 32 bits without wrapping.
  const uint32_t t = (k2_ | 2) & 0xFFFF;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

bool CheckPassword(const uint8_t header[12], const std::string& password, uint16_t flags, uint16_t time,
                   uint32_t crc, TZipKeys& keys) {
  keys.Init(password);
  uint8_t last = 0;
  for (int i = 0; i < 12; ++i) last = keys.Decrypt(header[i]);
  const uint8_t check = (flags & 0x0008) ? static_cast<uint8_t>(time >> 8) : static_cast<uint8_t>(crc >> 24);
  return last == check;
}

}  // namespace vellum::stub
