// Helpers for the document tests: making objects, reading files, comparing contents.
#pragma once
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"

namespace kdxtest {
using namespace vellum;

// A file that cannot be opened gives an empty vector, the same result as an empty file.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::unique_ptr<TMemoryStream> Mem(const std::string& s) {
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(s.begin(), s.end()));
}

inline std::string Content(const TKDXoggetto& o) {
  TMemoryStream m;
  // The marker keeps a failed copy distinct from a stream that is merely empty.
  if (!o.CopyFirstStreamTo(m)) return "<unreadable>";
  return m.AsString();
}

// A missing second stream and an empty one both give an empty string.
inline std::string Second(const TKDXoggetto& o) { return o.SecondStream() ? o.SecondStream()->AsString() : std::string(); }

// Little-endian building of expected bytes.
struct Bytes {
  // The setters that take an offset write in place and need b to be long enough already; only the
  // append functions grow it.
  std::vector<uint8_t> b;
  explicit Bytes(size_t n = 0, uint8_t fill = 0) : b(n, fill) {}
  void i16(size_t off, int v) { b[off] = uint8_t(v); b[off + 1] = uint8_t(unsigned(v) >> 8); }
  // Keeps the low four bytes, lowest first: 0x03000055 becomes 55 00 00 03.
  void i32(size_t off, int64_t v) { for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i)); }
  // A length byte, then the characters: "abc" at offset 5 puts 3 at 5 and the letters at 6 to 8.
  // The length must fit one byte.
  void str(size_t off, const std::string& s) { b[off] = uint8_t(s.size()); std::copy(s.begin(), s.end(), b.begin() + long(off) + 1); }
  void raw(size_t off, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + long(off)); }
  void append(const std::vector<uint8_t>& o) { b.insert(b.end(), o.begin(), o.end()); }
  void append(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  void appendI32(int64_t v) { size_t at = b.size(); b.resize(at + 4); i32(at, v); }
};

}  // namespace kdxtest
