// The initial Blowfish P-array and S-boxes.
#pragma once
#include <cstdint>

namespace vellum {

extern const uint32_t kBlowfishInitP[18];
extern const uint32_t kBlowfishInitS[4][256];

}  // namespace vellum
