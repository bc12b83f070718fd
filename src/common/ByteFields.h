// Little-endian integers and length-prefixed strings at byte positions of stored records and streams.
// The caller checks that the bytes read or written are there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vellum::bytefield {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline void SetI16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline void SetI32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// A short string at p: one length byte and up to room characters; a stored length above room reads as room.
inline std::string GetShortStr(const uint8_t* p, size_t room) {
  const size_t len = p[0] < room ? p[0] : room;
  return std::string(reinterpret_cast<const char*>(p + 1), len);
}
// Writes the length byte and up to room characters of s (longer texts are cut); the bytes after the text
// keep their values.
inline void SetShortStr(uint8_t* p, size_t room, const std::string& s) {
  const size_t len = s.size() < room ? s.size() : room;
  p[0] = static_cast<uint8_t>(len);
  std::memcpy(p + 1, s.data(), len);
}

}  // namespace vellum::bytefield
