// The stub's own file size: the build pads the linked stub to exactly this many bytes, so the archive
// appended by the packer starts right after it and its length field.
#pragma once
#include <cstdint>

namespace vellum::stub {

#ifndef VELLUM_STUB_SIZE
#error "VELLUM_STUB_SIZE comes from the build"
#endif
inline constexpr int64_t kStubSize = VELLUM_STUB_SIZE;
// Where the archive starts: the stub, then the length field and four reserved bytes.
inline constexpr int64_t kArchiveOffset = kStubSize + 8;

}  // namespace vellum::stub
