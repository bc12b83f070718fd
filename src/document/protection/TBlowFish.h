// TBlowFish: the Blowfish block cipher with its standard tables and key schedule.
#pragma once
#include <cstdint>

#include "document/protection/TCrypto.h"

namespace vellum {

class TBlowFish : public TCrypto {
 public:
  TBlowFish();
  ~TBlowFish() override;

  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;
  // ECB runs without a call per block.
  void EncryptBuffer(uint8_t* data, size_t n) override;
  void DecryptBuffer(uint8_t* data, size_t n) override;

 protected:
  // A key shorter than 8 or longer than 65 characters leaves the standard initial tables in place.
  void SetUpKey() override;

 private:
  void ResetTables();
  inline uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
  }
  inline void Encipher(uint32_t& l, uint32_t& r) const;
  inline void Decipher(uint32_t& l, uint32_t& r) const;

  uint32_t p_[18];
  uint32_t s_[4][256];
};

}  // namespace vellum
