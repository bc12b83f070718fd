// Stored record sizes and stream fields of the object kinds.
#include "document/ObjectKinds.h"

namespace vellum {

int RecordSizeOfKind(int kind) {
  static constexpr int sizes[25] = {292, 133, 93, 93, 80, 667, 667, 465, 220, 112, 47, 28, 80,
                                    67,  0,   0,  553, 103, 38, 75, 192, 460, 203, 364, 46};
  kind &= 127;
  return kind < 25 ? sizes[kind] : 0;
}

}  // namespace vellum
