// The protected form of a page text: compressed, enciphered with a key made from its password.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace vellum {

// The 16 key bytes of a password: lower case, then the fixed filler stored e-books were written with.
std::string ProtectedContentKey(const std::string& password);

// Replaces the stream's content by its protected form (cipher text, then the int32 length of the
// compressed text) and sets the position to 0. Returns false, leaving the stream as it was, when
// the text could not be compressed, so a page is never stored cut short.
bool EncodeProtectedStream(TMemoryStream& stream, const std::string& password);

// The encoder that saving protects page texts with: EncodeProtectedStream unless another was put in
// (tests put in one that fails). Returns the one it replaces.
using ProtectedStreamEncoder = bool (*)(TMemoryStream& stream, const std::string& password);
ProtectedStreamEncoder SetProtectedStreamEncoder(ProtectedStreamEncoder encoder);
ProtectedStreamEncoder CurrentProtectedStreamEncoder();

// The most bytes the text of a page stored protected in storedBytes may expand to: 16 MB, or 16 times
// the stored bytes when that is more. The compressed stream declares its size (up to 2 GB) and a few
// bytes of it may declare any: a stream declaring more is refused before anything is decoded.
constexpr int64_t kProtectedTextFloor = 16LL * 1024 * 1024;
constexpr int64_t kProtectedTextFactor = 16;
int64_t ProtectedTextBound(size_t storedBytes);

// Decodes protected bytes into plain; false when the password is wrong, the bytes are damaged or the
// text would expand past ProtectedTextBound (then *tooLarge, when given, is set true and *declared
// holds the size the stream declares). plain is only written on success.
bool DecodeProtectedBytes(const uint8_t* data, size_t size, const std::string& password, std::vector<uint8_t>& plain,
                          bool* tooLarge = nullptr, int64_t* declared = nullptr);

// Replaces the stream's protected content by the plain text and returns true. On failure returns
// false and leaves the protected bytes in the stream, so the caller can keep them. Position 0 after.
bool DecodeProtectedStream(TMemoryStream& stream, const std::string& password, bool* tooLarge = nullptr,
                           int64_t* declared = nullptr);

}  // namespace vellum
