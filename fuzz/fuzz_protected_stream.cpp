// Fuzz target: protected page contents decoded with a password, as read from a document. Half the
// inputs are stored bytes as they come; the other half are compressed streams of either method (the
// LZH method among them, whose header declares any size) enciphered as a page is, so that the decoder
// behind the cipher sees them: what it gives back never exceeds the bound of the stored bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/protection/ProtectedContent.h"
#include "document/protection/Tlzrw1.h"
#include "support/ProtectedStreams.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte gives the password's length, then the password, then the stored bytes.
  if (size == 0) return 0;
  const size_t pwLen = std::min<size_t>(data[0] % 24, size - 1);
  const std::string password(reinterpret_cast<const char*>(data + 1), pwLen);
  std::vector<uint8_t> stored(data + 1 + pwLen, data + size);
  const bool compressed = (data[0] & 0x80) && stored.size() >= 5;
  if (compressed) {
    // The stream's signature (by the first byte), its declared size (the next four) and its body.
    const uint32_t sig = (stored[0] & 1) ? Tlzrw1::SignatureLZH : Tlzrw1::SignatureLZRW1;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 4; ++i) stream.push_back(uint8_t(sig >> (8 * i)));
    stream.insert(stream.end(), stored.begin() + 1, stored.end());
    stored = protectedstream::Enciphered(std::move(stream), password);
  }
  TMemoryStream s(stored);
  bool tooLarge = false;
  int64_t declared = 0;
  if (!DecodeProtectedStream(s, password, &tooLarge, &declared)) {
    if (s.Bytes() != stored) __builtin_trap();  // a failure keeps the protected bytes
    if (tooLarge && declared <= ProtectedTextBound(stored.size())) __builtin_trap();
    return 0;
  }
  if (tooLarge || int64_t(s.Bytes().size()) > ProtectedTextBound(stored.size())) __builtin_trap();
  // What decodes encodes again and comes back the same.
  const std::vector<uint8_t> plain = s.Bytes();
  if (!EncodeProtectedStream(s, password)) __builtin_trap();
  if (!DecodeProtectedStream(s, password) || s.Bytes() != plain) __builtin_trap();
  return 0;
}
