// TBlowFish: Blowfish rounds, key schedule and a block loop for ECB.
#include "document/protection/TBlowFish.h"

#include <cstring>

#include "document/protection/BlowFishTables.h"

namespace vellum {

namespace {
// Encrypts and decrypts 8-byte blocks in place: each is loaded as two big-endian 32-bit halves,
// run through sixteen Feistel rounds and stored back. The rounds read the tables p_ and s_, which
// SetUpKey rebuilds from the key, so it has to run before blocks are processed under a new key.
// The ECB loops call the rounds directly, while other modes go to TCrypto, which calls back into
// the block methods.
inline uint32_t LoadBE(const uint8_t* b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
inline void StoreBE(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
}  // namespace

TBlowFish::TBlowFish() { ResetTables(); }

TBlowFish::~TBlowFish() {
  SecureZero(p_, sizeof p_);
  SecureZero(s_, sizeof s_);
}

void TBlowFish::ResetTables() {
  std::memcpy(p_, kBlowfishInitP, sizeof p_);
  std::memcpy(s_, kBlowfishInitS, sizeof s_);
}

inline void TBlowFish::Encipher(uint32_t& l, uint32_t& r) const {
  uint32_t xl = l, xr = r;
  // Two rounds per pass let the halves trade roles instead of being swapped; the one exchange left
  // is the crossed store into l and r.
  for (int i = 0; i < 16; i += 2) {
    xl ^= p_[i];
    xr ^= F(xl);
    xr ^= p_[i + 1];
    xl ^= F(xr);
  }
  xl ^= p_[16];
  xr ^= p_[17];
  l = xr;
  r = xl;
}

inline void TBlowFish::Decipher(uint32_t& l, uint32_t& r) const {
  uint32_t xl = l, xr = r;
  // Taking the subkeys backwards, 17 down to 0, through the same network undoes Encipher.
  for (int i = 17; i > 1; i -= 2) {
    xl ^= p_[i];
    xr ^= F(xl);
    xr ^= p_[i - 1];
    xl ^= F(xr);
  }
  xl ^= p_[1];
  xr ^= p_[0];
  l = xr;
  r = xl;
}

void TBlowFish::EncryptBlock(uint8_t* block) {
  uint32_t l = LoadBE(block), r = LoadBE(block + 4);
  Encipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

void TBlowFish::DecryptBlock(uint8_t* block) {
  uint32_t l = LoadBE(block), r = LoadBE(block + 4);
  Decipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

void TBlowFish::EncryptBuffer(uint8_t* data, size_t n) {
  if (CipherMode != TCipherMode::ECBMode) return TCrypto::EncryptBuffer(data, n);
  for (size_t i = 0; i + BlockSize <= n; i += BlockSize) {
    uint32_t l = LoadBE(data + i), r = LoadBE(data + i + 4);
    Encipher(l, r);
    StoreBE(data + i, l);
    StoreBE(data + i + 4, r);
  }
}

void TBlowFish::DecryptBuffer(uint8_t* data, size_t n) {
  if (CipherMode != TCipherMode::ECBMode) return TCrypto::DecryptBuffer(data, n);
  for (size_t i = 0; i + BlockSize <= n; i += BlockSize) {
    uint32_t l = LoadBE(data + i), r = LoadBE(data + i + 4);
    Decipher(l, r);
    StoreBE(data + i, l);
    StoreBE(data + i + 4, r);
  }
}

void TBlowFish::SetUpKey() {
  std::string key = key_;
  if (key.size() < 8 || key.size() > 65) {
    SecureZero(key.data(), key.size());
    key.clear();
  }
  // The schedule alters the tables in place, so a second call must not start from the previous
  // key's.
  ResetTables();
  if (!key.empty()) {
    const size_t len = key.size();
    size_t k = 0;
    for (uint32_t& p : p_) {
      uint32_t word = 0;
      for (int b = 0; b < 4; ++b) {
        // The key repeats over all 18 words: with abcdefgh, p_[0] takes abcd, p_[1] efgh and p_[2]
        // abcd again. The cast keeps a negative char from sign-extending over the bytes already in
        // word.
        word = (word << 8) | static_cast<uint8_t>(key[k]);
        k = (k + 1) % len;
      }
      p ^= word;
    }
    // Each result is the next input, and each call already uses the entries just replaced, so p_
    // must be filled before the boxes.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
      Encipher(l, r);
      p_[i] = l;
      p_[i + 1] = r;
    }
    for (auto& box : s_) {
      for (int i = 0; i < 256; i += 2) {
        Encipher(l, r);
        box[i] = l;
        box[i + 1] = r;
      }
    }
    SecureZero(&l, sizeof l);
    SecureZero(&r, sizeof r);
  }
  SecureZero(key.data(), key.size());
}

}  // namespace vellum
