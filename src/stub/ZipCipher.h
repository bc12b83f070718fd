// CRC-32 and the traditional ZIP encryption keys, as the stub reads archives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum::stub {

// One step of the reflected CRC-32 (polynomial 0xEDB88320) over one byte.
uint32_t Crc32Byte(uint32_t crc, uint8_t byte);

// The three keys of the traditional ZIP cipher.
class TZipKeys {
 public:
  void Init(const std::string& password);
  void Update(uint8_t plain);
  uint8_t StreamByte() const;
  uint8_t Decrypt(uint8_t cipher) {
    const uint8_t plain = cipher ^ StreamByte();
    Update(plain);
    return plain;
  }
  void Decrypt(uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = Decrypt(data[i]);
  }

 private:
  uint32_t k0_ = 0, k1_ = 0, k2_ = 0;
};

// True when the password turns the 12-byte encryption header into one whose last byte is the check
// byte (the high byte of the time field for entries with a data descriptor, else of the CRC); the keys
// are then ready for the entry's data.
bool CheckPassword(const uint8_t header[12], const std::string& password, uint16_t flags, uint16_t time,
                   uint32_t crc, TZipKeys& keys);

}  // namespace vellum::stub
