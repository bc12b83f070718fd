// Reading the stated size out of WMF and EMF headers.
#include "document/pictures/MetafileSize.h"

#include <algorithm>
#include <cstdlib>

namespace vellum {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfHeaderType = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// extent units, of which perInch make an inch, as whole pixels at 96 per inch (rounded).
int Pixels(int64_t extent, int64_t perInch) {
  const int64_t px = (std::llabs(extent) * 96 + perInch / 2) / perInch;
  return static_cast<int>(std::min<int64_t>(px, 32767));
}

}  // namespace

bool MetafileSize(const uint8_t* data, size_t size, int& width, int& height) {
  width = height = 0;
  if (!data) return false;
  if (size >= 22 && U32(data) == kPlaceableKey) {
    const int perInch = static_cast<uint16_t>(I16(data + 14));
    if (perInch == 0) return false;
    width = Pixels(int64_t(I16(data + 10)) - I16(data + 6), perInch);
    height = Pixels(int64_t(I16(data + 12)) - I16(data + 8), perInch);
    return true;
  }
  if (size >= 88 && U32(data) == kEmfHeaderType && U32(data + 40) == kEmfSignature) {
    // The frame is in hundredths of a millimetre: 2540 of them make an inch.
    width = Pixels(int64_t(I32(data + 32)) - I32(data + 24), 2540);
    height = Pixels(int64_t(I32(data + 36)) - I32(data + 28), 2540);
    return true;
  }
  return false;
}

}  // namespace vellum
