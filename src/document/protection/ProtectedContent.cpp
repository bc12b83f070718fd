// The protected form of a page text: an LZRW1/KH stream padded with 1s, Blowfish ECB, then its length.
#include "document/protection/ProtectedContent.h"

#include <algorithm>
#include <cstring>

#include "common/ByteFields.h"
#include "document/protection/TBlowFish.h"
#include "document/protection/Tlzrw1.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
// Stored e-books were enciphered with this filler after the password; it must not change.
constexpr const char* kKeyFiller = "7f3e9c1b5d80a264";
constexpr size_t kKeyLength = 16;

// A string whose bytes are overwritten when it goes.
struct ZeroedString {
  std::string s;
  ~ZeroedString() { SecureZero(s.data(), s.size()); }
};
}  // namespace

// The lower-cased password is cut to 16 bytes or filled up from the start of the filler: "Abc"
// gives "abc" and the filler's first 13 characters, an empty password the whole filler. Passwords
// that differ only in case or after the 16th byte therefore make the same key.
std::string ProtectedContentKey(const std::string& password) {
  ZeroedString lower{LowerCase1252(password)};
  std::string key = lower.s.substr(0, kKeyLength);
  if (key.size() < kKeyLength) key.append(kKeyFiller, kKeyLength - key.size());
  return key;
}

namespace {
// ECB over byte arrays with the password's key, as both directions use it.
void PrepareCipher(TBlowFish& cipher, const std::string& password) {
  ZeroedString key{ProtectedContentKey(password)};
  cipher.SetKey(key.s);
  cipher.CipherMode = TCipherMode::ECBMode;
  cipher.InputType = TSourceType::SourceByteArray;
}
}  // namespace

bool EncodeProtectedStream(TMemoryStream& stream, const std::string& password) {
  TMemoryStream packed;
  try {
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Fast;
    stream.SetPosition(0);
    lz.InputStream = &stream;
    lz.OutputStream = &packed;
    lz.Compress();
  } catch (const std::exception&) {
    // Compress wrote only to packed, so rewinding is all it takes to hand the text back unchanged.
    stream.SetPosition(0);
    return false;
  }
  std::vector<uint8_t>& bytes = packed.Bytes();
  // Taken before the padding, because decoding cuts the deciphered bytes back to this length: 13
  // packed bytes are padded to 16, and 13 is what gets stored.
  const uint32_t length = uint32_t(bytes.size());
  bytes.resize((bytes.size() + 7) / 8 * 8, 1);

  TBlowFish cipher;
  PrepareCipher(cipher, password);
  cipher.InputBuffer = bytes.data();
  cipher.OutputBuffer = bytes.data();
  cipher.InputLength = int64_t(bytes.size());
  cipher.Encrypt();

  // Appended after enciphering, low byte first, so that the length can be read without the
  // password; 13 packed bytes end up as 16 + 4 = 20 stored ones.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
  stream.Bytes().swap(bytes);
  stream.SetPosition(0);
  return true;
}

namespace {
ProtectedStreamEncoder& EncoderSlot() {
  static ProtectedStreamEncoder encoder = &EncodeProtectedStream;
  return encoder;
}
}  // namespace

ProtectedStreamEncoder SetProtectedStreamEncoder(ProtectedStreamEncoder encoder) {
  const ProtectedStreamEncoder before = EncoderSlot();
  // A null encoder puts the default back, so the slot always holds a function that can be called.
  EncoderSlot() = encoder ? encoder : &EncodeProtectedStream;
  return before;
}

ProtectedStreamEncoder CurrentProtectedStreamEncoder() { return EncoderSlot(); }

int64_t ProtectedTextBound(size_t storedBytes) {
  // Capping the size at 2^40 keeps the product at 2^44 at most, well inside int64_t. 3 MB stored
  // allows 48 MB; anything up to 1 MB gets the 16 MB floor.
  return std::max<int64_t>(kProtectedTextFloor, int64_t(std::min<size_t>(storedBytes, size_t(1) << 40)) * kProtectedTextFactor);
}

bool DecodeProtectedBytes(const uint8_t* data, size_t size, const std::string& password, std::vector<uint8_t>& plain,
                          bool* tooLarge, int64_t* declared) {
  if (tooLarge) *tooLarge = false;
  if (size < 4) return false;
  const size_t cipherSize = size - 4;
  const uint32_t length = bytefield::GetU32(data + cipherSize);
  // Ensures that the resize to length below can only shorten the deciphered bytes, never add to
  // them.
  if (length > cipherSize) return false;

  std::vector<uint8_t> deciphered((cipherSize + 7) / 8 * 8);
  TBlowFish cipher;
  PrepareCipher(cipher, password);
  cipher.InputBuffer = data;
  cipher.OutputBuffer = deciphered.data();
  cipher.InputLength = int64_t(cipherSize);
  cipher.Decrypt();
  deciphered.resize(length);

  TMemoryStream in(std::move(deciphered));
  TMemoryStream out;
  try {
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.InputStream = &in;
    lz.OutputStream = &out;
    lz.MaxOutput = ProtectedTextBound(size);
    lz.Decompress();
  } catch (const ELzrw1TooLarge& e) {
    if (tooLarge) *tooLarge = true;
    if (declared) *declared = e.declared;
    return false;
  } catch (const std::exception&) {
    return false;
  }
  plain.swap(out.Bytes());
  return true;
}

bool DecodeProtectedStream(TMemoryStream& stream, const std::string& password, bool* tooLarge, int64_t* declared) {
  std::vector<uint8_t> plain;
  const bool ok = DecodeProtectedBytes(stream.Memory(), size_t(stream.Size()), password, plain, tooLarge, declared);
  // Swapped only on success; the rewind after it happens either way.
  if (ok) stream.Bytes().swap(plain);
  stream.SetPosition(0);
  return ok;
}

}  // namespace vellum
