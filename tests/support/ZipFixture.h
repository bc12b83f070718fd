// Test fixtures for archives the stub reads: local headers written by hand (stored or raw-deflated
// entries, the traditional ZIP cipher, chosen flags and extra lengths) and the packed layout around them.
// The cipher here is written independently of the stub's own (its CRC comes from zlib).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct Entry {
  Entry(std::string n, std::string d, bool deflated = false, std::string pw = {}, bool descriptor = false)
      : name(std::move(n)), data(std::move(d)), deflate(deflated), password(std::move(pw)), descriptorFlag(descriptor) {}
  std::string name;
  std::string data;
  bool deflate = false;
  std::string password;       // non-empty: encrypted with the traditional cipher
  bool descriptorFlag = false;  // flag bit 3: the check byte comes from the time field
  uint16_t method = 0xFFFF;   // overrides the method field when set
  bool wrongCrc = false;
  int64_t declaredSize = -1;  // overrides the uncompressed size field when set
};

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

inline uint32_t Crc(const std::string& d) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
}

inline std::string RawDeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The traditional cipher's encryption side.
class Encryptor {
 public:
  explicit Encryptor(const std::string& password) {
    for (const char c : password) Update(static_cast<uint8_t>(c));
  }
  uint8_t Encrypt(uint8_t plain) {
    const uint32_t t = (k2_ | 2) & 0xFFFF;
    const uint8_t c = plain ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    Update(plain);
    return c;
  }

 private:
  static uint32_t CrcStep(uint32_t c, uint8_t b) { return get_crc_table()[(c ^ b) & 0xFF] ^ (c >> 8); }
  void Update(uint8_t b) {
    k0_ = CrcStep(k0_, b);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = CrcStep(k2_, static_cast<uint8_t>(k1_ >> 24));
  }
  uint32_t k0_ = 0x12345678u, k1_ = 0x23456789u, k2_ = 0x34567890u;
};

// Local headers, names and data one after the other, then a central-directory-like tail the stub
// never reads.
inline std::string Archive(const std::vector<Entry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    const uint32_t crc = Crc(e.data) ^ (e.wrongCrc ? 0x1u : 0u);
    std::string payload = e.deflate ? RawDeflate(e.data) : e.data;
    uint16_t flags = e.descriptorFlag ? 0x0008 : 0;
    const uint16_t time = 0xA5C3;
    if (!e.password.empty()) {
      flags |= 0x0001;
      Encryptor enc(e.password);
      std::string sealed;
      for (int i = 0; i < 11; ++i) sealed += static_cast<char>(enc.Encrypt(static_cast<uint8_t>(0x31 * i + 7)));
      sealed += static_cast<char>(enc.Encrypt(e.descriptorFlag ? static_cast<uint8_t>(time >> 8)
                                                                : static_cast<uint8_t>(crc >> 24)));
      for (const char c : payload) sealed += static_cast<char>(enc.Encrypt(static_cast<uint8_t>(c)));
      payload = sealed;
    }
    Put32(out, 0x04034B50u);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0));
    Put16(out, time);
    Put16(out, 0x5021);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(payload.size()));
    Put32(out, static_cast<uint32_t>(e.declaredSize >= 0 ? e.declaredSize : static_cast<int64_t>(e.data.size())));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += payload;
  }
  Put32(out, 0x02014B50u);  // start of a central directory: ends the walk
  out += std::string(42, '\0');
  return out;
}

// The packed layout: stub bytes, the total length, four reserved bytes, the archive.
inline std::string Packed(const std::string& stub, const std::string& archive) {
  std::string out = stub;
  Put32(out, static_cast<uint32_t>(stub.size() + 8 + archive.size()));
  Put32(out, 0);
  return out + archive;
}

}  // namespace fixture
