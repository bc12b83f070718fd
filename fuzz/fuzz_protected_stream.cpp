// Fuzz target: protected page contents decoded with a password, as read from a document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/protection/ProtectedContent.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte gives the password's length, then the password, then the stored bytes.
  if (size == 0) return 0;
  const size_t pwLen = std::min<size_t>(data[0] % 24, size - 1);
  const std::string password(reinterpret_cast<const char*>(data + 1), pwLen);
  const std::vector<uint8_t> stored(data + 1 + pwLen, data + size);
  TMemoryStream s(stored);
  if (!DecodeProtectedStream(s, password)) {
    if (s.Bytes() != stored) __builtin_trap();  // a failure keeps the protected bytes
    return 0;
  }
  // What decodes encodes again and comes back the same.
  const std::vector<uint8_t> plain = s.Bytes();
  if (!EncodeProtectedStream(s, password)) __builtin_trap();
  if (!DecodeProtectedStream(s, password) || s.Bytes() != plain) __builtin_trap();
  return 0;
}
