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

// Decodes protected bytes into plain; false when the password is wrong or the bytes are damaged.
// plain is only written on success.
bool DecodeProtectedBytes(const uint8_t* data, size_t size, const std::string& password, std::vector<uint8_t>& plain);

// Replaces the stream's protected content by the plain text and returns true. On failure returns
// false and leaves the protected bytes in the stream, so the caller can keep them. Position 0 after.
bool DecodeProtectedStream(TMemoryStream& stream, const std::string& password);

}  // namespace vellum
